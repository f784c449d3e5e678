#include "window/hex_text_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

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
    connect(document, &QTextDocument::contentsChange, this, [document](int from, int, int added) {
        for (QTextBlock block = document->findBlock(from);
             block.isValid() && block.position() <= from + added; block = block.next())
            block.layout()->setCacheEnabled(true);
    });
    setPlainText(text);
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
    if (source && source->hasText() && !fits(source->text().size()))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void HexTextEdit::keyPressEvent(QKeyEvent *event)
{
    const qsizetype typed = Typed(event);
    if (typed > 0 && !fits(typed)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void HexTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty() && !fits(event->commitString().size())) {
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

} // namespace vt480
