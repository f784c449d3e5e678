/*
 * Converts hex text to bytes and back for display, and appends or tests a frame's check. The
 * QByteArray overloads view their argument through BytesOf and hand it to the span versions, so
 * both kinds follow the same rule.
 */
#include "hex.h"

#include "protocol/frame_check.h"
#include "protocol/reply_check.h"

#include <charconv>

namespace vt480::test {

Bytes FromHex(std::string_view text)
{
    Bytes bytes;
    std::string digits;
    for (const char c : text)
        if (c != ' ')
            digits += c;
    // Pairs form after the blanks are gone, so "01 03 0E" and "01030E" give the same three bytes;
    // a last digit without a partner is left out.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        uint8_t byte = 0;
        std::from_chars(digits.data() + i, digits.data() + i + 2, byte, 16);
        bytes.push_back(byte);
    }
    return bytes;
}

QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

Bytes Framed(std::string_view body)
{
    Bytes frame = FromHex(body);
    AppendCheck(frame);
    return frame;
}

std::span<const uint8_t> BytesOf(const QByteArray &bytes)
{
    // Borrows the array's storage, so the span must not outlive it.
    return {reinterpret_cast<const uint8_t *>(bytes.constData()),
            static_cast<size_t>(bytes.size())};
}

QByteArray ToQByteArray(std::span<const uint8_t> bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

QString ShownHex(std::span<const uint8_t> bytes)
{
    return QString::fromStdString(ReceivedHex(bytes));
}

QString ShownHex(const QByteArray &bytes)
{
    return ShownHex(BytesOf(bytes));
}

bool CheckMatches(std::span<const uint8_t> frame)
{
    return HoldsCheckedFrame(frame, frame.size());
}

bool CheckMatches(const QByteArray &frame)
{
    return CheckMatches(BytesOf(frame));
}

} // namespace vt480::test
