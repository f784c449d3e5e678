/*
 * Checks the console's main window and its helper widgets against fixed tables of kinds, places,
 * captions and colours, and against what Qt draws by itself. Most tests run on a fixture that
 * shows a fresh frmMain; derived fixtures add ways to put text into a box, or an active window for
 * tests that need focus and drop-down lists. The picture-drawing helpers are tested by comparing
 * pixels: one widget draws with the helper, its twin or a second pass draws without it, and the
 * two images must be equal. Tests that change state step by step let the changes pile up within
 * one test, so the order of their case tables matters.
 */
#include "window/counter_text.h"
#include "window/frm_main.h"
#include "window/group_box_picture.h"
#include "window/hex_text_edit.h"
#include "window/line_shape.h"
#include "window/panel_picture_style.h"
#include "window/window_language.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>
#include <vector>

using namespace vt480;

namespace {

// Places and sizes as the layout gives them, in twips (15 to a pixel).
struct Expected
{
    // The name that control() looks up, which must also be the widget's objectName; array members
    // carry their index in brackets, as in "txtValue(3)".
    const char *name;
    // Compared with the exact class name from the meta object, so replacing a control by a
    // subclass that has its own Q_OBJECT needs a change here too.
    const char *kind;
    const char *parent;
    // A null text means the caption is not compared, which suits the picture holder and the discs;
    // an empty string still demands an empty text.
    const char *text;
    // Relative to the parent. For the hidden labels left is a lower bound, a top of 0 is not
    // checked, and width and height are not used.
    int left, top, width, height;
    // Clipped means the control is not hidden in Qt's sense but lies wholly outside its parent's
    // rectangle, so nothing of it can be seen.
    enum Show { Shown, Hidden, Clipped } show = Shown;
};

// Class names as the meta object spells them, which includes the namespace for the window's own
// classes.
constexpr const char *kGroup = "QGroupBox", *kLabel = "QLabel", *kCombo = "vt480::ListCombo",
                     *kPanel = "QWidget", *kButton = "QPushButton", *kText = "QLineEdit",
                     *kMultiLine = "vt480::HexTextEdit";

// A sample row in pixels: Frame5 at 0, 120 with size 2415 by 5895 becomes 0, 8 and 161 by 393.
// Rows inside a group count from that group's corner, not from the window's.
const Expected kLayout[] = {
    {"Frame5", kGroup, "frmMain", "串口设置", 0, 120, 2415, 5895},
    {"Frame10", kGroup, "frmMain", "MODBUS设置", 2520, 0, 7095, 735},
    {"Frame12", kGroup, "frmMain", "设备地址修改操作", 2520, 840, 7095, 975},
    {"Frame3", kGroup, "frmMain", "数据及参数查询", 2520, 1920, 7095, 4095},

    {"Label3", kLabel, "Frame5", "串口号", 360, 240, 1092, 252},
    {"Combo1", kCombo, "Frame5", "COM4", 1080, 240, 855, 300},
    {"Label5(2)", kLabel, "Frame5", "波特率", 360, 600, 612, 252},
    {"Combo2", kCombo, "Frame5", "9600", 1080, 600, 855, 300},
    {"Label5(0)", kLabel, "Frame5", "校验位", 360, 960, 612, 252},
    {"Combo3", kCombo, "Frame5", "无校验", 1080, 960, 855, 300},
    {"Label5(1)", kLabel, "Frame5", "数据位", 360, 1320, 612, 252},
    {"Combo4", kCombo, "Frame5", "8", 1080, 1320, 855, 300},
    {"Label5(3)", kLabel, "Frame5", "停止位", 360, 1680, 612, 252},
    {"Combo5", kCombo, "Frame5", "1", 1080, 1680, 855, 300},
    {"Picture2", kPanel, "Frame5", nullptr, 600, 2160, 900, 255},
    {"imgNotConnected", kLabel, "Picture2", nullptr, 360, 0, 225, 240},
    {"ImgYellow", kLabel, "Picture2", nullptr, 360, 0, 240, 240},
    {"imgConnected", kLabel, "Picture2", nullptr, 360, 0, 240, 240},
    {"cmdCom", kButton, "Frame5", "打开串口", 120, 2520, 975, 375},
    {"Command1", kButton, "Frame5", "关闭串口", 1320, 2520, 975, 375},
    {"Label7", kLabel, "Frame5", "串口发送数据", 120, 3000, 1335, 255},
    {"txtCommand", kMultiLine, "Frame5", "", 120, 3240, 2175, 435},
    {"Label1(0)", kLabel, "Frame5", "串口接收数据", 120, 3720, 1335, 255},
    {"txtState", kMultiLine, "Frame5", "", 120, 3960, 2175, 1095},
    {"Label1(1)", kLabel, "Frame5", "成功接收/循环 计数", 120, 5160, 1935, 255},
    {"lblErrCounter", kLabel, "Frame5", "0", 120, 5400, 975, 255},
    {"lblCounter", kLabel, "Frame5", "0", 1320, 5400, 975, 255},

    {"Label8(0)", kLabel, "Frame10", "设备地址", 120, 360, 855, 255},
    {"txtStationID", kText, "Frame10", "2", 840, 360, 495, 270},
    {"Label8(3)", kLabel, "Frame10", "功 能 码", 1560, 360, 855, 255},
    {"txtFunID", kText, "Frame10", "3", 2280, 360, 495, 270},
    {"Label8(1)", kLabel, "Frame10", "超始地址", 2880, 360, 855, 255},
    {"txtStartID", kText, "Frame10", "0", 3600, 360, 495, 270},
    {"Label8(2)", kLabel, "Frame10", "数据长度", 4320, 360, 735, 255},
    {"txtDataLength", kText, "Frame10", "16", 5040, 360, 495, 270},

    {"Label2(7)", kLabel, "Frame12", "将地址      修改为  ", 240, 390, 1815, 255},
    {"txtSetID(0)", kText, "Frame12", "1", 840, 360, 435, 270},
    {"txtSetID(1)", kText, "Frame12", "1", 2160, 360, 435, 270},
    {"cmdReadAdd", kButton, "Frame12", "读地址", 3480, 360, 1215, 375},
    {"cmdChangeID", kButton, "Frame12", "执行", 5160, 360, 1215, 375},

    {"lblDanWei(2)", kLabel, "Frame3", "测量值", 240, 360, 1395, 255},
    {"txtValue(0)", kText, "Frame3", "0", 1680, 360, 1000, 270},
    {"lblDanWei(1)", kLabel, "Frame3", "继电器1状态", 240, 720, 1395, 255},
    {"txtValue(1)", kText, "Frame3", "0", 1680, 720, 1000, 270},
    {"lblDanWei(8)", kLabel, "Frame3", "继电器2状态", 240, 1080, 1395, 255},
    {"txtValue(2)", kText, "Frame3", "0", 1680, 1080, 1000, 270},
    {"lblDanWei(11)", kLabel, "Frame3", "报警高值", 240, 1440, 1395, 255},
    {"txtValue(3)", kText, "Frame3", "0", 1680, 1440, 1000, 270},
    {"cmdSet(0)", kButton, "Frame3", "设置", 2760, 1440, 855, 275},
    {"Label2(13)", kLabel, "Frame3", "值范围为：1到999", 3720, 1440, 2175, 255},
    {"lblDanWei(4)", kLabel, "Frame3", "报警低值", 240, 1800, 1395, 255},
    {"txtValue(4)", kText, "Frame3", "0", 1680, 1800, 1000, 270},
    {"cmdSet(1)", kButton, "Frame3", "设置", 2760, 1800, 855, 275},
    {"Label2(14)", kLabel, "Frame3", "值范围为：0到999", 3720, 1800, 2175, 255},
    {"lblDanWei(13)", kLabel, "Frame3", "控制回差", 240, 2160, 1395, 255},
    {"txtValue(5)", kText, "Frame3", "0", 1680, 2160, 1000, 270},
    {"cmdSet(2)", kButton, "Frame3", "设置", 2760, 2160, 855, 275},
    {"Label2(4)", kLabel, "Frame3", "值范围为：0到999", 3720, 2160, 2175, 255},
    {"lblDanWei(0)", kLabel, "Frame3", "校 正 值", 240, 2520, 1395, 255},
    {"txtValue(6)", kText, "Frame3", "0", 1680, 2520, 1000, 270},
    {"cmdSet(3)", kButton, "Frame3", "设置", 2760, 2520, 855, 275},
    {"Label2(1)", kLabel, "Frame3", "值范围为：-99到99", 3720, 2520, 2175, 255},
    {"Label8(4)", kLabel, "Frame3", "定时时长(ms)", 240, 3480, 1215, 255},
    {"txtTimerSet", kText, "Frame3", "1000", 1560, 3480, 615, 270},
    {"comDoOnce", kButton, "Frame3", "单次", 2640, 3360, 975, 375},
    {"cmdOneM", kButton, "Frame3", "循环", 4020, 3360, 975, 375},
    {"cmdStopOnce", kButton, "Frame3", "停止", 5400, 3360, 855, 375},
    {"Label8(5)", kLabel, "Frame3", "设备信息", 360, 6720, 975, 255, Expected::Clipped},
    {"TXTtype", kText, "Frame3", "1000", 1200, 6720, 1935, 270, Expected::Clipped},
    {"Command2", kButton, "Frame3", "读设备信息", 3360, 6720, 1215, 375, Expected::Clipped},

    {"Label1(4)", kLabel, "frmMain", "产品手册及资料下载地址", 120, 6120, 2295, 255},
};

// Hidden labels: only their captions and visible flag are fixed.
const Expected kHiddenLabels[] = {
    {"lblDanWei(3)", kLabel, "Frame3", "%RH", 2760, 360, 0, 0, Expected::Hidden},
    {"lblDanWei(15)", kLabel, "Frame3", "0-2", 0, 0, 0, 0, Expected::Hidden},
    {"Label2(6)", kLabel, "Frame3", "值范围为：4000-4095", 7095, 0, 0, 0, Expected::Hidden},
    {"Label2(0)", kLabel, "Frame3", "值范围为：750-9000", 7095, 0, 0, 0, Expected::Hidden},
    {"Label2(2)", kLabel, "Frame3", "值范围为：1，2，4，8", 7095, 0, 0, 0, Expected::Hidden},
};

// Divides as floating point and rounds to the nearest pixel, so sizes that are no multiple of 15
// do not shrink: 1000 twips give 66.67 and so 67, and 252 give 16.8 and so 17.
int Px(int twips)
{
    return qRound(twips / 15.0);
}

// The captions in the tables are UTF-8 literals, so they have to be decoded as such; fromLatin1
// would break the Chinese ones and is used here for plain ASCII names.
QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// Tries one widget class after another, as Qt has no common accessor for a widget's caption. A
// kind not listed gives a null string, which compares equal to an empty one.
QString ShownText(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QPushButton *>(w))
        return button->text();
    if (auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->currentText();
    if (auto *box = qobject_cast<const QLineEdit *>(w))
        return box->text();
    if (auto *box = qobject_cast<const QPlainTextEdit *>(w))
        return box->toPlainText();
    if (auto *group = qobject_cast<const QGroupBox *>(w))
        return group->title();
    // Reached by plain widgets such as Picture2, whose table row therefore has a null text.
    return {};
}

// Reads the role that labels paint their text with. The entries' colour goes through
// frmMain::textColor instead.
QColor TextColour(const QWidget *w)
{
    return w->palette().color(QPalette::WindowText);
}

// Which disc shows at the middle of the indicator's place, told by its hue.
Indicator SeenDisc(frmMain &form)
{
    // The grab covers Picture2 alone, and the disc's geometry is relative to Picture2, so the two
    // share an origin. The image is in device pixels, hence the factor on the point.
    const QImage shot = form.Picture2->grab().toImage();
    const QPoint middle = form.imgConnected->geometry().center() * shot.devicePixelRatio();
    // The hue tells the discs apart whatever their shading. It is -1 for a grey pixel, which falls
    // through to the expectation below and fails there.
    const int hue = shot.pixelColor(middle).hslHue();
    // Pure yellow has hue 60 and pure green 120; the gaps between the ranges keep a blend of two
    // discs from passing as either.
    if (hue >= 30 && hue <= 75)
        return Indicator::Yellow;
    if (hue >= 90 && hue <= 160)
        return Indicator::Connected;
    // Red sits at hue 0, where the circle wraps, so both ends count: 5 and 350 are red, 200 is
    // not. An ASSERT is not possible here because the function returns a value; the caller gets
    // NotConnected together with the recorded failure.
    EXPECT_TRUE(hue >= 0 && (hue <= 15 || hue >= 345)) << "no disc seen, hue " << hue;
    return Indicator::NotConnected;
}

class WindowTest : public ::testing::Test
{
protected:
    // The window must be on the screen before a test looks at isVisible, visible regions or
    // pixels. If it is not exposed in time, the fatal failure keeps the test body from running.
    void SetUp() override
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Looks a control up by its table name; the result is null for a name the form does not know,
    // so callers check it before use.
    QWidget *Control(const char *name) { return form.control(QString::fromLatin1(name)); }

    // GoogleTest builds a new fixture for each test, so whatever one test does to the form is gone
    // in the next. The clipboard is shared by the whole application and is not reset.
    frmMain form;
};

} // namespace

// Walks both tables and compares each row with the live widget. Fatal checks stand where a null
// pointer would otherwise be followed, so a missing control ends the test at its first row.
TEST_F(WindowTest, EveryControlHasItsKindParentPlaceTextAndVisibility)
{
    for (const Expected &e : kLayout) {
        SCOPED_TRACE(e.name);
        QWidget *w = Control(e.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QString::fromLatin1(e.name));
        // An exact comparison of the class, unlike qobject_cast, which would let a subclass pass.
        EXPECT_STREQ(w->metaObject()->className(), e.kind);
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(e.parent));
        EXPECT_EQ(w->geometry(), QRect(Px(e.left), Px(e.top), Px(e.width), Px(e.height)));
        if (e.text) {
            EXPECT_EQ(ShownText(w), Utf8(e.text));
        }
        // Holds for the clipped rows as well: nobody called hide on them, they merely lie out of
        // view.
        EXPECT_FALSE(w->isHidden());
        const QRect inParent = w->parentWidget()->rect();
        // For Label8(5) the top of 6720 twips is pixel 448, while Frame3 is 4095 twips or 273
        // pixels high, so the rectangles share no point.
        if (e.show == Expected::Clipped) {
            EXPECT_FALSE(inParent.intersects(w->geometry()));
            EXPECT_TRUE(w->visibleRegion().isEmpty());
        } else {
            // The whole control must lie inside its parent; one that sticks out by a pixel would
            // be cut at the edge.
            EXPECT_TRUE(inParent.contains(w->geometry()));
            EXPECT_TRUE(w->isVisible());
            EXPECT_FALSE(w->visibleRegion().isEmpty());
        }
    }
    for (const Expected &e : kHiddenLabels) {
        SCOPED_TRACE(e.name);
        QWidget *w = Control(e.name);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), e.kind);
        EXPECT_EQ(w->parentWidget(), form.Frame3);
        EXPECT_EQ(ShownText(w), Utf8(e.text));
        EXPECT_TRUE(w->isHidden());
        // The column is a minimum. For the labels given 7095 twips it is pixel 473, which equals
        // the width of Frame3, so they start at or beyond its right edge.
        EXPECT_GE(w->x(), Px(e.left));
        // A top of 0 in the table stands for "not fixed", so a label that really had to sit at 0
        // could not be expressed this way.
        if (e.top) {
            EXPECT_EQ(w->y(), Px(e.top));
        }
    }
    // The two lines: a slash between the counters and the rule below the value rows.
    const struct
    {
        const char *name;
        QWidget *parent;
        // In twips, in the parent's coordinates. The slash runs from pixel 80, 360 down to 72,
        // 376, so its start lies to the right of its end; the order of the two points is checked
        // too.
        QPoint from, to;
    } lines[] = {
        {"Line1(0)", form.Frame5, {1200, 5400}, {1080, 5640}},
        {"Line2", form.Frame3, {0, 3000}, {6720, 3000}},
    };
    for (const auto &line : lines) {
        SCOPED_TRACE(line.name);
        auto *shape = qobject_cast<LineShape *>(Control(line.name));
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->parentWidget(), line.parent);
        EXPECT_EQ(shape->from(), QPoint(Px(line.from.x()), Px(line.from.y())));
        EXPECT_EQ(shape->to(), QPoint(Px(line.to.x()), Px(line.to.y())));
        EXPECT_TRUE(shape->isVisible());
    }
    // Names that must not resolve: Timer2, and the index just past the end of each control array,
    // where txtValue ends at 6 and cmdSet at 3.
    EXPECT_EQ(Control("Timer2"), nullptr); // not a widget
    EXPECT_EQ(Control("txtValue(7)"), nullptr);
    EXPECT_EQ(Control("cmdSet(4)"), nullptr);
}

// Ties the form's public members to the names the lookup uses, so code that goes through a pointer
// and code that goes through a name reach the same widget.
TEST_F(WindowTest, PublicPointersNameTheirControls)
{
    const std::vector<std::pair<QWidget *, const char *>> pointers = {
        {form.Frame5, "Frame5"},
        {form.Combo1, "Combo1"},
        {form.Combo2, "Combo2"},
        {form.Combo3, "Combo3"},
        {form.Combo4, "Combo4"},
        {form.Combo5, "Combo5"},
        {form.Picture2, "Picture2"},
        {form.imgNotConnected, "imgNotConnected"},
        {form.ImgYellow, "ImgYellow"},
        {form.imgConnected, "imgConnected"},
        {form.cmdCom, "cmdCom"},
        {form.Command1, "Command1"},
        {form.txtCommand, "txtCommand"},
        {form.txtState, "txtState"},
        {form.lblErrCounter, "lblErrCounter"},
        {form.lblCounter, "lblCounter"},
        {form.Frame10, "Frame10"},
        {form.txtStationID, "txtStationID"},
        {form.txtFunID, "txtFunID"},
        {form.txtStartID, "txtStartID"},
        {form.txtDataLength, "txtDataLength"},
        {form.Frame12, "Frame12"},
        {form.txtSetID[0], "txtSetID(0)"},
        {form.txtSetID[1], "txtSetID(1)"},
        {form.cmdReadAdd, "cmdReadAdd"},
        {form.cmdChangeID, "cmdChangeID"},
        {form.Frame3, "Frame3"},
        {form.txtValue[0], "txtValue(0)"},
        {form.txtValue[6], "txtValue(6)"},
        {form.cmdSet[0], "cmdSet(0)"},
        {form.cmdSet[3], "cmdSet(3)"},
        {form.txtTimerSet, "txtTimerSet"},
        {form.comDoOnce, "comDoOnce"},
        {form.cmdOneM, "cmdOneM"},
        {form.cmdStopOnce, "cmdStopOnce"},
        {form.TXTtype, "TXTtype"},
        {form.Command2, "Command2"},
        {form.lblurl, "lblurl"},
    };
    for (const auto &[pointer, name] : pointers) {
        SCOPED_TRACE(name);
        // Checked before the comparison, because an unset pointer and an unknown name are both
        // null and would otherwise count as equal.
        ASSERT_NE(pointer, nullptr);
        EXPECT_EQ(pointer, Control(name));
    }
    // The table above holds just the first and last element of each long array; these loops cover
    // the ones between them and catch two elements that were swapped.
    for (std::size_t n = 0; n < form.txtValue.size(); ++n)
        EXPECT_EQ(form.txtValue[n]->objectName(), QStringLiteral("txtValue(%1)").arg(n));
    for (std::size_t k = 0; k < form.cmdSet.size(); ++k)
        EXPECT_EQ(form.cmdSet[k]->objectName(), QStringLiteral("cmdSet(%1)").arg(k));
}

TEST_F(WindowTest, WindowIsFixedCentredCaptionedAndGrey)
{
    EXPECT_EQ(form.windowTitle(), Utf8("VT480温度控制器工具软件"));
    EXPECT_EQ(form.size(), QSize(645, 427));
    // Equal minimum and maximum sizes are what make the window fixed, whichever way someone tries
    // to resize it.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form.windowIcon().isNull());
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(224, 224, 224));
    // The group has to end up with the window's grey as well, or it would stand out as a patch of
    // another colour.
    EXPECT_EQ(form.Frame3->palette().color(QPalette::Window), QColor(224, 224, 224));

    const QPoint screenMiddle = form.screen()->availableGeometry().center();
    // The distance is the sum of both axes. A centre in whole pixels is rounded when a width or
    // height is even, so an offset of up to one pixel on each axis is accepted.
    EXPECT_LE((form.geometry().center() - screenMiddle).manhattanLength(), 2);
}

TEST_F(WindowTest, ControlsLookAsDesigned)
{
    // The range hints and the download caption are red; the last name is a hidden label, whose
    // palette can still be read.
    for (const char *hint :
         {"Label2(13)", "Label2(14)", "Label2(4)", "Label2(1)", "Label1(4)", "lblDanWei(3)"}) {
        SCOPED_TRACE(hint);
        EXPECT_EQ(TextColour(Control(hint)), QColor(Qt::red));
    }
    for (const char *caption : {"lblDanWei(2)", "lblDanWei(1)", "lblDanWei(8)", "lblDanWei(11)",
                                "lblDanWei(4)", "lblDanWei(13)", "lblDanWei(0)"}) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(TextColour(Control(caption)), QColor(Qt::black));
        // Without a fill of its own the label lets the group's ground show through.
        EXPECT_FALSE(Control(caption)->autoFillBackground());
    }
    // The entries whose text is centred: the four request fields here, then the whole value array.
    // The remaining entries are not tested for alignment.
    std::vector<QLineEdit *> centred = {form.txtStationID, form.txtFunID, form.txtStartID,
                                        form.txtDataLength};
    centred.insert(centred.end(), form.txtValue.begin(), form.txtValue.end());
    for (QLineEdit *box : centred) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_TRUE(box->alignment() & Qt::AlignHCenter);
    }
    EXPECT_TRUE(form.lblErrCounter->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(form.lblCounter->alignment() & Qt::AlignHCenter);

    EXPECT_EQ(form.font().family(), QStringLiteral("WenQuanYi Micro Hei"));
    // This one label has a font of its own, so it must differ from the family the rest of the
    // window uses.
    const QFont arial = Control("lblDanWei(3)")->font();
    EXPECT_EQ(arial.pixelSize(), 14);
    EXPECT_NE(arial.family(), form.font().family());

    // Every visible caption fits its label without being cut.
    for (QLabel *label : form.findChildren<QLabel *>()) {
        // The discs are labels too, but carry a pixmap and no text, so they drop out here together
        // with the hidden captions.
        if (label->isHidden() || label->text().isEmpty())
            continue;
        SCOPED_TRACE(label->objectName().toStdString());
        // Trailing blanks are cut first since losing them at the edge cuts no visible character;
        // the address caption ends with two.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text().trimmed()), label->width());
    }
    // The blanks of the address caption leave both boxes clear of its words.
    auto *change = qobject_cast<QLabel *>(Control("Label2(7)"));
    // This single caption runs beneath both address boxes, and its inner blanks make room for the
    // first one. In pixels the label starts at 16, the first box covers 56 to 84 and the second
    // starts at 144. The words before the gap must end by 56, and those after it must lie between
    // 84 and 144. A font with other blank widths would push words under a box.
    const QFontMetrics metrics = change->fontMetrics();
    const int wordsEnd = change->x() + metrics.horizontalAdvance(Utf8("将地址"));
    const int secondStart = change->x() + metrics.horizontalAdvance(Utf8("将地址      "));
    const int secondEnd = change->x() + metrics.horizontalAdvance(Utf8("将地址      修改为"));
    EXPECT_LE(wordsEnd, form.txtSetID[0]->x());
    // right() is the last pixel inside the box, left plus width minus one: 56 + 29 - 1 = 84.
    EXPECT_GE(secondStart, form.txtSetID[0]->geometry().right());
    EXPECT_LE(secondEnd, form.txtSetID[1]->x());

    // The combo boxes show their whole text, from its first character on.
    for (ListCombo *combo : {form.Combo1, form.Combo2, form.Combo3, form.Combo4, form.Combo5}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        QLineEdit *field = combo->lineEdit();
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()),
                  field->width() - 4); // the field keeps two pixels free on each side
        // A line edit scrolls to keep its cursor in view, so a cursor at the end could push the
        // first characters out of a narrow field. At 0 the text shows from its start.
        EXPECT_EQ(field->cursorPosition(), 0);
    }
}

TEST_F(WindowTest, ListsHoldTheirDesignedEntries)
{
    // Fatal, because the loop below reads 25 entries by position. Row p holds port p + 1, so row 0
    // is COM1 and row 24 is COM25.
    ASSERT_EQ(form.Combo1->count(), 25);
    for (int p = 0; p < 25; ++p)
        EXPECT_EQ(form.Combo1->itemText(p), QStringLiteral("COM%1").arg(p + 1));
    const struct
    {
        ListCombo *combo;
        QStringList items;
    } singles[] = {{form.Combo3, {Utf8("无校验")}},
                   {form.Combo4, {QStringLiteral("8")}},
                   {form.Combo5, {QStringLiteral("1")}}};
    for (const auto &single : singles) {
        // Count first, so that item 0 exists and no second entry stands behind it.
        ASSERT_EQ(single.combo->count(), 1);
        EXPECT_EQ(single.combo->itemText(0), single.items.front());
    }
    for (ListCombo *combo : {form.Combo1, form.Combo2, form.Combo3, form.Combo4, form.Combo5}) {
        EXPECT_TRUE(combo->isEditable());
        // With NoInsert a typed text that is confirmed with Enter does not become a new entry of
        // the list.
        EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);
    }
}

TEST_F(WindowTest, IndicatorBringsOneDiscToTheFront)
{
    // The state the form is built in, before ShowImage has been called.
    EXPECT_EQ(form.FrontImage(), Indicator::Connected);
    EXPECT_EQ(SeenDisc(form), Indicator::Connected);
    for (QLabel *disc : {form.imgNotConnected, form.ImgYellow, form.imgConnected}) {
        EXPECT_EQ(disc->toolTip(), Utf8("数据采集通讯状态指示"));
        EXPECT_EQ(disc->pixmap().size(), QSize(16, 16));
    }
    // The place of the red disc is 225 twips or 15 pixels wide, that of the other two 16, so the
    // red one is compared with its own rectangle. All three start at the same corner and cover one
    // another.
    const QRect red = form.imgNotConnected->geometry(), other = form.imgConnected->geometry();

    // Holds repeats, Yellow twice and NotConnected twice, next to changes in different directions,
    // so both the path that restacks and the one that has nothing to do are run.
    const Indicator sequence[] = {
        Indicator::NotConnected, Indicator::Yellow,       Indicator::Yellow,   Indicator::Connected,
        Indicator::NotConnected, Indicator::NotConnected, Indicator::Connected};
    for (const Indicator shown : sequence) {
        SCOPED_TRACE(static_cast<int>(shown));
        // Qt keeps child widgets in stacking order in this list and moves a raised one to its end,
        // so comparing the list before and after shows whether anything was restacked.
        const QObjectList before = form.Picture2->children();
        // Has to be read before ShowImage changes what is in front.
        const bool alreadyInFront = form.FrontImage() == shown;
        form.ShowImage(shown);
        EXPECT_EQ(form.FrontImage(), shown);
        // FrontImage reports what the form believes; this looks at the pixels, so a wrong stacking
        // order is caught even when the form's own answer is right.
        EXPECT_EQ(SeenDisc(form), shown);
        if (alreadyInFront) {
            EXPECT_EQ(form.Picture2->children(), before);
        }
        // The discs are switched by covering one another, not by hiding, so all three stay visible
        // for Qt.
        for (QLabel *disc : {form.imgNotConnected, form.ImgYellow, form.imgConnected})
            EXPECT_FALSE(disc->isHidden());
        EXPECT_EQ(form.imgNotConnected->geometry(), red);
        EXPECT_EQ(form.ImgYellow->geometry(), other);
        EXPECT_EQ(form.imgConnected->geometry(), other);
    }
}

TEST_F(WindowTest, TextColourOfABoxIsSettable)
{
    frmMain::setTextColor(form.txtValue[3], Qt::red);
    EXPECT_EQ(frmMain::textColor(form.txtValue[3]), QColor(Qt::red));
    // A neighbour from the same array must keep its colour: the change belongs to one box, not to
    // a palette they share.
    EXPECT_NE(frmMain::textColor(form.txtValue[4]), QColor(Qt::red));
    frmMain::setTextColor(form.txtValue[3], Qt::black);
    EXPECT_EQ(frmMain::textColor(form.txtValue[3]), QColor(Qt::black));
}

// The device-information row lies below Frame3's bottom edge, out of sight, yet works.
TEST_F(WindowTest, DeviceInformationRowIsOutOfSightButWorks)
{
    const QRect group = form.Frame3->geometry();
    // The casts give all the list's elements one pointer type, without which the compiler could
    // not deduce it.
    for (QWidget *w : {Control("Label8(5)"), static_cast<QWidget *>(form.TXTtype),
                       static_cast<QWidget *>(form.Command2)}) {
        EXPECT_GE(w->y(), group.height());
        EXPECT_TRUE(w->visibleRegion().isEmpty());
    }

    // One spy counts through the whole test: the mouse click makes it 1, click() 2 and the Space
    // key at the end 3.
    QSignalSpy clicks(form.Command2, &QPushButton::clicked);
    QTest::mouseClick(form.Command2, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    form.Command2->click();
    EXPECT_EQ(clicks.count(), 2);

    // Keyboard: Tab from the stop button reaches the row's box and then its button.
    form.activateWindow();
    // Qt reports no focus widget while none of its windows is active, so the key events below
    // would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.cmdStopOnce->setFocus();
    // Each Tab goes to whichever widget has the focus at that moment, so the test follows the real
    // tab order rather than assuming it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.TXTtype);
    // The box starts with "1000"; with everything selected, typing replaces it instead of adding
    // to it.
    form.TXTtype->selectAll();
    QTest::keyClicks(form.TXTtype, QStringLiteral("42"));
    EXPECT_EQ(form.TXTtype->text(), QStringLiteral("42"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Command2);
    QTest::keyClick(form.Command2, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 3);
}

TEST_F(WindowTest, ProductLinkOpensTheFixedAddressOnALeftClick)
{
    // The host comes in as a macro from the build and is joined to the literals around it at
    // compile time, so it has to be a plain string literal.
    const QUrl expected(QStringLiteral("http://" VT480_PRODUCT_HOST "/products/VT480.html"));
    EXPECT_EQ(frmMain::ProductUrl(), expected);
    EXPECT_EQ(frmMain::ProductUrl().scheme(), QStringLiteral("http"));
    EXPECT_EQ(frmMain::ProductUrl().path(), QStringLiteral("/products/VT480.html"));
    EXPECT_EQ(form.lblurl->text(), expected.toString());

    EXPECT_EQ(form.lblurl->pos(), QPoint(Px(2520), Px(6120)));
    // The label is no wider than its text, so a click beside the text does not count as a click on
    // the link.
    EXPECT_EQ(form.lblurl->size(), form.lblurl->sizeHint()); // sized to its text
    EXPECT_EQ(TextColour(form.lblurl), QColor(Qt::blue));
    EXPECT_TRUE(form.lblurl->font().underline());
    EXPECT_EQ(form.lblurl->font().pixelSize(), 11);
    EXPECT_TRUE(form.rect().contains(form.lblurl->geometry()));

    std::vector<QUrl> opened;
    // Takes the place of opening the address, so the clicks are recorded and no browser starts.
    // The lambda refers to a local vector, so nothing may click the link after this test's body
    // ends.
    form.setUrlOpener([&opened](const QUrl &url) { opened.push_back(url); });
    QTest::mouseClick(form.lblurl, Qt::RightButton);
    QTest::mouseClick(form.lblurl, Qt::MiddleButton);
    EXPECT_TRUE(opened.empty());
    QTest::mouseClick(form.lblurl, Qt::LeftButton);
    // Exactly one opening for one left click; fatal because front() on an empty vector is
    // undefined.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), expected);
}

// What the operator can put into a box: pasted (Ctrl+V from the clipboard), dropped, typed or
// composed. Each either goes in whole or is refused whole, leaving the box as it was.
class PasteTest : public WindowTest
{
protected:
    // Goes through the real clipboard and the platform's paste keys, so the widget's own key
    // handling is part of the test. Whatever was on the clipboard is replaced.
    static void Paste(QWidget *box, const QString &text)
    {
        QApplication::clipboard()->setText(text);
        QTest::keySequence(box, QKeySequence::Paste);
    }

    // Sends the enter and the drop by hand in the order a real drag delivers them. sendEvent
    // returns after the event is handled, so the data may live on the stack. For a hex box the
    // target is its viewport, which is where a scroll area receives drops.
    static void Drop(QWidget *target, const QString &text)
    {
        QMimeData data;
        data.setText(text);
        const QPointF at = QRectF(target->rect()).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &drop);
    }

    // Plays an input method that finishes a composition: the preedit is empty and the text arrives
    // as the commit string, a route that passes neither the clipboard nor single key presses.
    static void Compose(QWidget *box, const QString &text)
    {
        QInputMethodEvent event(QString(), {});
        event.setCommitString(text);
        QCoreApplication::sendEvent(box, &event);
    }
};

// The longest text the console writes into a hex box is a reply that fills the receive buffer.
TEST_F(PasteTest, AHexBoxTakesWhatFitsAndRefusesTheRestWhole)
{
    // 1024 bytes at three characters each, a blank and two hex digits, make 3072 characters.
    const QString fullReply = QStringLiteral(" 5A").repeated(1024);
    // Breaks the build, not just the test, if the limit is ever set below what a full reply needs.
    static_assert(HexTextEdit::kMaxChars >= 3 * 1024);
    for (QPlainTextEdit *box : {form.txtCommand, form.txtState}) {
        SCOPED_TRACE(box->objectName().toStdString());
        auto *hex = qobject_cast<HexTextEdit *>(box);
        ASSERT_NE(hex, nullptr);
        box->setFocus();
        box->setPlainText(fullReply);
        EXPECT_EQ(box->toPlainText(), fullReply);

        const QString start = QStringLiteral("01 03 ");
        // The prefix has 6 characters, so room is the limit minus 6. A text of that length fills
        // the box exactly, and one character more must be refused.
        const qsizetype room = HexTextEdit::kMaxChars - start.size();
        const struct
        {
            const char *how;
            std::function<void(const QString &)> put;
            QString text;
            // Decides the expected result: prefix plus text when it fits, the untouched prefix
            // when it does not. A cut text would match neither.
            bool fits;
        } cases[] = {
            {"paste that fills the box", [&](const QString &t) { Paste(box, t); },
             QString(room, QLatin1Char('7')), true},
            {"paste one over", [&](const QString &t) { Paste(box, t); },
             QString(room + 1, QLatin1Char('7')), false},
            {"paste far over", [&](const QString &t) { Paste(box, t); },
             QString(100000, QLatin1Char('7')), false},
            {"drop one over", [&](const QString &t) { Drop(box->viewport(), t); },
             QString(room + 1, QLatin1Char('7')), false},
            {"composed one over", [&](const QString &t) { Compose(box, t); },
             QString(room + 1, QLatin1Char('7')), false},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.how);
            box->setPlainText(start);
            // setPlainText leaves the cursor at the start; the expected text has the insertion
            // behind the prefix, so the cursor must go to the end.
            box->moveCursor(QTextCursor::End);
            c.put(c.text);
            EXPECT_EQ(box->toPlainText(), c.fits ? start + c.text : start);
        }

        // Full: one more typed key is refused, but a paste over a selection that frees room fits.
        box->setPlainText(QString(HexTextEdit::kMaxChars, QLatin1Char('F')));
        box->moveCursor(QTextCursor::End);
        QTest::keyClick(box, Qt::Key_A);
        // Return would add a line break, which counts as a character as well, so it is refused
        // like a letter.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->toPlainText().size(), HexTextEdit::kMaxChars);
        // Two steps to the left with the anchor kept select the last two characters. The paste
        // replaces them, so the sum is the limit minus 2 plus 2, and it must pass although the box
        // is full when the paste begins.
        box->moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
        box->moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
        Paste(box, QStringLiteral("AA"));
        EXPECT_EQ(box->toPlainText(),
                  QString(HexTextEdit::kMaxChars - 2, QLatin1Char('F')) + QStringLiteral("AA"));
        box->clear();
    }
}

// A text the console writes into a hex box is painted from a picture of the box's own until the
// operator reaches for it; it must look as the same text does in the box's document, on one line,
// wrapped over several, past the box's foot, and, emptied and written again as at every tick and
// reply, after the box has changed its width, font, colours or state in between.
TEST_F(WindowTest, AWrittenHexTextLooksAsTheSameTextInTheDocument)
{
    const QString reply =
        QStringLiteral(" 01 03 0E 00 EB 00 00 00 01 01 2C 00 64 00 05 00 00 CB A8");
    const struct
    {
        const char *name;
        QString text;
        // Applied between the first painting and the second write; null leaves the box as it is.
        std::function<void(HexTextEdit *)> change;
    } cases[] = {
        {"request", QStringLiteral("01 03 00 00 00 07 04 08 "), nullptr},
        {"reply", reply, nullptr},
        {"a full receive buffer", QStringLiteral(" 5A").repeated(1024), nullptr},
        {"one byte", QStringLiteral(" FF"), nullptr},
        {"narrower", reply,
         [](HexTextEdit *box) { box->resize(box->width() - 37, box->height()); }},
        {"larger font", reply,
         [](HexTextEdit *box) {
             QFont font = box->font();
             font.setPixelSize(17);
             box->setFont(font);
         }},
        {"disabled", reply, [](HexTextEdit *box) { box->setEnabled(false); }},
        {"red on yellow", reply,
         [](HexTextEdit *box) {
             QPalette palette = box->palette();
             palette.setColor(QPalette::Text, Qt::red);
             palette.setColor(QPalette::Base, Qt::yellow);
             box->setPalette(palette);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new box for each case, so one case's font or palette does not reach the next. As a
        // child of the form it takes over the form's font, and it is destroyed at the end of the
        // turn, before the form.
        HexTextEdit box(QString(), &form);
        // Given txtState's size so that the text wraps at the same width. The box is not shown;
        // grab() renders a hidden widget as well.
        box.setGeometry(form.txtState->geometry());
        box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box.document()->setDocumentMargin(1);
        box.setPlainText(QString()); // the margin's change is an edit of the document
        box.showText(c.text);
        ASSERT_TRUE(box.holdsText());
        // The image is thrown away. The call makes the box paint once before the change, so that
        // anything kept from this first painting and not renewed would show up in the comparison
        // below.
        box.grab();
        if (c.change)
            c.change(&box);
        // The text is the same before and after, and the box is emptied in between, so a picture
        // reused for an equal text must still respect the change.
        box.showText(QString());
        box.showText(c.text);
        ASSERT_TRUE(box.holdsText());
        EXPECT_EQ(box.toPlainText(), c.text);
        // First the image drawn while holdsText() is true, then the same text through
        // setPlainText, which moves it into the document. Both come from one box, so font, palette
        // and size cannot differ.
        const QImage held = box.grab().toImage();
        box.setPlainText(c.text);
        ASSERT_FALSE(box.holdsText());
        EXPECT_EQ(held, box.grab().toImage());
    }
}

// The counters draw their numbers from glyphs shaped once; every number must come out as the
// label itself draws it, whatever its digits and length, and any other text is left to the label.
TEST_F(WindowTest, ACounterShowsItsNumberAsTheLabelDrawsIt)
{
    frmMain plain;
    // The second form loses its CounterText children, so its labels draw their numbers themselves
    // and serve as the reference. Deleting a null pointer would do nothing, so a missing child
    // passes unnoticed here.
    for (QLabel *counter : {plain.lblCounter, plain.lblErrCounter})
        delete counter->findChild<CounterText *>();
    // The edges of 16-bit and 32-bit numbers, negative ones, a grouped number, Chinese text and an
    // empty one; the last three are no plain digit strings.
    QStringList texts = {QStringLiteral("1234"),        QStringLiteral("65535"),
                         QStringLiteral("65536"),       QStringLiteral("99999"),
                         QStringLiteral("2147483647"),  QStringLiteral("-1"),
                         QStringLiteral("-2147483648"), QStringLiteral("1,234"),
                         QStringLiteral("计数"),        QString()};
    // Steps of 7 run from 0 to 1099, which brings changing digits in each place and lengths from
    // one to four without trying each number.
    for (int n = 0; n <= 1100; n += 7)
        texts << QString::number(n);
    for (QLabel *counter : {form.lblCounter, form.lblErrCounter}) {
        QLabel *reference = plain.findChild<QLabel *>(counter->objectName());
        ASSERT_NE(reference, nullptr);
        for (const QString &text : texts) {
            SCOPED_TRACE((counter->objectName() + QLatin1Char(' ') + text).toStdString());
            counter->setText(text);
            reference->setText(text);
            EXPECT_EQ(counter->grab().toImage(), reference->grab().toImage());
        }
    }
}

// What the console wrote stays the operator's to select and copy: the first click, double click
// or key reaches the text itself.
TEST_F(WindowTest, TheOperatorSelectsAndCopiesTheHexTheConsoleWrote)
{
    const QString reply =
        QStringLiteral(" 01 03 0E 00 EB 00 00 00 01 01 2C 00 64 00 05 00 00 CB A8");
    HexTextEdit *box = form.txtState;
    // A detour to find where "EB" is painted: the text is put into the document, measured there
    // and removed again. It relies on showText placing the text at the same pixels.
    box->setPlainText(reply);
    const QTextCursor atByte = box->document()->find(QStringLiteral("EB"));
    ASSERT_FALSE(atByte.isNull());
    QTextCursor inside(box->document());
    // One past the start is the place between E and B, so the point lies inside the word and not
    // on its border with a blank.
    inside.setPosition(atByte.selectionStart() + 1);
    const QPoint onByte = box->cursorRect(inside).center();
    // Clears the document, so the text found later must come from showText and not from this
    // preparation.
    box->setPlainText(QString());

    box->showText(reply);
    ASSERT_TRUE(box->holdsText());
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, onByte);
    // The double click makes the box hand its text over to the document, and that same click must
    // already select the byte under it, not merely wake the box.
    EXPECT_FALSE(box->holdsText());
    EXPECT_EQ(box->textCursor().selectedText(), QStringLiteral("EB"));
    QTest::keySequence(box, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("EB"));

    // Written again, the box stands as a write leaves it; select all and copy takes the text whole.
    box->clearFocus();
    box->showText(reply);
    // The earlier selection of "EB" must not survive a new write; a kept one would mark characters
    // of another reply.
    EXPECT_EQ(box->textCursor().position(), 0);
    EXPECT_FALSE(box->textCursor().hasSelection());
    box->showText(QStringLiteral(" 02"));
    ASSERT_TRUE(box->holdsText());
    QTest::keySequence(box, QKeySequence::SelectAll);
    QTest::keySequence(box, QKeySequence::Copy);
    // The leading blank is part of the text, so it is copied too.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" 02"));
    EXPECT_EQ(box->document()->toPlainText(), QStringLiteral(" 02"));
}

// Qt would cut a paste at an entry's maximum length: 99,999 zeros and a 7 would become the
// station 0, the broadcast address. Every one-line entry refuses such a paste whole.
TEST_F(PasteTest, AnEntryRefusesWholeWhatDoesNotFitItsMaximumLength)
{
    const QList<QLineEdit *> entries = form.findChildren<QLineEdit *>();
    // findChildren goes down through all levels, so it also finds the line edits inside the combo
    // boxes. The count guards against an entry that was added but never considered here.
    ASSERT_EQ(entries.size(), 20); // the 15 entries of the layout and the 5 combo boxes' fields
    // 100,000 characters whose last one is the 7; cut at the limit below, nothing but zeros would
    // be left.
    const QString station = QString(99999, QLatin1Char('0')) + QLatin1Char('7');
    for (QLineEdit *entry : entries) {
        const QString name = entry->parentWidget()->objectName() + '/' + entry->objectName();
        SCOPED_TRACE(name.toStdString());
        entry->setFocus();
        const QString before = entry->text();
        constexpr qsizetype kLimit = 32767; // Qt's default, which no entry changes

        // The whole text is selected, so the paste has the most room it can have and is still too
        // long. The refusal must also leave the selected text in place.
        entry->selectAll();
        Paste(entry, station);
        EXPECT_EQ(entry->text(), before);
        entry->setCursorPosition(0);
        // setCursorPosition has dropped the selection, so this adds to the text. The inserted
        // length is chosen to end one over the limit: with "2" in the entry, 32767 nines would
        // make 32768 characters.
        entry->insert(QString(kLimit - before.size() + 1, QLatin1Char('9')));
        EXPECT_EQ(entry->text(), before);
        Drop(entry, station);
        EXPECT_EQ(entry->text(), before);

        // What fits goes in whole, and then the entry is full.
        entry->selectAll();
        Paste(entry, QString(kLimit, QLatin1Char('8')));
        EXPECT_EQ(entry->text(), QString(kLimit, QLatin1Char('8')));
        // At the limit even a single typed character has no room.
        QTest::keyClick(entry, Qt::Key_7);
        EXPECT_EQ(entry->text().size(), kLimit);
        // Puts the original text back, so the next entry is tested with the form as it was built.
        entry->setText(before);
    }
    // A station address that fits is pasted as it is.
    form.txtStationID->selectAll();
    // Leading zeros stay; the entry does not turn the text into a number.
    Paste(form.txtStationID, QStringLiteral("0007"));
    EXPECT_EQ(form.txtStationID->text(), QStringLiteral("0007"));
}

// Typing into the list's text field, Enter included, must not run the list's handler.
class ListComboTest : public WindowTest
{
protected:
    void SetUp() override
    {
        // The base fixture shows the form first, because a window that is not on the screen cannot
        // become active.
        WindowTest::SetUp();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // Opens the drop-down list and waits until it can be clicked.
    QAbstractItemView *OpenList(ListCombo *combo)
    {
        combo->showPopup();
        QAbstractItemView *view = combo->view();
        // An EXPECT because the function returns a value. The view's window is the popup, a
        // top-level window of its own with its own exposure.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        return view;
    }

    void Type(ListCombo *combo, const QString &text)
    {
        combo->lineEdit()->setFocus();
        combo->lineEdit()->selectAll();
        // Empties the field with a key press, as an operator would, and so also covers the case of
        // an empty text, for which keyClicks sends nothing.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(combo->lineEdit(), text);
    }
};

TEST_F(ListComboTest, TypingWithEnterRunsNothingAndAddsNoEntry)
{
    // A listed entry, an unlisted one, a listed one in lower case and an empty text: matching an
    // entry must not make typing count as a choice.
    for (const char *typed : {"COM7", "COM99", "com3", ""}) {
        SCOPED_TRACE(typed);
        QSignalSpy clicks(form.Combo1, &ListCombo::Click);
        Type(form.Combo1, QString::fromLatin1(typed));
        QTest::keyClick(form.Combo1->lineEdit(), Qt::Key_Return);
        // Return and the keypad's Enter are two different key codes, so both are sent.
        QTest::keyClick(form.Combo1->lineEdit(), Qt::Key_Enter);
        form.txtFunID->setFocus(); // leaving the field confirms the text as well
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks.count(), 0);
        EXPECT_EQ(form.Combo1->count(), 25);
        EXPECT_EQ(form.Combo1->currentText(), QString::fromLatin1(typed));
    }
}

TEST_F(ListComboTest, ChoosingAnEntryRunsTheHandlerOnce)
{
    QSignalSpy clicks(form.Combo1, &ListCombo::Click);
    // -2 is a value currentIndex cannot have, since -1 already means "no entry", so a handler that
    // did not run is told apart from one that saw an empty list.
    int seenIndex = -2;
    QObject::connect(form.Combo1, &ListCombo::Click, &form,
                     [&] { seenIndex = form.Combo1->currentIndex(); });

    // With the mouse.
    QAbstractItemView *view = OpenList(form.Combo1);
    const QModelIndex com7 = view->model()->index(6, 0);
    // With 25 entries the row may lie outside the visible part of the list; visualRect is of use
    // for a click just when the row has been scrolled into view.
    view->scrollTo(com7);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(com7).center());
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(seenIndex, 6);
    EXPECT_EQ(form.Combo1->currentText(), QStringLiteral("COM7"));
    EXPECT_FALSE(view->isVisible());

    // With the keyboard in the open list.
    view = OpenList(form.Combo1);
    // The open list starts at the current row, 6, so one step down leads to row 7.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(seenIndex, 7);

    // The same entry again is a choice too.
    view = OpenList(form.Combo1);
    // No step this time: row 7 is confirmed again. The index does not change, so a handler tied to
    // index changes would miss this choice.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_EQ(seenIndex, 7);

    // Stepping with the arrow keys in the closed field chooses the next entry.
    form.Combo1->lineEdit()->setFocus();
    // The key goes to the text field, not the list, and must still move the combo box from row 7
    // to row 8.
    QTest::keyClick(form.Combo1->lineEdit(), Qt::Key_Down);
    EXPECT_EQ(clicks.count(), 4);
    EXPECT_EQ(seenIndex, 8);
    EXPECT_EQ(form.Combo1->count(), 25);
}

// The drop-down list shows each entry whole ("COM25" is wider than the box), with or without a
// scroll bar, also an entry added as the list opens; the box keeps its size.
TEST_F(ListComboTest, TheDropDownListIsWideEnoughForItsLongestEntry)
{
    // Adds an entry at the last moment, when the list is about to open, so the width has to be
    // worked out after this signal. The search keeps a second opening from adding it twice.
    QObject::connect(form.Combo2, &ListCombo::aboutToShowPopup, &form, [this] {
        if (form.Combo2->findText(QStringLiteral("115200")) < 0)
            form.Combo2->addItem(QStringLiteral("115200"));
    });
    const struct
    {
        ListCombo *combo;
        const char *longest;
    } cases[] = {{form.Combo1, "COM25"}, {form.Combo2, "115200"}, {form.Combo3, "无校验"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.combo->objectName().toStdString());
        const QRect box = c.combo->geometry();
        QAbstractItemView *view = OpenList(c.combo);
        // The viewport leaves out the scroll bar, so this is the width an entry really has.
        const int room = view->viewport()->width();
        EXPECT_GE(room, view->fontMetrics().horizontalAdvance(Utf8(c.longest)));
        for (int i = 0; i < c.combo->count(); ++i) {
            SCOPED_TRACE(c.combo->itemText(i).toStdString());
            // The size hint includes the margins the list draws around the text, which makes it
            // stricter than the plain text width above.
            EXPECT_GE(room, view->sizeHintForIndex(view->model()->index(i, 0)).width());
        }
        QTest::keyClick(view, Qt::Key_Escape);
        EXPECT_FALSE(view->isVisible());
        EXPECT_EQ(c.combo->geometry(), box);
        // 855 by 300 twips are 57 by 20 pixels: the list may grow wider, the box may not.
        EXPECT_EQ(box.size(), QSize(Px(855), Px(300)));
    }
}

TEST_F(ListComboTest, WheelOverAClosedListChoosesNothing)
{
    QSignalSpy clicks(form.Combo2, &ListCombo::Click);
    form.Combo2->addItems({QStringLiteral("2400"), QStringLiteral("4800")});
    form.Combo2->setCurrentIndex(0);
    const QPoint centre = form.Combo2->rect().center();
    // One wheel notch is 120. Turning down would normally lead from row 0 to the next one, so the
    // first event already has somewhere to go; the others cover both directions.
    for (int delta : {-120, 120, -120}) {
        QWheelEvent wheel(centre, form.Combo2->mapToGlobal(centre), {}, QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(form.Combo2, &wheel);
    }
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(form.Combo2->currentIndex(), 0);
}

TEST_F(ListComboTest, ClosingTheListWithoutAChoiceLeavesTypingInert)
{
    QSignalSpy clicks(form.Combo1, &ListCombo::Click);
    QAbstractItemView *view = OpenList(form.Combo1);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    // After a list was opened and dismissed, text typed next must not be taken for a belated
    // choice.
    Type(form.Combo1, QStringLiteral("COM9"));
    QTest::keyClick(form.Combo1->lineEdit(), Qt::Key_Return);
    form.txtFunID->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(ListComboTest, SelectEntryRunsTheHandlerNestedInTheCaller)
{
    int calls = 0, seenIndex = -2;
    bool nested = false, selecting = false;
    // The handler copies the flag that is set just while selectEntry is running, so nested turns
    // true if the call comes from inside selectEntry and stays false if it is queued for later.
    QObject::connect(form.Combo2, &ListCombo::Click, &form, [&] {
        ++calls;
        seenIndex = form.Combo2->currentIndex();
        nested = selecting;
    });
    form.Combo2->clear();
    form.Combo2->addItems({QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600")});
    // Refilling the list changes its current entry, yet the handler must stay silent.
    EXPECT_EQ(calls, 0);

    selecting = true;
    form.Combo2->selectEntry(2);
    selecting = false;
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(nested);
    EXPECT_EQ(seenIndex, 2);
    EXPECT_EQ(form.Combo2->currentText(), QStringLiteral("9600"));

    form.Combo2->selectEntry(2); // the same entry again runs it again
    EXPECT_EQ(calls, 2);
}

TEST_F(ListComboTest, FindEntryReturnsTheFirstMatchUpToTheLastPosition)
{
    // The duplicate "A" at rows 0 and 2 shows that the search stops at the first match.
    form.Combo3->clear();
    form.Combo3->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")});
    const struct
    {
        ListCombo *combo;
        const char *text;
        // maxIndex is the last row looked at, inclusive. COM25 sits at row 24, so a limit of 23
        // gives -1 and 24 finds it; a limit past the end, 99, is harmless, and -1 searches
        // nothing. "com1" finds nothing because case counts.
        int maxIndex, expected;
    } cases[] = {
        {form.Combo1, "COM1", 23, 0},   {form.Combo1, "COM24", 23, 23},
        {form.Combo1, "COM25", 23, -1}, {form.Combo1, "COM25", 24, 24},
        {form.Combo1, "COM25", 99, 24}, {form.Combo1, "com1", 23, -1},
        {form.Combo1, "COM4", -1, -1},  {form.Combo1, "", 24, -1},
        {form.Combo3, "A", 5, 0},       {form.Combo3, "B", 0, -1},
        {form.Combo3, "B", 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " up to " + std::to_string(c.maxIndex));
        EXPECT_EQ(c.combo->findEntry(QString::fromLatin1(c.text), c.maxIndex), c.expected);
    }
}

TEST(ModalMessageBoxes, ShowsOneModalBoxWithASingleOkButton)
{
    // The first case leaves the title empty and expects the program's name as caption and no icon;
    // the second has a title of its own, and its true flag goes with the warning icon.
    const struct
    {
        MessageBoxContent box;
        QString caption;
        QMessageBox::Icon icon;
    } cases[] = {
        {{Utf8("请选择端口"), {}, false, {}}, QStringLiteral("vt480-console"), QMessageBox::NoIcon},
        {{Utf8("串口已打开或被占用！"), Utf8("出错提示"), true, QStringLiteral("busy")},
         Utf8("出错提示"),
         QMessageBox::Warning},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box.text.toStdString());
        QString title, text, informative;
        // Start values that match no case, so a box that did not appear cannot pass.
        QMessageBox::Icon icon = QMessageBox::Critical;
        int buttons = -1;
        bool modal = false;
        // Show blocks until the box is closed, so the inspection is queued beforehand and runs
        // inside the box's own event loop. The references stay valid because Show returns to this
        // scope.
        QTimer::singleShot(0, [&] {
            auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            title = shown->windowTitle();
            text = shown->text();
            informative = shown->informativeText();
            icon = shown->icon();
            buttons = static_cast<int>(shown->buttons().size());
            modal = shown->isModal();
            // Closes the box; without it Show would not come back.
            shown->button(QMessageBox::Ok)->click();
        });
        ModalMessageBoxes().Show(nullptr, c.box);
        EXPECT_EQ(title, c.caption);
        EXPECT_EQ(text, c.box.text);
        EXPECT_EQ(informative, c.box.informative);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, 1);
        EXPECT_TRUE(modal);
    }
}

// A text Qt shows in the window, without its mnemonic ("(&U)" or "&") and its shortcut: Chinese,
// with no Latin letter left, when the catalogue of the window's language is loaded.
bool IsChinese(QString text)
{
    // A menu entry's text holds its shortcut behind a tab, and the Latin letters of "Ctrl+Z" would
    // fail the check. The pattern tries the bracketed mnemonic first: "撤消(&U)" becomes "撤消",
    // whereas removing just the "&" would leave a U.
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
    // An empty result is a failure too, so a text that vanished does not count as translated.
    return !text.isEmpty() && !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

// Qt's own texts in the window: the context menus of an entry and of a hex box, and the button of
// a message box, from the catalogues the system's Qt translations install; gone with the object.
TEST(WindowLanguage, QtsOwnTextsSpeakTheWindowsLanguage)
{
    QLineEdit entry;
    HexTextEdit hex{QString()};
    const auto texts = [&] {
        QStringList all;
        // createStandardContextMenu leaves the menu to its caller, hence the smart pointers. The
        // menus are built anew at each call because Qt fixes their texts when they are made.
        const std::unique_ptr<QMenu> entryMenu(entry.createStandardContextMenu());
        const std::unique_ptr<QMenu> hexMenu(hex.createStandardContextMenu());
        for (const QMenu *menu : {entryMenu.get(), hexMenu.get()}) {
            for (const QAction *action : menu->actions()) {
                if (!action->isSeparator())
                    all << action->text();
            }
        }
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok);
        all << box.button(QMessageBox::Ok)->text();
        return all;
    };
    const QStringList english = texts();
    // Keeps the comparisons below from passing on an empty or nearly empty list.
    ASSERT_GE(english.size(), 6);
    {
        // The block ends this object's life, after which the former texts and locale must be back.
        const WindowLanguage language;
        EXPECT_EQ(language.loaded(), QStringList({"qtbase", "qtserialport"}));
        EXPECT_EQ(QLocale().name(), "zh_CN");
        const QStringList chinese = texts();
        ASSERT_EQ(chinese.size(), english.size());
        for (const QString &text : chinese)
            EXPECT_TRUE(IsChinese(text)) << text.toStdString();
    }
    EXPECT_EQ(texts(), english);
    EXPECT_NE(QLocale().name(), "zh_CN");
}

// What the operator sees of a window: its backing store, partial repaints and all.
QImage OnScreen(QWidget &window)
{
    QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage();
}

// Two windows alike, one with its line edit's panel drawn from a picture: they look the same,
// pixel for pixel, in the box's states, rendered into either of the window's image formats and on
// the screen, the picture drawn once for each and served after; on a ground of two colours the
// base style draws.
TEST(PanelPictureStyle, DrawsWhatTheBaseStyleDraws)
{
    struct Side
    {
        QWidget window;
        // Created before the box, so it lies beneath it among the siblings.
        QFrame *patch = new QFrame(&window); // below the box: a second colour in its ground
        QLineEdit *box = new QLineEdit(QStringLiteral("23.5"), &window);
        // setStyle does not take ownership, so each side keeps its own style alive here.
        std::unique_ptr<QStyle> style;
    };
    Side plain;
    Side pictured;
    plain.style.reset(QStyleFactory::create(QStringLiteral("Fusion")));
    // The raw pointer is kept next to the unique_ptr for the drawn and served counters, which
    // QStyle does not have.
    auto *panels = new PanelPictureStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    pictured.style.reset(panels);
    for (Side *side : {&plain, &pictured}) {
        side->window.setFont(frmMain::WindowFont());
        side->window.setAutoFillBackground(true);
        side->window.setFixedSize(120, 60);
        side->box->setStyle(side->style.get());
        side->box->setGeometry(10, 20, 33, 18);
        side->patch->setAutoFillBackground(true);
        QPalette red = side->patch->palette();
        red.setColor(QPalette::Window, Qt::red);
        side->patch->setPalette(red);
        // The patch ends at 20, 30 and the box starts at 10, 20, so they overlap in a corner of 10
        // by 10 pixels and the box stands on two colours at once. It stays hidden until the last
        // case.
        side->patch->setGeometry(0, 0, 20, 30);
        side->patch->hide();
    }
    const auto renders = [](Side &side, QImage::Format format) {
        QImage image(side.window.size(), format);
        // A new QImage has undefined content; without the fill, pixels that are not painted could
        // differ by chance.
        image.fill(Qt::transparent);
        side.window.render(&image);
        return image;
    };
    const struct
    {
        const char *name;
        std::function<void(Side &)> change;
        // Whether the panel is expected to come from a picture; false where the ground is not of
        // one colour.
        bool served;
    } cases[] = {
        {"as built", nullptr, true},
        {"a new text", [](Side &s) { s.box->setText(QStringLiteral("-10.5")); }, true},
        {"red text",
         [](Side &s) {
             QPalette palette = s.box->palette();
             palette.setColor(QPalette::Text, Qt::red);
             s.box->setPalette(palette);
         },
         true},
        {"another ground",
         [](Side &s) {
             QPalette palette = s.window.palette();
             palette.setColor(QPalette::Window, QColor(212, 208, 200));
             s.window.setPalette(palette);
         },
         true},
        {"read-only", [](Side &s) { s.box->setReadOnly(true); }, true},
        {"disabled", [](Side &s) { s.box->setEnabled(false); }, true},
        {"wider", [](Side &s) { s.box->resize(61, 21); }, true},
        {"right to left", [](Side &s) { s.box->setLayoutDirection(Qt::RightToLeft); }, true},
        {"no frame", [](Side &s) { s.box->setFrame(false); }, true},
        {"two colours beneath", [](Side &s) { s.patch->show(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.change) {
            // Both sides get the same change, and earlier changes stay, so the later cases run on
            // a box that is already red, disabled and wider.
            c.change(plain);
            c.change(pictured);
        }
        for (const QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            const int drawn = panels->drawn();
            const int served = panels->served();
            const QImage expected = renders(plain, format);
            EXPECT_EQ(renders(pictured, format), expected);
            // Rendered twice on purpose: the first pass may have to draw the picture, the second
            // must find it. Hence at most one more drawn and at least one more served for each
            // format.
            EXPECT_EQ(renders(pictured, format), expected);
            if (c.served) {
                EXPECT_LE(panels->drawn(), drawn + 1);
                EXPECT_GE(panels->served(), served + 1);
            } else {
                // Neither counter moves when the base style does the drawing, which shows the
                // picture was passed over and not just drawn afresh.
                EXPECT_EQ(panels->drawn(), drawn);
                EXPECT_EQ(panels->served(), served);
            }
        }
    }
    for (Side *side : {&plain, &pictured}) {
        side->window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&side->window));
    }
    // Done once the windows are on the screen, so the patch's going and the new text are repainted
    // into an existing backing store, a path render() does not take.
    plain.patch->hide();
    pictured.patch->hide();
    plain.box->setText(QStringLiteral("24.0"));
    pictured.box->setText(QStringLiteral("24.0"));
    EXPECT_EQ(OnScreen(pictured.window), OnScreen(plain.window));
}

// Two windows alike, one with its group box painted from a picture: they look the same, pixel for
// pixel, as built, after a child without a background of its own is repainted under the box, and
// after each change of what the box is painted from, one on top of the other.
TEST(GroupBoxPicture, ShowsWhatTheStylePaintsThroughEveryChange)
{
    struct Side
    {
        QWidget window;
        QGroupBox *box = new QGroupBox(QStringLiteral("串口设置"), &window);
        // A label without a fill of its own: repainting it makes the group box paint the ground
        // beneath it again.
        QLabel *counter = new QLabel(QStringLiteral("1"), box);
    };
    Side plain;
    Side pictured;
    // Attached to one side alone; the other box is left to its style and is the measure.
    new GroupBoxPicture(pictured.box);
    for (Side *side : {&plain, &pictured}) {
        side->window.setFont(frmMain::WindowFont());
        side->window.setAutoFillBackground(true);
        side->window.setFixedSize(240, 420);
        side->box->setGeometry(0, 8, 161, 393);
        side->counter->setGeometry(8, 360, 65, 17);
        side->window.show();
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain.window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pictured.window));
    EXPECT_EQ(OnScreen(pictured.window), OnScreen(plain.window));
    // Tested apart from the screen shot, since grab() paints the whole window into a fresh image
    // while the screen holds what partial repaints left.
    EXPECT_EQ(pictured.window.grab().toImage(), plain.window.grab().toImage());

    const std::vector<std::pair<const char *, std::function<void(Side &)>>> changes = {
        {"a child repainted", [](Side &s) { s.counter->setText(QStringLiteral("2")); }},
        {"new title", [](Side &s) { s.box->setTitle(QStringLiteral("数据及参数查询")); }},
        {"red text",
         [](Side &s) {
             QPalette palette = s.box->palette();
             palette.setColor(QPalette::WindowText, Qt::red);
             s.box->setPalette(palette);
         }},
        {"larger font",
         [](Side &s) {
             QFont font = s.box->font();
             font.setPixelSize(16);
             s.box->setFont(font);
         }},
        {"title centred", [](Side &s) { s.box->setAlignment(Qt::AlignHCenter); }},
        {"smaller", [](Side &s) { s.box->resize(150, 300); }},
        {"disabled", [](Side &s) { s.box->setEnabled(false); }},
        {"checkable", [](Side &s) { s.box->setCheckable(true); }},
        {"flat", [](Side &s) { s.box->setFlat(true); }},
        {"another ground",
         [](Side &s) {
             QPalette palette = s.window.palette();
             palette.setColor(QPalette::Window, QColor(224, 224, 224));
             s.window.setPalette(palette);
         }},
        {"ground not filled", [](Side &s) { s.window.setAutoFillBackground(false); }},
    };
    for (const auto &[name, change] : changes) {
        // The changes add up from one entry to the next, so a picture that missed an earlier one
        // goes on showing the difference in later entries.
        change(plain);
        change(pictured);
        EXPECT_EQ(OnScreen(pictured.window), OnScreen(plain.window)) << name;
        EXPECT_EQ(pictured.window.grab().toImage(), plain.window.grab().toImage()) << name;
    }
}

// The window as the console leaves it after a read, during a cycle (the reply box emptied at the
// tick, the yellow disc in front) and with the port closed.
void ShowState(frmMain &form, const char *state)
{
    // Makes the comparisons below compare characters; two const char pointers would compare
    // addresses.
    const std::string_view name = state;
    form.txtCommand->setPlainText(QStringLiteral("01 03 00 00 00 07 04 08"));
    form.lblCounter->setText(QStringLiteral("1234"));
    form.lblErrCounter->setText(QStringLiteral("1233"));
    if (name == "read") {
        form.txtState->setPlainText(
            QStringLiteral("01 03 0E 00 EB 00 00 00 00 01 2C 00 64 00 05 00 00 C4 5E"));
        // The values belong to the reply above. Its 0E announces 14 bytes, two for each of the
        // seven boxes: 00 EB is 235, shown as 23.5, then 0, 0, 01 2C for 300, 00 64 for 100, 00 05
        // for 5, and 0.
        const char *values[] = {"23.5", "0", "0", "300", "100", "5", "0"};
        for (size_t i = 0; i < form.txtValue.size(); ++i)
            form.txtValue[i]->setText(QString::fromLatin1(values[i]));
        form.ShowImage(Indicator::Connected);
    } else if (name == "cycle") {
        form.txtState->setPlainText(QString());
        form.ShowImage(Indicator::Yellow);
    } else {
        form.txtCommand->setPlainText(QString());
        form.txtState->setPlainText(QString());
        form.ShowImage(Indicator::NotConnected);
    }
}

// Points inside a group box that none of its children covers, nor its frame and title.
std::vector<QPoint> OpenGround(const QGroupBox *group)
{
    std::vector<QPoint> points;
    // Leaves out 20 pixels at the top for the title and 6 on the other sides for the frame.
    const QRect inside = group->rect().adjusted(6, 20, -6, -6);
    for (int y = inside.top(); y <= inside.bottom(); y += 5) {
        for (int x = inside.left(); x <= inside.right(); x += 5) {
            const QPoint p(x, y);
            bool covered = false;
            // Direct children only, because their geometry is in the group's coordinates; a deeper
            // widget's would count from another corner. Hidden ones cover nothing, and each
            // rectangle grows by 2 pixels to keep clear of soft edges.
            for (const QWidget *child : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                covered |=
                    child->isVisible() && child->geometry().adjusted(-2, -2, 2, 2).contains(p);
            if (!covered)
                points.push_back(group->mapTo(group->window(), p));
        }
    }
    return points;
}

// Each group's open ground is the window's own 224,224,224 in every state the console leaves
// the window in, while the frames are still drawn; the shots land in the build tree for a person
// to compare.
TEST_F(WindowTest, GroupsShowTheWindowsGroundInEveryState)
{
    for (const char *state : {"read", "cycle", "closed"}) {
        SCOPED_TRACE(state);
        ShowState(form, state);
        const QImage shot = OnScreen(form);
        const qreal ratio = shot.devicePixelRatio();
        // Screen and grab may deliver different image formats, and images of different formats can
        // compare unequal, so the second is converted first.
        EXPECT_EQ(shot, form.grab().toImage().convertToFormat(shot.format()));
        for (const QGroupBox *group : {form.Frame5, form.Frame10, form.Frame12, form.Frame3}) {
            SCOPED_TRACE(group->objectName().toStdString());
            const std::vector<QPoint> ground = OpenGround(group);
            // With no points to look at, the count of wrong ones below would be 0 and prove
            // nothing.
            ASSERT_GT(ground.size(), 10u);
            int off = 0;
            // Counts the wrong points and reports one number, where an expectation for each point
            // could flood the output.
            for (const QPoint &p : ground)
                off += shot.pixelColor(p * ratio) != QColor(224, 224, 224);
            EXPECT_EQ(off, 0) << "of " << ground.size() << " points";
            // The frame's left edge, half-way down, is darker than the ground.
            const QPoint edge = group->mapTo(&form, QPoint(1, group->height() / 2));
            EXPECT_LT(shot.pixelColor(edge * ratio).lightness(), 224);
        }
        const QString file = QDir(QStringLiteral(WINDOW_SHOT_DIR))
                                 .filePath(QStringLiteral("window-%1.png").arg(state));
        EXPECT_TRUE(shot.save(file));
    }
}

TEST_F(WindowTest, ScreenshotIsWrittenToTheBuildTree)
{
    const QImage shot = form.grab().toImage();
    // The size is compared without the screen's scale: on a display with ratio 2 the image itself
    // has 1290 by 854 pixels.
    ASSERT_EQ(shot.deviceIndependentSize().toSize(), QSize(645, 427));
    // A spot in the bottom right corner that belongs to the bare window: the lowest group, Frame3,
    // ends at 1920 + 4095 twips, which is pixel 401.
    EXPECT_EQ(shot.pixelColor(QPoint(640, 420) * shot.devicePixelRatio()), QColor(224, 224, 224));
    const QString file =
        QDir(QStringLiteral(WINDOW_SHOT_DIR)).filePath(QStringLiteral("window.png"));
    ASSERT_TRUE(shot.save(file));
}
