#pragma once

#include <QPlainTextEdit>
#include <QString>

class QInputMethodEvent;
class QKeyEvent;
class QMimeData;
class QWidget;

namespace vt480 {

// A box that shows the hex text of a frame. What the operator pastes, drops or types into it is
// taken whole or, when the text would grow past kMaxChars, refused whole; nothing is cut. The
// console's own writes are not checked: they always fit.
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

protected:
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
};

} // namespace vt480
