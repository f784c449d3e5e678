#include "app/monitor_windows.h"

#include "app/monitored_line.h"
#include "app/trend_module.h"
#include "monitor_window/traffic_window.h"
#include "monitor_window/trend.h"
#include "window/frm_main.h"

#include <QAction>
#include <QMessageBox>

namespace vt480 {

namespace {

void Bring(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

MonitorWindows::MonitorWindows(frmMain &form, MonitoredLine &line)
    : m_form(form), m_line(line), m_trendModule(TrendModulePath())
{
    m_trafficAction = new QAction(tr("通信记录"), &form);
    m_trafficAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_trendAction = new QAction(tr("趋势"), &form);
    m_trendAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    for (QAction *action : {m_trafficAction, m_trendAction}) {
        action->setShortcutContext(Qt::ApplicationShortcut);
        form.addAction(action);
    }
    // A right click on the form, its groups or its labels: the controls that have menus of
    // their own (the text boxes) keep them.
    form.setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_trafficAction, &QAction::triggered, this, &MonitorWindows::showTraffic);
    connect(m_trendAction, &QAction::triggered, this, &MonitorWindows::showTrend);
}

MonitorWindows::~MonitorWindows() = default;

// Children of the form, as windows of their own: they do not keep the program running once the
// main window is closed, and they go with it.
void MonitorWindows::showTraffic()
{
    if (!m_traffic)
        m_traffic = std::make_unique<TrafficWindow>(m_line.log(), &m_form);
    Bring(*m_traffic);
}

void MonitorWindows::showTrend()
{
    if (!m_trend) {
        QString reason;
        m_trend.reset(MakeTrend(m_trendModule, m_line.readings(), &m_form, &reason));
        if (!m_trend) {
            // Asked again the next time: the module may be back by then.
            QMessageBox box(QMessageBox::Warning, tr("趋势"),
                            tr("无法打开趋势窗口：程序的图表模块无法载入。"), QMessageBox::Ok,
                            &m_form);
            box.setInformativeText(reason);
            box.exec();
            return;
        }
    }
    Bring(*m_trend);
}

} // namespace vt480
