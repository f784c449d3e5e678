#pragma once

// What the operator saw in the one modal message box that an action brought up: the box is read
// while it is open and closed with its OK button, so that the action returns.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <functional>

namespace vt480::test {

struct SeenBox
{
    int shown = 0;
    QString caption, text, informative, detailed;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool okButton = false;
};

// Runs the action and reads every modal box it opens.
inline SeenBox ReadModalBox(const std::function<void()> &action)
{
    SeenBox seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ++seen.shown;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.informative = box->informativeText();
        seen.detailed = box->detailedText();
        seen.icon = box->icon();
        seen.buttons = static_cast<int>(box->buttons().size());
        seen.okButton = box->button(QMessageBox::Ok) != nullptr;
        box->done(QMessageBox::Ok);
    });
    poll.start();
    action();
    poll.stop();
    return seen;
}

} // namespace vt480::test
