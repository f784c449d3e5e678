#include "trend_window/trend_window.h"

#include "monitor_window/save_dialog.h"
#include "monitor_window/whole_file.h"

#include <QButtonGroup>
#include <QCategoryAxis>
#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScatterSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace vt480 {

namespace {

constexpr int kRefreshMs = 500;
constexpr int kColumns = 600; // buckets across the view: each gives its least and greatest
constexpr qint64 kSpanMs[] = {60'000, 600'000, 3'600'000, 0};

// The value each line shows, by its place among the reading's values; the line takes its name.
constexpr int kValueOf[] = {ValueName::Measured, ValueName::AlarmHigh, ValueName::AlarmLow,
                            ValueName::Relay1, ValueName::Relay2};
// The controller keeps its alarm limits in tenths, as it keeps the measured value: a register
// of 300 is 30.0 on the measured value's scale.
constexpr float kLimitScale = 0.1f;

// The measured values take the plot above, the relays a band of this share of the height below.
constexpr double kRelayBand = 0.16;
// Each relay draws its state as a step between 0 (released) and 1 (pulled in), relay 2 above
// relay 1 within the band.
constexpr double kRelayBase[] = {0, 1.6};
constexpr double kRelayLow = -0.3, kRelayHigh = 2.9;
// The readings in view fill the measured part but for a margin, never less than this on each
// side: a reading steady within a tenth still shows as a line in the middle.
constexpr double kLeastMargin = 0.2;
constexpr double kMargin = 0.08;
// A limit joins the axis while the readings keep at least this share of the measured part;
// one further off is drawn at the edge and named in the legend.
constexpr double kLeastReadingsShare = 2.0 / 3;
const QColor kColours[] = {QColor(0, 90, 200), QColor(210, 0, 0), QColor(230, 130, 0),
                           QColor(0, 150, 60), QColor(140, 60, 170)};

// A line through each bucket's least and greatest, so that no peak falls between points.
void AddEnvelope(QList<QPointF> &points, qreal x, float lo, float hi)
{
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
    if (!points.isEmpty() && (points.last().y() != lo || lo != hi))
        points.append({x, points.last().y()});
    if (lo != hi) {
        points.append({x, lo});
        points.append({x, hi});
    }
    points.append({x, last});
}

// The name of a line: that of the value it shows.
QString LineName(int line)
{
    const std::string name(kValues[size_t(kValueOf[line])].chinese);
    return QCoreApplication::translate("vt480::Device", name.c_str());
}

// A step of 1, 2 or 5 times a power of ten that cuts span into about `count` pieces.
double NiceStep(double span, int count)
{
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0}) {
        if (raw <= factor * power)
            return factor * power;
    }
    return 10 * power;
}

// Labels at the values of axis, from low to high; the axis shows no others.
void Label(QCategoryAxis *axis, const QList<std::pair<QString, double>> &labels)
{
    for (const QString &label : axis->categoriesLabels())
        axis->remove(label);
    for (const auto &[text, value] : labels)
        axis->append(text, value);
}

QString ValueText(double value)
{
    return QString::number(value, 'f', 1);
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
        m_lastX = event->position().x();
        if (dx != 0)
            emit panned(dx / width);
    } else if (!m_dragging) {
        emit pointed(event->position());
    }
    QChartView::mouseMoveEvent(event);
}

void TrendChartView::leaveEvent(QEvent *event)
{
    emit left();
    QChartView::leaveEvent(event);
}

void TrendChartView::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QChartView::mouseReleaseEvent(event);
}

void TrendChartView::wheelEvent(QWheelEvent *event)
{
    const QPoint steps = event->angleDelta();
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
    : Trend(parent, Qt::Window), m_store(store)
{
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(tr("趋势"));
    resize(820, 480);

    auto *chart = new QChart;
    m_time = new QDateTimeAxis;
    m_time->setFormat(QStringLiteral("HH:mm:ss"));
    m_time->setTickCount(7);
    m_time->setTitleText(tr("时间"));
    m_values = new QCategoryAxis;
    m_values->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_values->setTitleText(tr("测量值"));
    m_relays = new QCategoryAxis;
    m_relays->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_relays->setGridLineVisible(false);
    m_relays->setTitleText(tr("继电器（高：吸合）"));
    chart->addAxis(m_time, Qt::AlignBottom);
    chart->addAxis(m_values, Qt::AlignLeft);
    chart->addAxis(m_relays, Qt::AlignRight);
    // The band's labels: where each relay's steps lie. Below the band's top no value is shown.
    const double bandTop = kRelayLow + (kRelayHigh - kRelayLow) / kRelayBand;
    m_relays->setRange(kRelayLow, bandTop);
    Label(m_relays, {{tr("继电器1"), kRelayBase[0] + 0.5}, {tr("继电器2"), kRelayBase[1] + 0.5}});
    for (int line = 0; line < Lines; ++line) {
        auto *series = new QLineSeries;
        series->setName(LineName(line));
        QPen pen(kColours[line]);
        pen.setWidthF(line == Measured ? 2.0 : 1.5);
        if (line == AlarmHigh || line == AlarmLow)
            pen.setStyle(Qt::DashLine);
        series->setPen(pen);
        chart->addSeries(series);
        series->attachAxis(m_time);
        series->attachAxis(line == Relay1 || line == Relay2 ? m_relays : m_values);
        m_series[size_t(line)] = series;
    }
    m_marker = new QScatterSeries;
    m_marker->setMarkerSize(9);
    m_marker->setColor(kColours[Measured]);
    m_marker->setBorderColor(Qt::white);
    chart->addSeries(m_marker);
    m_marker->attachAxis(m_time);
    m_marker->attachAxis(m_values);
    chart->legend()->setAlignment(Qt::AlignBottom);
    for (QLegendMarker *legend : chart->legend()->markers(m_marker))
        legend->setVisible(false);
    m_view = new TrendChartView(chart, this);
    m_view->setMouseTracking(true);
    m_view->viewport()->setMouseTracking(true);
    m_view->setRenderHint(QPainter::Antialiasing, false);
    m_view->setFocusPolicy(Qt::StrongFocus);

    m_spans = new QButtonGroup(this);
    auto *bar = new QHBoxLayout;
    const char *const spanNames[] = {QT_TR_NOOP("1 分钟"), QT_TR_NOOP("10 分钟"),
                                     QT_TR_NOOP("1 小时"), QT_TR_NOOP("全部")};
    for (int span = OneMinute; span <= Everything; ++span) {
        auto *button = new QPushButton(tr(spanNames[span]), this);
        button->setCheckable(true);
        m_spans->addButton(button, span);
        bar->addWidget(button);
    }
    m_spans->button(m_span)->setChecked(true);
    m_follow = new QPushButton(tr("自动滚动"), this);
    m_follow->setCheckable(true);
    m_follow->setChecked(true);
    m_export = new QPushButton(tr("导出 CSV…"), this);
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
    connect(m_view, &TrendChartView::pointed, this, &TrendWindow::showPoint);
    connect(m_view, &TrendChartView::left, this, [this] {
        m_marker->clear();
        QToolTip::hideText();
    });
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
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
    if (span == Everything)
        setFollowing(true);
    refresh();
}

void TrendWindow::setFollowing(bool follow)
{
    m_following = follow;
    if (m_follow->isChecked() != follow)
        m_follow->setChecked(follow);
    refresh();
}

void TrendWindow::pan(double fractionOfSpan)
{
    const qint64 span = kSpanMs[m_span];
    if (span == 0 || m_store.recent().empty())
        return;
    if (m_following)
        m_endMs = m_store.recent().back().wallMs;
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
    m_drawnCount = m_store.count() + m_store.dropped();
    m_count->setText(tr("读数 %1").arg(m_drawnCount));
    if (recent.empty()) {
        m_marker->clear();
        for (QLineSeries *series : m_series)
            series->clear();
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 span = kSpanMs[m_span] != 0 ? kSpanMs[m_span] : 60'000;
        m_startMs = now.toMSecsSinceEpoch() - span;
        m_endMs = now.toMSecsSinceEpoch();
        m_time->setRange(now.addMSecs(-span), now);
        std::array<QList<QPointF>, Lines> none;
        placeLimits(none, NAN, NAN);
        return;
    }

    const qint64 newest = recent.back().wallMs;
    const qint64 end = m_following || m_span == Everything ? newest : m_endMs;
    const qint64 first = old.empty() ? recent.front().wallMs : old.front().startMs;
    qint64 start = m_span == Everything ? first : end - kSpanMs[m_span];
    // Following a run shorter than the span, the readings fill the width until the span is full.
    if (m_following && start < first)
        start = std::min(first, end - 1000);
    m_endMs = end;
    m_startMs = start;
    const qint64 width = std::max<qint64>((end - start) / kColumns, 1);
    // The last hour as it came where that reaches; the buckets of the whole run further back.
    const std::vector<Bucket> buckets = start >= recent.front().wallMs
                                            ? Decimate(recent, start, end, width)
                                            : Rebucket(old, start, end, width);

    std::array<QList<QPointF>, Lines> points;
    float lo = NAN, hi = NAN;
    for (const Bucket &b : buckets) {
        const qreal x = static_cast<qreal>(std::max(b.startMs, start));
        for (int line = 0; line < Lines; ++line) {
            const size_t v = size_t(kValueOf[line]);
            if (line == Relay1 || line == Relay2) {
                // A state is pulled in (1) or released (0), wherever in its band.
                const float base = static_cast<float>(kRelayBase[line - Relay1]);
                const auto level = [base](float state) {
                    return std::isnan(state) ? state : base + (state != 0 ? 1.0f : 0.0f);
                };
                AddStep(points[size_t(line)], x, level(b.min[v]), level(b.max[v]),
                        level(b.last[v]));
            } else if (line == Measured) {
                AddEnvelope(points[size_t(line)], x, b.min[v], b.max[v]);
                if (!std::isnan(b.min[v])) {
                    lo = std::isnan(lo) ? b.min[v] : std::min(lo, b.min[v]);
                    hi = std::isnan(hi) ? b.max[v] : std::max(hi, b.max[v]);
                }
            } else {
                AddEnvelope(points[size_t(line)], x, b.min[v] * kLimitScale,
                            b.max[v] * kLimitScale);
            }
        }
    }
    for (int line = Relay1; line <= Relay2; ++line) {
        QList<QPointF> &steps = points[size_t(line)];
        if (!steps.isEmpty())
            steps.append({static_cast<qreal>(end), steps.last().y()});
    }
    placeLimits(points, lo, hi);
    for (int line = 0; line < Lines; ++line)
        m_series[size_t(line)]->replace(points[size_t(line)]);

    m_time->setFormat(end - start > 86'400'000 ? QStringLiteral("MM-dd HH:mm")
                                               : QStringLiteral("HH:mm:ss"));
    m_time->setRange(QDateTime::fromMSecsSinceEpoch(start), QDateTime::fromMSecsSinceEpoch(end));
    if (m_marker->count() > 0)
        pointAt(m_pointedMs); // the mark stays on the nearest reading as the view moves
}

// The measured axis: the readings lo .. hi with a margin, and each limit that fits without
// squeezing them below their share; a limit further off lies on the edge it is beyond, and its
// name in the legend says where it is. The relay band is added below.
void TrendWindow::placeLimits(std::array<QList<QPointF>, Lines> &points, double lo, double hi)
{
    if (std::isnan(lo)) {
        lo = 0;
        hi = 1;
    }
    const double margin = std::max((hi - lo) * kMargin, kLeastMargin);
    double low = lo - margin, high = hi + margin;
    const double readings = high - low;

    struct Limit
    {
        Line line;
        double least = NAN, most = NAN, last = NAN;
    };
    std::array<Limit, 2> limits{Limit{AlarmHigh}, Limit{AlarmLow}};
    for (Limit &limit : limits) {
        for (const QPointF &p : points[size_t(limit.line)]) {
            limit.least = std::isnan(limit.least) ? p.y() : std::min(limit.least, p.y());
            limit.most = std::isnan(limit.most) ? p.y() : std::max(limit.most, p.y());
        }
        if (!points[size_t(limit.line)].isEmpty())
            limit.last = points[size_t(limit.line)].last().y();
    }
    // The nearer limit first, so that a far one does not keep out a near one.
    std::sort(limits.begin(), limits.end(), [&](const Limit &a, const Limit &b) {
        const auto distance = [&](const Limit &l) {
            return std::isnan(l.least) ? INFINITY : std::max({0.0, l.most - high, low - l.least});
        };
        return distance(a) < distance(b);
    });
    for (const Limit &limit : limits) {
        if (std::isnan(limit.least))
            continue;
        const double withLow = std::min(low, limit.least - margin / 2);
        const double withHigh = std::max(high, limit.most + margin / 2);
        if (readings >= kLeastReadingsShare * (withHigh - withLow)) {
            low = withLow;
            high = withHigh;
        }
    }

    for (const Limit &limit : limits) {
        QString name = LineName(limit.line);
        if (!std::isnan(limit.last)) {
            const QString value = ValueText(limit.last);
            const QString registerValue = QString::number(std::lround(limit.last / kLimitScale));
            // "报警高值 30.0 = 300×0.1 ↑": the value drawn, the register it comes from, and
            // an arrow where the line stands in for a limit beyond that edge.
            name = tr("%1 %2 = %3×0.1").arg(name, value, registerValue);
            if (limit.last > high)
                name += QStringLiteral(" ↑");
            else if (limit.last < low)
                name += QStringLiteral(" ↓");
        }
        m_series[size_t(limit.line)]->setName(name);
        for (QPointF &p : points[size_t(limit.line)])
            p.setY(std::clamp(p.y(), low, high));
    }

    m_valuesLow = low;
    m_valuesHigh = high;
    const double bottom = low - (high - low) * kRelayBand / (1 - kRelayBand);
    m_values->setRange(bottom, high);
    const double step = NiceStep(high - low, 6);
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    QList<std::pair<QString, double>> labels;
    for (double tick = std::ceil(low / step) * step; tick <= high + step * 1e-6; tick += step)
        labels.append({QString::number(tick, 'f', decimals), tick});
    Label(m_values, labels);
}

QString TrendWindow::pointAt(qint64 wallMs)
{
    m_pointedMs = wallMs;
    m_marker->clear();
    const std::deque<Reading> &recent = m_store.recent();
    const auto measured = [](const Reading &r) { return !std::isnan(r.values[0]); };
    // The readings are in time order: the nearest is one of the two around wallMs.
    auto after = std::lower_bound(recent.begin(), recent.end(), wallMs,
                                  [](const Reading &r, qint64 ms) { return r.wallMs < ms; });
    const Reading *nearest = nullptr;
    for (auto it = after; it != recent.end() && it->wallMs <= m_endMs; ++it) {
        if (measured(*it)) {
            nearest = &*it;
            break;
        }
    }
    for (auto it = after; it != recent.begin();) {
        --it;
        if (it->wallMs < m_startMs)
            break;
        if (measured(*it)) {
            if (!nearest || wallMs - it->wallMs < nearest->wallMs - wallMs)
                nearest = &*it;
            break;
        }
    }
    if (nearest && nearest->wallMs >= m_startMs) {
        m_marker->append(static_cast<qreal>(nearest->wallMs), nearest->values[0]);
        return tr("%1\n测量值 %2")
            .arg(QDateTime::fromMSecsSinceEpoch(nearest->wallMs)
                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                 ValueText(nearest->values[0]));
    }
    // Older than the last hour: the stretch of the whole run's record that holds wallMs.
    const std::vector<Bucket> &buckets = m_store.buckets();
    auto bucket = std::upper_bound(buckets.begin(), buckets.end(), wallMs,
                                   [](qint64 ms, const Bucket &b) { return ms < b.startMs; });
    if (bucket == buckets.begin() || recent.empty() || wallMs >= recent.front().wallMs)
        return {};
    --bucket;
    if (std::isnan(bucket->min[0]) || bucket->startMs + m_store.bucketWidthMs() < m_startMs)
        return {};
    m_marker->append(static_cast<qreal>(std::max(bucket->startMs, m_startMs)), bucket->last[0]);
    return tr("%1 起 %2 秒内\n测量值 %3 至 %4")
        .arg(QDateTime::fromMSecsSinceEpoch(bucket->startMs)
                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        .arg(m_store.bucketWidthMs() / 1000)
        .arg(ValueText(bucket->min[0]), ValueText(bucket->max[0]));
}

void TrendWindow::showPoint(QPointF viewPos)
{
    QChart *chart = m_view->chart();
    const QPointF inChart = chart->mapFromScene(m_view->mapToScene(viewPos.toPoint()));
    if (!chart->plotArea().contains(inChart)) {
        m_marker->clear();
        QToolTip::hideText();
        return;
    }
    const qint64 ms = std::llround(chart->mapToValue(inChart, m_series[Measured]).x());
    const QString text = pointAt(ms);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(m_view->mapToGlobal(viewPos.toPoint()), text, m_view);
}

bool TrendWindow::exportTo(const QString &path, QString *reason) const
{
    return SaveWhole(
        path, [&](QIODevice &file) { return WriteReadingsCsv(m_store, file); }, reason);
}

void TrendWindow::exportCsv()
{
    const QString path =
        AskSavePath(this, tr("导出趋势数据"), tr("趋势.csv"), {tr("CSV 文件 (*.csv)")});
    if (path.isEmpty())
        return;
    QString reason;
    if (!exportTo(path, &reason))
        QMessageBox::warning(this, tr("导出趋势数据"), tr("无法保存：") + reason);
}

} // namespace vt480

vt480::Trend *vt480_make_trend(const vt480::ReadingStore &store, QWidget *parent)
{
    return new vt480::TrendWindow(store, parent);
}
