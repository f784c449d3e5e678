#pragma once

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>

class QEvent;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;
class QWheelEvent;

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

// One modal message box: text, optional caption (empty: the program's name), plain or warning,
// and an optional informative text below the main one. Always a single OK button.
struct MessageBoxSpec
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
    virtual void Show(QWidget *owner, const MessageBoxSpec &box) = 0; // returns when closed
};

// Real modal boxes (QMessageBox::exec).
class ModalMessageBoxes final : public MessageBoxes
{
public:
    void Show(QWidget *owner, const MessageBoxSpec &box) override;
};

enum class Indicator { NotConnected, Yellow, Connected };

// The console's only window. It builds every control and gives access to them; it holds no logic.
class frmMain : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 645;
    static constexpr int kClientHeight = 427;

    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // Status indicator: brings the image in front of the other two.
    void ShowImage(Indicator image);
    Indicator FrontImage() const;

    // Text colour of a text box (the value boxes' colour is set by the reply decoding).
    static void setTextColor(QLineEdit *box, const QColor &colour);
    static QColor textColor(const QLineEdit *box);

    // How a click on lblurl opens the product page; QDesktopServices::openUrl by default.
    void setUrlOpener(std::function<void(const QUrl &)> opener);
    static QUrl ProductUrl();

    // The window's font; message boxes owned by the window use it too.
    static QFont WindowFont();

    // Finds a control by its one name ("txtValue(3)", "Frame5"...); nullptr when there is none.
    QWidget *control(const QString &name) const;

    // Frame5: serial settings
    QGroupBox *Frame5 = nullptr;
    ListCombo *Combo1 = nullptr; // port list COM1 .. COM25
    ListCombo *Combo2 = nullptr; // baud list
    ListCombo *Combo3 = nullptr;
    ListCombo *Combo4 = nullptr;
    ListCombo *Combo5 = nullptr;
    QWidget *Picture2 = nullptr;
    QLabel *imgNotConnected = nullptr;
    QLabel *ImgYellow = nullptr;
    QLabel *imgConnected = nullptr;
    QPushButton *cmdCom = nullptr;
    QPushButton *Command1 = nullptr;
    QPlainTextEdit *txtCommand = nullptr;
    QPlainTextEdit *txtState = nullptr;
    QLabel *lblErrCounter = nullptr;
    QLabel *lblCounter = nullptr;

    // Frame10: Modbus settings
    QGroupBox *Frame10 = nullptr;
    QLineEdit *txtStationID = nullptr;
    QLineEdit *txtFunID = nullptr;
    QLineEdit *txtStartID = nullptr;
    QLineEdit *txtDataLength = nullptr;

    // Frame12: device address change
    QGroupBox *Frame12 = nullptr;
    std::array<QLineEdit *, 2> txtSetID{};
    QPushButton *cmdReadAdd = nullptr;
    QPushButton *cmdChangeID = nullptr;

    // Frame3: data and parameter query
    QGroupBox *Frame3 = nullptr;
    std::array<QLineEdit *, 7> txtValue{};
    std::array<QPushButton *, 4> cmdSet{};
    QLineEdit *txtTimerSet = nullptr;
    QPushButton *comDoOnce = nullptr;
    QPushButton *cmdOneM = nullptr;
    QPushButton *cmdStopOnce = nullptr;
    QLineEdit *TXTtype = nullptr;
    QPushButton *Command2 = nullptr;

    // Bottom of the window
    QLabel *lblurl = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QLabel *image(Indicator which) const;

    QHash<QString, QWidget *> m_controls;
    std::function<void(const QUrl &)> m_openUrl;
    bool m_placed = false;
};

} // namespace vt480
