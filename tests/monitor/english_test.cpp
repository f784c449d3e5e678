// The traffic log and the trend in the English window: what their windows show and what the saved
// files carry is in the window's language.

#include "app/language.h"
#include "monitor/traffic_text.h"

#include <QBuffer>
#include <QRegularExpression>
#include <deque>
#include <gtest/gtest.h>

namespace vt480 {
namespace {

bool HasChinese(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return text.contains(han);
}

class EnglishLogTest : public ::testing::Test
{
protected:
    Translations english{Language::English};
};

TEST_F(EnglishLogTest, EveryVerdictAndTheSavedLogAreEnglish)
{
    const struct
    {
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
    std::deque<Frame> frames;
    for (const auto &c : cases) {
        EXPECT_EQ(VerdictText(c.frame), QLatin1String(c.expected));
        frames.push_back(c.frame);
    }
    for (const uint8_t code : {1, 2, 3, 4, 5, 6, 8, 10, 11, 12})
        EXPECT_FALSE(HasChinese(ModbusExceptionName(code))) << int(code);
    EXPECT_EQ(DirectionText(Direction::Sent), "Sent");
    EXPECT_EQ(DirectionText(Direction::Received), "Received");

    QBuffer text, csv;
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && csv.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WriteTrafficText(frames, text));
    ASSERT_TRUE(WriteTrafficCsv(frames, csv));
    EXPECT_FALSE(HasChinese(QString::fromUtf8(text.data())));
    EXPECT_FALSE(HasChinese(QString::fromUtf8(csv.data())));
    EXPECT_TRUE(csv.data().contains("Time,Direction,Data,Verdict\n"));
}

} // namespace
} // namespace vt480
