// The scan itself on a silent pseudo-terminal: the requests it puts on the line, in order, when
// it is cancelled and started again; and the window's serial control left as it was found.

#include "pty_pair.h"
#include "scan/control_line.h"
#include "scan/scan.h"
#include "serial/qt_serial_control.h"
#include "wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace vt480 {
namespace {

using test::PtyPair;
using test::WaitFor;

// The read of register 0 of an address, as the scan asks it.
QByteArray Probe(int address)
{
    return QByteArray(1, char(address)) + QByteArray::fromHex("0300000001");
}

class SilentLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.isValid());
        qputenv("VT480_COM1", pty.slavePath().toLocal8Bit());
        control.setPortList([] { return QList<SystemPort>(); });
    }
    void TearDown() override { qunsetenv("VT480_COM1"); }

    PtyPair pty;
    QtSerialControl control;
};

TEST_F(SilentLine, AScanStartedAgainFromItsOwnSignalAsksEachStepOnceInOrder)
{
    ControlLine line(control);
    Scan scan(line, ScanPlan{{9600}, {1, 2, 3, 4, 5}, std::nullopt, 0});
    std::vector<ScanEnd> ended;
    QObject::connect(&scan, &Scan::finished, &scan,
                     [&](const ScanEnd &end) { ended.push_back(end); });
    std::vector<ScanStep> steps;
    QObject::connect(&scan, &Scan::trying, &scan,
                     [&](const ScanStep &step) { steps.push_back(step); });
    // The first address read gets noise; its receiver starts the scan over, from the signal.
    bool restarted = false;
    QObject::connect(&scan, &Scan::addressReadSpoiled, &scan, [&] {
        if (restarted)
            return;
        restarted = true;
        scan.cancel();
        steps.clear();
        pty.readAvailable();
        scan.start();
    });
    scan.start();
    ASSERT_EQ(pty.read(8).left(6), QByteArray::fromHex("FA0300000001"));
    pty.write(QByteArray::fromHex("FA03"));
    ASSERT_TRUE(WaitFor([&] { return ended.size() == 2; }, 10000));
    EXPECT_EQ(ended[0].how, ScanEnd::How::Cancelled);
    EXPECT_EQ(ended[1].how, ScanEnd::How::Done);
    EXPECT_EQ(ended[1].found, 0);

    // The second run alone: the address read, then each address once, in order.
    QByteArray expected = QByteArray::fromHex("FA0300000001");
    for (int a = 1; a <= 5; ++a)
        expected += Probe(a);
    const QByteArray sent = pty.readAvailable();
    QByteArray bodies;
    for (qsizetype at = 0; at + 8 <= sent.size(); at += 8)
        bodies += sent.mid(at, 6);
    EXPECT_EQ(bodies.toHex(' '), expected.toHex(' '));
    EXPECT_EQ(sent.size(), expected.size() / 6 * 8);
    ASSERT_EQ(steps.size(), 6u);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].done, static_cast<int>(i));
        EXPECT_EQ(steps[i].total, 6);
        EXPECT_EQ(steps[i].address, i == 0 ? std::nullopt : std::optional<uint8_t>(i));
    }
}

TEST_F(SilentLine, TheControlIsLeftAsItWasFoundOpenOrClosed)
{
    for (const bool open : {true, false}) {
        ASSERT_TRUE(control.setSettings("4800,N,8,1"));
        ASSERT_TRUE(control.setRThreshold(19));
        if (open)
            ASSERT_TRUE(control.setPortOpen(true));
        QSignalSpy events(&control, &SerialControl::OnComm);
        {
            ControlLine line(control);
            Scan scan(line, ScanPlan{{2400, 38400}, {}, std::nullopt, 0});
            std::vector<ScanEnd> ended;
            QObject::connect(&scan, &Scan::finished, &scan,
                             [&](const ScanEnd &end) { ended.push_back(end); });
            scan.start();
            // The line answers the address read with noise: the control raises nothing for it.
            ASSERT_TRUE(pty.read(8).size() == 8);
            pty.write(QByteArray::fromHex("00112233445566778899AABBCCDDEEFF0011223344"));
            ASSERT_TRUE(WaitFor([&] { return ended.size() == 1; }));
            EXPECT_TRUE(ended[0].restored.ok());
        }
        EXPECT_EQ(control.PortOpen(), open);
        EXPECT_EQ(control.Settings(), "4800,N,8,1");
        EXPECT_EQ(control.RThreshold(), 19);
        EXPECT_TRUE(events.isEmpty()) << "open " << open;
        control.setPortOpen(false);
        pty.readAvailable();
    }
}

} // namespace
} // namespace vt480
