// The window pixel for pixel as the operator sees it after a read, during a cycle and with the
// port closed, against pictures of the window as it was drawn before its repaints were made
// cheaper. The shots come from what is on the screen, so that a part repainted alone and left
// stale, or painted over by its neighbour, shows as well as a wrong colour.
//
// The pictures live in pixels/ beside this file; pixels/README.md says how they are made again.
// With VT480_PIXELS_WRITE=DIR set, the test writes its shots to DIR instead of comparing.

#include "console_fixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <algorithm>

namespace vt480::testing {
namespace {

const QByteArray kRead7 = Hex("0103000000070408");
const QByteArray kReply7 = Hex("01030E00EB0000000103E700000005FFF680C3");

QImage OnScreen(QWidget &window)
{
    QCoreApplication::processEvents();
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Text in the window's font, to tell whether this machine draws text as the one that made the
// pictures did.
QImage TextSample()
{
    QLabel label(QStringLiteral("串口设置 数据及参数查询 0123456789 ABCDEF abc"));
    label.setFont(frmMain::WindowFont());
    label.adjustSize();
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QString Reference(const QString &name)
{
    return QDir(QStringLiteral(VT480_PIXELS_DIR)).filePath(name + QStringLiteral(".png"));
}

// How far two shots differ: the pixels that differ and the box around them.
std::string Difference(const QImage &shot, const QImage &reference)
{
    if (shot.size() != reference.size())
        return "sizes differ";
    int count = 0;
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(reference.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            if (a[x] != b[x]) {
                ++count;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return std::to_string(count) + " pixels differ within x " + std::to_string(box.left()) + ".." +
           std::to_string(box.right()) + ", y " + std::to_string(box.top()) + ".." +
           std::to_string(box.bottom());
}

class PixelsTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        // A caret that blinks would make a shot depend on its moment.
        QApplication::setCursorFlashTime(0);
        m_writeTo = qEnvironmentVariable("VT480_PIXELS_WRITE");
    }

    // Whether the shot is the window as pictured; written out when it is not, beside the test.
    void Expect(const QString &name)
    {
        const QImage shot = OnScreen(*form);
        // The same window drawn whole must agree with what the screen holds.
        EXPECT_EQ(shot, form->grab().toImage().convertToFormat(QImage::Format_RGB32))
            << name.toStdString() << ": the screen holds what a whole repaint does not draw";
        if (!m_writeTo.isEmpty()) {
            ASSERT_TRUE(shot.save(QDir(m_writeTo).filePath(name + QStringLiteral(".png"))));
            return;
        }
        const QImage reference = QImage(Reference(name)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(reference.isNull()) << Reference(name).toStdString();
        if (shot == reference)
            return;
        const QString out = QDir(QStringLiteral(VT480_PIXELS_OUT))
                                .filePath(QStringLiteral("pixels-%1.png").arg(name));
        shot.save(out);
        ADD_FAILURE() << name.toStdString() << ": " << Difference(shot, reference)
                      << "; the shot is in " << out.toStdString();
    }

    QString m_writeTo;
};

// One window through a read, a cycle and the port's closing, each shot taken over what the state
// before left on the screen.
TEST_F(PixelsTest, TheWindowLooksAsBeforeAfterAReadDuringACycleAndClosed)
{
    if (m_writeTo.isEmpty()) {
        const QImage sample =
            QImage(Reference(QStringLiteral("text"))).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(sample.isNull()) << Reference(QStringLiteral("text")).toStdString();
        if (sample != TextSample())
            GTEST_SKIP() << "this machine draws the window's text otherwise than the one that "
                            "made the pictures (other fonts)";
    } else {
        ASSERT_TRUE(TextSample().save(QDir(m_writeTo).filePath(QStringLiteral("text.png"))));
    }

    StartUp();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(comm->PortOpen());

    // A read: the request out, the reply in its box, the values in theirs, the green disc.
    form->comDoOnce->click();
    ASSERT_EQ(pty->read(8), kRead7);
    Reply(kReply7);
    ASSERT_TRUE(WaitFor([&] { return Text(form->txtValue[0]) == "23.5"; }));
    Spin(20);
    Expect(QStringLiteral("read"));

    // A cycle whose next tick is a minute away: a tick's read, its request out, the reply box
    // emptied, the yellow disc, and the counters; then its reply.
    form->txtTimerSet->setText(QStringLiteral("60000"));
    form->cmdOneM->click();
    for (int tick = 0; tick < 3; ++tick) {
        form->comDoOnce->click();
        ASSERT_EQ(pty->read(8), kRead7);
        if (tick < 2) {
            Reply(kReply7);
            ASSERT_TRUE(WaitFor([&] { return State().RecvCount == State().CycleCount; }));
        }
    }
    Spin(20);
    Expect(QStringLiteral("cycle"));
    Reply(kReply7);
    ASSERT_TRUE(WaitFor([&] { return State().RecvCount == State().CycleCount; }));
    Spin(20);
    Expect(QStringLiteral("cycle-answered"));

    // The port closed, then a read: the red disc and the boxes as the last reply left them.
    form->cmdStopOnce->click();
    form->Command1->click();
    form->comDoOnce->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    Spin(20);
    Expect(QStringLiteral("closed"));
}

} // namespace
} // namespace vt480::testing
