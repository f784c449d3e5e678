#pragma once

#include "console/console_view.h"
#include "console/cycle_timer.h"
#include "protocol/decode.h"
#include "protocol/requests.h"
#include "serial/serial_control.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vt480 {

// The console's state: every count and flag it keeps besides the window's entries, for the whole
// process. The counter labels only show CycleCount and RecvCount.
struct ConsoleState
{
    int16_t CommNum = 0;  // COM port number in use
    int32_t CommRate = 0; // baud rate in use
    uint8_t HiByte = 0;   // check of the last frame built: low-order byte, sent first
    uint8_t LoByte = 0;   // and its high-order byte, sent second
    int16_t ReplyKind = 0;
    int16_t ReplyLen = 0;   // receive threshold of the register read and the address change
    bool CycleOn = false;   // whether a tick of Timer2 may send a read
    int64_t CycleCount = 0; // reads started, shown in lblCounter
    int32_t RecvCount = 0;  // serial events since last set to 1, shown in lblErrCounter
    QString CmdHex;         // hex text of the last request
    std::array<uint8_t, 8> CmdFrame{}; // the last request, which its reply is judged against
    int OpenMessages = 0;              // message boxes of the console open right now
};

// The handlers behind frmMain: start-up, port choice, the receive event, the register reads and
// the configuration commands. Everything runs on the UI thread, one handler at a time, except what
// a modal message box lets through. The console sees its window only through the view.
class Console : public QObject
{
    Q_OBJECT
public:
    Console(ConsoleView &view, SerialControl &comm, QObject *parent = nullptr);

    const ConsoleState &state() const { return m_state; }
    // For a test or a tool that starts the console from given counts.
    ConsoleState &mutableState() { return m_state; }
    CycleTimer &Timer2() { return m_timer2; }

    // The window's load handler; run once before the window is first shown.
    void Form_Load();

    // Port and baud rate
    void cmdCom_Click();
    void Command1_Click();
    void Combo1_Click();
    void Combo2_Click();
    void Combo1_DropDown(); // the port list is about to open: each entry tells what it opens

    // Receive event of the serial control
    void MSComm1_OnComm();

    // Register reads
    void comDoOnce_Click();
    void cmdOneM_Click();
    void cmdStopOnce_Click();
    void Timer2_Timer();

    // Configuration commands
    void cmdSet_Click(int index);
    void cmdReadAdd_Click();
    void cmdChangeID_Click();
    void Command2_Click();

    // A tool that opens the port itself (the controller search) says that it could not, as the
    // open button does: the red indicator and the port-busy box with the system's reason.
    void ReportOpenFailure(const CommResult &failure);

    // Public methods of the window
    bool Crc16(std::span<const uint8_t> cmdstring, int16_t j); // false: j past the end, check kept
    static QString FormatHex(uint8_t bb);
    void OpenOnComm();
    void CloseOnComm();
    int16_t ReadModule(int D1, int d2, int d3, int d4);

signals:
    // A register read was held back by the counter check: nothing was sent.
    void readHeld();

private:
    QString LineSettings() const;
    void Show(const Message &message);
    void Show(const QString &text); // a plain message with the program's caption
    void Show(const char *text);    // the same of a text of the console, in the window's language
    void PortBusyMessage(const CommResult &failure);
    void ResetInput();
    bool Send(const Request &request); // the one send path of every request; false: port closed
    void SendCommand(const Request &request);
    void ApplyBoxWrites(const std::vector<BoxWrite> &writes);
    void ShowCounters();

    ConsoleView &m_view;
    SerialControl &m_comm;
    CycleTimer m_timer2;
    ConsoleState m_state;
};

} // namespace vt480
