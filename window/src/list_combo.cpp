#include "window/list_combo.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>

namespace vt480 {

// QComboBox emits activated() for a choice in its drop-down list, but also when typed text that
// matches an entry is confirmed (Enter or leaving the field). Only a choice is a click here: an
// entry picked in the drop-down list, or the next or previous entry stepped to with the arrow keys.
// The drop-down list closes itself through hidePopup() right before it reports the chosen entry;
// any key or focus change in the text field in between withdraws the choice.
ListCombo::ListCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    connect(this, &QComboBox::activated, this, [this] {
        if (!m_listChoice)
            return;
        m_listChoice = false;
        emit Click();
    });
}

void ListCombo::selectEntry(int index)
{
    m_listChoice = false;
    setCurrentIndex(index);
    emit Click();
}

int ListCombo::findEntry(const QString &text, int maxIndex) const
{
    const int last = qMin(maxIndex, count() - 1);
    for (int i = 0; i <= last; ++i) {
        if (itemText(i) == text)
            return i;
    }
    return -1;
}

// The drop-down list is as wide as its longest entry needs ("COM25" is wider than the box); the
// box keeps its size.
void ListCombo::showPopup()
{
    m_listChoice = false;
    emit aboutToShowPopup();
    QAbstractItemView *list = view();
    const int bar = count() > maxVisibleItems() ? list->verticalScrollBar()->sizeHint().width() : 0;
    list->setMinimumWidth(list->sizeHintForColumn(modelColumn()) + 2 * list->frameWidth() + bar);
    QComboBox::showPopup();
}

void ListCombo::hidePopup()
{
    m_listChoice = view() && view()->isVisible();
    QComboBox::hidePopup();
}

void ListCombo::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        m_listChoice = !(event->modifiers() & Qt::AltModifier); // Alt+arrow opens the list
        QComboBox::keyPressEvent(event);
        m_listChoice = false;
        break;
    default:
        QComboBox::keyPressEvent(event);
        break;
    }
}

// A wheel turned while the pointer merely passes over a closed list would switch the port or
// the baud rate and reopen the line: the wheel is left to the window instead.
void ListCombo::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

bool ListCombo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit()) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::FocusOut:
        case QEvent::InputMethod:
            m_listChoice = false;
            break;
        default:
            break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace vt480
