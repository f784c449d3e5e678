#pragma once

#include "serial/port.h"

#include <QByteArray>
#include <QString>

namespace vt480::test {

// A port of the test's own: it opens unless told not to (then failing with openFailure), records
// what goes out, and hands over the bytes and raises the events it is told, as a device would.
class ScriptedPort final : public Port
{
public:
    CommResult open(const QString &device, const LineSettings &settings) override
    {
        if (m_open)
            return {CommError::AlreadyOpen, QStringLiteral("already open")};
        if (!opens)
            return openFailure;
        openedDevice = device;
        baudRate = settings.baudRate;
        m_open = true;
        return {};
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    CommResult write(const QByteArray &bytes) override
    {
        if (!m_open)
            return {CommError::NotOpen, QStringLiteral("not open")};
        written += bytes;
        return {};
    }
    void discardInput() override { ++discards; }
    void setReceiveThreshold(int bytes) override { threshold = bytes; }

    // The device sends bytes.
    void Deliver(const QByteArray &bytes) { emit received(bytes); }
    // The device reports an event; a disconnect closes the port first, as a pulled cable does.
    void Raise(PortEvent event)
    {
        if (event == PortEvent::Disconnect)
            m_open = false;
        emit eventOccurred(event);
    }

    bool opens = true;
    CommResult openFailure{CommError::NoSuchDevice, QStringLiteral("no such device")};
    QString openedDevice;
    qint32 baudRate = 0;
    QByteArray written;
    int discards = 0;
    int threshold = 0;

private:
    bool m_open = false;
};

} // namespace vt480::test
