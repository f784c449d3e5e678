/*
 * Stands in for a serial control purely in memory. A test sets the public fields to choose how
 * calls turn out, and reads written to see what was sent. Bytes in buffered wait until Input()
 * takes them or a zero count discards them; putting them there signals nothing, so the test calls
 * Raise() as well. Whether the port is open affects neither Output() nor Input().
 */
#pragma once

#include "serial/serial_control.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

namespace vt480::test {

// A serial control of the test's own: it opens unless told not to (then failing with openFailure),
// records what goes out, hands over the bytes put in buffered, and raises the events it is told.
class ScriptedControl final : public SerialControl
{
public:
    CommResult setCommPort(int16_t port) override { return set(m_port, port); }
    int16_t CommPort() const override { return m_port; }
    CommResult setSettings(const QString &settings) override
    {
        m_settings = settings;
        return {};
    }
    QString Settings() const override { return m_settings; }
    CommResult setPortOpen(bool open) override
    {
        // Only opening can be refused: a refusal leaves m_open as it was, and closing ignores
        // opens.
        if (open && !opens)
            return openFailure;
        m_open = open;
        return {};
    }
    bool PortOpen() const override { return m_open; }
    CommResult setInputMode(int32_t mode) override { return set(m_inputMode, mode); }
    int32_t InputMode() const override { return m_inputMode; }
    CommResult setInputLen(int16_t len) override { return set(m_inputLen, len); }
    int16_t InputLen() const override { return m_inputLen; }
    CommResult setInBufferCount(int16_t count) override
    {
        // Zero empties the buffer; another count changes nothing and gets the same result.
        if (count == 0)
            buffered.clear();
        return {};
    }
    // The count holds up to 32767 buffered bytes, the largest int16_t.
    int16_t InBufferCount() const override { return static_cast<int16_t>(buffered.size()); }
    CommResult setOutBufferCount(int16_t) override { return {}; }
    int16_t OutBufferCount() const override { return 0; }
    CommResult setSThreshold(int16_t threshold) override { return set(m_sThreshold, threshold); }
    int16_t SThreshold() const override { return m_sThreshold; }
    CommResult setRThreshold(int16_t threshold) override { return set(m_rThreshold, threshold); }
    int16_t RThreshold() const override { return m_rThreshold; }
    CommResult Output(const QByteArray &bytes) override
    {
        written += bytes;
        return {};
    }
    std::optional<QByteArray> Input() override
    {
        // A failure leaves buffered untouched, whereas a successful call empties it, so the next
        // one returns an empty array rather than nullopt.
        if (inputFails)
            return std::nullopt;
        return std::exchange(buffered, {});
    }
    int16_t CommEvent() const override { return event; }

    void Raise(int16_t code)
    {
        // Set before the signal, so that a directly connected slot calling CommEvent() reads this
        // code.
        event = code;
        emit OnComm();
    }

    bool opens = true;
    CommResult openFailure{CommError::NoSuchDevice, QStringLiteral("no such device")};
    bool inputFails = false;
    int16_t event = 0;
    QByteArray buffered;
    QByteArray written;

private:
    template <typename T, typename V> CommResult set(T &field, V value)
    {
        field = static_cast<T>(value);
        return {};
    }
    int16_t m_port = 1;
    QString m_settings;
    bool m_open = false;
    int32_t m_inputMode = 0;
    int16_t m_inputLen = 0;
    int16_t m_sThreshold = 0;
    int16_t m_rThreshold = 0;
};

} // namespace vt480::test
