#pragma once

#include <QHash>
#include <QImage>
#include <QProxyStyle>

namespace vt480 {

// Draws a line edit's panel, its ground and rounded frame, from a picture of the very pixels the
// base style leaves in the window. The style draws the antialiased frame afresh at every paint,
// which costs more than the rest of a value box's repaint at a new reading. The picture is the
// base style's own drawing onto the one colour the box stands on, taken from what lies beneath
// it at that moment, and serves while the panel's size, state, palette and ground stay the same.
// Wherever that cannot be known (a ground of more than one colour, a painter that scales, blends
// or paints elsewhere than into an image), the base style draws as usual.
class PanelPictureStyle final : public QProxyStyle
{
public:
    explicit PanelPictureStyle(QStyle *base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;

    // Pictures drawn and served so far, for a look at the cache from outside.
    int drawn() const { return m_drawn; }
    int served() const { return m_served; }

    struct Key
    {
        QSize size;
        int state = 0;
        int direction = 0;
        qint64 palette = 0;
        int lineWidth = 0;
        int features = 0;
        QRgb ground = 0;
        int format = 0;
        bool operator==(const Key &other) const = default;
    };

private:
    mutable QHash<Key, QImage> m_pictures;
    mutable int m_drawn = 0;
    mutable int m_served = 0;
};

size_t qHash(const PanelPictureStyle::Key &key, size_t seed = 0);

} // namespace vt480
