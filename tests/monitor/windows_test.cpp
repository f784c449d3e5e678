// The traffic log's and the trend's windows on real widgets, and how the main window opens them.

#include "app/monitor_windows.h"
#include "app/monitored_line.h"
#include "monitor/traffic_text.h"
#include "monitor_window/traffic_window.h"
#include "support/local_zone.h"
#include "support/wait.h"
#include "trend_window/trend_window.h"
#include "window/frm_main.h"
#include "window/window_language.h"

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QDateTimeAxis>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/mount.h>

namespace vt480 {
namespace {

constexpr qint64 kBase = 1'767'225'600'000; // 2026-01-01 00:00 UTC

Stamp At(qint64 us)
{
    return {us, kBase + us / 1000};
}

// One poll: the request, then the reply in one piece 10 ms later, then the silence after it.
void Poll(LineFramer &framer, qint64 atUs, const char *reply)
{
    framer.sent(At(atUs), QByteArray::fromHex("0103000000070408"));
    framer.received(At(atUs + 10'000), QByteArray::fromHex(reply));
    framer.idle(At(atUs + 40'000));
}

const char *kGood = "01030E00EB0000000103E700000005FFF680C3";
const char *kSpoiled = "01030E00EB0000000103E700000005FFF681C3";
const char *kFromTwo = "02030E00EB0000000103E700000005FFF67033"; // checked, from address 2

QString Cell(const QTableView *table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The lines of a saved file, after the UTF-8 mark where it starts with one.
QStringList ReadLines(const QString &path)
{
    QByteArray bytes = ReadBytes(path);
    if (bytes.startsWith(kUtf8Mark))
        bytes.remove(0, kUtf8Mark.size());
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(TrafficWindowTest, ShowsEveryFrameAndTheCountsAndSavesThemLineForLine)
{
    const test::LocalZone zone("Asia/Shanghai");
    LineFramer framer;
    TrafficLog log(framer);
    TrafficWindow window(log);
    window.show();
    Poll(framer, 0, kGood);
    Poll(framer, 50'000, kSpoiled);
    Poll(framer, 100'000, kFromTwo);
    framer.sent(At(150'000), QByteArray::fromHex("0103000000070408"));
    window.refresh();

    const QTableView *table = window.table();
    ASSERT_EQ(table->model()->rowCount(), 7);
    // The local clock's time of day, its offset in the header and the whole time on pointing.
    EXPECT_EQ(Cell(table, 0, TrafficTableModel::Time), "08:00:00.000");
    EXPECT_EQ(Cell(table, 1, TrafficTableModel::Time), "08:00:00.010");
    EXPECT_EQ(table->model()->headerData(TrafficTableModel::Time, Qt::Horizontal).toString(),
              "时间（UTC+08:00）");
    EXPECT_EQ(table->model()->index(1, TrafficTableModel::Time).data(Qt::ToolTipRole).toString(),
              "2026-01-01T08:00:00.010+08:00");
    EXPECT_EQ(Cell(table, 0, TrafficTableModel::Way), "发送");
    EXPECT_EQ(Cell(table, 3, TrafficTableModel::Way), "接收");
    EXPECT_EQ(Cell(table, 3, TrafficTableModel::Bytes),
              "01 03 0E 00 EB 00 00 00 01 03 E7 00 00 00 05 FF F6 81 C3");
    EXPECT_EQ(Cell(table, 3, TrafficTableModel::Judged), "校验错误");
    EXPECT_EQ(Cell(table, 5, TrafficTableModel::Judged), "地址不符（收到 2，应为 1）");
    // Each kind of verdict in a colour of its own: the good, the damaged, the misdirected.
    const auto colour = [&](int row) {
        return table->model()->index(row, TrafficTableModel::Judged).data(Qt::ForegroundRole);
    };
    EXPECT_NE(colour(5), colour(1));
    EXPECT_NE(colour(5), colour(3));
    EXPECT_NE(colour(1), colour(3));
    EXPECT_EQ(window.countsLabel()->text(), "请求 4　正确应答 1　校验错误 1　异常 0　无完整应答 0"
                                            "　地址不符 1　功能码不符 0　字节数不符 0　回显不符 0");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(window.saveTo(dir.filePath("log.txt"), false));
    ASSERT_TRUE(window.saveTo(dir.filePath("log.csv"), true));
    // The CSV for a spreadsheet program with its mark; the text as it is.
    EXPECT_TRUE(ReadBytes(dir.filePath("log.csv")).startsWith(kUtf8Mark));
    EXPECT_TRUE(ReadBytes(dir.filePath("log.txt")).startsWith("2026-01-01T08:00:00.000+08:00  "));
    const QStringList text = ReadLines(dir.filePath("log.txt"));
    const QStringList csv = ReadLines(dir.filePath("log.csv"));
    ASSERT_EQ(text.size(), 7);
    ASSERT_EQ(csv.size(), 8);
    EXPECT_EQ(csv[0], "时间,方向,数据,判定");
    for (int row = 0; row < 7; ++row) {
        const QStringList fields = text[row].split(QStringLiteral("  "));
        ASSERT_EQ(fields.size(), 4) << row;
        EXPECT_EQ(QDateTime::fromString(fields[0], Qt::ISODateWithMs).toMSecsSinceEpoch(),
                  log.frames()[size_t(row)].wallMs)
            << row;
        for (int column = TrafficTableModel::Way; column < TrafficTableModel::Columns; ++column) {
            EXPECT_EQ(fields[column], Cell(table, row, column)) << row;
            EXPECT_EQ(csv[row + 1].split(',')[column], Cell(table, row, column)) << row;
        }
    }

    // A file that cannot be made is said so, and nothing else is written.
    QString reason;
    EXPECT_FALSE(window.saveTo(dir.filePath("missing/log.txt"), false, &reason));
    EXPECT_EQ(reason, "文件夹不存在");
}

TEST(TrafficWindowTest, PauseClearAndTheRingKeepTheRowsInStep)
{
    LineFramer framer;
    TrafficLog log(framer, 5);
    TrafficWindow window(log);
    window.show();
    Poll(framer, 0, kGood);
    window.refresh();
    ASSERT_EQ(window.table()->model()->rowCount(), 2);

    window.pauseButton()->click();
    EXPECT_TRUE(log.paused());
    EXPECT_EQ(window.pauseButton()->text(), "继续");
    Poll(framer, 50'000, kGood);
    window.refresh();
    EXPECT_EQ(window.table()->model()->rowCount(), 2);

    window.pauseButton()->click();
    for (int i = 0; i < 3; ++i) {
        Poll(framer, 100'000 + i * 50'000, i == 2 ? kSpoiled : kGood);
        window.refresh(); // the ring lets go of the oldest between refreshes
    }
    ASSERT_EQ(window.table()->model()->rowCount(), 5);
    EXPECT_EQ(Cell(window.table(), 4, TrafficTableModel::Judged), "校验错误");
    EXPECT_EQ(Cell(window.table(), 0, TrafficTableModel::Judged), "应答，校验正确");

    // More than the ring holds between two refreshes.
    for (int i = 0; i < 4; ++i)
        Poll(framer, 300'000 + i * 50'000, kGood);
    window.refresh();
    EXPECT_EQ(window.table()->model()->rowCount(), 5);
    EXPECT_EQ(Cell(window.table(), 4, TrafficTableModel::Judged), "应答，校验正确");

    window.clearButton()->click();
    EXPECT_EQ(window.table()->model()->rowCount(), 0);
    EXPECT_EQ(window.countsLabel()->text(), "请求 0　正确应答 0　校验错误 0　异常 0　无完整应答 0"
                                            "　地址不符 0　功能码不符 0　字节数不符 0　回显不符 0");
}

Reading Measured(qint64 ms, float value, float relay = 0)
{
    return {ms, {value, relay, 0, 300, 100, 5, 0}};
}

qreal MaxY(const QLineSeries *series)
{
    qreal most = -1e9;
    for (const QPointF &p : series->points())
        most = std::max(most, p.y());
    return most;
}

TEST(TrendWindowTest, FollowsTheNewestUntilPannedAndShowsEachSpan)
{
    ReadingStore store;
    const qint64 end = kBase + 120'000;
    for (qint64 ms = kBase; ms <= end; ms += 50)
        store.add(Measured(ms, ms == kBase + 30'000 ? 80.5f : 23.5f, ms > kBase + 100'000));
    TrendWindow window(store);
    window.show();

    window.setSpan(TrendWindow::OneMinute);
    EXPECT_EQ(window.timeAxis()->max().toMSecsSinceEpoch(), end);
    EXPECT_EQ(window.timeAxis()->min().toMSecsSinceEpoch(), end - 60'000);
    EXPECT_EQ(MaxY(window.series(TrendWindow::Measured)), 23.5);
    EXPECT_EQ(MaxY(window.series(TrendWindow::AlarmHigh)), window.valuesHigh()); // 30.0: beyond
    EXPECT_EQ(MaxY(window.series(TrendWindow::Relay1)), 1);
    EXPECT_LE(window.series(TrendWindow::Measured)->count(), 2 * 600);

    // Dragged half a span to the right: earlier readings, and the view stays there.
    window.pan(0.5);
    EXPECT_FALSE(window.following());
    EXPECT_FALSE(window.followButton()->isChecked());
    EXPECT_EQ(window.timeAxis()->max().toMSecsSinceEpoch(), end - 30'000);
    store.add(Measured(end + 50, 23.5f));
    window.refresh();
    EXPECT_EQ(window.timeAxis()->max().toMSecsSinceEpoch(), end - 30'000);

    window.followButton()->click();
    EXPECT_TRUE(window.following());
    EXPECT_EQ(window.timeAxis()->max().toMSecsSinceEpoch(), end + 50);

    // The whole run: the single peak survives the thinning.
    window.setSpan(TrendWindow::Everything);
    EXPECT_EQ(window.timeAxis()->min().toMSecsSinceEpoch(), kBase);
    EXPECT_EQ(MaxY(window.series(TrendWindow::Measured)), qreal(80.5f));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(window.exportTo(dir.filePath("trend.csv")));
    EXPECT_EQ(ReadLines(dir.filePath("trend.csv")).size(), store.count() + 1);
}

// The simulated controller's drift: 21.6 to 25.7 in 80 s, one reading a second, with the limits
// as the registers hold them (tenths).
ReadingStore Drift(float high, float low)
{
    ReadingStore store;
    for (int s = 0; s <= 80; ++s)
        store.add(
            {kBase + s * 1000,
             {21.6f + 4.1f * float(s) / 80, float(s >= 40), float(s >= 60), high, low, 5, 0}});
    return store;
}

// Where a value lies on an axis, from 0 at its bottom to 1 at its top.
double Height(const QValueAxis *axis, qreal value)
{
    return (value - axis->min()) / (axis->max() - axis->min());
}

// A drift of a few degrees fills most of the plot whether the limits are far (drawn at the edge,
// named with their value) or near (drawn where they are); the relays keep to their band below
// the measured values; the readings fill the time axis until the span is full.
TEST(TrendWindowTest, ADriftFillsThePlotWithTheLimitsInSight)
{
    const struct
    {
        const char *name;
        float high, low;  // as the registers hold them
        double drawnHigh; // where the limit is drawn: NaN for the edge of the values
        double drawnLow;
        const char *highName, *lowName;
        double leastSpread; // of the whole plot's height
    } cases[] = {
        {"far", 300, 100, NAN, NAN, "报警高值 30.0 = 300×0.1 ↑", "报警低值 10.0 = 100×0.1 ↓", 0.7},
        {"near", 260, 210, 26.0, 21.0, "报警高值 26.0 = 260×0.1", "报警低值 21.0 = 210×0.1", 0.55},
        {"one near", 300, 210, NAN, 21.0, "报警高值 30.0 = 300×0.1 ↑", "报警低值 21.0 = 210×0.1",
         0.6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ReadingStore store = Drift(c.high, c.low);
        TrendWindow window(store);
        window.show();
        const QValueAxis *values = window.valueAxis();
        const QLineSeries *measured = window.series(TrendWindow::Measured);
        qreal least = 1e9;
        for (const QPointF &p : measured->points())
            least = std::min(least, p.y());
        EXPECT_NEAR(least, 21.6, 1e-4);
        EXPECT_NEAR(MaxY(measured), 25.7, 1e-4);
        EXPECT_GE(Height(values, MaxY(measured)) - Height(values, least), c.leastSpread);
        EXPECT_LE(window.valuesHigh(), values->max());

        const struct
        {
            TrendWindow::Line line;
            double drawn, edge;
            const char *name;
        } limits[] = {{TrendWindow::AlarmHigh, c.drawnHigh, window.valuesHigh(), c.highName},
                      {TrendWindow::AlarmLow, c.drawnLow, window.valuesLow(), c.lowName}};
        for (const auto &limit : limits) {
            const QLineSeries *series = window.series(limit.line);
            ASSERT_FALSE(series->points().isEmpty());
            for (const QPointF &p : series->points())
                EXPECT_NEAR(p.y(), std::isnan(limit.drawn) ? limit.edge : limit.drawn, 1e-4);
            EXPECT_EQ(series->name(), QString::fromUtf8(limit.name));
        }

        // The relays lie below the measured values' part of the plot, each state its own level.
        const double valuesBottom = Height(values, window.valuesLow());
        for (auto line : {TrendWindow::Relay1, TrendWindow::Relay2}) {
            const QLineSeries *relay = window.series(line);
            ASSERT_FALSE(relay->points().isEmpty());
            for (const QPointF &p : relay->points())
                EXPECT_LT(Height(window.relayAxis(), p.y()), valuesBottom);
            EXPECT_GT(MaxY(relay), relay->points().first().y()); // pulled in on the way
        }

        // 80 s of readings in the ten-minute view span the width.
        EXPECT_EQ(window.timeAxis()->min().toMSecsSinceEpoch(), kBase);
        EXPECT_EQ(window.timeAxis()->max().toMSecsSinceEpoch(), kBase + 80'000);
        window.setFollowing(false);
        EXPECT_EQ(window.timeAxis()->min().toMSecsSinceEpoch(), kBase + 80'000 - 600'000);
    }
}

// Pointing at the curve shows the time and value of the nearest reading in view, and marks it.
TEST(TrendWindowTest, PointingAtTheCurveShowsTheNearestReading)
{
    const test::LocalZone zone("Asia/Shanghai");
    const ReadingStore store = Drift(300, 100);
    TrendWindow window(store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    // The pointer a third of a second after the reading of second 40 (23.65 shows as 23.6 or 23.7).
    const Reading &reading = store.recent()[40];
    QChart *chart = window.chartView()->chart();
    const QPointF inChart = chart->mapToPosition(QPointF(reading.wallMs + 300, reading.values[0]),
                                                 window.series(TrendWindow::Measured));
    const QPoint inView = window.chartView()->mapFromScene(chart->mapToScene(inChart));
    QTest::mouseMove(window.chartView()->viewport(), inView);
    ASSERT_TRUE(test::WaitFor([&] { return window.marker()->count() == 1; }));
    EXPECT_EQ(window.marker()->at(0).x(), reading.wallMs);
    const QString expected =
        QStringLiteral("2026-01-01 08:00:40.000\n测量值 %1").arg(reading.values[0], 0, 'f', 1);
    EXPECT_EQ(QToolTip::text(), expected);

    const struct
    {
        const char *name;
        qint64 at;
        const char *text; // empty: nothing in view
    } cases[] = {
        {"before the first", kBase - 5000, "2026-01-01 08:00:00.000\n测量值 21.6"},
        {"nearer the later", kBase + 10'600, "2026-01-01 08:00:11.000\n测量值 22.2"},
        {"nearer the earlier", kBase + 10'400, "2026-01-01 08:00:10.000\n测量值 22.1"},
        {"after the last", kBase + 99'000, "2026-01-01 08:01:20.000\n测量值 25.7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window.pointAt(c.at).toStdString(), c.text);
    }
    // Panned past the readings: none in view, no mark.
    window.setSpan(TrendWindow::OneMinute);
    window.pan(2.0);
    EXPECT_TRUE(window.pointAt(kBase).isEmpty());
    EXPECT_EQ(window.marker()->count(), 0);
}

// Past the last hour the trend draws from the run's buckets: a day at one reading a second.
TEST(TrendWindowTest, TheWholeDayComesFromTheBucketsWithItsPeaks)
{
    ReadingStore store;
    for (qint64 s = 0; s <= 86'400; ++s)
        store.add(Measured(kBase + s * 1000, s == 4000 ? -12.5f : (s == 50'000 ? 95.0f : 20.0f)));
    TrendWindow window(store);
    window.show();
    window.setSpan(TrendWindow::Everything);
    const QLineSeries *measured = window.series(TrendWindow::Measured);
    qreal least = 1e9;
    for (const QPointF &p : measured->points())
        least = std::min(least, p.y());
    EXPECT_EQ(least, qreal(-12.5f));
    EXPECT_EQ(MaxY(measured), 95.0);
    EXPECT_LE(measured->count(), 2 * 600 + 2);
}

// What the save dialog showed, read while it was open, before it was answered.
struct SeenDialog
{
    bool shown = false;
    QString title, accept, reject, fileNameLabel;
    QTimer watch;
};

// Answers the next save dialog with path (cancels it when path is empty), after reading it. The
// button's shortcut clicks it a moment after the key, so the dialog comes later.
void AnswerSaveDialog(SeenDialog &seen, const QString &path)
{
    seen.watch.setInterval(10);
    QObject::connect(&seen.watch, &QTimer::timeout, [&seen, path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || seen.shown)
            return;
        seen.shown = true;
        seen.watch.stop();
        seen.title = dialog->windowTitle();
        QAbstractButton *save = nullptr, *cancel = nullptr;
        if (auto *buttons = dialog->findChild<QDialogButtonBox *>()) {
            for (QAbstractButton *button : buttons->buttons())
                (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole ? save : cancel) =
                    button;
        }
        if (!save || !cancel) {
            dialog->reject();
            return;
        }
        seen.accept = save->text();
        seen.reject = cancel->text();
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("fileNameLabel")))
            seen.fileNameLabel = label->text();
        if (path.isEmpty()) {
            cancel->click();
            return;
        }
        dialog->selectFile(path);
        save->click();
    });
    seen.watch.start();
}

// Ctrl+S saves the log and exports the trend, through the save dialog in the window's language;
// the file lands where the operator chose.
TEST(SaveDialogTest, CtrlSSavesThroughADialogInTheWindowsLanguage)
{
    const WindowLanguage language;
    LineFramer framer;
    TrafficLog log(framer);
    Poll(framer, 0, kGood);
    ReadingStore store;
    store.add(Measured(kBase, 23.5f));
    TrafficWindow traffic(log);
    TrendWindow trend(store);
    const struct
    {
        QWidget *window;
        const char *title;
        const char *file;
        int lines;
    } cases[] = {
        {&traffic, "保存通信记录", "log.csv", 3},
        {&trend, "导出趋势数据", "trend.csv", 2},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Qt's file dialog keeps its history and view in the user's settings: here, in a place of the
    // test's own.
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        c.window->show();
        c.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.window));

        SeenDialog seen;
        AnswerSaveDialog(seen, dir.filePath(c.file));
        QTest::keyClick(c.window, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(test::WaitFor([&] { return seen.shown && !seen.watch.isActive(); }));
        EXPECT_EQ(seen.title, QString::fromUtf8(c.title));
        EXPECT_TRUE(seen.accept.startsWith("保存")) << seen.accept.toStdString();
        EXPECT_EQ(seen.reject, "取消");
        EXPECT_TRUE(seen.fileNameLabel.startsWith("文件名")) << seen.fileNameLabel.toStdString();
        EXPECT_TRUE(ReadBytes(dir.filePath(c.file)).startsWith(kUtf8Mark));
        EXPECT_EQ(ReadLines(dir.filePath(c.file)).size(), c.lines);

        // Cancelled: nothing is written.
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        SeenDialog cancelled;
        AnswerSaveDialog(cancelled, {});
        c.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.window));
        QTest::keyClick(c.window, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(test::WaitFor([&] { return cancelled.shown; }));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files);
        c.window->hide();
    }
}

// A small file system of its own, filled to the last byte: every save onto it fails at its first
// write or at its end.
class FullDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QByteArray path = QFile::encodeName(m_dir.path());
        if (::mount("tmpfs", path.constData(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): "
                         << std::strerror(errno);
        m_mounted = true;
        QFile old(filePath("old.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write("the log saved before\n"), 21);
        old.close();
        QFile filler(filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) > 0) {
        }
    }
    void TearDown() override
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }

    QString filePath(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QStringList names() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

TEST_F(FullDisk, ASaveThatFailsKeepsTheOldFileLeavesNoNewOneAndSaysWhy)
{
    LineFramer framer;
    TrafficLog log(framer);
    TrafficWindow traffic(log);
    for (int i = 0; i < 200; ++i)
        Poll(framer, i * 50'000, kGood);
    ReadingStore store;
    for (qint64 ms = 0; ms < 20'000; ms += 50)
        store.add(Measured(kBase + ms, 23.5f));
    TrendWindow trend(store);

    const std::pair<const char *, std::function<bool(const QString &, QString *)>> saves[] = {
        {"log as text", [&](const QString &p, QString *r) { return traffic.saveTo(p, false, r); }},
        {"log as CSV", [&](const QString &p, QString *r) { return traffic.saveTo(p, true, r); }},
        {"trend", [&](const QString &p, QString *r) { return trend.exportTo(p, r); }},
    };
    const QStringList before = names();
    for (const auto &[what, save] : saves) {
        for (const char *target : {"old.txt", "new.txt"}) {
            QString reason;
            EXPECT_FALSE(save(filePath(target), &reason)) << what << " over " << target;
            EXPECT_EQ(reason, "磁盘空间不足") << what << " over " << target;
            EXPECT_EQ(names(), before) << what << " over " << target;
            EXPECT_EQ(ReadLines(filePath("old.txt")), QStringList{"the log saved before"})
                << what << " over " << target;
        }
    }
}

TEST(MonitorWindowsTest, TheFormsMenuAndShortcutsOpenThemAndClosingStopsNothing)
{
    frmMain form;
    MonitoredLine line;
    MonitorWindows windows(form, line);
    windows.setTrendModule(QStringLiteral(VT480_TREND_MODULE));
    EXPECT_EQ(form.contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_EQ(form.actions().size(), 2);
    EXPECT_EQ(form.actions()[0]->text(), "通信记录");
    EXPECT_EQ(form.actions()[0]->shortcut(), QKeySequence("Ctrl+L"));
    EXPECT_EQ(form.actions()[1]->text(), "趋势");
    EXPECT_EQ(form.actions()[1]->shortcut(), QKeySequence("Ctrl+T"));
    EXPECT_EQ(windows.traffic(), nullptr); // nothing is made before it is asked for

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QTest::qWaitForWindowActive(&form);
    QTest::keyClick(&form, Qt::Key_L, Qt::ControlModifier);
    ASSERT_NE(windows.traffic(), nullptr);
    EXPECT_TRUE(windows.traffic()->isVisible());
    EXPECT_EQ(windows.traffic()->windowTitle(), "通信记录");
    EXPECT_TRUE(windows.traffic()->isWindow());
    windows.trendAction()->trigger();
    ASSERT_NE(windows.trend(), nullptr);
    EXPECT_TRUE(windows.trend()->isVisible());
    EXPECT_EQ(windows.trend()->windowTitle(), "趋势");

    windows.traffic()->close();
    windows.trend()->close();
    Poll(line.framer(), 0, kGood);
    EXPECT_EQ(line.log().frames().size(), 2u);
    EXPECT_EQ(line.readings().count(), 1);
    windows.trafficAction()->trigger();
    EXPECT_TRUE(windows.traffic()->isVisible());
}

} // namespace
} // namespace vt480
