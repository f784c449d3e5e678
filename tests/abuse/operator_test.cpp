// A hostile operator: every entry a handler reads, filled with texts that take distinct paths
// through the numeric test and the conversions, on the real window and a real pseudo-terminal.
// Each text either shows its handler's message with nothing sent, or sends the frame it gives.

#include "console_fixture.h"

#include <string>

namespace vt480::testing {
namespace {

// Drives a started console by putting texts into its entries, clicking a button or calling the
// tick handler, and checking the message boxes and the bytes that reach the line. Tables pair each
// text with what it leads to, and loops run them against the real form. Where one click decides
// the outcome, Expect does the work: it clears the recorded boxes, sets the text, clicks, compares
// and puts the old text back, so cases in a table do not depend on each other. The cycle, tick and
// late-reply tests keep their own loops, because they also check a timer interval, a repaired
// entry or the value boxes.
const char *const kBadStation = "你输入的设备地址格式有误!";
const char *const kBadFunction = "你输入的功能码格式有误!";
const char *const kBadLength = "你输入的数据长度格式有误!";
const char *const kBadStart = "你输入的起始地址格式有误!";
const char *const kLengthRange = "你输入的数据长度格式有误,正确的值应该为1-15!";
const char *const kBadInterval = "你输入的定时时长格式有误，应该为数字，值范围为50-60000!";
const char *const kBadValue = "你输入的值有误，请输入0-9的数据，不能含字母！";
const char *const kBadCurrent = "你输入的原设备地址格式有误!";
const char *const kBadTarget = "你输入的目标设备地址格式有误!";
// This text and the next differ only in the final exclamation mark. Messages are compared exactly,
// so that mark tells which check refused the address: zero, or outside 1 to 250.
const char *const kAddressZero = "请指定正确的设备地址，正确值范围为1-250";
const char *const kAddressRange = "请指定正确的设备地址，正确值范围为1-250!";

// Ten thousand characters in four flavours: an ordinary number behind leading zeros, a number too
// large for any double, one too small to tell from zero, and letters.
QString LeadingZeros(const char *number)
{
    const QString tail = QString::fromLatin1(number);
    // Pads to 10000 characters whatever the number's length: "7" gets 9999 zeros in front and
    // "100" gets 9997, so the value stays 7 or 100 and only the length is extreme.
    return QString(10000 - tail.size(), QLatin1Char('0')) + tail;
}
const QString kLongSmall = LeadingZeros("7");
const QString kLongHuge = QStringLiteral("1") + QString(9999, QLatin1Char('0'));
// 2 + 9997 + 1 characters make 10000 again. The value is 1e-9998, far below the smallest double,
// so it converts to zero while still being a well-formed number.
const QString kLongTiny = QStringLiteral("0.") + QString(9997, QLatin1Char('0')) + "1";
const QString kLongLetters = QString(10000, QLatin1Char('x'));
const QString kFullWidth = QStringLiteral("１２"); // full-width digits
const QString kArabicIndic = QStringLiteral("٣");  // another script's digit

// What a text leads to: its message, or the frame with these body bytes (positions 0 .. 5).
struct Outcome
{
    // Exactly one of the two pointers is set, and the checks branch on message alone; with both
    // null, the null body would be compared as a string. The body must be upper-case hex without
    // spaces, since the sent bytes are put in that form before comparing.
    const char *message = nullptr;
    const char *body = nullptr;
};
Outcome Says(const char *message)
{
    return {message, nullptr};
}
Outcome Sends(const char *body)
{
    return {nullptr, body};
}

struct Case
{
    QString text;
    Outcome outcome;
};

// Every test starts from a console that has been through StartUp. Expect changes one entry at a
// time, so the other bytes of the expected frame come from what the remaining entries hold.
class OperatorTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        StartUp();
    }

    // Fills the entry, clicks, and checks the outcome: a message and nothing on the line, or the
    // frame and no message. The entry gets its ordinary text back afterwards.
    void Expect(QLineEdit *entry, const char *name, const Case &c,
                const std::function<void()> &click)
    {
        // Taken before the text is replaced, so that each case can rely on the same surroundings
        // as the first one.
        const QString ordinary = entry->text();
        // Only the first 24 characters label a failure; the long texts would otherwise put 10000
        // characters into the test log.
        const std::string where = std::string(name) + " = \"" + c.text.left(24).toStdString() +
                                  (c.text.size() > 24 ? "...\"" : "\"");
        boxes.shown.clear();
        entry->setText(c.text);
        click();
        // Read for both outcomes, which also takes this click's frame off the line before the next
        // case looks at it.
        const QByteArray sent = Sent(30);
        if (c.outcome.message) {
            // Joining all the boxes makes a second message visible: two boxes give "a|b", which
            // differs from the single text expected, and no box gives an empty string.
            EXPECT_EQ(boxes.texts().join('|').toStdString(), c.outcome.message) << where;
            EXPECT_TRUE(sent.isEmpty()) << where << " sent " << sent.toHex(' ').toStdString();
        } else {
            EXPECT_TRUE(boxes.shown.empty())
                << where << " said " << boxes.texts().join('|').toStdString();
            // Six bytes are compared with the body below; the two that follow count only towards
            // the length. For "070300000007" the station is 07, the function 03, the start 0000
            // and the length 0007.
            EXPECT_EQ(sent.size(), 8) << where;
            EXPECT_EQ(sent.left(6).toHex().toUpper().toStdString(), c.outcome.body) << where;
        }
        // Reached after a mismatch too, because the checks above are EXPECT and not ASSERT. One
        // failing case therefore does not leave its text behind for the following ones.
        entry->setText(ordinary);
    }
};

TEST_F(OperatorTest, SingleReadEntries)
{
    struct Entry
    {
        QLineEdit *box;
        const char *name;
        std::vector<Case> cases;
    };
    // The entries convert differently. Station and start drop the fraction downwards, so 255.99
    // gives FF and 2.9 gives 02, and a result outside a byte is sent as 00. The function rounds
    // halves to the even neighbour: 3.5 and 4.5 both give 04. The length also rounds down but must
    // then lie in 1 to 15, so 0.99999 becomes 0 and is refused while 15.99999 becomes 0F. A number
    // too large for a double, such as 1e309, counts as not numeric, whereas 1e308 passes the
    // numeric test.
    const std::vector<Entry> entries = {
        {form->txtStationID,
         "txtStationID",
         {
             {"   ", Says(kBadStation)},
             {"\t", Says(kBadStation)},
             {"+", Says(kBadStation)},
             {"+-1", Says(kBadStation)},
             {".", Says(kBadStation)},
             {"1e", Says(kBadStation)},
             {"1e309", Says(kBadStation)},
             {"0x10", Says(kBadStation)},
             {"1,5", Says(kBadStation)},
             {"1 2", Says(kBadStation)},
             {"nan", Says(kBadStation)},
             {"inf", Says(kBadStation)},
             {kFullWidth, Says(kBadStation)},
             {kArabicIndic, Says(kBadStation)},
             {kLongHuge, Says(kBadStation)},
             {kLongLetters, Says(kBadStation)},
             {"\t+7\t", Sends("070300000007")},
             {"2E1", Sends("140300000007")},
             {".5e1", Sends("050300000007")},
             {"255.99", Sends("FF0300000007")},
             {"256", Sends("000300000007")},
             {"1e308", Sends("000300000007")},
             {"-1e308", Sends("000300000007")},
             {"-0", Sends("000300000007")},
             {"-1e-320", Sends("000300000007")}, // below zero: rounds down to -1, no byte
             {kLongSmall, Sends("070300000007")},
             {kLongTiny, Sends("000300000007")},
         }},
        {form->txtFunID,
         "txtFunID",
         {
             {"", Says(kBadFunction)},
             {"3-", Says(kBadFunction)},
             {kFullWidth, Says(kBadFunction)},
             {kLongLetters, Says(kBadFunction)},
             {"35e-1", Sends("010400000007")},
             {"4.5", Sends("010400000007")},
             {"255.5", Sends("010000000007")}, // rounds to 256, no byte
             {"-0.5", Sends("010000000007")},  // rounds to -0, which is 0
             {"1e308", Sends("010000000007")},
             {kLongSmall, Sends("010700000007")},
         }},
        {form->txtDataLength,
         "txtDataLength",
         {
             {" ", Says(kBadLength)},
             {"7a", Says(kBadLength)},
             {kFullWidth, Says(kBadLength)},
             {kLongHuge, Says(kBadLength)},
             {"-1e308", Says(kLengthRange)},
             {"1e-400", Says(kLengthRange)},
             {"0.99999", Says(kLengthRange)},
             {"15.99999", Sends("01030000000F")},
             {"1.5e1", Sends("01030000000F")},
             {"+1", Sends("010300000001")},
             {kLongSmall, Sends("010300000007")},
         }},
        {form->txtStartID,
         "txtStartID",
         {
             {"", Says(kBadStart)},
             {"--0", Says(kBadStart)},
             {kArabicIndic, Says(kBadStart)},
             {kLongLetters, Says(kBadStart)},
             {"2.9e0", Sends("010300020007")},
             {"255", Sends("010300FF0007")},
             {"-0.1", Sends("010300000007")},
             {"1e308", Sends("010300000007")},
             {kLongTiny, Sends("010300000007")},
         }},
    };
    // Each text is tried with the other three entries at their ordinary values, station 1,
    // function 3, start 0 and length 7, which is why an accepted case changes just one field of
    // 010300000007.
    for (const Entry &e : entries)
        for (const Case &c : e.cases)
            Expect(e.box, e.name, c, [&] { form->comDoOnce->click(); });
}

TEST_F(OperatorTest, CycleStartInterval)
{
    struct IntervalCase
    {
        QString text;
        // Zero can serve as the refusal mark because no accepted text here gives an interval below
        // 50.
        int timerMs; // 0: refused with the message
    };
    // A fraction counts differently in the range test and in the conversion. 49.99999 is refused
    // although it would round to 50, and 60000.999 passes and becomes 60001. Halves go to the even
    // neighbour: 50.5 gives 50 and 60000.5 gives 60000.
    const IntervalCase cases[] = {
        {"   ", 0},
        {"5e", 0},
        {"50ms", 0},
        {"-50", 0},
        {"49.99999", 0},
        {"1e309", 0},
        {"60000.999e0", 60001},
        {kFullWidth, 0},
        {kLongHuge, 0},
        {kLongLetters, 0},
        {kLongTiny, 0},
        {"5e1", 50},
        {"\t+50\t", 50},
        {"6e4", 60000},
        {"60000.5", 60000},
        {"50.5", 50},
        {LeadingZeros("100"), 100},
    };
    for (const IntervalCase &c : cases) {
        boxes.shown.clear();
        console->Timer2().setEnabled(false);
        // Wipes the interval of the case before. Without this a refused text could not be told
        // from one that set the timer, and an accepted text could pass on a leftover value.
        console->Timer2().setInterval(0);
        form->txtTimerSet->setText(c.text);
        form->cmdOneM->click();
        // Switched off straight after the click, before the event loop can deliver a tick; a tick
        // would send a read and upset the check for an empty line at the end.
        console->Timer2().setEnabled(false);
        const std::string where = c.text.left(24).toStdString();
        if (c.timerMs == 0) {
            EXPECT_EQ(boxes.texts(), QStringList{kBadInterval}) << where;
            EXPECT_EQ(console->Timer2().Interval(), 0) << where;
        } else {
            EXPECT_TRUE(boxes.shown.empty()) << where;
            EXPECT_EQ(console->Timer2().Interval(), c.timerMs) << where;
        }
    }
    // Checked once for the whole table: neither a refused nor an accepted interval has put a byte
    // on the line.
    EXPECT_TRUE(Sent(50).isEmpty());
}

TEST_F(OperatorTest, TickRepairsTheLengthAndReadsWhateverElseIsTyped)
{
    struct TickCase
    {
        QString length;
        // What the entry holds after the tick. A text that is not numeric is replaced by "1" and
        // the same tick then reads with length 1; a numeric one stays as typed, even when the read
        // refuses it.
        const char *lengthAfter;
        Outcome outcome;
    };
    const TickCase cases[] = {
        {"", "1", Sends("010300000001")},
        {"  ", "1", Sends("010300000001")},
        {kFullWidth, "1", Sends("010300000001")},
        {kLongLetters, "1", Sends("010300000001")},
        {kLongHuge, "1", Sends("010300000001")},
        {"1e308", "1e308", Says(kLengthRange)}, // numeric: kept, and the read refuses it
        {"-0", "-0", Says(kLengthRange)},
        {"7", "7", Sends("010300000007")},
    };
    for (const TickCase &c : cases) {
        boxes.shown.clear();
        form->txtDataLength->setText(c.length);
        // Called directly instead of waiting for the timer, so each case is exactly one tick.
        console->Timer2_Timer();
        const std::string where = c.length.left(24).toStdString();
        EXPECT_EQ(form->txtDataLength->text(), QString::fromUtf8(c.lengthAfter)) << where;
        const QByteArray sent = Sent(30);
        if (c.outcome.message) {
            EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.outcome.message)}) << where;
            EXPECT_TRUE(sent.isEmpty()) << where;
        } else {
            EXPECT_TRUE(boxes.shown.empty()) << where;
            EXPECT_EQ(sent.left(6).toHex().toUpper().toStdString(), c.outcome.body) << where;
        }
    }

    // Hostile texts in the entries the tick does not repair: one message a tick, never more.
    form->txtDataLength->setText("7");
    // The length is valid here, so the station is what stops the read. The default QString stands
    // for an empty entry.
    for (const QString &text : {kLongLetters, kLongHuge, kFullWidth, QString()}) {
        boxes.shown.clear();
        form->txtStationID->setText(text);
        console->Timer2_Timer();
        // The boxes are cleared before each tick, so a one-element list means one message for that
        // tick and not a running total.
        EXPECT_EQ(boxes.texts(), QStringList{kBadStation});
    }
    EXPECT_TRUE(Sent(30).isEmpty());
}

TEST_F(OperatorTest, SettingWriteValueAndStation)
{
    // The value is taken in single precision, a negative one has 65536 added, the sum is rounded
    // with halves to even, and the result must fit 0 to 65535. For -0.6 that is 65535.4, then
    // 65535, sent as FFFF; for -65536.5 it is -0.5, then 0. The order matters: -1e-320 is already
    // zero as a float, so nothing is added to it.
    const Case values[] = {
        {"", Says(kBadValue)},
        {"\t \t", Says(kBadValue)},
        {"1.2.3", Says(kBadValue)},
        {"1e5x", Says(kBadValue)},
        {kFullWidth, Says(kBadValue)},
        {kLongLetters, Says(kBadValue)},
        {kLongHuge, Says(kBadValue)},
        {"1e308", Says(kBadValue)},          // beyond single precision
        {"3.4e38", Says(kBadValue)},         // a float, but far past two bytes
        {"65535.5", Says(kBadValue)},        // rounds to even: 65536
        {"-0.5", Says(kBadValue)},           // 65535.5, to even: 65536
        {"-65536.5", Sends("01060A000000")}, // -0.5, to even: 0
        {"-65536.6", Says(kBadValue)},       // -0.6 rounds to -1
        {"65535", Sends("01060A00FFFF")},
        {"-65536", Sends("01060A000000")},
        {"-0.6", Sends("01060A00FFFF")},    // 65535.4
        {"-1e-320", Sends("01060A000000")}, // as a float it is zero
        {"0.5", Sends("01060A000000")},
        {"1.5", Sends("01060A000002")},
        {"+2.5e2", Sends("01060A0000FA")},
        {"16777217", Says(kBadValue)}, // a float rounds it to 16777216: still too large
        {kLongSmall, Sends("01060A000007")},
        {kLongTiny, Sends("01060A000000")},
    };
    for (const Case &c : values)
        Expect(form->txtValue[3], "txtValue(3)", c, [&] { form->cmdSet[0]->click(); });

    // Fixes the last two bytes for all the station cases: -10 + 65536 = 65526, which is FFF6.
    form->txtValue[6]->setText("-10");
    // Here the station is rounded, halves to even, and refused when it does not fit a byte, unlike
    // in the single read, which sends 00. So 254.5 gives FE, while 255.5 becomes 256 and shows the
    // message.
    const Case stations[] = {
        {"", Says(kBadStation)},          {kFullWidth, Says(kBadStation)},
        {kLongHuge, Says(kBadStation)},   {"1e308", Says(kBadStation)},
        {"255.5", Says(kBadStation)},     {"-0.5", Sends("00060A06FFF6")},
        {"254.5", Sends("FE060A06FFF6")}, {kLongSmall, Sends("07060A06FFF6")},
    };
    for (const Case &c : stations)
        Expect(form->txtStationID, "txtStationID", c, [&] { form->cmdSet[3]->click(); });
}

TEST_F(OperatorTest, AddressChangeAddresses)
{
    // These two are the ordinary texts that Expect puts back, so a current address is tried with
    // target 5 and a target address with current 1.
    form->txtSetID[0]->setText("1");
    form->txtSetID[1]->setText("5");
    // The current address is rounded down, so 255.9 still gives FF and the tiny negative -1e-320
    // becomes -1 and is refused. Zero has its own message, separate from the one for a malformed
    // address.
    const Case current[] = {
        {"", Says(kBadCurrent)},
        {"  ", Says(kBadCurrent)},
        {kFullWidth, Says(kBadCurrent)},
        {kLongLetters, Says(kBadCurrent)},
        {kLongHuge, Says(kBadCurrent)},
        {"-0", Says(kAddressZero)},
        {"0.0e5", Says(kAddressZero)},
        {kLongTiny, Says(kAddressZero)},
        {"-1e-320", Says(kBadCurrent)}, // rounds down to -1
        {"1e308", Says(kBadCurrent)},
        {"255.9", Sends("FF060B000005")},
        {kLongSmall, Sends("07060B000005")},
    };
    for (const Case &c : current)
        Expect(form->txtSetID[0], "txtSetID(0)", c, [&] { form->cmdChangeID->click(); });

    // -1e-400 is too small for a double and becomes zero, which gives the zero message. -1e-320 is
    // still a double other than zero, so it fails the range instead. The upper limit is 250: 2.5e2
    // is sent as 00FA and 2.51e2 is refused.
    const Case target[] = {
        {"", Says(kBadTarget)},
        {"5 5", Says(kBadTarget)},
        {kArabicIndic, Says(kBadTarget)},
        {kLongHuge, Says(kBadTarget)},
        {"-1e-400", Says(kAddressZero)},
        {"-1e-320", Says(kAddressRange)},
        {"2.51e2", Says(kAddressRange)},
        {"1e308", Says(kAddressRange)},
        {"-1e308", Says(kAddressRange)},
        {"2.5e2", Sends("01060B0000FA")},
        {kLongSmall, Sends("01060B000007")},
    };
    for (const Case &c : target)
        Expect(form->txtSetID[1], "txtSetID(1)", c, [&] { form->cmdChangeID->click(); });
}

TEST_F(OperatorTest, DeviceInformationStation)
{
    // The station is rounded with halves to even before the byte check, so +0.5 gives 00, and -0.6
    // becomes -1 and is refused.
    const Case cases[] = {
        {"\t", Says(kBadStation)},          {"1e", Says(kBadStation)},
        {kFullWidth, Says(kBadStation)},    {kLongLetters, Says(kBadStation)},
        {"2.555e2", Says(kBadStation)}, // 255.5 rounds to 256
        {"-0.6", Says(kBadStation)},        {"25.5e1", Sends("FF2600000005")},
        {"+0.5", Sends("002600000005")},    {kLongSmall, Sends("072600000005")},
        {kLongTiny, Sends("002600000005")},
    };
    for (const Case &c : cases)
        Expect(form->txtStationID, "txtStationID", c, [&] { form->Command2->click(); });
}

TEST_F(OperatorTest, StartAddressTypedWhileTheReplyIsOnItsWay)
{
    // The registers of the reply are 23.5, 0, 1, 999, 0, 5 and -10 at start address 0. "." marks
    // a box that the reply does not reach.
    const QByteArray reply = Hex("01030E00EB0000000103E700000005FFF680C3");
    const QStringList atZero = {"23.5", "0", "1", "999", "0", "5", "-10"};
    // Register n goes to box start + n, so 00EB lands in box 2. The format belongs to the box and
    // not to the register: the same 235 reads "23.5" in box 0 and "235" here.
    const QStringList atTwo = {".", ".", "235", "0", "1", "999", "0"};
    // The last three registers appear in the first three boxes. Box 0 shows tenths, hence "0.0",
    // and FFF6 reads 65526 here although box 6 shows it as -10.
    const QStringList atMinusOne = {"0.0", "5", "65526", ".", ".", ".", "."};
    const QStringList nowhere = {".", ".", ".", ".", ".", ".", "."};
    struct StartCase
    {
        QString text;
        QStringList shown;
    };
    // A text that is not numeric, including one too large for a double, is treated as start 0.
    // 1e308 is numeric and reaches no box, and neither does 7, since the boxes end at 6.
    const StartCase cases[] = {
        {"", atZero},          {"   ", atZero},
        {kFullWidth, atZero},  {kLongLetters, atZero},
        {kLongHuge, atZero},   {"1e309", atZero},
        {kLongTiny, atZero},   {"-1e-400", atZero},
        {"0.2e1", atTwo},      {"-1e-320", atMinusOne},
        {"1e308", nowhere},    {"-1e308", nowhere},
        {kLongSmall, nowhere},
    };
    for (const StartCase &c : cases) {
        // The request always goes out with start 0; the text under test is typed only after that,
        // so it can affect nothing but the placing of the reply.
        form->txtStartID->setText("0");
        form->comDoOnce->click();
        Sent();
        // The mark has to be set again for each case, or values from the previous reply would look
        // like boxes this one had filled.
        for (QLineEdit *box : form->txtValue)
            box->setText(".");
        form->txtStartID->setText(c.text);
        Reply(reply);
        // The boxes are read only after txtState has a text, the sign this test uses that the
        // reply has been handled.
        ASSERT_TRUE(WaitFor([&] { return !Text(form->txtState).isEmpty(); }));
        QStringList shown;
        for (QLineEdit *box : form->txtValue)
            shown << box->text();
        EXPECT_EQ(shown, c.shown) << c.text.left(24).toStdString();
    }
    // The boxes are not cleared inside the loop, so this covers all the cases: even an unusable
    // start address brings up no message while a reply is being shown.
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace vt480::testing
