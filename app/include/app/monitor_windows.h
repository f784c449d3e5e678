#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QAction;

namespace vt480 {

class MonitoredLine;
class TrafficWindow;
class Trend;
class frmMain;

// The traffic log and the trend beside the main window: opened from the form's context menu or
// with Ctrl+L and Ctrl+T from any of the program's windows, each made the first time it is asked
// for. They close with the main window. The trend comes from its module, loaded then: when it
// cannot be, a message box says so and everything else goes on.
class MonitorWindows final : public QObject
{
    Q_OBJECT
public:
    MonitorWindows(frmMain &form, MonitoredLine &line);
    ~MonitorWindows() override;

    QAction *trafficAction() const { return m_trafficAction; }
    QAction *trendAction() const { return m_trendAction; }
    TrafficWindow *traffic() const { return m_traffic.get(); } // nullptr until first opened
    Trend *trend() const { return m_trend.get(); }
    // The trend's module, by default where the program finds it (TrendModulePath).
    void setTrendModule(const QString &path) { m_trendModule = path; }

    void showTraffic();
    void showTrend();

private:
    frmMain &m_form;
    MonitoredLine &m_line;
    QAction *m_trafficAction = nullptr;
    QAction *m_trendAction = nullptr;
    std::unique_ptr<TrafficWindow> m_traffic;
    std::unique_ptr<Trend> m_trend;
    QString m_trendModule;
};

} // namespace vt480
