/*
 * Turns the state of the polled controllers into the Prometheus text format and puts it in a file
 * after each round. PrometheusText() builds the whole text anew from the counts and last good
 * readings, so nothing is carried over from the file before. ReplacedFile writes that text to a
 * temporary file beside the target and renames it into place, so a reader finds either the old
 * text or the new one in full. PrometheusSink joins the two and, by returning false, ends the poll
 * run when a write fails.
 */
#include "prometheus.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vt480::cli {

namespace {

// A label value with the three escapes the text format has.
std::string LabelValue(std::string_view text)
{
    std::string out;
    // Goes character by character, so a backslash added for a quote is not escaped again: a"b
    // becomes a\"b, and a\b becomes a\\b.
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// A whole number of tenths as a decimal: 300 gives 30.0, -5 gives -0.5. The controller keeps its
// settings in the tenths the measured value is shown in; in the same unit, a rule can set them
// beside it.
std::string TenthsText(const std::string &whole)
{
    const long tenths = std::strtol(whole.c_str(), nullptr, 10);
    const long magnitude = tenths < 0 ? -tenths : tenths;
    // The sign is written apart because the division drops it: -5 / 10 is 0, so -5 gives "-", "0",
    // "." and "5".
    return (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + '.' +
           std::to_string(magnitude % 10);
}

// What the HELP and TYPE lines of a metric need; its samples share the name.
struct Family
{
    std::string name;
    std::string_view type;
    std::string help;
};

// A value's family, named after the value: vt480_measured, vt480_alarm_high, ...
Family ValueFamily(const DeviceValue &value)
{
    const std::string name(value.english);
    // Settings get a help text of their own because their samples are converted by TenthsText(),
    // while other values are written as they were read.
    if (value.setting)
        return {"vt480_" + name, "gauge",
                "The setting " + name +
                    " at the controller's last good reading, in the measured value's unit."};
    return {"vt480_" + name, "gauge",
            "The value " + name +
                " of the controller's last good reading, as the console shows it."};
}

const Family kLastPollGood = {
    "vt480_last_poll_good", "gauge",
    "Whether the controller's last poll got a good reply (1) or not (0)."};
const Family kLastGoodTime = {
    "vt480_last_good_timestamp_seconds", "gauge",
    "When the poll of the last good reading was sent, in seconds since 1970-01-01 UTC."};
const Family kPolls = {"vt480_polls_total", "counter",
                       "Polls of the controller since the poller started, by how they ended."};

// Must be written once for a family, ahead of its samples.
void Header(std::string &out, const Family &family)
{
    out += "# HELP ";
    out += family.name;
    out += ' ';
    out += family.help;
    out += "\n# TYPE ";
    out += family.name;
    out += ' ';
    out += family.type;
    out += '\n';
}

// The labels come without their braces, so that a caller can add one more, as the poll counts do
// with verdict.
void Sample(std::string &out, const Family &family, const std::string &labels,
            const std::string &value)
{
    out += family.name;
    out += '{';
    out += labels;
    out += "} ";
    out += value;
    out += '\n';
}

} // namespace

// Goes family by family and, within each, controller by controller, because the format wants all
// lines of a metric in one group. labels[c] belongs to controllers[c] throughout.
std::string PrometheusText(const std::string &port,
                           const std::vector<PolledController> &controllers)
{
    std::vector<std::string> labels;
    for (const PolledController &controller : controllers)
        labels.push_back("port=\"" + LabelValue(port) + "\",address=\"" +
                         std::to_string(controller.address) + '"');
    std::string out;
    for (size_t v = 0; v < kValues.size(); ++v) {
        const Family family = ValueFamily(kValues[v]);
        Header(out, family);
        for (size_t c = 0; c < controllers.size(); ++c) {
            // A controller without a good reading yet has no sample here, rather than a made-up 0;
            // the family's header is still written.
            if (!controllers[c].values)
                continue;
            // The same index picks the value's description and its text, so Values must keep the
            // order of kValues.
            const std::string &text = (*controllers[c].values)[v];
            Sample(out, family, labels[c], kValues[v].setting ? TenthsText(text) : text);
        }
    }
    Header(out, kLastPollGood);
    for (size_t c = 0; c < controllers.size(); ++c)
        Sample(out, kLastPollGood, labels[c], controllers[c].lastGood ? "1" : "0");
    Header(out, kLastGoodTime);
    for (size_t c = 0; c < controllers.size(); ++c) {
        if (!controllers[c].values)
            continue;
        // Milliseconds are cut, not rounded, and padded to three digits: 5'900'000 ns gives .005.
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%lld.%03ld",
                      static_cast<long long>(controllers[c].goodAt.tv_sec),
                      controllers[c].goodAt.tv_nsec / 1'000'000);
        Sample(out, kLastGoodTime, labels[c], seconds);
    }
    Header(out, kPolls);
    for (size_t c = 0; c < controllers.size(); ++c) {
        const PollCounts &n = controllers[c].counts;
        // Each poll is counted under exactly one of these, so their sum is the number of polls.
        // Verdicts still at 0 are written too, so a series exists before its first event.
        const std::pair<const char *, long> verdicts[] = {
            {"good", n.good},          {"bad_check", n.badCheck},       {"exception", n.exceptions},
            {"timeout", n.timeouts},   {"short_reply", n.shortReplies}, {"wrong_reply", n.wrong},
            {"port_lost", n.portLost},
        };
        for (const auto &[verdict, count] : verdicts)
            Sample(out, kPolls, labels[c] + ",verdict=\"" + verdict + '"', std::to_string(count));
    }
    return out;
}

ReplacedFile::ReplacedFile(const QString &path) : m_path(QFile::encodeName(path))
{
    const QFileInfo info(path);
    // The temporary file lies in the target's own directory because rename() works only within one
    // file system. For a target out.prom the name is .out.prom.XXXXXX, and mkostemp() fills in the
    // X's.
    m_template = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                   QStringLiteral(".XXXXXX"));
    // The mask can be read only by setting it, so the second call puts it back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The mode an ordinary new file would get: a mask of 022 gives 0644.
    m_mode = 0666 & ~mask;
}

// Tries out, by making and removing a temporary file, whether replace() can create its own; the
// target itself is not touched.
bool ReplacedFile::check(std::string &error) const
{
    struct stat info
    {
    };
    // Looked for apart, since a temporary file beside a directory could be made and only the
    // rename would fail.
    if (::stat(m_path.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = std::string(m_path.constData()) + " is a directory";
        return false;
    }
    // mkostemp() writes the name it chose into its argument, so it gets a copy and the template
    // stays fit for the next call.
    QByteArray name = m_template;
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + std::string(m_path.constData()) + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(name.constData());
    return true;
}

bool ReplacedFile::replace(const std::string &text, std::string &error) const
{
    QByteArray name = m_template;
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // mkostemp() creates the file for its owner alone; without this, a reader under another
    // account could not open it after the rename.
    bool ok = ::fchmod(fd, m_mode) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so one is given here for the message; it counts as a
        // failure, or the loop might never end.
        if (n == 0)
            errno = ENOSPC;
        ok = n > 0;
        // A write may take only part of the text; the next one goes on from there.
        done += ok ? static_cast<size_t>(n) : 0;
    }
    if (!ok)
        error = std::strerror(errno);
    // Some file systems report a failed write only on close, so this must pass before the rename.
    // An earlier error keeps its message.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (ok && ::rename(name.constData(), m_path.constData()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    // On failure the target keeps its former text and the temporary file is removed, so that
    // failed rounds do not pile up files.
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

// Says the message itself, since the run that gets false ends without naming a reason.
bool PrometheusSink::roundDone(const std::vector<PolledController> &controllers)
{
    std::string error;
    if (m_file.replace(PrometheusText(m_port, controllers), error))
        return true;
    std::fprintf(stderr, "vt480: writing %s failed: %s\n", m_file.path().constData(),
                 error.c_str());
    return false;
}

} // namespace vt480::cli
