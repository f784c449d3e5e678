#pragma once

#include "protocol/decode.h"
#include "protocol/requests.h"
#include "serial/serial_control.h"
#include "window/frm_main.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace vt480 {

// The console's state: everything it knows besides the window's controls, for the whole process.
struct ConsoleState
{
    int16_t CommNum = 0;  // COM port number in use
    int32_t CommRate = 0; // baud rate in use
    uint8_t HiByte = 0;   // check of the last frame built: low-order byte, sent first
    uint8_t LoByte = 0;   // and its high-order byte, sent second
    int16_t ReplyKind = 0;
    int16_t ReplyLen = 0; // receive threshold of the register read and the address change
    bool CycleOn = false; // whether a tick of Timer2 may send a read
    int32_t RecvCount = 0;
    QString CmdHex; // hex text of the last request
};

// The handlers behind frmMain: start-up, port choice, the receive event, the register reads and
// the configuration commands. Everything runs on the UI thread, one handler at a time, except what
// a modal message box lets through.
class Console : public QObject
{
    Q_OBJECT
public:
    Console(frmMain &form, SerialControl &comm, MessageBoxes &boxes, QObject *parent = nullptr);

    const ConsoleState &state() const { return m_state; }

    // The window's load handler; run once before the window is first shown.
    void Form_Load();

    // Port and baud rate
    void cmdCom_Click();
    void Command1_Click();
    void Combo1_Click();
    void Combo2_Click();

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

    // Public methods of the window
    bool Crc16(std::span<const uint8_t> cmdstring, int16_t j); // false: j past the end, check kept
    static QString FormatHex(uint8_t bb);
    void OpenOnComm();
    void CloseOnComm();
    int16_t ReadModule(int D1, int d2, int d3, int d4);

private:
    QString LineSettings() const;
    void Message(const QString &text);
    void PortBusyMessage(const CommResult &failure);
    void SendRequest(Request request); // the send sequence of the configuration commands
    void ApplyBoxWrites(const std::vector<BoxWrite> &writes);

    frmMain &m_form;
    SerialControl &m_comm;
    MessageBoxes &m_boxes;
    ConsoleState m_state;
    int m_openBoxes = 0; // message boxes of the console open right now
};

} // namespace vt480
