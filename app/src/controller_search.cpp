#include "app/controller_search.h"

#include "console/console.h"
#include "protocol/device.h"
#include "scan_window/scan_dialog.h"
#include "window/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QScreen>

namespace vt480 {

// Drops the operator's input to the main window while a scan has its line: a click or a key
// there would send on the line at the rate being tried, or change the port under the scan.
// Painting, moving and the program's shortcuts go on.
class ControllerSearch::InputHold final : public QObject
{
public:
    explicit InputHold(frmMain &form) : m_form(form) { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        return watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == &m_form;
    }

private:
    frmMain &m_form;
};

ControllerSearch::ControllerSearch(frmMain &form, SerialControl &control, Console &console)
    : m_form(form), m_console(console), m_line(control)
{
    m_action = new QAction(tr("查找控制器…"), &form);
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_action->setShortcutContext(Qt::ApplicationShortcut);
    form.addAction(m_action);
    form.setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_action, &QAction::triggered, this, &ControllerSearch::show);
}

ControllerSearch::~ControllerSearch()
{
    // The dialog's scan hands the line back before the line goes.
    m_dialog.reset();
}

// A window of its own beside the main one, so that neither covers the other's controls.
void ControllerSearch::show()
{
    if (!m_dialog) {
        m_dialog = std::make_unique<ScanDialog>(
            m_line, std::vector<qint32>(kBaudRates.begin(), kBaudRates.end()), &m_form);
        connect(m_dialog.get(), &ScanDialog::scanStarted, this, &ControllerSearch::onStarted);
        connect(m_dialog.get(), &ScanDialog::scanEnded, this, &ControllerSearch::onEnded);
        connect(m_dialog.get(), &ScanDialog::use, this, &ControllerSearch::onUse);
    }
    if (!m_dialog->isVisible()) {
        const QRect form = m_form.frameGeometry();
        QPoint at = form.topRight() + QPoint(8, 0);
        if (const QScreen *screen = m_form.screen()) {
            const QRect room = screen->availableGeometry();
            if (at.x() + m_dialog->width() > room.right())
                at.setX(qMax(room.left(), form.left() - m_dialog->frameGeometry().width() - 8));
        }
        m_dialog->move(at);
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void ControllerSearch::onStarted()
{
    m_cycleWasEnabled = m_console.Timer2().Enabled();
    m_console.Timer2().setEnabled(false);
    m_hold = std::make_unique<InputHold>(m_form);
    emit scanning(true);
}

void ControllerSearch::onEnded(const ScanEnd &end)
{
    m_hold.reset();
    emit scanning(false);
    m_console.Timer2().setEnabled(m_cycleWasEnabled);
    if (end.how == ScanEnd::How::OpenFailed)
        m_console.ReportOpenFailure(end.openFailure);
    else if (!end.restored)
        m_console.ReportOpenFailure(end.restored);
}

void ControllerSearch::onUse(qint32 baud, int address)
{
    m_form.txtStationID->setText(QString::number(address));
    const int entry = m_form.Combo2->findEntry(QString::number(baud), m_form.Combo2->count() - 1);
    if (entry >= 0)
        m_form.Combo2->selectEntry(entry); // runs the baud list's handler: the port reopens
}

} // namespace vt480
