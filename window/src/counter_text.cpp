#include "window/counter_text.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVarLengthArray>

namespace vt480 {

namespace {

constexpr char kDigits[] = "0123456789-";

int DigitIndex(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    return c == QLatin1Char('-') ? 10 : -1;
}

} // namespace

CounterText::CounterText(QLabel *label) : QObject(label), m_label(label)
{
    label->installEventFilter(this);
}

bool CounterText::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::Paint)
        return paint();
    return QObject::eventFilter(watched, event);
}

// The digits laid out once as the label lays out a line: their glyphs, where each next one
// begins, and the line's ascent. False when the font does not give them one glyph each in a row.
bool CounterText::shapeDigits()
{
    m_font = m_label->font();
    m_shaped = true;
    QTextLayout layout(QString::fromLatin1(kDigits), m_font);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs.front().glyphIndexes().size() != 11) {
        m_raw = QRawFont();
        return false;
    }
    const QGlyphRun &run = runs.front();
    const QList<QPointF> positions = run.positions();
    for (int i = 0; i < 11; ++i) {
        m_glyphs[i] = run.glyphIndexes()[i];
        const qreal next = i + 1 < 11 ? positions[i + 1].x() : line.naturalTextWidth();
        m_advances[i] = next - positions[i].x();
    }
    m_raw = run.rawFont();
    m_ascent = line.ascent();
    return true;
}

// Only a label as the window makes its counters: plain text centred at the top, enabled, left to
// right, with no frame, margin or indent.
bool CounterText::paint()
{
    const QLabel &label = *m_label;
    const QString text = label.text();
    if (text.isEmpty() || text.size() > 32 || !label.isEnabled() ||
        label.alignment() != (Qt::AlignHCenter | Qt::AlignTop) ||
        label.textFormat() != Qt::PlainText || label.frameShape() != QFrame::NoFrame ||
        label.margin() != 0 || label.indent() > 0 || label.layoutDirection() != Qt::LeftToRight ||
        text.isRightToLeft())
        return false;
    if (!m_shaped || m_font != label.font())
        shapeDigits();
    if (!m_raw.isValid())
        return false;
    QVarLengthArray<quint32, 32> glyphs;
    QVarLengthArray<QPointF, 32> positions;
    qreal x = 0;
    for (const QChar c : text) {
        const int digit = DigitIndex(c);
        if (digit < 0)
            return false;
        glyphs.append(m_glyphs[digit]);
        positions.append(QPointF(x, m_ascent));
        x += m_advances[digit];
    }
    const QRect area = label.contentsRect();
    const QPointF origin(area.x() + (area.width() - x) / 2, area.y());
    QGlyphRun run;
    run.setRawFont(m_raw);
    run.setRawData(glyphs.constData(), positions.constData(), glyphs.size());
    QPainter painter(m_label);
    QPalette palette = label.palette();
    palette.setCurrentColorGroup(label.isActiveWindow() ? QPalette::Active : QPalette::Inactive);
    painter.setPen(QPen(palette.brush(label.foregroundRole()), 1));
    painter.drawGlyphRun(origin, run);
    return true;
}

} // namespace vt480
