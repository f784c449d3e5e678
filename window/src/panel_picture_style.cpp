/*
 * Has the base style draw a line edit's panel once and serves later paints from a stored picture.
 * drawPrimitive looks for the image behind the painter, then for a single opaque colour under the
 * panel; if either is missing, the base style paints directly. Otherwise a key made of the panel's
 * look, its ground and the image format picks the picture, and a miss renders a new one.
 */
#include "window/panel_picture_style.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionFrame>
#include <optional>

namespace vt480 {

namespace {

// A bound on the pictures kept: a window has a handful of boxes, each in a few states.
constexpr qsizetype kMostPictures = 64;

// The image a painter draws into, where it draws straight into one at whole pixels.
QImage *TargetImage(const QPainter *painter, QPoint &offset)
{
    QPaintEngine *engine = painter->paintEngine();
    QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    if (image->devicePixelRatio() != 1.0 || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    // Both formats hold 32 bits a pixel, which PlainGround relies on when it reads scan lines as
    // QRgb.
    if (image->format() != QImage::Format_RGB32 &&
        image->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    // A stored picture can only be copied pixel for pixel, so scaling, rotation and fractional
    // shifts are turned away.
    const QTransform transform = painter->deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != qRound(transform.dx()) ||
        transform.dy() != qRound(transform.dy()))
        return nullptr;
    offset = QPoint(qRound(transform.dx()), qRound(transform.dy()));
    return image;
}

// The one opaque colour of the rectangle of the image, as it is stored, or nothing.
std::optional<QRgb> PlainGround(const QImage &image, const QRect &rect)
{
    if (!image.rect().contains(rect) || rect.isEmpty())
        return std::nullopt;
    const auto *first = reinterpret_cast<const QRgb *>(image.constScanLine(rect.top()));
    const QRgb ground = first[rect.left()];
    if (qAlpha(ground) != 255)
        return std::nullopt;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (line[x] != ground)
                return std::nullopt;
        }
    }
    return ground;
}

} // namespace

// QProxyStyle takes ownership of the base style.
PanelPictureStyle::PanelPictureStyle(QStyle *base) : QProxyStyle(base) {}

void PanelPictureStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                      QPainter *painter, const QWidget *widget) const
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    QPoint offset;
    QImage *target = element == PE_PanelLineEdit && frame ? TargetImage(painter, offset) : nullptr;
    // From the painter's coordinates to the image's: with a shift of (100, 50), a panel at (3, 2)
    // is looked up at (103, 52).
    const QRect place = option->rect.translated(offset);
    const auto ground = target ? PlainGround(*target, place) : std::nullopt;
    if (!ground) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const Key key{option->rect.size(),
                  static_cast<int>(option->state),
                  static_cast<int>(option->direction),
                  option->palette.cacheKey(),
                  frame->lineWidth,
                  static_cast<int>(frame->features),
                  *ground,
                  static_cast<int>(target->format())};
    auto found = m_pictures.constFind(key);
    if (found == m_pictures.constEnd()) {
        // A full store is emptied whole: with 64 pictures kept, the next new key leaves just its
        // own.
        if (m_pictures.size() >= kMostPictures)
            m_pictures.clear();
        QImage picture(option->rect.size(), target->format());
        // The ground goes in first so that translucent edges blend with it as they would in place;
        // hence the ground colour is part of the key.
        picture.fill(*ground);
        QStyleOptionFrame atOrigin = *frame;
        atOrigin.rect.moveTopLeft(QPoint());
        {
            QPainter onPicture(&picture);
            onPicture.setRenderHints(painter->renderHints());
            QProxyStyle::drawPrimitive(element, &atOrigin, &onPicture, widget);
        }
        found = m_pictures.insert(key, std::move(picture));
        ++m_drawn;
    } else {
        ++m_served;
    }
    painter->drawImage(option->rect.topLeft(), *found);
}

// QHash needs equal keys to hash alike, so a value mixed in here must also count when keys are
// compared.
size_t qHash(const PanelPictureStyle::Key &key, size_t seed)
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.state, key.direction,
                      key.palette, key.lineWidth, key.features, key.ground, key.format);
}

} // namespace vt480
