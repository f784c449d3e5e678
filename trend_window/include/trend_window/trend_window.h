#pragma once

#include "monitor/reading_store.h"
#include "monitor_window/trend.h"

#include <QChartView>
#include <QTimer>
#include <QWidget>
#include <array>

class QButtonGroup;
class QCategoryAxis;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QValueAxis;

namespace vt480 {

// A chart the operator drags sideways with the mouse or moves with the arrow keys.
class TrendChartView final : public QChartView
{
    Q_OBJECT
public:
    using QChartView::QChartView;

signals:
    void panned(double fractionOfSpan); // > 0: towards earlier times
    void pointed(QPointF viewPos);      // the pointer moved over the chart without dragging
    void left();                        // the pointer left the chart

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_dragging = false;
    double m_lastX = 0;
};

// "趋势": the measured value of the checked readings over time on an axis that fits the readings
// in view, the alarm limits as lines on the same scale (the controller keeps them in tenths, as
// the measured value), and the relay states as steps in a band of their own below, over the last
// minute, ten minutes, hour or the whole run. It follows the newest reading until the operator
// pans; pointing at the chart shows the nearest reading; while hidden it does no work.
class TrendWindow final : public Trend
{
    Q_OBJECT
public:
    enum Line { Measured, AlarmHigh, AlarmLow, Relay1, Relay2, Lines };

    explicit TrendWindow(const ReadingStore &store, QWidget *parent = nullptr);

    void setSpan(Span span) override;
    bool following() const { return m_following; }
    void setFollowing(bool follow);
    // Moves the view by a fraction of its span, towards earlier times when positive.
    void pan(double fractionOfSpan);
    // Redraws from the store now rather than at the next refresh.
    void refresh() override;
    bool exportTo(const QString &path, QString *reason = nullptr) const override;

    // The time and measured value of the reading nearest to wallMs within the view, marked on
    // the chart; empty, and no mark, where the view holds none.
    QString pointAt(qint64 wallMs);

    QLineSeries *series(Line line) const { return m_series[size_t(line)]; }
    QDateTimeAxis *timeAxis() const { return m_time; }
    QCategoryAxis *valueAxis() const { return m_values; }
    QCategoryAxis *relayAxis() const { return m_relays; }
    QScatterSeries *marker() const { return m_marker; }
    // The measured values the view spans, the relay band below them left out.
    double valuesLow() const { return m_valuesLow; }
    double valuesHigh() const { return m_valuesHigh; }
    TrendChartView *chartView() const { return m_view; }
    QPushButton *followButton() const { return m_follow; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void exportCsv();
    void showPoint(QPointF viewPos);
    void placeLimits(std::array<QList<QPointF>, Lines> &points, double lo, double hi);

    const ReadingStore &m_store;
    TrendChartView *m_view = nullptr;
    std::array<QLineSeries *, Lines> m_series{};
    QScatterSeries *m_marker = nullptr;
    QDateTimeAxis *m_time = nullptr;
    QCategoryAxis *m_values = nullptr;
    QCategoryAxis *m_relays = nullptr;
    QButtonGroup *m_spans = nullptr;
    QPushButton *m_follow = nullptr;
    QPushButton *m_export = nullptr;
    QLabel *m_count = nullptr;
    QTimer m_refresh;

    Span m_span = TenMinutes;
    bool m_following = true;
    qint64 m_endMs = 0; // the right edge of the view while not following
    qint64 m_startMs = 0;
    qint64 m_pointedMs = 0; // the time last pointed at, while its reading is marked
    qint64 m_drawnCount = -1;
    double m_valuesLow = 0;
    double m_valuesHigh = 1;
};

} // namespace vt480

// The module's factory (see MakeTrendFunction), the one name the program looks up in it.
extern "C" vt480::Trend *vt480_make_trend(const vt480::ReadingStore &store, QWidget *parent);
