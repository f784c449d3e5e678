#pragma once

#include "poll.h"

#include <QString>

#include <string>
#include <sys/types.h>
#include <vector>

namespace vt480::cli {

// The controllers of a poll run in Prometheus's text exposition format, as node_exporter's
// textfile collector serves it: a gauge family for each value, vt480_ and its name (the
// settings scaled to the measured value's unit), whether each controller's last poll was good,
// the time of its last good reading, and a counter of polls by how they ended. Every series has
// the labels port (as given on the command line) and address.
std::string PrometheusText(const std::string &port,
                           const std::vector<PolledController> &controllers);

// A file that is replaced whole: written under a hidden temporary name in the same directory,
// then renamed over the file, so that a reader finds the old text or the new, never a part. The
// temporary name does not end in .prom, so the textfile collector never reads it.
class ReplacedFile
{
public:
    explicit ReplacedFile(const QString &path);

    // Whether a file can be made in the directory; the reason when not.
    bool check(std::string &error) const;
    bool replace(const std::string &text, std::string &error) const;
    const QByteArray &path() const { return m_path; }

private:
    QByteArray m_path;
    QByteArray m_template; // for mkostemp
    mode_t m_mode;         // what a new file gets: everyone may read, as the collector must
};

// Writes the Prometheus file after every round; a file that cannot be written ends the run.
class PrometheusSink : public RoundSink
{
public:
    PrometheusSink(const ReplacedFile &file, std::string port)
        : m_file(file), m_port(std::move(port))
    {}
    bool roundDone(const std::vector<PolledController> &controllers) override;

private:
    const ReplacedFile &m_file;
    std::string m_port;
};

} // namespace vt480::cli
