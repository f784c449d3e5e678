#pragma once

#include <QValidator>

class QLineEdit;

namespace vt480 {

// Holds a one-line entry to its maximum length by refusing whole every edit that would pass it:
// typed, pasted, dropped or composed. Qt itself cuts an insertion at the maximum length before
// any check sees it (a paste of 99,999 zeros and a 7 would leave only zeros), so the entry's own
// cut is lifted and this check stands in its place. Code that sets the text is not checked.
class LengthLimit final : public QValidator
{
public:
    static void Hold(QLineEdit *entry); // the limit is owned by the entry

    State validate(QString &input, int &pos) const override;

private:
    LengthLimit(int maxLength, QObject *parent);
    int m_maxLength;
};

} // namespace vt480
