/*
 * Paints one line between two points of the parent, letting mouse events through.
 */
#include "window/line_shape.h"

#include <QPainter>

namespace vt480 {

LineShape::LineShape(QPoint from, QPoint to, QWidget *parent)
    : QWidget(parent), m_from(from), m_to(to)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(QRect(from, to).normalized());
}

void LineShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    // The points are in the parent's coordinates, while the painter starts at this widget's
    // corner.
    painter.drawLine(m_from - pos(), m_to - pos());
}

} // namespace vt480
