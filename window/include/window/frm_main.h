#pragma once

#include "protocol/requests.h"

#include "window/hex_text_edit.h"
#include "window/indicator.h"
#include "window/list_combo.h"
// Message boxes are shown over this window.
#include "window/message_boxes.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>

class QEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace vt480 {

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
    HexTextEdit *txtCommand = nullptr;
    HexTextEdit *txtState = nullptr;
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
    std::array<QLineEdit *, kValueBoxes> txtValue{}; // one a reading, then one a setting
    std::array<QPushButton *, kSettings> cmdSet{};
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
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QLabel *image(Indicator which) const;
    int discOrder() const;
    void setOpaqueDisc(QLabel *disc);
    bool paintFrontDisc(QLabel *disc);

    QHash<QString, QWidget *> m_controls;
    // What the indicator shows for each stacking order of its three discs: the front disc over
    // the others and the ground, as the window draws them.
    QHash<int, QPixmap> m_discShots;
    QLabel *m_opaqueDisc = nullptr; // the front disc, while it paints its picture
    std::function<void(const QUrl &)> m_openUrl;
    bool m_placed = false;
};

} // namespace vt480
