#include "console/console.h"

#include "protocol/byte_span.h"
#include "protocol/frame_check.h"
#include "protocol/numeric.h"
#include "protocol/reply_check.h"
#include "serial/port_devices.h"

#include <limits>
#include <optional>

namespace vt480 {

namespace {

// Texts of the console's message boxes.
constexpr char kPortBusy[] = QT_TRANSLATE_NOOP("vt480::Console", "串口已打开或被占用！");
constexpr char kPortBusyCaption[] = QT_TRANSLATE_NOOP("vt480::Console", "出错提示");
constexpr char kSelectPort[] = QT_TRANSLATE_NOOP("vt480::Console", "请选择端口");
constexpr char kBadStation[] = QT_TRANSLATE_NOOP("vt480::Console", "你输入的设备地址格式有误!");
constexpr char kBadFunction[] = QT_TRANSLATE_NOOP("vt480::Console", "你输入的功能码格式有误!");
constexpr char kBadLength[] = QT_TRANSLATE_NOOP("vt480::Console", "你输入的数据长度格式有误!");
constexpr char kBadStart[] = QT_TRANSLATE_NOOP("vt480::Console", "你输入的起始地址格式有误!");
constexpr char kLengthRange[] =
    QT_TRANSLATE_NOOP("vt480::Console", "你输入的数据长度格式有误,正确的值应该为1-%1!");
constexpr char kPortClosed[] =
    QT_TRANSLATE_NOOP("vt480::Console", "打开串口出错，请确定串口是否已被占用");
constexpr char kBadInterval[] =
    QT_TRANSLATE_NOOP("vt480::Console", "你输入的定时时长格式有误，应该为数字，值范围为%1-%2!");
constexpr char kBadValue[] =
    QT_TRANSLATE_NOOP("vt480::Console", "你输入的值有误，请输入0-9的数据，不能含字母！");
constexpr char kBadCurrentAddress[] =
    QT_TRANSLATE_NOOP("vt480::Console", "你输入的原设备地址格式有误!");
constexpr char kBadTargetAddress[] =
    QT_TRANSLATE_NOOP("vt480::Console", "你输入的目标设备地址格式有误!");
constexpr char kAddressZero[] =
    QT_TRANSLATE_NOOP("vt480::Console", "请指定正确的设备地址，正确值范围为%1-%2");
constexpr char kAddressRange[] =
    QT_TRANSLATE_NOOP("vt480::Console", "请指定正确的设备地址，正确值范围为%1-%2!");

constexpr int kLastSearchedEntry = 23; // start-up looks for its entries among positions 0 .. 23
constexpr int16_t kBinaryInput = 1;

std::optional<double> NumberOf(const QString &text)
{
    return ParseNumber(text.toStdString());
}

uint8_t ByteOrZero(std::optional<uint8_t> byte)
{
    return byte.value_or(0);
}

// A rounded station byte for the commands that cannot send without one.
std::optional<uint8_t> RoundedStation(const QString &text)
{
    const auto number = NumberOf(text);
    if (!number)
        return std::nullopt;
    return RoundedByte(*number);
}

// Below the open button's message: the reason (the console's own in the window's language, the
// system's as it gives it), then what to do about it.
QString OpenFailureHint(const CommResult &failure)
{
    QString advice;
    switch (failure.error) {
    case CommError::NoSuchDevice:
#ifdef Q_OS_WIN
        advice = Console::tr("此串口号下没有设备：请插上适配器后重新选择串口号。");
#else
        advice = Console::tr("此串口号下没有设备：请插上适配器后重新选择串口号，"
                             "或用环境变量 VT480_COM<n> 指定设备（例如 "
                             "VT480_COM1=/dev/ttyUSB0）。");
#endif
        break;
    case CommError::PermissionDenied:
#ifndef Q_OS_WIN
        advice = Console::tr("当前用户无权打开串口设备：请加入 dialout 组，命令为 "
                             "sudo usermod -aG dialout \"$USER\"，然后注销并重新登录。");
#endif
        break;
    case CommError::Busy:
#ifdef Q_OS_WIN
        advice = Console::tr("串口正被其他程序占用：请先关闭该程序。");
#else
        advice = Console::tr("串口正被其他程序占用（如另一个控制台、调制解调器管理程序或"
                             "终端程序）：请先关闭该程序；命令 fuser 加设备名可查出是哪个程序。");
#endif
        break;
    case CommError::NameTooLong:
        advice = Console::tr("设备路径太长，无法为它建立锁文件：请改用较短的路径，"
                             "例如一个指向该设备的较短的符号链接。");
        break;
    default:
        break;
    }
    QString hint = failure.shownReason();
    if (!hint.isEmpty() && !advice.isEmpty())
        hint += QLatin1Char('\n');
    return hint + advice;
}

// The tooltip of entry COMn: the device it opens now and whether that device is there, or that
// nothing is there.
QString PortTip(int n, const PortTarget &target)
{
#ifdef Q_OS_WIN
    Q_UNUSED(n);
    return target.device + (StatusOf(target.device).present ? Console::tr("：设备存在")
                                                            : Console::tr("：设备不存在"));
#else
    const QString variable = QStringLiteral("VT480_COM%1").arg(n);
    if (target.device.isEmpty())
        return Console::tr("此串口号下没有串口设备。\n设置环境变量 %1 可指定设备，例如 "
                           "%1=/dev/ttyUSB0。")
            .arg(variable);
    QString tip = target.device;
    if (IsDevicePath(target.device)) {
        const DeviceStatus status = StatusOf(target.device);
        if (!status.present)
            tip += Console::tr("：设备不存在");
        else if (!status.mayOpen)
            tip += Console::tr("：设备存在，但当前用户无权打开（请加入 dialout 组）");
        else
            tip += Console::tr("：设备存在");
    } else if (StatusOf(target.device).network) {
        tip += Console::tr("：网络串口服务器");
    }
    if (!target.byId.isEmpty())
        tip += QLatin1Char('\n') + target.byId;
    tip += QLatin1Char('\n') + (target.overridden ? Console::tr("由环境变量 %1 指定。")
                                                  : Console::tr("设置环境变量 %1 可指定其他设备。"))
                                   .arg(variable);
    return tip;
#endif
}

std::optional<Box> BoxOf(const BoxWrite &write)
{
    switch (write.target) {
    case BoxWrite::Target::txtValue:
        if (write.index >= 0)
            return ValueBox(write.index);
        return std::nullopt;
    case BoxWrite::Target::txtSetID0:
        return Box::txtSetID0;
    case BoxWrite::Target::txtStationID:
        return Box::txtStationID;
    case BoxWrite::Target::TXTtype:
        return Box::TXTtype;
    }
    return std::nullopt;
}

} // namespace

Console::Console(ConsoleView &view, SerialControl &comm, QObject *parent)
    : QObject(parent), m_view(view), m_comm(comm)
{
    m_timer2.setObjectName(QStringLiteral("Timer2"));
}

QString Console::LineSettings() const
{
    return QString::number(m_state.CommRate) + QStringLiteral(",N,8,1");
}

void Console::Show(const Message &message)
{
    ++m_state.OpenMessages;
    m_view.ShowMessage(message);
    --m_state.OpenMessages;
}

void Console::Show(const QString &text)
{
    Show(Message{text, {}, false, {}});
}

void Console::Show(const char *text)
{
    Show(tr(text));
}

void Console::PortBusyMessage(const CommResult &failure)
{
    Show(Message{tr(kPortBusy), tr(kPortBusyCaption), true, OpenFailureHint(failure)});
}

void Console::ReportOpenFailure(const CommResult &failure)
{
    m_view.ShowImage(StatusImage::imgNotConnected);
    PortBusyMessage(failure);
}

void Console::ShowCounters()
{
    m_view.ShowCounters(m_state.CycleCount, m_state.RecvCount);
}

// ---- Start-up ----

void Console::Form_Load()
{
    m_view.SetText(Box::txtStationID, QStringLiteral("1"));

    QStringList rates;
    for (const int32_t baud : kBaudRates)
        rates << QString::number(baud);
    m_view.SetEntries(List::Combo2, rates);

    m_state.CommNum = 1;
    m_view.SetText(Box::txtDataLength, QString::number(kValueBoxes)); // a read of every value
    m_view.SetText(Box::txtStationID, QStringLiteral("1"));
    m_state.CommRate = kDefaultBaud;

    // Selecting the entry runs the baud list's handler at once, nested here.
    const int rate =
        m_view.FindEntry(List::Combo2, QString::number(kDefaultBaud), kLastSearchedEntry);
    if (rate >= 0)
        m_view.SelectEntry(List::Combo2, rate);

    // These are set with the port closed, which the serial control always accepts.
    m_comm.setCommPort(1);
    m_comm.setInputMode(kBinaryInput);
    m_comm.setInputLen(0);
    m_comm.setInBufferCount(0);
    m_comm.setOutBufferCount(0);
    m_comm.setSThreshold(0);
    m_comm.setRThreshold(1);
    m_comm.setInputMode(kBinaryInput);
    m_comm.setSettings(LineSettings());

    const QString port = QStringLiteral("COM") + QString::number(m_state.CommNum);
    const int portEntry = m_view.FindEntry(List::Combo1, port, kLastSearchedEntry);
    if (portEntry >= 0)
        m_view.SelectEntry(List::Combo1, portEntry);

    m_state.CycleCount = 1;
    m_state.RecvCount = 1;
    ShowCounters();
    m_state.CycleOn = true;
}

// ---- Port and baud rate ----

void Console::cmdCom_Click()
{
    // A click on an open port closes it and opens it again with the settings in force.
    CommResult result;
    if (m_comm.PortOpen()) {
        m_view.ShowImage(StatusImage::imgConnected);
        result = m_comm.setPortOpen(false);
    } else {
        result = m_comm.setSettings(LineSettings());
        if (result)
            m_view.ShowImage(StatusImage::imgConnected);
    }
    if (result)
        result = m_comm.setPortOpen(true);
    if (!result) {
        m_view.ShowImage(StatusImage::imgNotConnected);
        PortBusyMessage(result);
    }
}

void Console::Command1_Click()
{
    m_view.ShowImage(StatusImage::imgNotConnected);
    // A close that fails leaves nothing to do: the port reads closed afterwards either way.
    if (m_comm.PortOpen())
        m_comm.setPortOpen(false);
}

void Console::Combo1_Click()
{
    // Each step stands alone: one that fails is skipped and the next runs.
    if (m_comm.PortOpen())
        m_comm.setPortOpen(false);

    const int position = m_view.Position(List::Combo1);
    if (position == -1) {
        Show(kSelectPort);
        return;
    }

    m_comm.setCommPort(static_cast<int16_t>(position + 1));
    // Read back: a number the control refused leaves the port still in force.
    m_state.CommNum = m_comm.CommPort();
    m_comm.setSettings(LineSettings());
    if (m_comm.PortOpen())
        return;

    // A failed open here is silent, but the indicator tells whether the port is open now.
    m_view.ShowImage(m_comm.setPortOpen(true) ? StatusImage::imgConnected
                                              : StatusImage::imgNotConnected);
    OpenOnComm();
    m_state.CycleOn = true;
}

void Console::Combo2_Click()
{
    bool converted = false;
    const int32_t rate =
        m_view.EntryText(List::Combo2, m_view.Position(List::Combo2)).trimmed().toInt(&converted);
    if (converted)
        m_state.CommRate = rate;

    if (!m_comm.PortOpen()) {
        m_comm.setSettings(LineSettings());
        return;
    }
    m_comm.setPortOpen(false);
    m_comm.setSettings(LineSettings());
    if (const CommResult reopened = m_comm.setPortOpen(true); !reopened) {
        m_view.ShowImage(StatusImage::imgNotConnected);
        PortBusyMessage(reopened);
    }
}

void Console::Combo1_DropDown()
{
    const QList<PortTarget> targets = m_comm.PortTargets();
    QStringList tips;
    for (int position = 0;; ++position) {
        const QString entry = m_view.EntryText(List::Combo1, position);
        if (entry.isNull())
            break;
        bool isNumber = false;
        const int n = entry.startsWith(QLatin1String("COM")) ? entry.mid(3).toInt(&isNumber) : 0;
        tips << (isNumber && n >= 1 && n <= targets.size() ? PortTip(n, targets[n - 1])
                                                           : QString());
    }
    m_view.SetEntryTips(List::Combo1, tips);
}

// ---- Receive event ----

void Console::MSComm1_OnComm()
{
    // Every event of the control is counted, whatever its kind.
    if (m_state.RecvCount < std::numeric_limits<int32_t>::max())
        ++m_state.RecvCount;
    ShowCounters();

    if (m_comm.CommEvent() != ComEvReceive) {
        // A port closed under the console shows red at once: after line noise the counter check
        // may hold every later read back long before one of them finds the port closed.
        if (m_comm.CommEvent() == ComEventDisconnect)
            m_view.ShowImage(StatusImage::imgNotConnected);
        return;
    }

    // An Input that fails goes on as a reply of no bytes.
    const QByteArray received = m_comm.Input().value_or(QByteArray());
    // Bytes that arrived since Input belong to no reply the console can still read whole.
    m_comm.setInBufferCount(0);

    const std::span<const uint8_t> bytes = ByteSpan(received);
    m_view.ShowHex(HexBox::txtState, QString::fromStdString(ReceivedHex(bytes)));
    // A register read or the device information is shown only from the answer to what was asked:
    // whole, its check holding, from the station asked, to the function asked, with the byte count
    // asked. Values from a damaged reply, or from another device on the bus, must not pass for the
    // controller's. The other replies are taken before their check has arrived.
    const bool judged = m_state.ReplyKind == ReadData || m_state.ReplyKind == DevInfo;
    if (judged && CheckReply(m_state.CmdFrame, bytes).verdict != ReplyVerdict::Good)
        return;
    ApplyBoxWrites(
        DecodeReply(bytes, m_state.ReplyKind, m_view.Text(Box::txtStartID).toStdString()));
    m_view.ShowImage(StatusImage::imgConnected);
}

void Console::ApplyBoxWrites(const std::vector<BoxWrite> &writes)
{
    for (const BoxWrite &write : writes) {
        const auto box = BoxOf(write);
        if (!box)
            continue;
        if (write.action == BoxWrite::Action::SetBlack)
            m_view.SetBlack(*box);
        else
            m_view.SetText(*box, QString::fromStdString(write.text));
    }
}

// ---- Sending ----

// The input side is reset before every request, so nothing of an earlier reply is read as this
// one's.
void Console::ResetInput()
{
    m_comm.setInBufferCount(0);
    m_comm.setInputLen(0);
    m_comm.setInputMode(kBinaryInput);
    m_comm.setRThreshold(0);
}

bool Console::Send(const Request &request)
{
    ResetInput();
    // The frame builder appended the check; its two bytes are the check of the last frame built.
    m_state.HiByte = request.frame[6];
    m_state.LoByte = request.frame[7];
    m_state.CmdHex = QString::fromStdString(SentFrameHex(request.frame));
    m_state.CmdFrame = request.frame;
    if (request.replyKind == ReadData || request.replyKind == ChangeAddr)
        m_state.ReplyLen = request.threshold;
    m_comm.setRThreshold(request.threshold);
    m_state.ReplyKind = request.replyKind;

    const bool open = m_comm.PortOpen();
    if (open)
        m_comm.Output(ToByteArray(request.frame));
    m_view.ShowHex(HexBox::txtCommand, m_state.CmdHex);
    return open;
}

// ---- Register reads ----

void Console::comDoOnce_Click()
{
    m_state.CmdHex.clear();

    const auto station = NumberOf(m_view.Text(Box::txtStationID));
    if (!station) {
        Show(kBadStation);
        return;
    }
    const auto function = NumberOf(m_view.Text(Box::txtFunID));
    if (!function) {
        Show(kBadFunction);
        return;
    }
    const auto length = NumberOf(m_view.Text(Box::txtDataLength));
    if (!length) {
        Show(kBadLength);
        return;
    }
    const auto start = NumberOf(m_view.Text(Box::txtStartID));
    if (!start) {
        Show(kBadStart);
        return;
    }
    const auto count = RoundDown(*length);
    if (!count || *count < 1 || *count > kHoldingRegisters) {
        Show(tr(kLengthRange).arg(kHoldingRegisters));
        return;
    }

    ++m_state.CycleCount;
    // Replies lagging behind the reads hold the next read back; so does a closed port, which says
    // so. Otherwise the request goes to the line before the window changes, so that no repaint
    // work stands between the tick and the line: the window shows the same either way, as nothing
    // is painted before the handler returns.
    const bool held = m_state.RecvCount > m_state.CycleCount;
    if (held || !m_comm.PortOpen()) {
        m_view.ShowHex(HexBox::txtState, QString());
        ShowCounters();
        if (held) {
            // The values shown are no fresher than the last reply: the disc must not stay green
            // while nothing is read (after line noise that can go on for a long time). A closed
            // port keeps its red.
            if (m_comm.PortOpen())
                m_view.ShowImage(StatusImage::ImgYellow);
            emit readHeld();
            return;
        }
        // From here on each step stands alone: one that fails is skipped and the next runs.
        Show(kPortClosed);
        m_view.ShowImage(StatusImage::imgNotConnected);
        m_state.CycleOn = false;
        return;
    }

    // A number that does not fit its byte leaves the byte 0.
    Send(RegisterRead(ByteOrZero(RoundedDownByte(*station)), ByteOrZero(RoundedByte(*function)),
                      ByteOrZero(RoundedDownByte(*start)), static_cast<uint8_t>(*count)));
    m_view.ShowHex(HexBox::txtState, QString());
    ShowCounters();
    m_view.ShowImage(StatusImage::ImgYellow);
}

void Console::cmdOneM_Click()
{
    m_state.CycleCount = 1;
    m_state.RecvCount = 1;
    ShowCounters();

    const auto interval = NumberOf(m_view.Text(Box::txtTimerSet));
    const auto floor = interval ? RoundDown(*interval) : std::nullopt;
    if (!floor || *floor < kShortestInterval || *floor > kLongestInterval) {
        Show(tr(kBadInterval).arg(kShortestInterval).arg(kLongestInterval));
        return;
    }
    m_state.CycleOn = true;
    // The range's ends and a fraction round to intervals the timer always takes.
    m_timer2.setInterval(static_cast<int>(RoundHalfEven(*interval).value_or(*floor)));
    m_timer2.setEnabled(true);
}

void Console::cmdStopOnce_Click()
{
    m_timer2.setEnabled(false);
}

void Console::Timer2_Timer()
{
    // Ticks that fall due while a message box is open are skipped, so boxes never pile up.
    if (m_state.OpenMessages > 0)
        return;

    if (!IsNumeric(m_view.Text(Box::txtDataLength).toStdString()))
        m_view.SetText(Box::txtDataLength, QStringLiteral("1"));

    // The wrap resets the reception count as well, so that the counter check does not hold the
    // reads back until the cycle count has climbed past it again.
    if (m_state.CycleCount > 65535) {
        m_state.CycleCount = 0;
        m_state.RecvCount = 0;
        ShowCounters();
    }

    if (m_state.CycleOn)
        comDoOnce_Click();
}

// ---- Configuration commands ----

// The configuration commands empty the reply box, send, and show green when the request went out
// or red when the port was closed.
void Console::SendCommand(const Request &request)
{
    m_state.CmdHex.clear();
    m_view.ShowHex(HexBox::txtState, QString());
    m_view.ShowImage(Send(request) ? StatusImage::imgConnected : StatusImage::imgNotConnected);
}

void Console::cmdSet_Click(int index)
{
    if (index < 0 || index >= kSettings)
        return;
    // Checked in this order, before anything changes: the value box is a number, the value fits
    // the register's two bytes, the station fits its byte.
    const auto number = NumberOf(m_view.Text(ValueBox(kFirstSettingValue + index)));
    if (!number) {
        Show(kBadValue);
        return;
    }
    const auto value = RegisterValue(*number);
    if (!value) {
        Show(kBadValue);
        return;
    }
    const auto station = RoundedStation(m_view.Text(Box::txtStationID));
    if (!station) {
        Show(kBadStation);
        return;
    }
    SendCommand(SettingWrite(*station, index, *value));
}

void Console::cmdReadAdd_Click()
{
    SendCommand(AddressRead());
}

void Console::cmdChangeID_Click()
{
    const auto current = NumberOf(m_view.Text(Box::txtSetID0));
    if (!current) {
        Show(kBadCurrentAddress);
        return;
    }
    const auto target = NumberOf(m_view.Text(Box::txtSetID1));
    if (!target) {
        Show(kBadTargetAddress);
        return;
    }
    // Numbers too large for a whole number are far outside every address range.
    const auto a = RoundDown(*current);
    const auto b = RoundDown(*target);
    if ((a && *a == 0) || (b && *b == 0)) {
        Show(tr(kAddressZero).arg(kLowestAddress).arg(kHighestAddress));
        return;
    }
    if (!b || *b > kHighestAddress || *b < kLowestAddress) {
        Show(tr(kAddressRange).arg(kLowestAddress).arg(kHighestAddress));
        return;
    }
    if (!a || *a < 0 || *a > 255) {
        Show(kBadCurrentAddress);
        return;
    }
    SendCommand(AddressChange(static_cast<uint8_t>(*a), static_cast<uint8_t>(*b)));
}

void Console::Command2_Click()
{
    const auto station = RoundedStation(m_view.Text(Box::txtStationID));
    if (!station) {
        Show(kBadStation);
        return;
    }
    SendCommand(DeviceInfoRead(*station));
}

// ---- Public methods ----

bool Console::Crc16(std::span<const uint8_t> cmdstring, int16_t j)
{
    const auto check = vt480::Crc16(cmdstring, j);
    if (!check)
        return false;
    m_state.HiByte = check->HiByte;
    m_state.LoByte = check->LoByte;
    return true;
}

QString Console::FormatHex(uint8_t bb)
{
    return QString::fromStdString(vt480::FormatHex(bb));
}

void Console::OpenOnComm()
{
    m_comm.setRThreshold(1);
    m_comm.setInputMode(kBinaryInput);
}

void Console::CloseOnComm()
{
    m_comm.setRThreshold(0);
    m_comm.setInputMode(kBinaryInput);
}

int16_t Console::ReadModule(int, int, int, int)
{
    return 0;
}

} // namespace vt480
