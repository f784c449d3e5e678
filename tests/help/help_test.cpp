// The help the console gives on the real window offscreen: which device each entry of the port
// list opens, and why the open button could not open the port.

#include "app/window_view.h"
#include "modal_box.h"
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
using test::ReadModalBox;
using test::ScriptedPort;
using test::SeenBox;

constexpr const char *kAbsentDevice = "/dev/vt480-no-such-device";

QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

class HelpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Start-up opens COM1; keep it and every other number off the machine's own ports.
        qputenv("VT480_COM1", kAbsentDevice);
        for (int n = 2; n <= 25; ++n)
            qunsetenv(QStringLiteral("VT480_COM%1").arg(n).toLatin1().constData());
        comm.setPortList([this] { return plugged; });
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

    QList<SystemPort> plugged; // the serial ports the system reports now
    QtSerialControl comm;
    ModalMessageBoxes boxes;
    std::unique_ptr<frmMain> form;
    std::unique_ptr<Console> console;
};

TEST_F(HelpTest, EachPortEntryTellsItsDeviceAndWhetherItIsThere)
{
    PtyPair adapter, other;
    ASSERT_TRUE(adapter.isValid());
    ASSERT_TRUE(other.isValid());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("adapter"));
    ASSERT_TRUE(QFile::link(other.slavePath(), link));
    const QString notADevice = dir.filePath(QStringLiteral("gone"));
    const QString byId = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
    plugged = {SystemPort{adapter.slavePath(), PortKind::UsbSerial, byId}};

    Point(2, link);
    Point(3, notADevice);
    // Qt opens a name that is not a path from /dev, and so does the tip look for it there.
    const QString underDev = other.slavePath().mid(5);
    Point(4, underDev);
    Point(5, QStringLiteral("tcp://127.0.0.1:1502")); // a serial device server: named, not probed
    StartUp(comm);
    LookAtPortList();

    const QString absent = QString::fromLatin1(kAbsentDevice);
    const struct
    {
        int n;
        QString tip;
    } cases[] = {
        {1, absent + Utf8("：设备不存在\n由环境变量 VT480_COM1 指定。")},
        {2, link + Utf8("：设备存在\n由环境变量 VT480_COM2 指定。")},
        {3, notADevice + Utf8("：设备不存在\n由环境变量 VT480_COM3 指定。")},
        {4, other.slavePath() + Utf8("：设备存在\n由环境变量 VT480_COM4 指定。")},
        {5, Utf8("tcp://127.0.0.1:1502：网络串口服务器\n由环境变量 VT480_COM5 指定。")},
        // The ports the system reports fill the numbers no variable takes.
        {6, adapter.slavePath() + Utf8("：设备存在\n") + byId +
                Utf8("\n设置环境变量 VT480_COM6 可指定其他设备。")},
        {7, Utf8("此串口号下没有串口设备。\n设置环境变量 VT480_COM7 可指定设备，例如 "
                 "VT480_COM7=/dev/ttyUSB0。")},
        {25, Utf8("此串口号下没有串口设备。\n设置环境变量 VT480_COM25 可指定设备，例如 "
                  "VT480_COM25=/dev/ttyUSB0。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(Tip(c.n), c.tip) << Tip(c.n).toStdString();
    }
    EXPECT_EQ(form->Combo1->count(), 25);
    EXPECT_EQ(form->Combo1->itemText(1), QStringLiteral("COM2")); // the entries themselves stay
}

TEST_F(HelpTest, TheTipsFollowTheDevicesEachTimeTheListOpens)
{
    StartUp(comm);

    // The device is a link of the test's own: a pseudo-terminal's number may go to a test running
    // beside this one as soon as it is closed.
    auto pty = std::make_unique<PtyPair>();
    ASSERT_TRUE(pty->isValid());
    QTemporaryDir links;
    ASSERT_TRUE(links.isValid());
    const QString device = links.filePath(QStringLiteral("adapter"));
    ASSERT_TRUE(QFile::link(pty->slavePath(), device));
    Point(6, device);
    EXPECT_FALSE(Tip(6).startsWith(device)); // nothing changes until the list opens
    LookAtPortList();
    EXPECT_TRUE(Tip(6).startsWith(device + Utf8("：设备存在"))) << Tip(6).toStdString();

    // The adapter is unplugged: its device goes away.
    ASSERT_TRUE(QFile::remove(device));
    pty.reset();
    LookAtPortList();
    EXPECT_TRUE(Tip(6).startsWith(device + Utf8("：设备不存在"))) << Tip(6).toStdString();

    // An adapter plugged in takes the first number no variable takes.
    PtyPair adapter;
    ASSERT_TRUE(adapter.isValid());
    plugged = {SystemPort{adapter.slavePath(), PortKind::UsbSerial, {}}};
    EXPECT_TRUE(Tip(2).startsWith(Utf8("此串口号下没有串口设备。")));
    LookAtPortList();
    EXPECT_TRUE(Tip(2).startsWith(adapter.slavePath() + Utf8("：设备存在")))
        << Tip(2).toStdString();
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
    EXPECT_TRUE(QToolTip::text().startsWith(pty.slavePath() + Utf8("：设备存在")))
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
                                  Utf8("：设备存在，但当前用户无权打开（请加入 dialout 组）")))
        << Tip(2).toStdString();

    Point(1, pty.slavePath());
    const SeenBox seen = ReadModalBox([&] { form->cmdCom->click(); });
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.text, Utf8("串口已打开或被占用！"));
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.informative.startsWith(pty.slavePath() + QStringLiteral(": ")));
    EXPECT_TRUE(seen.informative.contains(QStringLiteral("sudo usermod -aG dialout")))
        << seen.informative.toStdString();
}

// The open button's box keeps its text, caption, warning icon and single OK button, and shows the
// reason below its text (the console's own in the window's language, the system's as it gives
// it), then what to do about it.
TEST_F(HelpTest, TheOpenButtonsBoxGivesTheReasonBelowItsText)
{
    PtyPair held;
    ASSERT_TRUE(held.isValid());
    QSerialPort holder(held.slavePath());
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)); // another program has the port
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString longName = dir.filePath(QString(250, QLatin1Char('x')));
    ASSERT_TRUE(QFile::link(held.slavePath(), longName));

    const struct
    {
        const char *name;
        QString device;      // VT480_COM1; empty: unset, and no port is plugged in
        QString reasonStart; // the system's reason after the device, the console's own in Chinese
        QString advice;
    } cases[] = {
        {"absent", QString::fromLatin1(kAbsentDevice),
         QString::fromLatin1(kAbsentDevice) + QStringLiteral(": "),
         Utf8("此串口号下没有设备：请插上适配器后重新选择串口号，或用环境变量 VT480_COM<n> "
              "指定设备（例如 VT480_COM1=/dev/ttyUSB0）。")},
        {"nothing at the number", QString(), Utf8("COM1：此串口号下没有串口"),
         Utf8("此串口号下没有设备：")},
        {"busy", held.slavePath(), held.slavePath() + QStringLiteral(": "),
         Utf8("串口正被其他程序占用（如另一个控制台、调制解调器管理程序或终端程序）：请先关闭该"
              "程序；命令 fuser 加设备名可查出是哪个程序。")},
        {"too long to lock", longName, longName + Utf8("：设备名称太长，锁文件的名称有 "),
         Utf8("设备路径太长，无法为它建立锁文件：")},
    };
    StartUp(comm);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.device.isEmpty())
            qunsetenv("VT480_COM1");
        else
            Point(1, c.device);
        form->ShowImage(Indicator::Connected);
        const SeenBox seen = ReadModalBox([&] { form->cmdCom->click(); });
        EXPECT_EQ(seen.shown, 1);
        EXPECT_EQ(seen.text, Utf8("串口已打开或被占用！"));
        EXPECT_EQ(seen.caption, Utf8("出错提示"));
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.buttons, 1);
        EXPECT_TRUE(seen.okButton);
        EXPECT_TRUE(seen.detailed.isEmpty());
        const QStringList lines = seen.informative.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << seen.informative.toStdString();
        EXPECT_TRUE(lines[0].startsWith(c.reasonStart)) << seen.informative.toStdString();
        EXPECT_TRUE(lines[1].startsWith(c.advice)) << seen.informative.toStdString();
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
    const SeenBox seen = ReadModalBox([&] { form->cmdCom->click(); });
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.text, Utf8("串口已打开或被占用！"));
    EXPECT_EQ(seen.caption, Utf8("出错提示"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.detailed.isEmpty());
    EXPECT_EQ(seen.informative,
              Utf8("/dev/ttyS0: Permission error while opening the device\n"
                   "当前用户无权打开串口设备：请加入 dialout 组，命令为 sudo usermod -aG dialout "
                   "\"$USER\"，然后注销并重新登录。"));
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
}

} // namespace
} // namespace vt480
