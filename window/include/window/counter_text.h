#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QObject>
#include <QRawFont>
#include <QString>
#include <array>

class QLabel;

namespace vt480 {

// Paints a counter label's number from glyphs shaped once. A counter changes at every poll, and a
// label shapes its text anew at each paint. A number's glyphs are always the same ten digits and
// the minus sign side by side, so their shapes and advances are looked up once for the label's
// font, and each number is placed from them where the label would draw it: centred across the
// label's width, at its top. Any other text, or a label that is laid out otherwise, is painted by
// the label itself.
class CounterText : public QObject
{
    Q_OBJECT
public:
    explicit CounterText(QLabel *label); // owned by the label

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool paint();
    bool shapeDigits();

    QLabel *m_label;
    QFont m_font; // the font the glyphs were shaped in
    bool m_shaped = false;
    QRawFont m_raw;
    std::array<quint32, 11> m_glyphs{}; // '0' .. '9', '-'
    std::array<qreal, 11> m_advances{};
    qreal m_ascent = 0;
};

} // namespace vt480
