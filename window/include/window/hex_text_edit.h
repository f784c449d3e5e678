#pragma once

#include <QImage>
#include <QPlainTextEdit>
#include <QString>

class QContextMenuEvent;
class QDragEnterEvent;
class QEvent;
class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QPaintEvent;
class QWheelEvent;
class QWidget;

namespace vt480 {

// A box that shows the hex text of a frame. What the operator pastes, drops or types into it is
// taken whole or, when the text would grow past kMaxChars, refused whole; nothing is cut. The
// console's own writes are not checked: they always fit.
//
// The console writes a new text at every tick and every reply. Put into the document, each one
// would be laid out, shaped and tracked by the caret, for a box that nobody is using. While the
// operator is not in the box, a written text is kept beside the document instead and painted
// from a picture of its own, made when the box is next painted (never while the window is not
// shown) and kept while the text stays the same. The moment the operator reaches for the box (a
// click, the focus, a drag, its menu), the text goes into the document, and from then on the box is
// the text edit it always is.
class HexTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    // A reply is at most the 1024 bytes of the receive buffer and its hex text takes 3 characters
    // a byte, 3072 in all; a request's takes 24. The bound leaves room above that and stays far
    // below the lengths at which laying out one long line stalls the window for seconds.
    static constexpr int kMaxChars = 4096;

    explicit HexTextEdit(const QString &text, QWidget *parent = nullptr);

    // Whether the text stays within kMaxChars with `inserted` characters in place of the selection.
    bool fits(qsizetype inserted) const;

    // The console's write: the box then shows `text`, the caret at its start, nothing selected,
    // scrolled to the top, with no edit to undo. A box that already stands so is left alone.
    void showText(const QString &text);

    // The text the box shows, also one written by showText and not yet in the document. (It
    // hides QPlainTextEdit's, which reads the document alone.)
    QString toPlainText() const;

    // Whether the box shows a written text that is not in the document.
    bool holdsText() const { return m_held; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    bool standsAsWritten() const;
    void putIntoDocument();
    void paintPicture(QImage::Format format);

    bool m_held = false;    // m_text is shown, the document holds something older
    bool m_putting = false; // the document changes because of putIntoDocument
    QString m_text;
    QImage m_picture; // the viewport showing m_pictureText
    QString m_pictureText;
};

} // namespace vt480
