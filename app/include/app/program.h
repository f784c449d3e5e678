#pragma once

#include "app/controller_search.h"
#include "app/monitor_windows.h"
#include "app/monitored_line.h"
#include "app/window_view.h"
#include "window/frm_main.h"
#include "window/message_boxes.h"
#include "window/window_language.h"

namespace vt480 {

// What the program sets on the application before its first window: its name, and the window's
// font for message boxes and tooltips, which carries the Chinese texts.
void PrepareApplication();

// The program's parts as the operator has them: Qt's own texts in the window's language, the main
// window, the monitored serial line, the console on both, and the traffic log, trend and
// controller search windows beside them. Needs the QApplication.
class Program
{
public:
    Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Start-up runs before the window is first shown; it opens COM1 when it can.
    void Start();

    // Qt's own texts (file dialogs, context menus, the buttons of message boxes) in the window's
    // Chinese, from before the first window on.
    const WindowLanguage language;
    frmMain form;
    MonitoredLine line;
    ModalMessageBoxes boxes;
    WindowConsole console{form, line.control(), boxes};
    MonitorWindows windows{form, line};
    ControllerSearch search{form, line.control(), console};
};

} // namespace vt480
