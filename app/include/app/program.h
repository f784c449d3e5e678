#pragma once

#include "app/controller_search.h"
#include "app/language.h"
#include "app/monitor_windows.h"
#include "app/monitored_line.h"
#include "app/window_view.h"
#include "window/frm_main.h"
#include "window/message_boxes.h"

namespace vt480 {

// What the program sets on the application before its first window: its name, and the window's
// font for message boxes and tooltips, which carries the Chinese texts.
void PrepareApplication();

// The program's parts as the operator has them: the window's language, Qt's own texts in it too,
// the main window, the monitored serial line, the console on both, and the traffic log, trend and
// controller search windows beside them. Needs the QApplication.
class Program
{
public:
    explicit Program(Language language = Language::Chinese);
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Start-up runs before the window is first shown; it opens COM1 when it can.
    void Start();

    // The window's texts and Qt's own (file dialogs, context menus, the buttons of message boxes)
    // in the window's language, from before the first window on.
    const Translations translations;
    frmMain form;
    MonitoredLine line;
    ModalMessageBoxes boxes;
    WindowConsole console{form, line.control(), boxes};
    MonitorWindows windows{form, line};
    ControllerSearch search{form, line.control(), console};
};

} // namespace vt480
