#pragma once

class QApplication;

namespace vt480 {

// SIGTERM and SIGINT close the window through the event loop, as a click on its close box does.
// The signal's byte travels over a socket pair that programs the console starts (the URL opener,
// the browser) do not inherit. Returns false when the pair could not be made; the signals then
// keep their default action.
bool QuitOnTerminate(QApplication &app);

} // namespace vt480
