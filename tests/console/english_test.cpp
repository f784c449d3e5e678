// The console's own texts in the English window: its message boxes, with their captions and the
// advice below them, and the tips of the port list's entries.

#include "app/language.h"
#include "console_fixture.h"

#include <QRegularExpression>

namespace vt480::testing {
namespace {

bool HasChinese(const QString &text)
{
    // Built once and reused. It matches Chinese characters but not full-width punctuation, which
    // does not belong to the Han script.
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return text.contains(han);
}

class EnglishConsoleTest : public ConsoleTest
{
protected:
    Translations english{Language::English};
};

TEST_F(EnglishConsoleTest, MessagesAndPortTipsAreEnglish)
{
    // Set before StartUp so that COM1 leads to a device that does not exist, which causes the
    // first box.
    qputenv("VT480_COM1", "/dev/vt480-no-such-device");
    StartUp();
    form->cmdCom->click();
    // Each step from here causes one box, in the order checked below: a station that is no number,
    // an interval of 10 where 50 is the least, and then, with the station valid again, a read on a
    // port that is not open.
    form->txtStationID->setText(QStringLiteral("x"));
    form->comDoOnce->click();
    form->txtTimerSet->setText(QStringLiteral("10"));
    form->cmdOneM->click();
    form->txtStationID->setText(QStringLiteral("1"));
    form->comDoOnce->click();

    // Must stop the test on a mismatch, since the lines below index all four boxes.
    ASSERT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(boxes.shown[0].text, "The port is already open or in use!");
    EXPECT_EQ(boxes.shown[0].caption, "Error");
    EXPECT_TRUE(boxes.shown[0].informative.contains("No device for this COM number"))
        << boxes.shown[0].informative.toStdString();
    EXPECT_EQ(boxes.shown[1].text, "The device address you entered is not valid!");
    EXPECT_EQ(boxes.shown[2].text,
              "The interval you entered is not valid: it must be a number from 50 to 60000!");
    EXPECT_EQ(boxes.shown[3].text,
              "The serial port is not open; please check whether another program holds it");
    for (const auto &box : boxes.shown) {
        for (const QString &text : {box.text, box.caption, box.informative})
            EXPECT_FALSE(HasChinese(text)) << text.toStdString();
    }

    // The tips are read after the list has been opened once.
    form->Combo1->showPopup();
    form->Combo1->hidePopup();
    for (int i = 0; i < form->Combo1->count(); ++i) {
        const QString tip = form->Combo1->itemData(i, Qt::ToolTipRole).toString();
        EXPECT_FALSE(tip.isEmpty()) << i;
        EXPECT_FALSE(HasChinese(tip)) << tip.toStdString();
    }
    EXPECT_EQ(form->Combo1->itemData(0, Qt::ToolTipRole).toString(),
              "/dev/vt480-no-such-device: no such device\n"
              "Named by the environment variable VT480_COM1.");
}

} // namespace
} // namespace vt480::testing
