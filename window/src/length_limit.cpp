#include "length_limit.h"

#include <QLineEdit>
#include <limits>

namespace vt480 {

LengthLimit::LengthLimit(int maxLength, QObject *parent)
    : QValidator(parent), m_maxLength(maxLength)
{}

void LengthLimit::Hold(QLineEdit *entry)
{
    entry->setValidator(new LengthLimit(entry->maxLength(), entry));
    // A new maximum sets the text again, which moves the caret to its end: put it back.
    const int caret = entry->cursorPosition();
    entry->setMaxLength(std::numeric_limits<int>::max());
    entry->setCursorPosition(caret);
}

// An edit found Invalid is undone whole by the entry.
QValidator::State LengthLimit::validate(QString &input, int &) const
{
    return input.size() <= m_maxLength ? Acceptable : Invalid;
}

} // namespace vt480
