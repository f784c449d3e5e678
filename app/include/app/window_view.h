#pragma once

#include "console/console.h"
#include "console/console_view.h"

namespace vt480 {

class MessageBoxes;
class frmMain;

// The console's view over the real window: it maps the console's names onto frmMain's controls and
// leaves out writes that would change nothing the operator sees.
class WindowView final : public ConsoleView
{
public:
    WindowView(frmMain &form, MessageBoxes &boxes);

    QString Text(Box box) const override;
    void SetText(Box box, const QString &text) override;
    void SetBlack(Box box) override;
    void ShowHex(HexBox box, const QString &text) override;
    void ShowCounters(qint64 cycles, qint32 receptions) override;
    void ShowImage(StatusImage image) override;
    void ShowMessage(const Message &message) override;

    void SetEntries(List list, const QStringList &entries) override;
    int FindEntry(List list, const QString &text, int maxIndex) const override;
    void SelectEntry(List list, int index) override;
    int Position(List list) const override;
    QString EntryText(List list, int index) const override;
    void SetEntryTips(List list, const QStringList &tips) override;

private:
    frmMain &m_form;
    MessageBoxes &m_boxes;
};

// Connects every source of events to its handler in the console: the window's controls, the
// serial control's OnComm and the cycle timer.
void ConnectHandlers(frmMain &form, SerialControl &comm, Console &console);

namespace detail {
struct OwnView
{
    WindowView m_ownView;
};
} // namespace detail

// The console on the real window: its view over the window's controls, and every control
// connected to its handler.
class WindowConsole final : private detail::OwnView, public Console
{
public:
    WindowConsole(frmMain &form, SerialControl &comm, MessageBoxes &boxes,
                  QObject *parent = nullptr);
};

} // namespace vt480
