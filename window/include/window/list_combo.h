#pragma once

#include <QComboBox>
#include <QObject>
#include <QString>

class QEvent;
class QKeyEvent;
class QWheelEvent;
class QWidget;

namespace vt480 {

// An editable combo box whose handler runs only when an entry of the list is chosen (picked in the
// drop-down list, or stepped to with the arrow keys or the wheel): typing, Enter included, runs
// nothing and adds no entry. Code selects an entry with selectEntry(), which runs the handler at
// once, nested in the caller.
class ListCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit ListCombo(QWidget *parent = nullptr);
    void selectEntry(int index); // sets the current position and emits Click() before returning
    int findEntry(const QString &text, int maxIndex) const; // first position 0..maxIndex, or -1
    void showPopup() override;
    void hidePopup() override;

signals:
    void Click();
    void aboutToShowPopup(); // the drop-down list is about to open: a moment to refresh its entries

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_listChoice = false; // the next activation is a choice of an entry, not typed text
};

} // namespace vt480
