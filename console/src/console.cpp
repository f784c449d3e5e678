#include "console/console.h"

#include "protocol/frame_check.h"
#include "protocol/numeric.h"
#include "serial/qt_serial_control.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#ifdef Q_OS_WIN
#include <QSerialPortInfo>
#endif
#include <limits>
#include <optional>

namespace vt480 {

namespace {

// Texts of the console's message boxes.
const QString kPortBusy = QStringLiteral("串口已打开或被占用！");
const QString kPortBusyCaption = QStringLiteral("出错提示");
const QString kSelectPort = QStringLiteral("请选择端口");
const QString kBadStation = QStringLiteral("你输入的设备地址格式有误!");
const QString kBadFunction = QStringLiteral("你输入的功能码格式有误!");
const QString kBadLength = QStringLiteral("你输入的数据长度格式有误!");
const QString kBadStart = QStringLiteral("你输入的起始地址格式有误!");
const QString kLengthRange = QStringLiteral("你输入的数据长度格式有误,正确的值应该为1-15!");
const QString kPortClosed = QStringLiteral("打开串口出错，请确定串口是否已被占用");
const QString kBadInterval =
    QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为50-60000!");
const QString kBadValue = QStringLiteral("你输入的值有误，请输入0-9的数据，不能含字母！");
const QString kBadCurrentAddress = QStringLiteral("你输入的原设备地址格式有误!");
const QString kBadTargetAddress = QStringLiteral("你输入的目标设备地址格式有误!");
const QString kAddressZero = QStringLiteral("请指定正确的设备地址，正确值范围为1-250");
const QString kAddressRange = QStringLiteral("请指定正确的设备地址，正确值范围为1-250!");

constexpr int kLastSearchedEntry = 23; // start-up looks for its entries among positions 0 .. 23
constexpr int16_t kBinaryInput = 1;

std::optional<double> NumberOf(const QString &text)
{
    return ParseNumber(text.toStdString());
}

// The number a counter label shows; a caption that is not a number counts as 0.
int64_t CounterOf(const QLabel *label)
{
    const auto number = NumberOf(label->text());
    if (!number)
        return 0;
    return RoundDown(*number).value_or(0);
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

QString OpenFailureHint(const CommResult &failure)
{
    QString hint = failure.reason;
#ifndef Q_OS_WIN
    if (failure.error == CommError::PermissionDenied) {
        if (!hint.isEmpty())
            hint += QLatin1Char('\n');
        hint +=
            QStringLiteral("Join the dialout group to use serial ports: sudo usermod -aG dialout "
                           "$USER, then log out and in again.");
    }
#endif
    return hint;
}

// Whether the device is there now. Linux keeps /dev/ttyS nodes for serial ports with no UART
// behind them; the kernel reports those as of type 0 (unknown).
bool DevicePresent(const QString &device)
{
#ifdef Q_OS_WIN
    return !QSerialPortInfo(device).isNull();
#else
    const QFileInfo node(device);
    if (!node.exists())
        return false;
    const QString name = QFileInfo(node.canonicalFilePath()).fileName();
    QFile type(QStringLiteral("/sys/class/tty/%1/type").arg(name));
    if (type.open(QIODevice::ReadOnly))
        return type.readAll().trimmed() != "0";
    return true;
#endif
}

// Each entry COMn of the port list tells, as its tooltip, which device it opens and whether that
// device is there now.
void ShowPortDevices(QComboBox *ports)
{
    for (int i = 0; i < ports->count(); ++i) {
        const QString entry = ports->itemText(i);
        if (!entry.startsWith(QLatin1String("COM")))
            continue;
        bool isNumber = false;
        const int n = entry.mid(3).toInt(&isNumber);
        if (!isNumber)
            continue;
        const QString device = PortDeviceName(n);
        const bool present = DevicePresent(device);
        QString tip =
            device + (present ? QStringLiteral(": present") : QStringLiteral(": not present"));
#ifndef Q_OS_WIN
        const QFileInfo node(device);
        if (present && !(node.isReadable() && node.isWritable()))
            tip += QStringLiteral(", but this user may not open it (see the dialout group)");
        tip += QStringLiteral("\nSet VT480_COM%1 to open another device.").arg(n);
#endif
        ports->setItemData(i, tip, Qt::ToolTipRole);
    }
}

// Shows text in a hex box. A rewrite lays the whole document out again and repaints the box even
// when the text is the same, and the cycle writes the same request every tick; so the write is
// left out when the box already stands as it would leave it: the same text, the caret at the
// start with nothing selected, scrolled to the top, no edit to undo or redo, and the operator not
// in the box (where a rewrite would restart the caret's blink).
void ShowHex(QPlainTextEdit *box, const QString &text)
{
    const QTextDocument *document = box->document();
    const QTextCursor caret = box->textCursor();
    const bool asWritten = !box->hasFocus() && caret.position() == 0 && !caret.hasSelection() &&
                           !document->isModified() && !document->isUndoAvailable() &&
                           !document->isRedoAvailable() && box->verticalScrollBar()->value() == 0 &&
                           box->horizontalScrollBar()->value() == 0;
    if (asWritten && box->toPlainText() == text)
        return;
    box->setPlainText(text);
}

// Shows text in a one-line box, leaving out a write that would change nothing: the same text, the
// caret at its end with nothing selected, no edit to undo or redo, the operator not in the box.
void ShowValue(QLineEdit *box, const QString &text)
{
    const bool asWritten = !box->hasFocus() && !box->hasSelectedText() && !box->isModified() &&
                           !box->isUndoAvailable() && !box->isRedoAvailable();
    if (asWritten && box->cursorPosition() == text.size() && box->text() == text)
        return;
    box->setText(text);
}

} // namespace

Console::Console(frmMain &form, SerialControl &comm, MessageBoxes &boxes, QObject *parent)
    : QObject(parent), m_form(form), m_comm(comm), m_boxes(boxes)
{
    connect(form.cmdCom, &QPushButton::clicked, this, &Console::cmdCom_Click);
    connect(form.Command1, &QPushButton::clicked, this, &Console::Command1_Click);
    connect(form.Combo1, &ListCombo::Click, this, &Console::Combo1_Click);
    connect(form.Combo1, &ListCombo::aboutToShowPopup, this,
            [this] { ShowPortDevices(m_form.Combo1); });
    connect(form.Combo2, &ListCombo::Click, this, &Console::Combo2_Click);
    connect(&comm, &SerialControl::OnComm, this, &Console::MSComm1_OnComm);
    connect(form.comDoOnce, &QPushButton::clicked, this, &Console::comDoOnce_Click);
    connect(form.cmdOneM, &QPushButton::clicked, this, &Console::cmdOneM_Click);
    connect(form.cmdStopOnce, &QPushButton::clicked, this, &Console::cmdStopOnce_Click);
    connect(form.Timer2, &CycleTimer::Timer, this, &Console::Timer2_Timer);
    for (int k = 0; k < static_cast<int>(form.cmdSet.size()); ++k)
        connect(form.cmdSet[k], &QPushButton::clicked, this, [this, k] { cmdSet_Click(k); });
    connect(form.cmdReadAdd, &QPushButton::clicked, this, &Console::cmdReadAdd_Click);
    connect(form.cmdChangeID, &QPushButton::clicked, this, &Console::cmdChangeID_Click);
    connect(form.Command2, &QPushButton::clicked, this, &Console::Command2_Click);
}

QString Console::LineSettings() const
{
    return QString::number(m_state.CommRate) + QStringLiteral(",N,8,1");
}

void Console::Message(const QString &text)
{
    ++m_openBoxes;
    m_boxes.Show(&m_form, MessageBoxSpec{text, {}, false, {}});
    --m_openBoxes;
}

void Console::PortBusyMessage(const CommResult &failure)
{
    ++m_openBoxes;
    m_boxes.Show(&m_form,
                 MessageBoxSpec{kPortBusy, kPortBusyCaption, true, OpenFailureHint(failure)});
    --m_openBoxes;
}

// ---- Start-up ----

void Console::Form_Load()
{
    m_form.txtStationID->setText(QStringLiteral("1"));

    m_form.Combo2->clear();
    for (const char *rate : {"2400", "4800", "9600", "19200", "38400"})
        m_form.Combo2->addItem(QString::fromLatin1(rate));

    m_state.CommNum = 1;
    m_form.txtDataLength->setText(QStringLiteral("7"));
    m_form.txtStationID->setText(QStringLiteral("1"));
    m_state.CommRate = 9600;

    // Selecting the entry runs the baud list's handler at once, nested here.
    const int rate = m_form.Combo2->findEntry(QStringLiteral("9600"), kLastSearchedEntry);
    if (rate >= 0)
        m_form.Combo2->selectEntry(rate);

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
    const int portEntry = m_form.Combo1->findEntry(port, kLastSearchedEntry);
    if (portEntry >= 0)
        m_form.Combo1->selectEntry(portEntry);

    m_form.lblCounter->setText(QStringLiteral("1"));
    m_form.lblErrCounter->setText(QStringLiteral("1"));
    m_state.RecvCount = 1;
    m_state.CycleOn = true;
}

// ---- Port and baud rate ----

void Console::cmdCom_Click()
{
    // A click on an open port closes it and opens it again with the settings in force.
    CommResult result;
    if (m_comm.PortOpen()) {
        m_form.ShowImage(Indicator::Connected);
        result = m_comm.setPortOpen(false);
    } else {
        result = m_comm.setSettings(LineSettings());
        if (result)
            m_form.ShowImage(Indicator::Connected);
    }
    if (result)
        result = m_comm.setPortOpen(true);
    if (!result) {
        m_form.ShowImage(Indicator::NotConnected);
        PortBusyMessage(result);
    }
}

void Console::Command1_Click()
{
    m_form.ShowImage(Indicator::NotConnected);
    // A close that fails leaves nothing to do: the port reads closed afterwards either way.
    if (m_comm.PortOpen())
        m_comm.setPortOpen(false);
}

void Console::Combo1_Click()
{
    // Each step stands alone: one that fails is skipped and the next runs.
    if (m_comm.PortOpen())
        m_comm.setPortOpen(false);

    const int position = m_form.Combo1->currentIndex();
    if (position == -1) {
        Message(kSelectPort);
        return;
    }

    m_comm.setCommPort(static_cast<int16_t>(position + 1));
    // Read back: a number the control refused leaves the port still in force.
    m_state.CommNum = m_comm.CommPort();
    m_comm.setSettings(LineSettings());
    if (m_comm.PortOpen())
        return;

    // A failed open here is silent, but the indicator must not stay green over a closed port.
    if (!m_comm.setPortOpen(true))
        m_form.ShowImage(Indicator::NotConnected);
    OpenOnComm();
    m_state.CycleOn = true;
}

void Console::Combo2_Click()
{
    bool converted = false;
    const int32_t rate =
        m_form.Combo2->itemText(m_form.Combo2->currentIndex()).trimmed().toInt(&converted);
    if (converted)
        m_state.CommRate = rate;

    if (!m_comm.PortOpen()) {
        m_comm.setSettings(LineSettings());
        return;
    }
    m_comm.setPortOpen(false);
    m_comm.setSettings(LineSettings());
    if (const CommResult reopened = m_comm.setPortOpen(true); !reopened) {
        m_form.ShowImage(Indicator::NotConnected);
        PortBusyMessage(reopened);
    }
}

// ---- Receive event ----

void Console::MSComm1_OnComm()
{
    // Every event of the control is counted, whatever its kind.
    if (m_state.RecvCount < std::numeric_limits<int32_t>::max())
        ++m_state.RecvCount;
    m_form.lblErrCounter->setText(QString::number(m_state.RecvCount));

    if (m_comm.CommEvent() != ComEvReceive)
        return;

    // An Input that fails goes on as a reply of no bytes.
    const QByteArray received = m_comm.Input().value_or(QByteArray());
    // Bytes that arrived since Input belong to no reply the console can still read whole.
    m_comm.setInBufferCount(0);

    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t *>(received.constData()),
                                         static_cast<size_t>(received.size()));
    ShowHex(m_form.txtState, QString::fromStdString(ReceivedHex(bytes)));
    ApplyBoxWrites(DecodeReply(bytes, m_state.ReplyKind, m_form.txtStartID->text().toStdString()));
    m_form.ShowImage(Indicator::Connected);
}

void Console::ApplyBoxWrites(const std::vector<BoxWrite> &writes)
{
    for (const BoxWrite &write : writes) {
        QLineEdit *box = nullptr;
        switch (write.target) {
        case BoxWrite::Target::txtValue:
            if (write.index >= 0 && write.index < static_cast<int>(m_form.txtValue.size()))
                box = m_form.txtValue[static_cast<size_t>(write.index)];
            break;
        case BoxWrite::Target::txtSetID0:
            box = m_form.txtSetID[0];
            break;
        case BoxWrite::Target::txtStationID:
            box = m_form.txtStationID;
            break;
        case BoxWrite::Target::TXTtype:
            box = m_form.TXTtype;
            break;
        }
        if (!box)
            continue;
        if (write.action == BoxWrite::Action::SetBlack)
            frmMain::setTextColor(box, Qt::black);
        else
            ShowValue(box, QString::fromStdString(write.text));
    }
}

// ---- Register reads ----

void Console::comDoOnce_Click()
{
    m_state.CmdHex.clear();

    const auto station = NumberOf(m_form.txtStationID->text());
    if (!station) {
        Message(kBadStation);
        return;
    }
    const auto function = NumberOf(m_form.txtFunID->text());
    if (!function) {
        Message(kBadFunction);
        return;
    }
    const auto length = NumberOf(m_form.txtDataLength->text());
    if (!length) {
        Message(kBadLength);
        return;
    }
    const auto start = NumberOf(m_form.txtStartID->text());
    if (!start) {
        Message(kBadStart);
        return;
    }
    const auto count = RoundDown(*length);
    if (!count || *count < 1 || *count > 15) {
        Message(kLengthRange);
        return;
    }

    ShowHex(m_form.txtState, QString());
    const int64_t cycles = CounterOf(m_form.lblCounter) + 1;
    m_form.lblCounter->setText(QString::number(cycles));
    // Replies lagging behind the reads hold the next read back.
    if (CounterOf(m_form.lblErrCounter) > cycles)
        return;

    // From here on each step stands alone: one that fails is skipped and the next runs.
    if (!m_comm.PortOpen()) {
        Message(kPortClosed);
        m_form.ShowImage(Indicator::NotConnected);
        m_state.CycleOn = false;
        return;
    }
    m_form.ShowImage(Indicator::Yellow);

    m_comm.setInBufferCount(0);
    m_comm.setInputLen(0);
    m_comm.setInputMode(kBinaryInput);
    m_comm.setRThreshold(0);

    // A number that does not fit its byte leaves the byte 0.
    Request request =
        RegisterRead(ByteOrZero(RoundedDownByte(*station)), ByteOrZero(RoundedByte(*function)),
                     ByteOrZero(RoundedDownByte(*start)), static_cast<uint8_t>(*count));
    if (Crc16(request.frame, 5)) {
        request.frame[6] = m_state.HiByte;
        request.frame[7] = m_state.LoByte;
    }
    m_state.ReplyLen = request.threshold;
    m_comm.setRThreshold(m_state.ReplyLen);
    m_state.ReplyKind = request.replyKind;
    m_comm.Output(QByteArray(reinterpret_cast<const char *>(request.frame.data()),
                             static_cast<qsizetype>(request.frame.size())));

    m_state.CmdHex = QString::fromStdString(SentFrameHex(request.frame));
    ShowHex(m_form.txtCommand, m_state.CmdHex);
}

void Console::cmdOneM_Click()
{
    m_form.lblCounter->setText(QStringLiteral("1"));
    m_form.lblErrCounter->setText(QStringLiteral("1"));
    m_state.RecvCount = 1;

    const auto interval = NumberOf(m_form.txtTimerSet->text());
    const auto floor = interval ? RoundDown(*interval) : std::nullopt;
    if (!floor || *floor < 50 || *floor > 60000) {
        Message(kBadInterval);
        return;
    }
    m_state.CycleOn = true;
    // 50 .. 60000.99 rounds to 50 .. 60001, always an interval the timer takes.
    m_form.Timer2->setInterval(static_cast<int>(RoundHalfEven(*interval).value_or(*floor)));
    m_form.Timer2->setEnabled(true);
}

void Console::cmdStopOnce_Click()
{
    m_form.Timer2->setEnabled(false);
}

void Console::Timer2_Timer()
{
    // Ticks that fall due while a message box is open are skipped, so boxes never pile up.
    if (m_openBoxes > 0)
        return;

    if (!IsNumeric(m_form.txtDataLength->text().toStdString()))
        m_form.txtDataLength->setText(QStringLiteral("1"));

    // The wrap resets the reception count as well, so that the counter check does not hold the
    // reads back until the cycle count has climbed past it again.
    if (CounterOf(m_form.lblCounter) > 65535) {
        m_form.lblCounter->setText(QStringLiteral("0"));
        m_state.RecvCount = 0;
        m_form.lblErrCounter->setText(QStringLiteral("0"));
    }

    if (m_state.CycleOn)
        comDoOnce_Click();
}

// ---- Configuration commands ----

void Console::SendRequest(Request request)
{
    m_state.ReplyKind = request.replyKind;
    m_state.CmdHex.clear();
    ShowHex(m_form.txtState, QString());

    m_comm.setInBufferCount(0);
    m_comm.setInputLen(0);
    m_comm.setInputMode(kBinaryInput);
    m_comm.setRThreshold(0);

    if (Crc16(request.frame, 5)) {
        request.frame[6] = m_state.HiByte;
        request.frame[7] = m_state.LoByte;
    }
    m_state.CmdHex = QString::fromStdString(SentFrameHex(request.frame));

    int16_t threshold = request.threshold;
    if (request.replyKind == ChangeAddr) {
        m_state.ReplyLen = request.threshold;
        threshold = m_state.ReplyLen;
    }
    m_comm.setRThreshold(threshold);
    ShowHex(m_form.txtCommand, m_state.CmdHex);

    if (m_comm.PortOpen()) {
        m_form.ShowImage(Indicator::Connected);
        m_comm.Output(QByteArray(reinterpret_cast<const char *>(request.frame.data()),
                                 static_cast<qsizetype>(request.frame.size())));
    } else {
        m_form.ShowImage(Indicator::NotConnected);
    }
}

void Console::cmdSet_Click(int index)
{
    if (index < 0 || index >= static_cast<int>(m_form.cmdSet.size()))
        return;
    // Checked in this order, before anything changes: the value box is a number, the value fits
    // the register's two bytes, the station fits its byte.
    const auto number = NumberOf(m_form.txtValue[static_cast<size_t>(3 + index)]->text());
    if (!number) {
        Message(kBadValue);
        return;
    }
    const auto value = RegisterValue(*number);
    if (!value) {
        Message(kBadValue);
        return;
    }
    const auto station = RoundedStation(m_form.txtStationID->text());
    if (!station) {
        Message(kBadStation);
        return;
    }
    SendRequest(SettingWrite(*station, index, *value));
}

void Console::cmdReadAdd_Click()
{
    SendRequest(AddressRead());
}

void Console::cmdChangeID_Click()
{
    const auto current = NumberOf(m_form.txtSetID[0]->text());
    if (!current) {
        Message(kBadCurrentAddress);
        return;
    }
    const auto target = NumberOf(m_form.txtSetID[1]->text());
    if (!target) {
        Message(kBadTargetAddress);
        return;
    }
    // Numbers too large for a whole number are far outside every address range.
    const auto a = RoundDown(*current);
    const auto b = RoundDown(*target);
    if ((a && *a == 0) || (b && *b == 0)) {
        Message(kAddressZero);
        return;
    }
    if (!b || *b > 250 || *b < 0) {
        Message(kAddressRange);
        return;
    }
    if (!a || *a < 0 || *a > 255) {
        Message(kBadCurrentAddress);
        return;
    }
    SendRequest(AddressChange(static_cast<uint8_t>(*a), static_cast<uint8_t>(*b)));
}

void Console::Command2_Click()
{
    const auto station = RoundedStation(m_form.txtStationID->text());
    if (!station) {
        Message(kBadStation);
        return;
    }
    SendRequest(DeviceInfoRead(*station));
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
