/*
 * Paints the program's small pictures at run time on transparent pixmaps: a shaded disc in a given
 * colour, and a thermometer tile that one helper draws at any size, for the multi-size icon as
 * well as the single pixmap.
 */
#include "images.h"

#include <QPainter>
#include <QRadialGradient>

namespace vt480 {

QPixmap StatusDisc(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shine(QPointF(6, 5), 9);
    shine.setColorAt(0, colour.lighter(170));
    shine.setColorAt(1, colour);
    painter.setBrush(shine);
    painter.setPen(QPen(colour.darker(160), 1));
    // The 1-wide outline is centred on this edge, so it reaches from 1 to 15 and stays inside the
    // 16 pixels.
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return pixmap;
}

namespace {

QPixmap DrawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // All shapes below are placed on a 32 x 32 grid: at size 16 the factor is 0.5, so the tile
    // spans 0.5 to 15.5.
    painter.scale(size / 32.0, size / 32.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 90, 170));
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);

    // The glass: a tube ending in a bulb.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(12.5, 4, 7, 20), 3.5, 3.5);
    painter.drawEllipse(QPointF(16, 24), 5.5, 5.5);

    // The red column and the bulb.
    painter.setBrush(QColor(210, 30, 30));
    painter.drawRoundedRect(QRectF(14.5, 10, 3, 14), 1.5, 1.5);
    painter.drawEllipse(QPointF(16, 24), 3.5, 3.5);

    // Scale marks.
    painter.setPen(QPen(Qt::white, 1.5));
    for (int y = 7; y <= 17; y += 5)
        painter.drawLine(QPointF(21.5, y), QPointF(25, y));
    return pixmap;
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64})
        icon.addPixmap(DrawIcon(size));
    return icon;
}

QPixmap ProgramIconPixmap(int size)
{
    return DrawIcon(size);
}

} // namespace vt480
