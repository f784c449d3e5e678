/*
 * Joins the line's parts: checked replies become readings in the store, and reads the console
 * holds back become notes in the log.
 */
#include "app/monitored_line.h"

namespace vt480 {

MonitoredLine::MonitoredLine()
{
    QObject::connect(&m_framer, &LineFramer::replyChecked, &m_framer,
                     [this](qint64 wallMs, const QByteArray &request, const QByteArray &reply) {
                         if (m_readingsHeld)
                             return;
                         // A request and reply that make no reading leave the store unchanged.
                         if (const auto reading = ReadingOf(wallMs, request, reply))
                             m_readings.add(*reading);
                     });
}

void MonitoredLine::listenTo(const Console &console)
{
    QObject::connect(&console, &Console::readHeld, &m_log,
                     [this] { m_log.noteHeld(SystemStamp().wallMs); });
}

} // namespace vt480
