/*
 * Lets the console work with the window through enum names: the view turns a Box, List or HexBox
 * into the form's widget and reads or writes that. One-line boxes and counters are compared with
 * the new text first, because the cycle repeats its writes. In the other direction
 * ConnectHandlers() carries signals of the widgets, serial control and timer to the console's
 * handlers.
 */
#include "app/window_view.h"

#include "console/console.h"
#include "window/frm_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vt480 {
namespace {

QLineEdit *LineOf(const frmMain &form, Box box)
{
    switch (box) {
    case Box::txtStationID:
        return form.txtStationID;
    case Box::txtFunID:
        return form.txtFunID;
    case Box::txtStartID:
        return form.txtStartID;
    case Box::txtDataLength:
        return form.txtDataLength;
    case Box::txtTimerSet:
        return form.txtTimerSet;
    case Box::txtSetID0:
        return form.txtSetID[0];
    case Box::txtSetID1:
        return form.txtSetID[1];
    case Box::TXTtype:
        return form.TXTtype;
    case Box::txtValue0:
        break;
    }
    // A value box is found by its distance from txtValue0: the enumerator numbered three higher
    // gives txtValue[3]. One numbered lower would wrap to a huge size_t, so the size check covers
    // both ends.
    const auto value =
        static_cast<size_t>(static_cast<int>(box) - static_cast<int>(Box::txtValue0));
    return value < form.txtValue.size() ? form.txtValue[value] : nullptr;
}

ListCombo *ListOf(const frmMain &form, List list)
{
    return list == List::Combo1 ? form.Combo1 : form.Combo2;
}

// A rewrite lays the text out again and repaints the box even when it is the same, and the cycle
// writes the same values again and again; so a one-line box is rewritten only when it does not
// stand as the write would leave it: the same text, the caret at its end with nothing selected,
// no edit to undo or redo, the operator not in the box.
void ShowInLine(QLineEdit *box, const QString &text)
{
    const bool asWritten = !box->hasFocus() && !box->hasSelectedText() && !box->isModified() &&
                           !box->isUndoAvailable() && !box->isRedoAvailable();
    if (asWritten && box->cursorPosition() == text.size() && box->text() == text)
        return;
    // Reached even for unchanged text while the operator is in the box or has left an edit there;
    // setText() then moves the caret to the end and drops selection and undo history.
    box->setText(text);
}

void ShowCount(QLabel *label, qint64 count)
{
    const QString text = QString::number(count);
    if (label->text() != text)
        label->setText(text);
}

Indicator ImageOf(StatusImage image)
{
    switch (image) {
    case StatusImage::imgNotConnected:
        return Indicator::NotConnected;
    case StatusImage::ImgYellow:
        return Indicator::Yellow;
    case StatusImage::imgConnected:
        break;
    }
    return Indicator::Connected;
}

} // namespace

WindowView::WindowView(frmMain &form, MessageBoxes &boxes) : m_form(form), m_boxes(boxes) {}

QString WindowView::Text(Box box) const
{
    const QLineEdit *line = LineOf(m_form, box);
    // A value box the form lacks reads as an empty string, the same as a box with nothing in it.
    return line ? line->text() : QString();
}

void WindowView::SetText(Box box, const QString &text)
{
    if (QLineEdit *line = LineOf(m_form, box))
        ShowInLine(line, text);
}

void WindowView::SetBlack(Box box)
{
    if (QLineEdit *line = LineOf(m_form, box))
        frmMain::setTextColor(line, Qt::black);
}

void WindowView::ShowHex(HexBox box, const QString &text)
{
    (box == HexBox::txtCommand ? m_form.txtCommand : m_form.txtState)->showText(text);
}

void WindowView::ShowCounters(qint64 cycles, qint32 receptions)
{
    ShowCount(m_form.lblCounter, cycles);
    ShowCount(m_form.lblErrCounter, receptions);
}

void WindowView::ShowImage(StatusImage image)
{
    m_form.ShowImage(ImageOf(image));
}

void WindowView::ShowMessage(const Message &message)
{
    m_boxes.Show(&m_form, MessageBoxContent{message.text, message.caption, message.warning,
                                            message.informative});
}

void WindowView::SetEntries(List list, const QStringList &entries)
{
    ListCombo *combo = ListOf(m_form, list);
    // Tips set by SetEntryTips() belong to the entries and go with them here, so they must be set
    // again after each new list.
    combo->clear();
    combo->addItems(entries);
}

int WindowView::FindEntry(List list, const QString &text, int maxIndex) const
{
    return ListOf(m_form, list)->findEntry(text, maxIndex);
}

void WindowView::SelectEntry(List list, int index)
{
    ListOf(m_form, list)->selectEntry(index);
}

int WindowView::Position(List list) const
{
    return ListOf(m_form, list)->currentIndex();
}

QString WindowView::EntryText(List list, int index) const
{
    const ListCombo *combo = ListOf(m_form, list);
    // Position() is -1 when nothing is selected; passing that on gives an empty string, as does an
    // index equal to the count.
    return index >= 0 && index < combo->count() ? combo->itemText(index) : QString();
}

void WindowView::SetEntryTips(List list, const QStringList &tips)
{
    ListCombo *combo = ListOf(m_form, list);
    // Stops at the shorter of the two: with five entries and three tips, entries 3 and 4 keep what
    // they had.
    for (int i = 0; i < combo->count() && i < tips.size(); ++i)
        combo->setItemData(i, tips[i], Qt::ToolTipRole);
}

// Console receives m_ownView while it is being built, so OwnView must precede it among the bases
// in the class declaration; that order decides, not this list. The view then also outlives the
// console on destruction.
WindowConsole::WindowConsole(frmMain &form, SerialControl &comm, MessageBoxes &boxes,
                             QObject *parent)
    : OwnView{WindowView(form, boxes)}, Console(m_ownView, comm, parent)
{
    ConnectHandlers(form, comm, *this);
}

// Call this once for a console: connections add up, and a second call would run every handler
// twice per signal.
void ConnectHandlers(frmMain &form, SerialControl &comm, Console &console)
{
    QObject::connect(&comm, &SerialControl::OnComm, &console, &Console::MSComm1_OnComm);
    QObject::connect(&console.Timer2(), &CycleTimer::Timer, &console, &Console::Timer2_Timer);
    QObject::connect(form.cmdCom, &QPushButton::clicked, &console, &Console::cmdCom_Click);
    QObject::connect(form.Command1, &QPushButton::clicked, &console, &Console::Command1_Click);
    QObject::connect(form.Combo1, &ListCombo::Click, &console, &Console::Combo1_Click);
    QObject::connect(form.Combo1, &ListCombo::aboutToShowPopup, &console,
                     &Console::Combo1_DropDown);
    QObject::connect(form.Combo2, &ListCombo::Click, &console, &Console::Combo2_Click);
    QObject::connect(form.comDoOnce, &QPushButton::clicked, &console, &Console::comDoOnce_Click);
    QObject::connect(form.cmdOneM, &QPushButton::clicked, &console, &Console::cmdOneM_Click);
    QObject::connect(form.cmdStopOnce, &QPushButton::clicked, &console,
                     &Console::cmdStopOnce_Click);
    // k is captured by value, so cmdSet[2] still calls cmdSet_Click(2) after the loop. With
    // console as context object, Qt drops the connection when the console is destroyed, and the
    // captured reference is not used after that.
    for (int k = 0; k < static_cast<int>(form.cmdSet.size()); ++k)
        QObject::connect(form.cmdSet[k], &QPushButton::clicked, &console,
                         [&console, k] { console.cmdSet_Click(k); });
    QObject::connect(form.cmdReadAdd, &QPushButton::clicked, &console, &Console::cmdReadAdd_Click);
    QObject::connect(form.cmdChangeID, &QPushButton::clicked, &console,
                     &Console::cmdChangeID_Click);
    QObject::connect(form.Command2, &QPushButton::clicked, &console, &Console::Command2_Click);
}

} // namespace vt480
