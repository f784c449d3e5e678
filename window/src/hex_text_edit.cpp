#include "window/hex_text_edit.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>
#include <QtMath>
#include <climits>

namespace vt480 {

namespace {

// How many characters a key press would type into the box: a new line for Enter, the key's
// printable text (or a tab) otherwise; shortcuts type nothing here (a paste comes through
// insertFromMimeData).
qsizetype Typed(const QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste))
        return 0;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return 1;
    const QString text = event->text();
    if (!text.isEmpty() && (text.front().isPrint() || text.front() == QLatin1Char('\t')))
        return text.size();
    return 0;
}

} // namespace

HexTextEdit::HexTextEdit(const QString &text, QWidget *parent) : QPlainTextEdit(parent)
{
    // A line's layout forgets the shapes of its glyphs once it is laid out, so that placing the
    // caret and every paint shape the text again. The document tells of a change before it is
    // laid out: the lines it touches keep their shapes, and a new text is shaped once.
    QTextDocument *document = this->document();
    connect(document, &QTextDocument::contentsChange, this,
            [this, document](int from, int, int added) {
                for (QTextBlock block = document->findBlock(from);
                     block.isValid() && block.position() <= from + added; block = block.next())
                    block.layout()->setCacheEnabled(true);
                // Whoever changes the document itself makes it the box's text again.
                if (!m_putting)
                    m_held = false;
            });
    setPlainText(text);
}

// As the console leaves the box after a write: the operator not in it (where a new text would
// restart the caret's blink), the caret at the start with nothing selected, no edit to undo or
// redo, scrolled to the top.
bool HexTextEdit::standsAsWritten() const
{
    const QTextDocument *document = this->document();
    const QTextCursor caret = textCursor();
    return !hasFocus() && caret.position() == 0 && !caret.hasSelection() &&
           !document->isModified() && !document->isUndoAvailable() &&
           !document->isRedoAvailable() && verticalScrollBar()->value() == 0 &&
           horizontalScrollBar()->value() == 0;
}

void HexTextEdit::showText(const QString &text)
{
    if (m_held) {
        if (text == m_text)
            return;
    } else if (!standsAsWritten()) {
        setPlainText(text);
        return;
    } else if (QPlainTextEdit::toPlainText() == text) {
        return;
    }
    // A text of more than one line, or a reader of the screen that reads the document, takes
    // the document's own way.
    if (QAccessible::isActive() || text.contains(QLatin1Char('\n')) ||
        text.contains(QChar::ParagraphSeparator) || text.contains(QChar::LineSeparator)) {
        m_held = false;
        setPlainText(text);
        return;
    }
    m_held = true;
    m_text = text;
    viewport()->update();
}

QString HexTextEdit::toPlainText() const
{
    return m_held ? m_text : QPlainTextEdit::toPlainText();
}

void HexTextEdit::putIntoDocument()
{
    if (!m_held)
        return;
    m_held = false;
    m_putting = true;
    setPlainText(m_text);
    m_putting = false;
    m_picture = QImage();
    m_pictureText.clear();
}

// The viewport with the held text, as the text edit paints its one block at the top on the
// viewport's ground: laid out with the document's font and text option, lines as wide as the
// viewport less the document's margin on either side, each placed below the one before it with
// its leading, drawn from the document's margin in the palette's text colour; no caret, since the
// operator is not in the box.
void HexTextEdit::paintPicture(QImage::Format format)
{
    const QTextDocument *document = this->document();
    const qreal margin = document->documentMargin();
    QTextLayout layout(m_text, document->defaultFont());
    layout.setTextOption(document->defaultTextOption());
    const qreal width = viewport()->width() > 0 ? viewport()->width() - 2 * margin : qreal(INT_MAX);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0)
            height += qCeil(line.leading());
    }
    layout.endLayout();

    const qreal ratio = viewport()->devicePixelRatioF();
    m_picture = QImage(viewport()->size() * ratio, format);
    m_picture.setDevicePixelRatio(ratio);
    QPainter painter(&m_picture);
    painter.fillRect(viewport()->rect(), viewport()->palette().brush(viewport()->backgroundRole()));
    const QPointF offset = contentOffset();
    painter.setBrushOrigin(offset);
    painter.setPen(palette().text().color());
    layout.draw(&painter, offset, {}, viewport()->rect());
    m_pictureText = m_text;
}

bool HexTextEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
        m_picture = QImage();
        break;
    default:
        break;
    }
    return QPlainTextEdit::event(event);
}

// A held text is drawn once into a picture of the viewport, which then serves every paint until
// the text changes: the console empties the reply box at every tick and the reply that follows
// mostly brings the same bytes again, readings that have not changed.
void HexTextEdit::paintEvent(QPaintEvent *event)
{
    if (!m_held) {
        QPlainTextEdit::paintEvent(event);
        return;
    }
    if (m_text.isEmpty())
        return;
    QPainter painter(viewport());
    // The picture takes the format of what it is drawn on, so that its text is blended as the
    // text edit's own would be.
    const QPaintDevice *device = painter.paintEngine()->paintDevice();
    const QImage::Format format = device && device->devType() == QInternal::Image
                                      ? static_cast<const QImage *>(device)->format()
                                      : QImage::Format_RGB32;
    const qreal ratio = viewport()->devicePixelRatioF();
    if (m_pictureText != m_text || m_picture.format() != format ||
        m_picture.size() != viewport()->size() * ratio)
        paintPicture(format);
    const QRect dirty = event->rect();
    painter.drawImage(dirty.topLeft(), m_picture,
                      QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
}

void HexTextEdit::mousePressEvent(QMouseEvent *event)
{
    putIntoDocument();
    QPlainTextEdit::mousePressEvent(event);
}

void HexTextEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    putIntoDocument();
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

void HexTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    putIntoDocument();
    QPlainTextEdit::contextMenuEvent(event);
}

void HexTextEdit::dragEnterEvent(QDragEnterEvent *event)
{
    putIntoDocument();
    QPlainTextEdit::dragEnterEvent(event);
}

void HexTextEdit::focusInEvent(QFocusEvent *event)
{
    putIntoDocument();
    QPlainTextEdit::focusInEvent(event);
}

void HexTextEdit::wheelEvent(QWheelEvent *event)
{
    putIntoDocument();
    QPlainTextEdit::wheelEvent(event);
}

bool HexTextEdit::fits(qsizetype inserted) const
{
    const QTextCursor cursor = textCursor();
    const qsizetype now = document()->characterCount() - 1; // without the closing separator
    const qsizetype replaced = cursor.selectionEnd() - cursor.selectionStart();
    return inserted <= kMaxChars && now - replaced + inserted <= kMaxChars;
}

void HexTextEdit::insertFromMimeData(const QMimeData *source)
{
    putIntoDocument();
    if (source && source->hasText() && !fits(source->text().size()))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void HexTextEdit::keyPressEvent(QKeyEvent *event)
{
    putIntoDocument();
    const qsizetype typed = Typed(event);
    if (typed > 0 && !fits(typed)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void HexTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    putIntoDocument();
    if (!event->commitString().isEmpty() && !fits(event->commitString().size())) {
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

} // namespace vt480
