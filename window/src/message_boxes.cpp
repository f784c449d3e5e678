/*
 * Shows one message with an OK button and returns only once it is closed, because exec runs its
 * own event loop.
 */
#include "window/message_boxes.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace vt480 {

void ModalMessageBoxes::Show(QWidget *owner, const MessageBoxContent &box)
{
    QMessageBox dialog(owner);
    if (owner)
        dialog.setFont(owner->window()->font());
    dialog.setIcon(box.warning ? QMessageBox::Warning : QMessageBox::NoIcon);
    dialog.setWindowTitle(box.caption.isEmpty() ? QGuiApplication::applicationDisplayName()
                                                : box.caption);
    // Without this Qt may take the text for rich text and interpret tags in it instead of showing
    // them.
    dialog.setTextFormat(Qt::PlainText);
    dialog.setText(box.text);
    if (!box.informative.isEmpty())
        dialog.setInformativeText(box.informative);
    dialog.setStandardButtons(QMessageBox::Ok);
    dialog.setDefaultButton(QMessageBox::Ok);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
}

} // namespace vt480
