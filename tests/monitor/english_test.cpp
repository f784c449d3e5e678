// The traffic log and the trend in the English window: what their windows show and what the saved
// files carry is in the window's language.

#include "app/language.h"
#include "app/monitor_windows.h"
#include "app/monitored_line.h"
#include "monitor/traffic_text.h"
#include "monitor_window/traffic_window.h"
#include "trend_window/trend_window.h"
#include "window/frm_main.h"

#include <QAction>
#include <QBuffer>
#include <QCategoryAxis>
#include <QDateTimeAxis>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

namespace vt480 {
namespace {

// Runs the traffic log and trend with the fixture's English Translations object alive and looks
// for Chinese left in verdicts, window texts, table cells, chart texts and saved files. Texts are
// gathered from the widgets by TextsOf, and from the table model and chart objects beside it, then
// passed one by one through HasChinese. CutIn measures shown texts against the room they get, so
// it is called only after a window is exposed and refreshed. HasChinese matches the Unicode Han
// script: one ideograph is enough, while full-width punctuation alone goes unnoticed.
bool HasChinese(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return text.contains(han);
}

class EnglishLogTest : public ::testing::Test
{
protected:
    // Built before a test's body runs and destroyed after it, so the windows, which are locals of
    // the body, are created and destroyed while English is set.
    Translations english{Language::English};
};

TEST_F(EnglishLogTest, EveryVerdictAndTheSavedLogAreEnglish)
{
    const struct
    {
        // Filled by position. As the expected texts show, after the verdict come the bytes
        // received and awaited (2, 19), the exception code (0x7F, shown as 127), the value got and
        // the one expected (12, 14), and last whether the reply came in pieces.
        Frame frame;
        const char *expected;
    } cases[] = {
        {{0, Direction::Sent, {}, Verdict::Request}, "Request"},
        {{0, Direction::Received, {}, Verdict::Good}, "Reply, check good"},
        {{0, Direction::Received, {}, Verdict::BadCheck, 0, 0, 0, 0, 0, true},
         "Bad check (arrived in pieces)"},
        {{0, Direction::Received, {}, Verdict::Exception, 0, 0, 2},
         "Exception 2 (Illegal data address)"},
        {{0, Direction::Received, {}, Verdict::Exception, 0, 0, 0x7F},
         "Exception 127 (Unknown exception)"},
        {{0, Direction::Received, {}, Verdict::WrongAddress, 0, 0, 0, 2, 1},
         "Wrong address (got 2, expected 1)"},
        {{0, Direction::Received, {}, Verdict::WrongFunction, 0, 0, 0, 4, 3},
         "Wrong function code (got 4, expected 3)"},
        {{0, Direction::Received, {}, Verdict::WrongByteCount, 0, 0, 0, 12, 14},
         "Wrong byte count (got 12, expected 14)"},
        {{0, Direction::Received, {}, Verdict::WrongEcho}, "Echo differs"},
        {{0, Direction::Received, {}, Verdict::Incomplete, 2, 19}, "Incomplete: 2 / 19 bytes"},
        {{0, Direction::Received, {}, Verdict::Discarded}, "Discarded by the next request"},
        {{0, Direction::Received, {}, Verdict::Noise}, "Noise between replies"},
    };
    // Collects the table's frames so that the two writers below meet each of these verdicts too,
    // not just VerdictText.
    std::deque<Frame> frames;
    for (const auto &c : cases) {
        EXPECT_EQ(VerdictText(c.frame), QLatin1String(c.expected));
        frames.push_back(c.frame);
    }
    // The table words only code 2 and an unknown one; this goes over more names. The code is
    // printed as an int because a uint8_t would be streamed as a character.
    for (const uint8_t code : {1, 2, 3, 4, 5, 6, 8, 10, 11, 12})
        EXPECT_FALSE(HasChinese(ModbusExceptionName(code))) << int(code);
    EXPECT_EQ(DirectionText(Direction::Sent), "Sent");
    EXPECT_EQ(DirectionText(Direction::Received), "Received");

    QBuffer text, csv;
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && csv.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WriteTrafficText(frames, text));
    ASSERT_TRUE(WriteTrafficCsv(frames, csv));
    // The writers put out bytes, so they are decoded as UTF-8 first; the Han test works on
    // characters.
    EXPECT_FALSE(HasChinese(QString::fromUtf8(text.data())));
    EXPECT_FALSE(HasChinese(QString::fromUtf8(csv.data())));
    EXPECT_TRUE(csv.data().contains("Time,Direction,Data,Verdict\n"));
}

constexpr qint64 kBase = 1'767'225'600'000; // 2026-01-01 00:00 UTC

// Pairs the test's microsecond clock with a wall clock in milliseconds: At(110'000) is 110 ms
// after kBase. Fractions of a millisecond are dropped from the wall time only.
Stamp At(qint64 us)
{
    return {us, kBase + us / 1000};
}

// Where a text is cut in a window laid out by its layouts: a button or a label narrower than its
// text; empty when none is.
std::string CutIn(QWidget &window)
{
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        QStyleOptionButton option;
        // initFrom takes over the widget's general state and rectangle but not the button's text,
        // which is set by hand next. The style then answers with the rectangle left for the
        // contents inside the frame.
        option.initFrom(button);
        option.text = button->text();
        const QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (button->fontMetrics().horizontalAdvance(button->text()) > room.width())
            return button->text().toStdString();
    }
    for (QLabel *label : window.findChildren<QLabel *>()) {
        // Measured line by line, since a label of several lines needs only the width of its
        // longest one.
        for (const QString &line : label->text().split(QLatin1Char('\n'))) {
            // Hidden labels are passed over: a width that no layout has settled would give a false
            // alarm.
            if (label->isVisible() && label->fontMetrics().horizontalAdvance(line) > label->width())
                return line.toStdString();
        }
    }
    return {};
}

// The search goes through all nested children and does not ask whether they are visible, so texts
// that are hidden at the moment are checked for language as well.
QStringList TextsOf(QWidget &window)
{
    QStringList texts{window.windowTitle()};
    for (const QPushButton *button : window.findChildren<QPushButton *>())
        texts << button->text() << button->toolTip();
    for (const QLabel *label : window.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// The traffic log's window with a read and its reply, a read with a spoiled reply and a read with
// none: every text English, none cut, the direction column as wide as its widest text.
TEST_F(EnglishLogTest, TheTrafficWindowIsEnglishAndCutsNothing)
{
    LineFramer framer;
    TrafficLog log(framer);
    for (const char *reply :
         {"01030E00EB0000000103E700000005FFF680C3", "01030E00EB0000000103E700000005FFF681C3", ""}) {
        // The growing log serves as the clock. Each pass adds a request and, if there is one, a
        // reply, so the passes start at 0, 200'000 and 400'000 us. The idle call, 30 ms after the
        // reply, is a long enough silence to end its frame.
        const qint64 at = qint64(log.frames().size()) * 100'000;
        framer.sent(At(at), QByteArray::fromHex("0103000000070408"));
        framer.received(At(at + 10'000), QByteArray::fromHex(reply));
        framer.idle(At(at + 40'000));
    }
    TrafficWindow window(log);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.refresh();
    // Lets pending layout and paint events run before any width is measured.
    QTest::qWait(50);

    QStringList texts = TextsOf(window);
    // Cells are read from the model, not from the screen, so rows scrolled out of view count too.
    const QAbstractItemModel *model = window.table()->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        texts << model->headerData(column, Qt::Horizontal).toString();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, column).data().toString();
    }
    for (const QString &text : texts)
        EXPECT_FALSE(HasChinese(text)) << text.toStdString();
    EXPECT_EQ(window.windowTitle(), "Traffic log");
    EXPECT_EQ(CutIn(window), "");

    // Every column but the last, which stretches, holds its header and its cells whole.
    const QHeaderView *header = window.table()->horizontalHeader();
    // The header's margin is taken twice, once for each side of its text.
    const int margin = 2 * window.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int column = 0; column + 1 < model->columnCount(); ++column) {
        SCOPED_TRACE(column);
        const int width = window.table()->columnWidth(column);
        EXPECT_LE(header->fontMetrics().horizontalAdvance(
                      model->headerData(column, Qt::Horizontal).toString()) +
                      margin,
                  width);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString cell = model->index(row, column).data().toString();
            // A cell may bring its own font, and it is then measured in that one. Without a valid
            // FontRole the table's font applies, not the default QFont the empty value converts
            // to.
            const QFont font = model->index(row, column).data(Qt::FontRole).value<QFont>();
            const QFontMetrics metrics(model->index(row, column).data(Qt::FontRole).isValid()
                                           ? font
                                           : window.table()->font());
            EXPECT_LE(metrics.horizontalAdvance(cell), width) << cell.toStdString();
        }
    }
}

// The trend with the simulated controller's drift: its title, buttons, axes and lines English,
// none of its texts cut, and the export's header in English.
TEST_F(EnglishLogTest, TheTrendWindowAndItsExportAreEnglish)
{
    ReadingStore store;
    // 81 readings a second apart: the measured value climbs from 21.6 to 25.7, relay 1 is on from
    // second 40 and relay 2 from second 60, so both relay lines have a step to show.
    for (int s = 0; s <= 80; ++s)
        store.add({kBase + s * 1000,
                   {21.6f + 4.1f * float(s) / 80, float(s >= 40), float(s >= 60), 300, 100, 5, 0}});
    TrendWindow window(store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.refresh();

    QStringList texts = TextsOf(window);
    // Axis titles, category labels and series names belong to chart objects, not to QLabel or
    // QPushButton children, so TextsOf does not find them.
    texts << window.timeAxis()->titleText() << window.valueAxis()->titleText()
          << window.relayAxis()->titleText() << window.relayAxis()->categoriesLabels();
    for (const auto line : {TrendWindow::Measured, TrendWindow::AlarmHigh, TrendWindow::AlarmLow,
                            TrendWindow::Relay1, TrendWindow::Relay2})
        texts << window.series(line)->name();
    // A reading exists at exactly this time, the one at which relay 1 switches on.
    texts << window.pointAt(kBase + 40'000);
    for (const QString &text : texts)
        EXPECT_FALSE(HasChinese(text)) << text.toStdString();
    EXPECT_EQ(window.windowTitle(), "Trend");
    EXPECT_EQ(window.series(TrendWindow::Measured)->name(), "Measured value");
    EXPECT_EQ(CutIn(window), "");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(window.exportTo(dir.filePath("trend.csv")));
    QFile file(dir.filePath("trend.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(file.readAll());
    // Searched for anywhere in the text, so a byte order mark ahead of it does no harm; the
    // closing line break pins Correction as the last column.
    EXPECT_TRUE(exported.contains("Time,Measured value,Relay 1 state,Relay 2 state,Alarm high,"
                                  "Alarm low,Hysteresis,Correction\n"))
        << exported.left(200).toStdString();
    EXPECT_FALSE(HasChinese(exported));
}

// The main window's menu opens them by their English names.
TEST_F(EnglishLogTest, TheMenuNamesThemInEnglish)
{
    frmMain form;
    MonitoredLine line;
    // Takes the form and the line by name, so both are declared first and are destroyed after it.
    MonitorWindows windows(form, line);
    EXPECT_EQ(windows.trafficAction()->text(), "Traffic log");
    EXPECT_EQ(windows.trendAction()->text(), "Trend");
}

} // namespace
} // namespace vt480
