// The console's handlers over arbitrary sequences of what can happen to them: bytes and port
// events arriving on the line, the operator's clicks, list choices and typing, ticks of the cycle
// timer and turns of the event loop. The console runs on a view of the fuzzer's own (no widgets)
// and the real serial control over a scripted port. What must hold whatever happens:
//   - every frame put on the line is 8 bytes, the last two the CRC-16/MODBUS of the first six,
//     low byte first;
//   - nothing reaches the line while the port is closed;
//   - no message box opens while another is open.
//
// Input: byte 0, bit 0 set: the device is absent at start-up; then actions, each an action byte
// and its operands (see Act). A message box takes one byte when it opens: how many of the next
// actions happen while it is open, drawn only from what a modal box lets through (bytes and port
// events from the line, ticks, turns of the event loop); 0 closes it at once.

#include "fuzz_target.h"

#include "console/console.h"
#include "console/console_view.h"
#include "protocol/requests.h" // kValueBoxes
#include "scripted_port.h"
#include "serial/port_map.h"
#include "serial/serial_control.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vt480::fuzz {
namespace {

// CRC-16/MODBUS bit by bit (Width = 16, Poly = 0x8005, Init = 0xffff, RefIn = RefOut = true,
// XorOut = 0), written apart from the console's frame builder so that each checks the other.
constexpr uint16_t ModbusCheck(const uint8_t *bytes, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ (bytes[i] >> bit)) & 1) != 0;
            crc = static_cast<uint16_t>(crc >> 1);
            if (mix)
                crc ^= 0xA001;
        }
    }
    return crc;
}
// A register read of 7 registers from address 1 goes out as 01 03 00 00 00 07 04 08; Qt Serial
// Bus's frame table has 01 03 00 12 00 08 E4 09.
constexpr uint8_t kReadSeven[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x07};
constexpr uint8_t kReadEight[] = {0x01, 0x03, 0x00, 0x12, 0x00, 0x08};
static_assert(ModbusCheck(kReadSeven, 6) == 0x0804);
static_assert(ModbusCheck(kReadEight, 6) == 0x09E4);

bool IsGoodFrame(const QByteArray &bytes)
{
    if (bytes.size() != 8)
        return false;
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.constData());
    const uint16_t crc = ModbusCheck(b, 6);
    return b[6] == (crc & 0xFF) && b[7] == (crc >> 8);
}

// The first property broken, kept until the driver is back outside the console's handlers and
// the event loop, where it may report it.
struct Properties
{
    const char *broken = nullptr;
    int line = 0;

    void Require(bool holds, const char *what, int at)
    {
        if (!holds && !broken) {
            broken = what;
            line = at;
        }
    }
    void Report() const
    {
        if (broken)
            Fail(__FILE__, line, broken);
    }
};
#define REQUIRE(properties, condition) (properties).Require((condition), #condition, __LINE__)

// The line as the serial control sees it: the scripted device behind it, every write checked.
class WatchedPort final : public Port
{
public:
    WatchedPort(test::ScriptedPort &device, Properties &properties)
        : m_device(device), m_properties(properties)
    {
        connect(&device, &Port::received, this, &Port::received);
        connect(&device, &Port::eventOccurred, this, &Port::eventOccurred);
    }

    CommResult open(const QString &device, const LineSettings &settings) override
    {
        return m_device.open(device, settings);
    }
    void close() override { m_device.close(); }
    bool isOpen() const override { return m_device.isOpen(); }
    CommResult write(const QByteArray &bytes) override
    {
        REQUIRE(m_properties, m_device.isOpen());
        REQUIRE(m_properties, IsGoodFrame(bytes));
        return m_device.write(bytes);
    }
    void discardInput() override { m_device.discardInput(); }
    void setReceiveThreshold(int bytes) override { m_device.setReceiveThreshold(bytes); }

private:
    test::ScriptedPort &m_device;
    Properties &m_properties;
};

constexpr int kBoxes = static_cast<int>(Box::txtValue0) + kValueBoxes;

// The window as the console sees it, without widgets: the entries' texts, the two lists and their
// positions; a message box hands control to the driver until it closes.
class FuzzView final : public ConsoleView
{
public:
    std::function<void(List)> listClicked; // the list's click handler
    std::function<void()> boxOpen;         // returns when the box is closed

    FuzzView()
    {
        for (int n = 1; n <= 25; ++n)
            m_entries[0] << QStringLiteral("COM%1").arg(n);
        m_position[0] = 0;
        m_texts = {"2", "3", "0", "16", "1000", "1", "1", "1000"};
        for (int k = 0; k < kValueBoxes; ++k)
            m_texts[static_cast<size_t>(static_cast<int>(Box::txtValue0) + k)] = "0";
    }

    QString Text(Box box) const override
    {
        const auto at = static_cast<size_t>(box);
        return at < m_texts.size() ? m_texts[at] : QString();
    }
    void SetText(Box box, const QString &text) override
    {
        const auto at = static_cast<size_t>(box);
        if (at < m_texts.size())
            m_texts[at] = text;
    }
    void SetBlack(Box) override {}
    void ShowHex(HexBox, const QString &) override {}
    void ShowCounters(qint64, qint32) override {}
    void ShowImage(StatusImage) override {}
    void ShowMessage(const Message &) override { boxOpen(); }

    void SetEntries(List list, const QStringList &entries) override
    {
        m_entries[Of(list)] = entries;
        m_position[Of(list)] = entries.isEmpty() ? -1 : 0;
    }
    int FindEntry(List list, const QString &text, int maxIndex) const override
    {
        const QStringList &entries = m_entries[Of(list)];
        for (int i = 0; i <= maxIndex && i < entries.size(); ++i) {
            if (entries[i] == text)
                return i;
        }
        return -1;
    }
    void SelectEntry(List list, int index) override
    {
        m_position[Of(list)] = index >= 0 && index < Count(list) ? index : -1;
        listClicked(list);
    }
    int Position(List list) const override { return m_position[Of(list)]; }
    QString EntryText(List list, int index) const override
    {
        const QStringList &entries = m_entries[Of(list)];
        return index >= 0 && index < entries.size() ? entries[index] : QString();
    }
    void SetEntryTips(List, const QStringList &) override {}

    int Count(List list) const { return static_cast<int>(m_entries[Of(list)].size()); }

private:
    static size_t Of(List list) { return list == List::Combo1 ? 0 : 1; }

    std::array<QString, kBoxes> m_texts;
    std::array<QStringList, 2> m_entries;
    std::array<int, 2> m_position{-1, -1};
};

class Script
{
public:
    Script(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    uint8_t next() { return done() ? 0 : m_data[m_at++]; }
    QByteArray take(size_t count)
    {
        count = std::min(count, m_size - m_at);
        QByteArray bytes(reinterpret_cast<const char *>(m_data + m_at),
                         static_cast<qsizetype>(count));
        m_at += count;
        return bytes;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Action bytes. The first four are also what may happen while a message box is open.
enum Act : uint8_t {
    Bytes,  // length, then the bytes: the device sends them
    Event,  // which port event the device raises
    Tick,   // the cycle timer ticks, when it is running
    Turn,   // one turn of the event loop
    Opens,  // bit 0: whether the device opens from now on; the rest picks the failure
    Click,  // which button (or the port list's drop-down)
    Choose, // bit 0: which list; the rest picks an entry
    Type,   // which entry, the text's length, then the text as UTF-8
    Age,    // the counts a long run reaches: which cycle count, which reception count
    Flood,  // how many pieces, then 16 bytes: the device babbles that pattern 1024 bytes a piece
    kActs,
    kModalActs = Opens,
};

constexpr CommError kOpenFailures[] = {CommError::NoSuchDevice, CommError::PermissionDenied,
                                       CommError::Busy};
// Near the cycle count's wrap and the reception count's ceiling, which ticks and events alone
// would take hours to reach.
constexpr int64_t kCycleCounts[] = {0, 1, 65534, 65535, 65536, 65537, int64_t{1} << 40};
constexpr int32_t kRecvCounts[] = {0, 1, 65535, 65536, 65537, INT32_MAX - 1, INT32_MAX};
constexpr PortEvent kEvents[] = {PortEvent::Overrun, PortEvent::LineError, PortEvent::Disconnect,
                                 PortEvent::Other};

// One console from start-up to the end of the input.
class Session
{
public:
    explicit Session(Script &script) : m_script(script)
    {
        m_view.listClicked = [this](List list) {
            if (list == List::Combo1)
                m_console.Combo1_Click();
            else
                m_console.Combo2_Click();
        };
        m_view.boxOpen = [this] { OpenBox(); };
        // A fixed set of ports in place of the system's, COM1 to COM3 with a device and the
        // others with none: the same input does the same on every machine, and no run pays for
        // a scan of the system's serial ports at each open.
        m_control.setPortList([] {
            return QList<SystemPort>{{QStringLiteral("ttyUSB0"), PortKind::UsbSerial, {}},
                                     {QStringLiteral("ttyUSB1"), PortKind::UsbSerial, {}},
                                     {QStringLiteral("ttyS0"), PortKind::OnBoard, {}}};
        });
        // The timer's own ticks are left unconnected: the script says when a tick falls due.
        QObject::connect(&m_control, &SerialControl::OnComm, &m_console, &Console::MSComm1_OnComm);
        m_device.opens = (m_script.next() & 1) == 0; // COM1 may be absent at start-up
        m_console.Form_Load();
    }

    void Run()
    {
        while (!m_script.done()) {
            Do(static_cast<Act>(m_script.next() % kActs));
            m_properties.Report();
        }
        // Whatever the control still has queued is raised before the console goes.
        for (int turn = 0; turn < 64; ++turn)
            QCoreApplication::processEvents();
        m_properties.Report();
    }

private:
    void Do(Act act)
    {
        switch (act) {
        case Bytes: {
            const QByteArray bytes = m_script.take(m_script.next());
            // A port hands over bytes and events only while open.
            if (m_device.isOpen())
                m_device.Deliver(bytes);
            break;
        }
        case Event: {
            const PortEvent event = kEvents[m_script.next() % std::size(kEvents)];
            if (m_device.isOpen())
                m_device.Raise(event);
            break;
        }
        case Tick:
            if (m_console.Timer2().isTicking())
                m_console.Timer2_Timer();
            break;
        case Turn:
            QCoreApplication::processEvents();
            break;
        case Opens: {
            const uint8_t b = m_script.next();
            m_device.opens = (b & 1) != 0;
            m_device.openFailure = {kOpenFailures[(b >> 1) % std::size(kOpenFailures)],
                                    QStringLiteral("refused")};
            break;
        }
        case Click:
            ClickButton(m_script.next());
            break;
        case Choose: {
            const uint8_t b = m_script.next();
            const List list = (b & 1) != 0 ? List::Combo2 : List::Combo1;
            if (const int count = m_view.Count(list); count > 0)
                m_view.SelectEntry(list, (b >> 1) % count);
            break;
        }
        case Type: {
            const auto box = static_cast<Box>(m_script.next() % kBoxes);
            m_view.SetText(box, QString::fromUtf8(m_script.take(m_script.next())));
            break;
        }
        case Age: {
            ConsoleState &state = m_console.mutableState();
            state.CycleCount = kCycleCounts[m_script.next() % std::size(kCycleCounts)];
            state.RecvCount = kRecvCounts[m_script.next() % std::size(kRecvCounts)];
            break;
        }
        case Flood: {
            // More than the receive buffer holds, which inputs of a few hundred bytes never bring.
            const int pieces = m_script.next() % 4 + 1;
            const QByteArray piece = m_script.take(16).repeated(64);
            for (int n = 0; n < pieces && m_device.isOpen(); ++n)
                m_device.Deliver(piece);
            break;
        }
        case kActs:
            break;
        }
    }

    void ClickButton(uint8_t which)
    {
        switch (which % 13) {
        case 0:
            return m_console.cmdCom_Click();
        case 1:
            return m_console.Command1_Click();
        case 2:
            return m_console.comDoOnce_Click();
        case 3:
            return m_console.cmdOneM_Click();
        case 4:
            return m_console.cmdStopOnce_Click();
        case 5:
        case 6:
        case 7:
        case 8:
            return m_console.cmdSet_Click(which % 13 - 5);
        case 9:
            return m_console.cmdReadAdd_Click();
        case 10:
            return m_console.cmdChangeID_Click();
        case 11:
            return m_console.Command2_Click();
        default:
            return m_console.Combo1_DropDown();
        }
    }

    // A modal box: the operator cannot reach the window, but the line and the timer go on.
    void OpenBox()
    {
        REQUIRE(m_properties, m_boxesOpen == 0);
        ++m_boxesOpen;
        for (int n = m_script.next() % 8; n > 0 && !m_script.done(); --n)
            Do(static_cast<Act>(m_script.next() % kModalActs));
        --m_boxesOpen;
    }

    Script &m_script;
    Properties m_properties;
    test::ScriptedPort m_device;
    WatchedPort m_line{m_device, m_properties};
    SerialControl m_control{m_line};
    FuzzView m_view;
    Console m_console{m_view, m_control};
    int m_boxesOpen = 0;
};

} // namespace

int ConsoleTarget(const uint8_t *data, size_t size)
{
    // The serial control raises its events from the event loop, which needs an application.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "fuzz_console";
        static char *argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }
    Script script(data, size);
    Session session(script);
    session.Run();
    return 0;
}

} // namespace vt480::fuzz
