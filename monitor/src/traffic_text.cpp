/*
 * Turns log frames into words and writes them out as plain text or CSV. Both formats are built
 * from the same four pieces, time, direction, hex and verdict, so they say the same about a frame
 * and differ only in separators, quoting and what precedes the first frame. The writers go through
 * the frames in the order given and stop at the first write that fails.
 */
#include "monitor/traffic_text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <cstdlib>

namespace vt480 {

namespace {

// The traffic log's texts, in the window's language: the log window shows them and the saved
// log carries them.
class Log
{
    // Gives this plain class a static tr() without making it a QObject. The name in brackets is
    // the context the translations are looked up under, so changing it loses them.
    Q_DECLARE_TR_FUNCTIONS(vt480::TrafficLog)
};

} // namespace

QString ModbusExceptionName(uint8_t code)
{
    switch (code) {
    case 0x01:
        return Log::tr("非法功能");
    case 0x02:
        return Log::tr("非法数据地址");
    case 0x03:
        return Log::tr("非法数据值");
    case 0x04:
        return Log::tr("从站设备故障");
    case 0x05:
        return Log::tr("确认");
    case 0x06:
        return Log::tr("从站设备忙");
    case 0x08:
        return Log::tr("存储奇偶性差错");
    case 0x0A:
        return Log::tr("不可用网关路径");
    case 0x0B:
        return Log::tr("网关目标设备响应失败");
    default:
        return Log::tr("未知异常");
    }
}

QString DirectionText(Direction direction)
{
    return direction == Direction::Sent ? Log::tr("发送") : Log::tr("接收");
}

QString VerdictText(const Frame &frame)
{
    const QString pieces = frame.joined ? Log::tr("（分段到达）") : QString();
    switch (frame.verdict) {
    case Verdict::Request:
        return Log::tr("请求");
    case Verdict::Good:
        return Log::tr("应答，校验正确") + pieces;
    case Verdict::BadCheck:
        return Log::tr("校验错误") + pieces;
    case Verdict::Exception:
        return Log::tr("异常 %1（%2）")
                   .arg(frame.exception)
                   .arg(ModbusExceptionName(frame.exception)) +
               pieces;
    case Verdict::WrongAddress:
        return Log::tr("地址不符（收到 %1，应为 %2）").arg(frame.found).arg(frame.wanted) + pieces;
    case Verdict::WrongFunction:
        return Log::tr("功能码不符（收到 %1，应为 %2）").arg(frame.found).arg(frame.wanted) +
               pieces;
    case Verdict::WrongByteCount:
        return Log::tr("字节数不符（收到 %1，应为 %2）").arg(frame.found).arg(frame.wanted) +
               pieces;
    case Verdict::WrongEcho:
        return Log::tr("回显不符") + pieces;
    case Verdict::Incomplete:
        return Log::tr("不完整：%1 / %2 字节").arg(frame.received).arg(frame.expected);
    case Verdict::Discarded:
        return Log::tr("被下一请求丢弃");
    case Verdict::Held:
        return Log::tr("未发送：接收计数超过循环计数");
    case Verdict::Noise:
        break;
    }
    return Log::tr("应答间噪声");
}

QString FrameHex(const Frame &frame)
{
    return QString::fromLatin1(frame.bytes.toHex(' ').toUpper());
}

QString IsoTime(qint64 wallMs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(wallMs);
    // The offset is the one in force at that moment, not now, so times on both sides of a clock
    // change come out right.
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) +
           OffsetText(local.offsetFromUtc());
}

QString OffsetText(int offsetSeconds)
{
    // The sign is taken from the seconds, not from the hours, which can be zero: -1800 gives 30
    // minutes and so -00:30. Seconds short of a minute are dropped.
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

bool WriteUtf8Mark(QIODevice &out)
{
    return out.write(kUtf8Mark) == kUtf8Mark.size();
}

QString CsvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Quotes inside are doubled before the outer pair goes on, or the outer ones would be doubled
    // too: a"b becomes "a""b".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TrafficTextLine(const Frame &frame)
{
    return QStringList{IsoTime(frame.wallMs), DirectionText(frame.direction), FrameHex(frame),
                       VerdictText(frame)}
        .join(QLatin1String("  "));
}

QString TrafficCsvHeader()
{
    // These commas separate the columns, so the line bypasses CsvField, and a translation must
    // keep all three and the column order of TrafficCsvLine.
    return Log::tr("时间,方向,数据,判定");
}

QString TrafficCsvLine(const Frame &frame)
{
    return QStringList{CsvField(IsoTime(frame.wallMs)), CsvField(DirectionText(frame.direction)),
                       CsvField(FrameHex(frame)), CsvField(VerdictText(frame))}
        .join(QLatin1Char(','));
}

namespace {

bool WriteLine(QIODevice &out, const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    return out.write(bytes) == bytes.size();
}

} // namespace

// On false the lines written so far stay in the device, for the caller to drop. An empty log
// writes nothing and succeeds.
bool WriteTrafficText(const std::deque<Frame> &frames, QIODevice &out)
{
    for (const Frame &frame : frames) {
        if (!WriteLine(out, TrafficTextLine(frame)))
            return false;
    }
    return true;
}

bool WriteTrafficCsv(const std::deque<Frame> &frames, QIODevice &out)
{
    // The mark counts only at the very start of the file, so it goes before the header. An empty
    // log still gets both.
    if (!WriteUtf8Mark(out) || !WriteLine(out, TrafficCsvHeader()))
        return false;
    for (const Frame &frame : frames) {
        if (!WriteLine(out, TrafficCsvLine(frame)))
            return false;
    }
    return true;
}

} // namespace vt480
