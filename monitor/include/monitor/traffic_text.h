#pragma once

#include "monitor/traffic_log.h"

#include <QIODevice>
#include <QString>
#include <deque>

namespace vt480 {

// The Modbus name of an exception code, as the window words it.
QString ModbusExceptionName(uint8_t code);

QString DirectionText(Direction direction);
QString VerdictText(const Frame &frame);
QString FrameHex(const Frame &frame); // "01 03 00 00": upper case, one space between bytes

// A wall-clock time in ISO 8601 with milliseconds, in local time with its offset, which is
// written out also where it is zero: "2026-12-31T22:14:21.364+08:00".
QString IsoTime(qint64 wallMs);
// An offset from UTC as ISO 8601 writes it after a time: "+08:00", "-03:30", "+00:00".
QString OffsetText(int offsetSeconds);

// The UTF-8 byte-order mark at the start of a CSV file: without it a spreadsheet program set to
// a Chinese code page reads the Chinese header as that code page.
inline const QByteArray kUtf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");
bool WriteUtf8Mark(QIODevice &out);
// A CSV field, quoted when it holds a comma, a quote or a line break.
QString CsvField(const QString &text);

// One line of a saved log: time, direction, hex and verdict, two spaces between them.
QString TrafficTextLine(const Frame &frame);
QString TrafficCsvLine(const Frame &frame);
QString TrafficCsvHeader();

// Writes every frame as UTF-8, one line each (the CSV after the mark and its header); false when
// the device refused a write.
bool WriteTrafficText(const std::deque<Frame> &frames, QIODevice &out);
bool WriteTrafficCsv(const std::deque<Frame> &frames, QIODevice &out);

} // namespace vt480
