#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <optional>

class QGroupBox;

namespace vt480 {

// Paints a group box from a picture of its frame and title on the ground beneath. A group box is
// repainted under every change of a child without a background of its own (the counters, the
// status discs), and the style lays out its title and draws its frame afresh each time, however
// small the changed part. After any change of what the box is painted from, the box paints itself
// once as usual and a new picture is rendered from it, onto the ground and at the place where the
// box stands in its window, so that the picture is the very pixels the window shows. Where the
// ground is not one plain colour, the box always paints itself.
class GroupBoxPicture : public QObject
{
    Q_OBJECT
public:
    explicit GroupBoxPicture(QGroupBox *box); // owned by the box

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the box's pixels come from.
    struct Key
    {
        QSize size;
        QPoint offset; // in the window
        qreal ratio = 0;
        QRgb ground = 0;
        qint64 palette = 0;
        QFont font;
        const QObject *style = nullptr;
        QString title;
        int alignment = 0;
        int direction = 0;
        bool flat = false;
        bool checkable = false;
        bool checked = false;
        bool enabled = false;
        bool active = false;
        bool focus = false;
        bool hover = false;
        bool operator==(const Key &other) const = default;
    };
    Key keyNow(QRgb ground) const;
    std::optional<QRgb> plainGround() const;
    void takePicture();

    QGroupBox *m_box = nullptr;
    QPixmap m_picture;
    Key m_key;
    bool m_queued = false; // a new picture is to be taken
    bool m_taking = false; // the box paints itself into the picture
};

} // namespace vt480
