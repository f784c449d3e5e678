// The help the console gives on the real window offscreen: which device each entry of the port
// list opens, and why the open button could not open the port.

#include "app/window_view.h"
#include "pty_pair.h"
#include "scripted_port.h"
#include "serial/qt_serial_control.h"
#include "window/frm_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace vt480 {
namespace {

using test::PtyPair;
using test::ScriptedPort;

constexpr const char *kAbsentDevice = "/dev/vt480-no-such-device";

QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// What the operator saw in the one modal box that a click brought up.
struct SeenBox
{
    int shown = 0;
    QString caption, text, informative, detailed;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool okButton = false;
};

// Clicks the button and reads the modal box it opens, then closes the box with its OK button.
SeenBox ClickAndReadBox(QPushButton *button)
{
    SeenBox seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ++seen.shown;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.informative = box->informativeText();
        seen.detailed = box->detailedText();
        seen.icon = box->icon();
        seen.buttons = static_cast<int>(box->buttons().size());
        seen.okButton = box->button(QMessageBox::Ok) != nullptr;
        box->done(QMessageBox::Ok);
    });
    poll.start();
    button->click();
    poll.stop();
    return seen;
}

class HelpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Start-up opens COM1; keep it off the machine's own ports.
        qputenv("VT480_COM1", kAbsentDevice);
        for (int n = 2; n <= 25; ++n)
            qunsetenv(QStringLiteral("VT480_COM%1").arg(n).toLatin1().constData());
    }

    void TearDown() override
    {
        console.reset();
        form.reset();
        for (int n = 1; n <= 25; ++n)
            qunsetenv(QStringLiteral("VT480_COM%1").arg(n).toLatin1().constData());
    }

    void StartUp(SerialControl &port)
    {
        form = std::make_unique<frmMain>();
        console = std::make_unique<WindowConsole>(*form, port, boxes);
        console->Form_Load();
        form->show();
    }

    // Opens and closes the port list's drop-down list, as the operator does to look at it.
    void LookAtPortList()
    {
        form->Combo1->showPopup();
        form->Combo1->hidePopup();
    }

    QString Tip(int n) const { return form->Combo1->itemData(n - 1, Qt::ToolTipRole).toString(); }

    static void Point(int n, const QString &device)
    {
        qputenv(QStringLiteral("VT480_COM%1").arg(n).toLatin1().constData(), device.toLocal8Bit());
    }

    QtSerialControl comm;
    ModalMessageBoxes boxes;
    std::unique_ptr<frmMain> form;
    std::unique_ptr<Console> console;
};

TEST_F(HelpTest, EachPortEntryTellsItsDeviceAndWhetherItIsThere)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("adapter"));
    ASSERT_TRUE(QFile::link(pty.slavePath(), link));
    const QString notADevice = dir.filePath(QStringLiteral("gone"));

    Point(2, pty.slavePath());
    Point(3, link);
    Point(4, notADevice);
    StartUp(comm);
    LookAtPortList();

    const struct
    {
        int n;
        QString device;
        QString state;
    } cases[] = {
        {1, QString::fromLatin1(kAbsentDevice), QStringLiteral(": not present")},
        {2, pty.slavePath(), QStringLiteral(": present")},
        {3, link, QStringLiteral(": present")},
        {4, notADevice, QStringLiteral(": not present")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(Tip(c.n),
                  c.device + c.state +
                      QStringLiteral("\nSet VT480_COM%1 to open another device.").arg(c.n));
    }
    // Without a variable, COMn is the kernel's n-th serial port; whether it is there depends on
    // the machine.
    for (const int n : {5, 25}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(Tip(n).startsWith(QStringLiteral("/dev/ttyS%1: ").arg(n - 1)));
    }
    EXPECT_EQ(form->Combo1->count(), 25);
    EXPECT_EQ(form->Combo1->itemText(1), QStringLiteral("COM2")); // the entries themselves stay
}

TEST_F(HelpTest, TheTipsFollowTheDevicesEachTimeTheListOpens)
{
    StartUp(comm);

    auto pty = std::make_unique<PtyPair>();
    ASSERT_TRUE(pty->isValid());
    const QString device = pty->slavePath();
    Point(6, device);
    EXPECT_FALSE(Tip(6).startsWith(device)); // nothing changes until the list opens
    LookAtPortList();
    EXPECT_TRUE(Tip(6).startsWith(device + QStringLiteral(": present"))) << Tip(6).toStdString();

    pty.reset(); // the adapter is unplugged: the pseudo-terminal goes away
    LookAtPortList();
    EXPECT_TRUE(Tip(6).startsWith(device + QStringLiteral(": not present")))
        << Tip(6).toStdString();
}

TEST_F(HelpTest, TheOpenListShowsTheTipOverItsEntry)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    Point(2, pty.slavePath());
    StartUp(comm);

    form->Combo1->showPopup();
    QAbstractItemView *list = form->Combo1->view();
    ASSERT_TRUE(list->isVisible());
    const QModelIndex entry = list->model()->index(1, 0);
    list->scrollTo(entry);
    const QPoint at = list->visualRect(entry).center();
    QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &hover);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().startsWith(pty.slavePath() + QStringLiteral(": present")))
        << QToolTip::text().toStdString();
    QToolTip::hideText();
    form->Combo1->hidePopup();
}

// Run as an ordinary user, the console meets the refusal a user outside the dialout group meets.
TEST_F(HelpTest, AUserOutsideTheDialoutGroupIsToldSoInTheTipAndTheBox)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may open every device; run as an ordinary user to check this";
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    ASSERT_TRUE(QFile::setPermissions(pty.slavePath(), QFileDevice::ReadOwner));
    Point(2, pty.slavePath());
    StartUp(comm);
    LookAtPortList();
    EXPECT_TRUE(Tip(2).startsWith(pty.slavePath() +
                                  QStringLiteral(": present, but this user may not open it")))
        << Tip(2).toStdString();

    Point(1, pty.slavePath());
    const SeenBox seen = ClickAndReadBox(form->cmdCom);
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.text, Utf8("串口已打开或被占用！"));
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.informative.startsWith(pty.slavePath() + QStringLiteral(": ")));
    EXPECT_TRUE(seen.informative.contains(QStringLiteral("sudo usermod -aG dialout")))
        << seen.informative.toStdString();
}

// The open button's box keeps its text, caption, warning icon and single OK button, and shows the
// system's reason below its text.
TEST_F(HelpTest, TheOpenButtonsBoxGivesTheReasonBelowItsText)
{
    PtyPair held;
    ASSERT_TRUE(held.isValid());
    QSerialPort holder(held.slavePath());
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)); // another program has the port

    const struct
    {
        const char *name;
        QString device;
        bool dialoutHint;
    } cases[] = {
        {"absent", QString::fromLatin1(kAbsentDevice), false},
        {"busy", held.slavePath(), false},
    };
    StartUp(comm);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Point(1, c.device);
        form->ShowImage(Indicator::Connected);
        const SeenBox seen = ClickAndReadBox(form->cmdCom);
        EXPECT_EQ(seen.shown, 1);
        EXPECT_EQ(seen.text, Utf8("串口已打开或被占用！"));
        EXPECT_EQ(seen.caption, Utf8("出错提示"));
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.buttons, 1);
        EXPECT_TRUE(seen.okButton);
        EXPECT_TRUE(seen.detailed.isEmpty());
        EXPECT_TRUE(seen.informative.startsWith(c.device + QStringLiteral(": ")))
            << seen.informative.toStdString();
        EXPECT_FALSE(seen.informative.contains(QStringLiteral("dialout")));
        EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
        EXPECT_FALSE(comm.PortOpen());
    }
    EXPECT_TRUE(holder.isOpen());
}

TEST_F(HelpTest, APermissionDeniedOpenNamesTheDialoutGroup)
{
    // Every open refused as the system does for a user outside the dialout group.
    ScriptedPort refusingPort;
    refusingPort.opens = false;
    refusingPort.openFailure = {
        CommError::PermissionDenied,
        QStringLiteral("/dev/ttyS0: Permission error while opening the device")};
    SerialControl refusing(refusingPort);
    StartUp(refusing);
    const SeenBox seen = ClickAndReadBox(form->cmdCom);
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.text, Utf8("串口已打开或被占用！"));
    EXPECT_EQ(seen.caption, Utf8("出错提示"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.detailed.isEmpty());
    EXPECT_TRUE(seen.informative.startsWith(
        QStringLiteral("/dev/ttyS0: Permission error while opening the device\n")));
    EXPECT_TRUE(seen.informative.contains(QStringLiteral("sudo usermod -aG dialout")));
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
}

} // namespace
} // namespace vt480
