#pragma once

// A test that runs as if the program were started with TZ set to a zone of its choice.

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace vt480::test {

// Sets TZ for the life of the object and gives the old one back after; the local clock of Qt
// and of the C library follows at once.
class LocalZone
{
public:
    explicit LocalZone(const char *zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace vt480::test
