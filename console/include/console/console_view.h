#pragma once

#include <QString>
#include <QStringList>

namespace vt480 {

// The one-line boxes of the window, by the name the console knows them by.
enum class Box {
    txtStationID,
    txtFunID,
    txtStartID,
    txtDataLength,
    txtTimerSet,
    txtSetID0,
    txtSetID1,
    TXTtype,
    txtValue0, // the value boxes txtValue(0), txtValue(1), ... follow, as many as the window has
};
constexpr Box ValueBox(int index)
{
    return static_cast<Box>(static_cast<int>(Box::txtValue0) + index);
}

enum class HexBox { txtCommand, txtState };

enum class List { Combo1, Combo2 }; // the port list and the baud list

// The status indicator's three pictures; showing one brings it in front of the other two.
enum class StatusImage { imgNotConnected, ImgYellow, imgConnected };

// One modal message: text, optional caption (empty: the program's name), plain or warning, and an
// optional informative text below the main one. Always a single OK button.
struct Message
{
    QString text;
    QString caption;
    bool warning = false;
    QString informative;
};

// What the console sees of its window and says to it, in its own terms. A write that would change
// nothing visible may be left out by the view: the console writes freely.
class ConsoleView
{
public:
    virtual ~ConsoleView() = default;

    virtual QString Text(Box box) const = 0;
    virtual void SetText(Box box, const QString &text) = 0;
    virtual void SetBlack(Box box) = 0; // the box's text colour becomes black
    virtual void ShowHex(HexBox box, const QString &text) = 0;
    // The two counters under the hex boxes: reads started and serial events received.
    virtual void ShowCounters(qint64 cycles, qint32 receptions) = 0;
    virtual void ShowImage(StatusImage image) = 0;
    // Returns when the operator has closed it; the event loop runs meanwhile.
    virtual void ShowMessage(const Message &message) = 0;

    virtual void SetEntries(List list, const QStringList &entries) = 0;
    virtual int FindEntry(List list, const QString &text, int maxIndex) const = 0; // or -1
    // Makes the entry current and runs the list's handler at once, nested in the caller.
    virtual void SelectEntry(List list, int index) = 0;
    virtual int Position(List list) const = 0; // -1: no entry chosen
    virtual QString EntryText(List list, int index) const = 0;
    virtual void SetEntryTips(List list, const QStringList &tips) = 0; // one per entry
};

} // namespace vt480
