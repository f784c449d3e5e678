/*
 * Checks how a COM number becomes a device name: the port's own name on Windows, elsewhere the
 * VT480_COM<n> variable when it holds text, or else /dev/ttyS<n-1>.
 */
#include "serial/port_devices.h"
#include "serial/qt_serial_control.h"

#include <gtest/gtest.h>

namespace vt480 {
namespace {

#ifdef Q_OS_WIN

TEST(PortDeviceName, IsThePortsOwnName)
{
    EXPECT_EQ(PortDeviceName(1), QStringLiteral("COM1"));
    EXPECT_EQ(PortDeviceName(25), QStringLiteral("COM25"));
}

#else

class PortDeviceNameTest : public ::testing::Test
{
protected:
    // The environment is shared by the whole process, so a variable left set would reach later
    // tests; this runs even after a failed assertion.
    void TearDown() override
    {
        qunsetenv("VT480_COM1");
        qunsetenv("VT480_COM25");
    }
};

TEST_F(PortDeviceNameTest, WithoutTheVariableIsTheKernelsNumbering)
{
    // The shell that starts the tests may have set these.
    qunsetenv("VT480_COM1");
    qunsetenv("VT480_COM25");
    EXPECT_EQ(PortDeviceName(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(PortDeviceName(25), QStringLiteral("/dev/ttyS24"));
}

TEST_F(PortDeviceNameTest, TheVariableNamesTheDeviceOfItsPortOnly)
{
    qputenv("VT480_COM25", "/dev/ttyUSB0");
    EXPECT_EQ(PortDeviceName(25), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(PortDeviceName(2), QStringLiteral("/dev/ttyS1"));
}

TEST_F(PortDeviceNameTest, AnEmptyVariableCountsAsUnset)
{
    // Set but empty, which the environment keeps distinct from unset.
    qputenv("VT480_COM1", "");
    EXPECT_EQ(PortDeviceName(1), QStringLiteral("/dev/ttyS0"));
}

TEST_F(PortDeviceNameTest, TheControlOpensTheMappedDevice)
{
    qputenv("VT480_COM1", "/dev/ttyACM3");
    // A new control starts on port 1, so VT480_COM1 applies at once.
    QtSerialControl comm;
    EXPECT_EQ(comm.deviceName(), QStringLiteral("/dev/ttyACM3"));
    ASSERT_TRUE(comm.setCommPort(2));
    EXPECT_EQ(comm.deviceName(), QStringLiteral("/dev/ttyS1"));
}

#endif

} // namespace
} // namespace vt480
