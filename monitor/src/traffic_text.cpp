#include "monitor/traffic_text.h"

#include <QDateTime>
#include <QStringList>
#include <cstdlib>

namespace vt480 {

QString ModbusExceptionName(uint8_t code)
{
    switch (code) {
    case 0x01:
        return QStringLiteral("非法功能");
    case 0x02:
        return QStringLiteral("非法数据地址");
    case 0x03:
        return QStringLiteral("非法数据值");
    case 0x04:
        return QStringLiteral("从站设备故障");
    case 0x05:
        return QStringLiteral("确认");
    case 0x06:
        return QStringLiteral("从站设备忙");
    case 0x08:
        return QStringLiteral("存储奇偶性差错");
    case 0x0A:
        return QStringLiteral("不可用网关路径");
    case 0x0B:
        return QStringLiteral("网关目标设备响应失败");
    default:
        return QStringLiteral("未知异常");
    }
}

QString DirectionText(Direction direction)
{
    return direction == Direction::Sent ? QStringLiteral("发送") : QStringLiteral("接收");
}

QString VerdictText(const Frame &frame)
{
    const QString pieces = frame.joined ? QStringLiteral("（分段到达）") : QString();
    switch (frame.verdict) {
    case Verdict::Request:
        return QStringLiteral("请求");
    case Verdict::Good:
        return QStringLiteral("应答，校验正确") + pieces;
    case Verdict::BadCheck:
        return QStringLiteral("校验错误") + pieces;
    case Verdict::Exception:
        return QStringLiteral("异常 %1（%2）")
                   .arg(frame.exception)
                   .arg(ModbusExceptionName(frame.exception)) +
               pieces;
    case Verdict::WrongAddress:
        return QStringLiteral("地址不符（收到 %1，应为 %2）").arg(frame.found).arg(frame.wanted) +
               pieces;
    case Verdict::WrongFunction:
        return QStringLiteral("功能码不符（收到 %1，应为 %2）").arg(frame.found).arg(frame.wanted) +
               pieces;
    case Verdict::WrongByteCount:
        return QStringLiteral("字节数不符（收到 %1，应为 %2）").arg(frame.found).arg(frame.wanted) +
               pieces;
    case Verdict::WrongEcho:
        return QStringLiteral("回显不符") + pieces;
    case Verdict::Incomplete:
        return QStringLiteral("不完整：%1 / %2 字节").arg(frame.received).arg(frame.expected);
    case Verdict::Discarded:
        return QStringLiteral("被下一请求丢弃");
    case Verdict::Noise:
        break;
    }
    return QStringLiteral("应答间噪声");
}

QString FrameHex(const Frame &frame)
{
    return QString::fromLatin1(frame.bytes.toHex(' ').toUpper());
}

QString IsoTime(qint64 wallMs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(wallMs);
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) +
           OffsetText(local.offsetFromUtc());
}

QString OffsetText(int offsetSeconds)
{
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
    return QStringLiteral("时间,方向,数据,判定");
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
    if (!WriteUtf8Mark(out) || !WriteLine(out, TrafficCsvHeader()))
        return false;
    for (const Frame &frame : frames) {
        if (!WriteLine(out, TrafficCsvLine(frame)))
            return false;
    }
    return true;
}

} // namespace vt480
