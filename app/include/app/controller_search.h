#pragma once

#include "scan/control_line.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QAction;

namespace vt480 {

class Console;
class ScanDialog;
class SerialControl;
class frmMain;

// The search for controllers beside the main window: opened from the form's context menu or with
// Ctrl+F, made the first time it is asked for, on the window's own port, at the controller's
// rates. While a scan runs the
// cycle is held and the main window takes no input (it still paints); afterwards both are as they
// were. "使用" chooses the found rate in the baud list, as the operator would (the port reopens
// at it), and writes the address into the device address.
class ControllerSearch final : public QObject
{
    Q_OBJECT
public:
    ControllerSearch(frmMain &form, SerialControl &control, Console &console);
    ~ControllerSearch() override;

    QAction *action() const { return m_action; }
    ScanDialog *dialog() const { return m_dialog.get(); } // nullptr until first opened
    void show();

signals:
    // A scan took the line (true) or gave it back (false).
    void scanning(bool active);

private:
    class InputHold;

    void onStarted();
    void onEnded(const ScanEnd &end);
    void onUse(qint32 baud, int address);

    frmMain &m_form;
    Console &m_console;
    ControlLine m_line;
    QAction *m_action = nullptr;
    std::unique_ptr<InputHold> m_hold;
    bool m_cycleWasEnabled = false;
    std::unique_ptr<ScanDialog> m_dialog;
};

} // namespace vt480
