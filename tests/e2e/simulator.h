#pragma once

// The simulated controller as a separate process on a pseudo-terminal of its own, and what its
// log on standard error says it received and sent.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace vt480::testing {

// One frame line of the simulator's log: "rx" a request, "tx" a reply, "garbage" a burst of
// noise, "noise" bytes that made no request; the note is what it says in brackets behind.
struct LogEntry
{
    QString tag;
    QByteArray bytes;
    QString note;
};

class Simulator
{
public:
    Simulator() { m_process.setProcessChannelMode(QProcess::SeparateChannels); }
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;
    ~Simulator() { stop(); }

    // Starts it and waits for the path of the port to open, which it prints first.
    bool start(const QStringList &args, int boundMs = 10000)
    {
        m_process.start(QStringLiteral(VT480_SIM_PATH), args);
        if (!m_process.waitForStarted(boundMs))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine()) {
            if (clock.elapsed() > boundMs || m_process.state() != QProcess::Running)
                return false;
            m_process.waitForReadyRead(100);
        }
        m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        return !m_path.isEmpty();
    }

    // Ends it as the operator's Ctrl+C would; true once it has gone.
    bool stop(int boundMs = 10000)
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.terminate();
        if (m_process.waitForFinished(boundMs))
            return true;
        m_process.kill();
        return m_process.waitForFinished(boundMs);
    }

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    QString path() const { return m_path; }
    QProcess &process() { return m_process; }

    // Every frame line logged so far, in order.
    const QList<LogEntry> &log()
    {
        m_unparsed += m_process.readAllStandardError();
        for (qsizetype end = m_unparsed.indexOf('\n'); end >= 0; end = m_unparsed.indexOf('\n')) {
            const QString line = QString::fromLocal8Bit(m_unparsed.left(end));
            m_unparsed.remove(0, end + 1);
            m_text << line;
            if (auto entry = Parse(line))
                m_entries << *entry;
        }
        return m_entries;
    }

    // The whole log so far, for a failing test's message.
    QString text()
    {
        log();
        return m_text.join(QLatin1Char('\n'));
    }

    QList<LogEntry> entries(const QString &tag)
    {
        QList<LogEntry> found;
        for (const LogEntry &entry : log()) {
            if (entry.tag == tag)
                found << entry;
        }
        return found;
    }
    QList<QByteArray> requests() { return bytesOf(QStringLiteral("rx")); }
    QList<QByteArray> replies() { return bytesOf(QStringLiteral("tx")); }

private:
    static std::optional<LogEntry> Parse(const QString &line)
    {
        // "<seconds> <tag> XX XX ...  (note)"
        const QStringList words = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2)
            return std::nullopt;
        LogEntry entry;
        entry.tag = words[1];
        if (entry.tag != QLatin1String("rx") && entry.tag != QLatin1String("tx") &&
            entry.tag != QLatin1String("garbage") && entry.tag != QLatin1String("noise"))
            return std::nullopt;
        for (qsizetype i = 2;
             i < words.size() && words[i].size() == 2 && !words[i].startsWith(QLatin1Char('('));
             ++i)
            entry.bytes += QByteArray::fromHex(words[i].toLatin1());
        const qsizetype note = line.indexOf(QLatin1String("  ("));
        if (note >= 0 && line.endsWith(QLatin1Char(')')))
            entry.note = line.mid(note + 3).chopped(1);
        return entry;
    }

    QList<QByteArray> bytesOf(const QString &tag)
    {
        QList<QByteArray> found;
        for (const LogEntry &entry : entries(tag))
            found << entry.bytes;
        return found;
    }

    QProcess m_process;
    QString m_path;
    QByteArray m_unparsed;
    QStringList m_text;
    QList<LogEntry> m_entries;
};

} // namespace vt480::testing
