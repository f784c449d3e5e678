/*
 * Draws the stored readings as a chart of five lines and lets the user choose the span, follow the
 * newest reading, move back in time and export to CSV. Drags, the wheel and the arrow keys in the
 * chart view become one signal, a signed fraction of the visible span, which the window turns into
 * a new right edge in milliseconds. Span, follow state and right edge are shared state, and
 * refresh() rebuilds the whole picture from them and the store. A timer calls it while the window
 * is visible, follows and has readings not yet drawn.
 */
#include "monitor_window/trend_window.h"

#include "monitor_window/save_dialog.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

namespace vt480 {

namespace {

constexpr int kRefreshMs = 500;
constexpr int kColumns = 600; // buckets across the view: each gives its least and greatest
// Indexed by Span, in the order of the span buttons. The 0 stands for the whole run, so code that
// uses a span as a length must handle it first.
constexpr qint64 kSpanMs[] = {60'000, 600'000, 3'600'000, 0};

// The value each line shows, by its place among the reading's values; the line takes its name.
constexpr int kValueOf[] = {ValueName::Measured, ValueName::AlarmHigh, ValueName::AlarmLow,
                            ValueName::Relay1, ValueName::Relay2};
// One colour a line, in the same order as kValueOf.
const QColor kColours[] = {QColor(0, 90, 200), QColor(210, 0, 0), QColor(230, 130, 0),
                           QColor(0, 150, 60), QColor(140, 60, 170)};

// A line through each bucket's least and greatest, so that no peak falls between points.
void AddEnvelope(QList<QPointF> &points, qreal x, float lo, float hi)
{
    // NaN means the bucket has no value for this line. No point is added, so the line runs
    // straight on to the next bucket that has one.
    if (std::isnan(lo))
        return;
    points.append({x, lo});
    if (hi != lo)
        points.append({x, hi});
}

// Steps: a level holds until the bucket where it changes.
void AddStep(QList<QPointF> &points, qreal x, float lo, float hi, float last)
{
    if (std::isnan(lo))
        return;
    // Carries the old level up to x first, so that the change is drawn upright and not as a slope.
    // With the last point at level 0 and a bucket at x = 100 whose values are all 1, this adds
    // (100, 0) and the end of the function adds (100, 1).
    if (!points.isEmpty() && (points.last().y() != lo || lo != hi))
        points.append({x, points.last().y()});
    if (lo != hi) {
        points.append({x, lo});
        points.append({x, hi});
    }
    // Ends on the bucket's last value, not its greatest, because that is the level the next bucket
    // continues from.
    points.append({x, last});
}

} // namespace

void TrendChartView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_lastX = event->position().x();
    }
    QChartView::mousePressEvent(event);
}

void TrendChartView::mouseMoveEvent(QMouseEvent *event)
{
    const qreal width = chart()->plotArea().width();
    if (m_dragging && width > 0) {
        const double dx = event->position().x() - m_lastX;
        // Moves the reference point along, so that each signal carries only the distance since the
        // previous event and the steps add up to the whole drag.
        m_lastX = event->position().x();
        if (dx != 0)
            emit panned(dx / width);
    }
    QChartView::mouseMoveEvent(event);
}

void TrendChartView::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QChartView::mouseReleaseEvent(event);
}

void TrendChartView::wheelEvent(QWheelEvent *event)
{
    const QPoint steps = event->angleDelta();
    // A sideways movement wins over an upright one. One usual wheel notch is 120, which gives 120
    // / 120 / 10 = 0.1 of the span, the same as an arrow key.
    const int delta = steps.x() != 0 ? steps.x() : steps.y();
    if (delta != 0)
        emit panned(delta / 120.0 / 10);
    event->accept();
}

void TrendChartView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left)
        emit panned(0.1);
    else if (event->key() == Qt::Key_Right)
        emit panned(-0.1);
    else
        QChartView::keyPressEvent(event);
}

TrendWindow::TrendWindow(const ReadingStore &store, QWidget *parent)
    : QWidget(parent, Qt::Window), m_store(store)
{
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(QStringLiteral("趋势"));
    resize(820, 480);

    auto *chart = new QChart;
    m_time = new QDateTimeAxis;
    m_time->setFormat(QStringLiteral("HH:mm:ss"));
    m_time->setTickCount(7);
    m_values = new QValueAxis;
    m_relays = new QValueAxis;
    m_relays->setTitleText(QStringLiteral("继电器"));
    chart->addAxis(m_time, Qt::AlignBottom);
    chart->addAxis(m_values, Qt::AlignLeft);
    chart->addAxis(m_relays, Qt::AlignRight);
    for (int line = 0; line < Lines; ++line) {
        auto *series = new QLineSeries;
        const std::string_view name = kValues[size_t(kValueOf[line])].chinese;
        series->setName(QString::fromUtf8(name.data(), qsizetype(name.size())));
        QPen pen(kColours[line]);
        pen.setWidthF(line == Measured ? 2.0 : 1.5);
        if (line == AlarmHigh || line == AlarmLow)
            pen.setStyle(Qt::DashLine);
        series->setPen(pen);
        chart->addSeries(series);
        // An axis can be attached only once both it and the series belong to the chart, so the
        // addAxis and addSeries calls come first.
        series->attachAxis(m_time);
        series->attachAxis(line == Relay1 || line == Relay2 ? m_relays : m_values);
        m_series[size_t(line)] = series;
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    m_view = new TrendChartView(chart, this);
    m_view->setRenderHint(QPainter::Antialiasing, false);
    // Lets the view take the keyboard focus by click or Tab, without which the arrow keys would
    // not reach it.
    m_view->setFocusPolicy(Qt::StrongFocus);

    m_spans = new QButtonGroup(this);
    auto *bar = new QHBoxLayout;
    const char *const spanNames[] = {"1 分钟", "10 分钟", "1 小时", "全部"};
    for (int span = OneMinute; span <= Everything; ++span) {
        auto *button = new QPushButton(QString::fromUtf8(spanNames[span]), this);
        button->setCheckable(true);
        m_spans->addButton(button, span);
        bar->addWidget(button);
    }
    m_spans->button(m_span)->setChecked(true);
    m_follow = new QPushButton(QStringLiteral("自动滚动"), this);
    m_follow->setCheckable(true);
    // Checked before toggled is connected below; otherwise this would run setFollowing() and
    // refresh() while m_count is not yet created.
    m_follow->setChecked(true);
    m_export = new QPushButton(QStringLiteral("导出 CSV…"), this);
    m_export->setShortcut(QKeySequence::Save);
    m_count = new QLabel(this);
    bar->addSpacing(12);
    bar->addWidget(m_follow);
    bar->addWidget(m_export);
    bar->addSpacing(12);
    bar->addWidget(m_count, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);

    connect(m_spans, &QButtonGroup::idClicked, this,
            [this](int span) { setSpan(static_cast<Span>(span)); });
    connect(m_follow, &QPushButton::toggled, this, &TrendWindow::setFollowing);
    connect(m_export, &QPushButton::clicked, this, &TrendWindow::exportCsv);
    connect(m_view, &TrendChartView::panned, this, &TrendWindow::pan);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        // A hidden window stops its own timer at the next tick; showEvent() draws once and starts
        // it again.
        if (!isVisible()) {
            m_refresh.stop();
            return;
        }
        if (m_following && m_store.count() + m_store.dropped() != m_drawnCount)
            refresh();
    });
    refresh();
}

void TrendWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
    m_refresh.start();
}

void TrendWindow::setSpan(Span span)
{
    m_span = span;
    if (QAbstractButton *button = m_spans->button(span))
        button->setChecked(true);
    // The whole run always ends at the newest reading, so choosing it turns following back on.
    if (span == Everything)
        setFollowing(true);
    refresh();
}

void TrendWindow::setFollowing(bool follow)
{
    m_following = follow;
    // setChecked() emits toggled, which enters this method again with the same value. By then the
    // button agrees, so the nested call goes no deeper.
    if (m_follow->isChecked() != follow)
        m_follow->setChecked(follow);
    refresh();
}

void TrendWindow::pan(double fractionOfSpan)
{
    const qint64 span = kSpanMs[m_span];
    if (span == 0 || m_store.recent().empty())
        return;
    // While following, the move starts from the newest reading, which may be later than the edge
    // last drawn.
    if (m_following)
        m_endMs = m_store.recent().back().wallMs;
    // A positive fraction goes back in time: 0.1 of the one-minute span moves the right edge 6000
    // ms earlier.
    m_endMs -= static_cast<qint64>(fractionOfSpan * static_cast<double>(span));
    m_following = false;
    if (m_follow->isChecked())
        m_follow->setChecked(false); // runs setFollowing(false), which redraws
    else
        refresh();
}

void TrendWindow::refresh()
{
    const std::deque<Reading> &recent = m_store.recent();
    const std::vector<Bucket> &old = m_store.buckets();
    // Taken at the start, also for an empty store, because the timer compares against this sum to
    // see whether a redraw is needed.
    m_drawnCount = m_store.count() + m_store.dropped();
    m_count->setText(QStringLiteral("读数 %1").arg(m_drawnCount));
    if (recent.empty()) {
        for (QLineSeries *series : m_series)
            series->clear();
        const QDateTime now = QDateTime::currentDateTime();
        // The whole run has no length yet, so the empty chart shows one minute.
        const qint64 span = kSpanMs[m_span] != 0 ? kSpanMs[m_span] : 60'000;
        m_time->setRange(now.addMSecs(-span), now);
        m_values->setRange(0, 1);
        m_relays->setRange(-0.1, 1.1);
        return;
    }

    const qint64 newest = recent.back().wallMs;
    const qint64 end = m_following || m_span == Everything ? newest : m_endMs;
    const qint64 first = old.empty() ? recent.front().wallMs : old.front().startMs;
    const qint64 start = m_span == Everything ? first : end - kSpanMs[m_span];
    // Keeps the edge just drawn, so that switching following off leaves the view where it stands.
    m_endMs = end;
    // One minute gives buckets of 100 ms, one hour 6000 ms. The floor of 1 covers a run so short
    // that the division gives 0, such as a single reading.
    const qint64 width = std::max<qint64>((end - start) / kColumns, 1);
    // The last hour as it came where that reaches; the buckets of the whole run further back.
    const std::vector<Bucket> buckets = start >= recent.front().wallMs
                                            ? Decimate(recent, start, end, width)
                                            : Rebucket(old, start, end, width);

    std::array<QList<QPointF>, Lines> points;
    float lo = NAN, hi = NAN, relayHi = 1;
    for (const Bucket &b : buckets) {
        // A bucket may begin before the view does; its points are then put on the left edge.
        const qreal x = static_cast<qreal>(std::max(b.startMs, start));
        for (int line = 0; line < Lines; ++line) {
            const size_t v = size_t(kValueOf[line]);
            if (line == Relay1 || line == Relay2) {
                AddStep(points[size_t(line)], x, b.min[v], b.max[v], b.last[v]);
                if (!std::isnan(b.max[v]))
                    relayHi = std::max(relayHi, b.max[v]);
            } else {
                AddEnvelope(points[size_t(line)], x, b.min[v], b.max[v]);
                if (!std::isnan(b.min[v])) {
                    // The first value replaces the NaN; later ones widen the range. Only the lines
                    // on the left axis count here, so relay states do not stretch it.
                    lo = std::isnan(lo) ? b.min[v] : std::min(lo, b.min[v]);
                    hi = std::isnan(hi) ? b.max[v] : std::max(hi, b.max[v]);
                }
            }
        }
    }
    for (int line = Relay1; line <= Relay2; ++line) {
        QList<QPointF> &steps = points[size_t(line)];
        // Extends the last level to the right edge, since a step line would otherwise stop at the
        // start of its last bucket.
        if (!steps.isEmpty())
            steps.append({static_cast<qreal>(end), steps.last().y()});
    }
    for (int line = 0; line < Lines; ++line)
        m_series[size_t(line)]->replace(points[size_t(line)]);

    // Beyond one day the time alone would be ambiguous, so the date is added and the seconds go.
    m_time->setFormat(end - start > 86'400'000 ? QStringLiteral("MM-dd HH:mm")
                                               : QStringLiteral("HH:mm:ss"));
    m_time->setRange(QDateTime::fromMSecsSinceEpoch(start), QDateTime::fromMSecsSinceEpoch(end));
    if (std::isnan(lo)) {
        lo = 0;
        hi = 1;
    }
    // Leaves 8 percent free above and below, but at least 0.5, so that a flat line still gets a
    // range: 40 throughout gives 39.5 to 40.5.
    const float margin = std::max((hi - lo) * 0.08f, 0.5f);
    m_values->setRange(lo - margin, hi + margin);
    // relayHi starts at 1, so states of 0 and 1 keep a steady axis from -0.1 to 1.1; a state of 2
    // raises the top to 2.2.
    m_relays->setRange(-0.1, relayHi * 1.1);
}

bool TrendWindow::exportTo(const QString &path, QString *reason) const
{
    QFile file(path);
    bool ok =
        file.open(QIODevice::WriteOnly | QIODevice::Truncate) && WriteReadingsCsv(m_store, file);
    // Pushes out what is still buffered, so that a late write error shows in the result and not
    // unnoticed when the file closes.
    if (ok)
        ok = file.flush();
    if (!ok && reason)
        *reason = file.errorString();
    return ok;
}

void TrendWindow::exportCsv()
{
    const QString path = AskSavePath(this, QStringLiteral("导出趋势数据"), QStringLiteral("趋势.csv"),
                                     {QStringLiteral("CSV 文件 (*.csv)")});
    if (path.isEmpty())
        return;
    QString reason;
    if (!exportTo(path, &reason))
        QMessageBox::warning(this, QStringLiteral("导出趋势数据"),
                             QStringLiteral("无法保存：") + reason);
}

} // namespace vt480
