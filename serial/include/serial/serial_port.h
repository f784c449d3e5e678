#pragma once

#include "serial/port.h"

#include <QPointer>
#include <QSerialPort>
#include <QTimer>

class QSocketNotifier;

#ifndef Q_OS_WIN
#include <termios.h>
#endif

namespace vt480 {

// A local serial device through Qt SerialPort.
class SerialPort final : public Port
{
    Q_OBJECT
public:
    explicit SerialPort(QObject *parent = nullptr);
    ~SerialPort() override;

    CommResult open(const QString &device, const LineSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    CommResult write(const QByteArray &bytes) override;
    void discardInput() override;
    void setReceiveThreshold(int bytes) override;

private:
    void onReadyRead();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    void dropOnDisconnect();
    void awaitReply(int sending);
    void wakeForEveryByte();
    void wakeFor(int bytes);
    void pauseReading(qint64 firstLookMicros);
    void lookAtTheLine();
    void resumeReading();

    QSerialPort *m_port = nullptr;
    bool m_open = false; // false at once on a disconnect, before the port itself is closed
    QString m_device;
    qint64 m_charMicros = 0;    // one character's time on the line
    qint64 m_silenceMicros = 0; // the silence that ends a frame
    int m_threshold = 0;        // the reader waits for this many bytes since the input was emptied
    int m_received = 0;         // bytes handed over since then
    int m_wakeAt = 0;           // bytes the system holds before it wakes the reader (0 as 1)
    QTimer m_wakeTimeout;       // wakes the reader for what came when fewer bytes than awaited did
#ifndef Q_OS_WIN
    termios m_termios{}; // the line's settings as opened, kept to change only the wake-up count
    bool m_haveTermios = false;
#endif
#ifdef Q_OS_LINUX
    // While most of an awaited reply is still on its way, Qt's reader is paused and a timer of
    // the system looks at the line when the bytes could be there.
    int m_lookTimer = -1; // a timerfd
    QSocketNotifier *m_lookNotifier = nullptr;
    QPointer<QSocketNotifier> m_pausedReader; // Qt's own read notifier, while paused
#endif
};

} // namespace vt480
