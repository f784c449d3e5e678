// The serial control's Settings text over arbitrary texts: only "<baud>,N,8,1" with a baud rate
// that is a positive 32-bit number is taken; anything else is refused and changes nothing.

#include "fuzz_target.h"

#include "serial/qt_serial_control.h"

#include <QString>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vt480::fuzz {
namespace {

// The baud rate the text asks for when it is a settings text the control must take.
std::optional<int64_t> WantedBaud(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4 || parts[0].isEmpty())
        return std::nullopt;
    int64_t baud = 0;
    for (const QChar c : parts[0]) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return std::nullopt;
        baud = baud * 10 + (c.unicode() - '0');
        if (baud > std::numeric_limits<int32_t>::max())
            return std::nullopt;
    }
    if (baud == 0 || (parts[1] != QLatin1String("N") && parts[1] != QLatin1String("n")) ||
        parts[2] != QLatin1String("8") || parts[3] != QLatin1String("1"))
        return std::nullopt;
    return baud;
}

void Check(QtSerialControl &control, const QString &text)
{
    const QString before = control.Settings();
    const CommResult result = control.setSettings(text);
    const auto wanted = WantedBaud(text);
    FUZZ_CHECK(result.ok() == wanted.has_value());
    if (wanted) {
        FUZZ_CHECK(control.Settings() == QString::number(*wanted) + QLatin1String(",N,8,1"));
    } else {
        FUZZ_CHECK(result.error == CommError::InvalidSettings);
        FUZZ_CHECK(control.Settings() == before);
    }
    // What the control reports it takes again as it is.
    const QString now = control.Settings();
    FUZZ_CHECK(control.setSettings(now).ok());
    FUZZ_CHECK(control.Settings() == now);
    FUZZ_CHECK(!control.PortOpen());
}

} // namespace

int SettingsTarget(const uint8_t *data, size_t size)
{
    static QtSerialControl control;
    const auto *text = reinterpret_cast<const char *>(data);
    const auto length = static_cast<qsizetype>(size);
    Check(control, QString::fromUtf8(text, length));
    Check(control, QString::fromLatin1(text, length));
    return 0;
}

} // namespace vt480::fuzz
