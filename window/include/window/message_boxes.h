#pragma once

#include <QString>

class QWidget;

namespace vt480 {

// One modal message box: text, optional caption (empty: the program's name), plain or warning,
// and an optional informative text below the main one. Always a single OK button.
struct MessageBoxContent
{
    QString text;
    QString caption;
    bool warning = false;
    QString informative;
};

// Where the console's message boxes go; tests put their own in place.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    virtual void Show(QWidget *owner, const MessageBoxContent &box) = 0; // returns when closed
};

// Real modal boxes (QMessageBox::exec).
class ModalMessageBoxes final : public MessageBoxes
{
public:
    void Show(QWidget *owner, const MessageBoxContent &box) override;
};

} // namespace vt480
