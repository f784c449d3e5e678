#include "window/group_box_picture.h"

#include <QEvent>
#include <QGroupBox>
#include <QPainter>
#include <QStyle>
#include <QTimer>

namespace vt480 {

GroupBoxPicture::GroupBoxPicture(QGroupBox *box) : QObject(box), m_box(box)
{
    box->installEventFilter(this);
}

// The colour under the box when its parent fills its ground with one opaque colour and no
// sibling below the box reaches into it; otherwise nothing.
std::optional<QRgb> GroupBoxPicture::plainGround() const
{
    const QWidget *parent = m_box->parentWidget();
    if (!parent || !parent->autoFillBackground() || m_box->autoFillBackground())
        return std::nullopt;
    const QBrush &fill = parent->palette().brush(parent->backgroundRole());
    if (fill.style() != Qt::SolidPattern || !fill.isOpaque())
        return std::nullopt;
    for (const QObject *child : parent->children()) {
        if (child == m_box)
            break;
        const auto *sibling = qobject_cast<const QWidget *>(child);
        if (sibling && sibling->isVisible() && sibling->geometry().intersects(m_box->geometry()))
            return std::nullopt;
    }
    return fill.color().rgb();
}

GroupBoxPicture::Key GroupBoxPicture::keyNow(QRgb ground) const
{
    Key key;
    key.size = m_box->size();
    key.offset = m_box->mapTo(m_box->window(), QPoint());
    key.ratio = m_box->devicePixelRatioF();
    key.ground = ground;
    key.palette = m_box->palette().cacheKey();
    key.font = m_box->font();
    key.style = m_box->style();
    key.title = m_box->title();
    key.alignment = static_cast<int>(m_box->alignment());
    key.direction = static_cast<int>(m_box->layoutDirection());
    key.flat = m_box->isFlat();
    key.checkable = m_box->isCheckable();
    key.checked = m_box->isChecked();
    key.enabled = m_box->isEnabled();
    key.active = m_box->isActiveWindow();
    key.focus = m_box->hasFocus();
    key.hover = m_box->underMouse();
    return key;
}

bool GroupBoxPicture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_box || event->type() != QEvent::Paint || m_taking)
        return QObject::eventFilter(watched, event);
    const auto ground = plainGround();
    if (ground && !m_picture.isNull() && keyNow(*ground) == m_key) {
        QPainter painter(m_box);
        painter.drawPixmap(0, 0, m_picture);
        return true;
    }
    // Something changed: the box paints itself this time, and its new picture is taken once the
    // painting is over (a widget cannot be rendered from inside its own paint event).
    m_picture = QPixmap();
    if (ground && !m_queued) {
        m_queued = true;
        QTimer::singleShot(0, this, [this] {
            m_queued = false;
            takePicture();
        });
    }
    return QObject::eventFilter(watched, event);
}

// The box's own painting, neither background nor children, rendered onto its ground where the box
// stands in its window, so that it is the same pixels the window shows. The picture is only as
// large as the box: the window's coordinates reach it by a whole-pixel shift of the painter.
void GroupBoxPicture::takePicture()
{
    const auto ground = plainGround();
    if (!ground || !m_box->isVisible())
        return;
    const Key key = keyNow(*ground);
    QImage picture(key.size * key.ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(key.ratio);
    picture.fill(QColor::fromRgb(key.ground));
    m_taking = true;
    {
        QPainter painter(&picture);
        painter.translate(-key.offset);
        m_box->render(&painter, key.offset, QRegion(), QWidget::RenderFlags());
    }
    m_taking = false;
    m_picture = QPixmap::fromImage(std::move(picture));
    m_key = key;
}

} // namespace vt480
