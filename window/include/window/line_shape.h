#pragma once

#include <QPoint>
#include <QWidget>

namespace vt480 {

// A one-pixel line between two points of its parent, drawn in the window's text colour. It
// covers only the rectangle spanned by its end points and takes no mouse input.
class LineShape : public QWidget
{
    Q_OBJECT
public:
    LineShape(QPoint from, QPoint to, QWidget *parent);

    QPoint from() const { return m_from; } // in the parent's coordinates
    QPoint to() const { return m_to; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPoint m_from;
    QPoint m_to;
};

} // namespace vt480
