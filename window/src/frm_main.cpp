#include "window/frm_main.h"

#include "images.h"
#include "length_limit.h"
#include "window/counter_text.h"
#include "window/group_box_picture.h"
#include "window/hex_text_edit.h"
#include "window/line_shape.h"
#include "window/panel_picture_style.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextDocument>
#include <cmath>
#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vt480 {

namespace {

constexpr char kProductHost[] = VT480_PRODUCT_HOST;
constexpr char kCaption[] = QT_TRANSLATE_NOOP("vt480::frmMain", "VT480温度控制器工具软件");
constexpr char kIndicatorTip[] = QT_TRANSLATE_NOOP("vt480::frmMain", "数据采集通讯状态指示");

const QColor kBackground(224, 224, 224);
const QColor kHintRed(255, 0, 0);
const QColor kLinkBlue(0, 0, 255);

enum class Kind {
    Group,
    Label,
    Combo,
    Panel,
    Image,
    Button,
    Text,
    MultiLineText,
    Line,
    ValueRows, // the place of the value rows in the creation order
};

enum Flag : unsigned {
    Plain = 0,
    Hidden = 1u << 0,      // exists, visible flag off
    Red = 1u << 1,         // red text
    Centred = 1u << 2,     // text centred
    Transparent = 1u << 3, // no background of its own, black text
    Link = 1u << 4,        // blue, underlined, sized to its text, opens the product page
    Arial = 1u << 5,       // Arial 10.5 pt
    WideBlanks = 1u << 6,  // blanks as wide as half a character, so the gaps fit the boxes
};

// Hands a built control to the member of the window that gives access to it, or to its element
// of a control array; the control's class must be the member's.
using Binding = void (*)(frmMain &form, QWidget *control);

template <class T> T *As(QWidget *control)
{
    auto *typed = qobject_cast<T *>(control);
    Q_ASSERT_X(typed, "frmMain", qPrintable(control->objectName()));
    return typed;
}

template <auto Member> void Fill(frmMain &form, QWidget *control)
{
    using Pointer = std::remove_reference_t<decltype(form.*Member)>;
    form.*Member = As<std::remove_pointer_t<Pointer>>(control);
}

template <auto Array, std::size_t Index> void FillSlot(frmMain &form, QWidget *control)
{
    auto &array = form.*Array;
    using Array_ = std::remove_reference_t<decltype(array)>;
    static_assert(Index < std::tuple_size_v<Array_>, "no such element of the control array");
    array[Index] = As<std::remove_pointer_t<typename Array_::value_type>>(control);
}

template <auto Member> constexpr Binding To = &Fill<Member>;
template <auto Array, std::size_t Index> constexpr Binding ToSlot = &FillSlot<Array, Index>;

// One control of the window. Places and sizes are in twips (15 to a pixel) relative to the
// parent; a line gives its two end points instead. Items of a list are separated by '|'.
// A control that the window gives access to names its member; the others bind to nothing.
struct ControlRow
{
    const char *name;
    Binding bind;
    Kind kind;
    const char *parent; // "" for the window itself
    const char *text;   // caption or default text
    int left, top, width, height;
    unsigned flags = Plain;
    const char *items = nullptr;
};

constexpr int kRowLabel = 240, kRowBox = 1680, kRowSet = 2760, kRowHint = 3720;

// The whole layout, in creation order: later controls lie above earlier ones.
// Each caption must fit its control at the window's font, as the test of the English window
// checks; the translators' comments say where a control leaves little room.
const ControlRow kControls[] = {
    {"Frame5", To<&frmMain::Frame5>, Kind::Group, "",
     QT_TRANSLATE_NOOP("vt480::frmMain", "串口设置"), 0, 120, 2415, 5895},
    {"Frame10", To<&frmMain::Frame10>, Kind::Group, "",
     QT_TRANSLATE_NOOP("vt480::frmMain", "MODBUS设置"), 2520, 0, 7095, 735},
    {"Frame12", To<&frmMain::Frame12>, Kind::Group, "",
     QT_TRANSLATE_NOOP("vt480::frmMain", "设备地址修改操作"), 2520, 840, 7095, 975},
    {"Frame3", To<&frmMain::Frame3>, Kind::Group, "",
     QT_TRANSLATE_NOOP("vt480::frmMain", "数据及参数查询"), 2520, 1920, 7095, 4095},

    // Serial settings
    {"Label3", nullptr, Kind::Label, "Frame5", QT_TRANSLATE_NOOP("vt480::frmMain", "串口号"), 360,
     240, 1092, 252},
    {"Combo1", To<&frmMain::Combo1>, Kind::Combo, "Frame5", "COM4", 1080, 240, 855, 300, Plain,
     "COM1|COM2|COM3|COM4|COM5|COM6|COM7|COM8|COM9|COM10|COM11|COM12|COM13|COM14|COM15|COM16|"
     "COM17|COM18|COM19|COM20|COM21|COM22|COM23|COM24|COM25"},
    {"Label5(2)", nullptr, Kind::Label, "Frame5", QT_TRANSLATE_NOOP("vt480::frmMain", "波特率"),
     360, 600, 612, 252},
    {"Combo2", To<&frmMain::Combo2>, Kind::Combo, "Frame5", "9600", 1080, 600, 855, 300},
    {"Label5(0)", nullptr, Kind::Label, "Frame5", QT_TRANSLATE_NOOP("vt480::frmMain", "校验位"),
     360, 960, 612, 252},
    {"Combo3", To<&frmMain::Combo3>, Kind::Combo, "Frame5",
     QT_TRANSLATE_NOOP("vt480::frmMain", "无校验"), 1080, 960, 855, 300, Plain,
     QT_TRANSLATE_NOOP("vt480::frmMain", "无校验")},
    {"Label5(1)", nullptr, Kind::Label, "Frame5", QT_TRANSLATE_NOOP("vt480::frmMain", "数据位"),
     360, 1320, 612, 252},
    {"Combo4", To<&frmMain::Combo4>, Kind::Combo, "Frame5", "8", 1080, 1320, 855, 300, Plain, "8"},
    {"Label5(3)", nullptr, Kind::Label, "Frame5", QT_TRANSLATE_NOOP("vt480::frmMain", "停止位"),
     360, 1680, 612, 252},
    {"Combo5", To<&frmMain::Combo5>, Kind::Combo, "Frame5", "1", 1080, 1680, 855, 300, Plain, "1"},
    {"Picture2", To<&frmMain::Picture2>, Kind::Panel, "Frame5", "", 600, 2160, 900, 255},
    {"imgNotConnected", To<&frmMain::imgNotConnected>, Kind::Image, "Picture2", "", 360, 0, 225,
     240},
    {"ImgYellow", To<&frmMain::ImgYellow>, Kind::Image, "Picture2", "", 360, 0, 240, 240},
    {"imgConnected", To<&frmMain::imgConnected>, Kind::Image, "Picture2", "", 360, 0, 240, 240},
    {"cmdCom", To<&frmMain::cmdCom>, Kind::Button, "Frame5",
     QT_TRANSLATE_NOOP("vt480::frmMain", "打开串口"), 120, 2520, 975, 375},
    {"Command1", To<&frmMain::Command1>, Kind::Button, "Frame5",
     QT_TRANSLATE_NOOP("vt480::frmMain", "关闭串口"), 1320, 2520, 975, 375},
    {"Label7", nullptr, Kind::Label, "Frame5", QT_TRANSLATE_NOOP("vt480::frmMain", "串口发送数据"),
     120, 3000, 1335, 255},
    {"txtCommand", To<&frmMain::txtCommand>, Kind::MultiLineText, "Frame5", "", 120, 3240, 2175,
     435},
    {"Label1(0)", nullptr, Kind::Label, "Frame5",
     QT_TRANSLATE_NOOP("vt480::frmMain", "串口接收数据"), 120, 3720, 1335, 255},
    {"txtState", To<&frmMain::txtState>, Kind::MultiLineText, "Frame5", "", 120, 3960, 2175, 1095},
    {"Label1(1)", nullptr, Kind::Label, "Frame5",
     QT_TRANSLATE_NOOP("vt480::frmMain", "成功接收/循环 计数"), 120, 5160, 1935, 255},
    {"lblErrCounter", To<&frmMain::lblErrCounter>, Kind::Label, "Frame5", "0", 120, 5400, 975, 255,
     Centred},
    {"Line1(0)", nullptr, Kind::Line, "Frame5", "", 1200, 5400, 1080, 5640},
    {"lblCounter", To<&frmMain::lblCounter>, Kind::Label, "Frame5", "0", 1320, 5400, 975, 255,
     Centred},

    // Modbus settings
    {"Label8(0)", nullptr, Kind::Label, "Frame10", QT_TRANSLATE_NOOP("vt480::frmMain", "设备地址"),
     120, 360, 855, 255},
    {"txtStationID", To<&frmMain::txtStationID>, Kind::Text, "Frame10", "2", 840, 360, 495, 270,
     Centred},
    {"Label8(3)", nullptr, Kind::Label, "Frame10", QT_TRANSLATE_NOOP("vt480::frmMain", "功 能 码"),
     1560, 360, 855, 255},
    {"txtFunID", To<&frmMain::txtFunID>, Kind::Text, "Frame10", "3", 2280, 360, 495, 270, Centred},
    {"Label8(1)", nullptr, Kind::Label, "Frame10", QT_TRANSLATE_NOOP("vt480::frmMain", "超始地址"),
     2880, 360, 855, 255},
    {"txtStartID", To<&frmMain::txtStartID>, Kind::Text, "Frame10", "0", 3600, 360, 495, 270,
     Centred},
    {"Label8(2)", nullptr, Kind::Label, "Frame10", QT_TRANSLATE_NOOP("vt480::frmMain", "数据长度"),
     4320, 360, 735, 255},
    {"txtDataLength", To<&frmMain::txtDataLength>, Kind::Text, "Frame10", "16", 5040, 360, 495, 270,
     Centred},

    // Device address change; the caption's blanks leave room for the two boxes above it.
    //: In a fixed-width font. The two address boxes lie over the caption from about its 6th to
    //: its 10th letter and from its 18th on; the words must stay clear of them.
    {"Label2(7)", nullptr, Kind::Label, "Frame12",
     QT_TRANSLATE_NOOP("vt480::frmMain", "将地址      修改为  "), 240, 390, 1815, 255, WideBlanks},
    {"txtSetID(0)", ToSlot<&frmMain::txtSetID, 0>, Kind::Text, "Frame12", "1", 840, 360, 435, 270},
    {"txtSetID(1)", ToSlot<&frmMain::txtSetID, 1>, Kind::Text, "Frame12", "1", 2160, 360, 435, 270},
    {"cmdReadAdd", To<&frmMain::cmdReadAdd>, Kind::Button, "Frame12",
     QT_TRANSLATE_NOOP("vt480::frmMain", "读地址"), 3480, 360, 1215, 375},
    {"cmdChangeID", To<&frmMain::cmdChangeID>, Kind::Button, "Frame12",
     QT_TRANSLATE_NOOP("vt480::frmMain", "执行"), 5160, 360, 1215, 375},

    // Data and parameter query: a row for each value (kValueRows), then the cycle's controls.
    {"", nullptr, Kind::ValueRows, "Frame3", "", 0, 0, 0, 0},

    {"Line2", nullptr, Kind::Line, "Frame3", "", 0, 3000, 6720, 3000},
    {"Label8(4)", nullptr, Kind::Label, "Frame3",
     QT_TRANSLATE_NOOP("vt480::frmMain", "定时时长(ms)"), 240, 3480, 1215, 255},
    {"txtTimerSet", To<&frmMain::txtTimerSet>, Kind::Text, "Frame3", "1000", 1560, 3480, 615, 270},
    {"comDoOnce", To<&frmMain::comDoOnce>, Kind::Button, "Frame3",
     QT_TRANSLATE_NOOP("vt480::frmMain", "单次"), 2640, 3360, 975, 375},
    {"cmdOneM", To<&frmMain::cmdOneM>, Kind::Button, "Frame3",
     QT_TRANSLATE_NOOP("vt480::frmMain", "循环"), 4020, 3360, 975, 375},
    {"cmdStopOnce", To<&frmMain::cmdStopOnce>, Kind::Button, "Frame3",
     QT_TRANSLATE_NOOP("vt480::frmMain", "停止"), 5400, 3360, 855, 375},

    // The device-information row lies below the group's height: clipped, but it works.
    {"Label8(5)", nullptr, Kind::Label, "Frame3", QT_TRANSLATE_NOOP("vt480::frmMain", "设备信息"),
     360, 6720, 975, 255},
    {"TXTtype", To<&frmMain::TXTtype>, Kind::Text, "Frame3", "1000", 1200, 6720, 1935, 270},
    {"Command2", To<&frmMain::Command2>, Kind::Button, "Frame3",
     QT_TRANSLATE_NOOP("vt480::frmMain", "读设备信息"), 3360, 6720, 1215, 375},

    // Labels that nothing shows or reads.
    {"lblDanWei(3)", nullptr, Kind::Label, "Frame3", "%RH", 2760, 360, 615, 255,
     Hidden | Red | Arial},
    {"lblDanWei(15)", nullptr, Kind::Label, "Frame3", "0-2", 2760, 720, 615, 255, Hidden},
    {"Label2(6)", nullptr, Kind::Label, "Frame3",
     QT_TRANSLATE_NOOP("vt480::frmMain", "值范围为：4000-4095"), 7200, 360, 2175, 255,
     Hidden | Red},
    {"Label2(0)", nullptr, Kind::Label, "Frame3",
     QT_TRANSLATE_NOOP("vt480::frmMain", "值范围为：750-9000"), 7200, 720, 2175, 255, Hidden | Red},
    {"Label2(2)", nullptr, Kind::Label, "Frame3",
     QT_TRANSLATE_NOOP("vt480::frmMain", "值范围为：1，2，4，8"), 7200, 1080, 2175, 255,
     Hidden | Red},

    // Bottom of the window
    {"Label1(4)", nullptr, Kind::Label, "",
     QT_TRANSLATE_NOOP("vt480::frmMain", "产品手册及资料下载地址"), 120, 6120, 2295, 255, Red},
    {"lblurl", To<&frmMain::lblurl>, Kind::Label, "", "", 2520, 6120, 0, 0, Link},
};

// The row of each value in Frame3, in the order of kValues: the name and top of its caption
// label, and for a setting the name of the range hint beside its set button. The caption is the
// value's name unless the row spells it otherwise. Each row holds the caption, the value box
// txtValue(k) and, for setting j, the button cmdSet(j) and the hint.
struct ValueRow
{
    const char *label;
    int top;
    const char *hint = nullptr;
    const char *caption = nullptr;
};

constexpr ValueRow kValueRows[] = {
    {"lblDanWei(2)", 360},
    {"lblDanWei(1)", 720},
    {"lblDanWei(8)", 1080},
    {"lblDanWei(11)", 1440, "Label2(13)"},
    {"lblDanWei(4)", 1800, "Label2(14)"},
    {"lblDanWei(13)", 2160, "Label2(4)"},
    // Spaced out to stand as wide as the four-character names above it.
    {"lblDanWei(0)", 2520, "Label2(1)", QT_TRANSLATE_NOOP("vt480::frmMain", "校 正 值")},
};
static_assert(std::size(kValueRows) == kValueBoxes, "one row of the window for each value");

consteval bool HintsOnSettings()
{
    for (int k = 0; k < kValueBoxes; ++k) {
        if ((kValueRows[k].hint != nullptr) != kValues[static_cast<size_t>(k)].setting.has_value())
            return false;
    }
    return true;
}
static_assert(HintsOnSettings(), "a range hint on the row of each setting, and only there");

// The combo boxes are only 57 pixels wide; a narrower drop-down button leaves their text room.
class CompactComboStyle : public QProxyStyle
{
public:
    explicit CompactComboStyle(QStyle *base) : QProxyStyle(base) {}

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
        if (control != CC_ComboBox || (sub != SC_ComboBoxArrow && sub != SC_ComboBoxEditField))
            return rect;
        const QRect arrow = QProxyStyle::subControlRect(control, option, SC_ComboBoxArrow, widget);
        const int spare = arrow.width() - kArrowWidth;
        if (spare <= 0)
            return rect;
        if (sub == SC_ComboBoxArrow)
            rect.setLeft(rect.left() + spare);
        else
            rect.setRight(rect.right() + spare);
        return rect;
    }

private:
    static constexpr int kArrowWidth = 13;
};

// The style's group frame lays a faint shade over the whole of the box (the window's 224 grey
// shows as 221); the groups stand on the window's own ground instead. The frame is drawn as the
// style draws it, and every pixel of the shade it lays over the middle is left out, so that
// the frame line and its soft inner edge stay as they are.
class GroupGroundStyle : public QProxyStyle
{
public:
    explicit GroupGroundStyle(QStyle *base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
        if (element != PE_FrameGroupBox || !frame || option->rect.isEmpty()) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const qreal ratio = painter->device()->devicePixelRatioF();
        QImage drawn(option->rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        QStyleOptionFrame atOrigin = *frame;
        atOrigin.rect.moveTopLeft(QPoint());
        {
            QPainter onImage(&drawn);
            QProxyStyle::drawPrimitive(element, &atOrigin, &onImage, widget);
        }
        const QRgb shade = drawn.pixel(drawn.width() / 2, drawn.height() / 2);
        if (qAlpha(shade) == 0 || qAlpha(shade) == 255 || ratio != 1.0) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // The style draws straight onto the box, as it would, clipped to all but the shade. Rows
        // that keep the same pixels share their rectangles: the painter sets aside room for every
        // rectangle of a clip on every row it spans, megabytes for a clip of one-row rectangles.
        std::vector<QRect> keep;
        std::vector<std::pair<int, int>> runs;
        std::vector<std::pair<int, int>> above;
        size_t band = 0; // where the rectangles of the rows above begin
        for (int y = 0; y < drawn.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
            runs.clear();
            for (int x = 0; x < drawn.width();) {
                if (line[x] == shade) {
                    ++x;
                    continue;
                }
                const int from = x;
                while (x < drawn.width() && line[x] != shade)
                    ++x;
                runs.emplace_back(from, x - from);
            }
            if (y > 0 && runs == above) {
                for (size_t i = band; i < keep.size(); ++i)
                    keep[i].setBottom(y);
                continue;
            }
            band = keep.size();
            for (const auto &[from, width] : runs)
                keep.emplace_back(from, y, width, 1);
            above.swap(runs);
        }
        QRegion region;
        region.setRects(keep.data(), static_cast<int>(keep.size()));
        painter->save();
        painter->setClipRegion(region.translated(option->rect.topLeft()), Qt::IntersectClip);
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        painter->restore();
    }
};

int Pixels(int twips)
{
    return static_cast<int>(std::lround(twips / 15.0));
}

QRect PixelRect(const ControlRow &row)
{
    return QRect(Pixels(row.left), Pixels(row.top), Pixels(row.width), Pixels(row.height));
}

void SetTextRole(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QFont LinkFont()
{
    // A stand-in for MS Sans Serif 8.25 pt.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setUnderline(true);
    return font;
}

QFont ArialFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(14); // 10.5 pt
    return font;
}

// A text of the layout in the window's language.
QString Caption(const char *text)
{
    return frmMain::tr(text);
}

QWidget *MakeLabel(const ControlRow &row, QWidget *parent)
{
    auto *label = new QLabel(Caption(row.text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment((row.flags & Centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    // Labels never fill their ground: the groups' own shade shows through all of them alike.
    if (row.flags & Transparent)
        SetTextRole(label, QPalette::WindowText, Qt::black);
    if (row.flags & Red)
        SetTextRole(label, QPalette::WindowText, kHintRed);
    if (row.flags & Arial)
        label->setFont(ArialFont());
    if (row.flags & WideBlanks) {
        QFont font = frmMain::WindowFont();
        font.setFamily(QStringLiteral("WenQuanYi Micro Hei Mono"));
        label->setFont(font);
    }
    return label;
}

QWidget *MakeCombo(const ControlRow &row, QWidget *parent, QStyle *style)
{
    auto *combo = new ListCombo(parent);
    combo->setStyle(style);
    if (row.items) {
        for (const QByteArray &item : QByteArray(row.items).split('|'))
            combo->addItem(Caption(item.constData()));
    }
    // As designed, the text stands in the field with no entry selected.
    combo->setCurrentIndex(-1);
    combo->setEditText(Caption(row.text));
    combo->lineEdit()->setCursorPosition(0);
    return combo;
}

QWidget *MakeText(const ControlRow &row, QWidget *parent, QStyle *style)
{
    auto *box = new QLineEdit(QString::fromUtf8(row.text), parent);
    box->setStyle(style);
    box->setAlignment((row.flags & Centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    box->setCursorPosition(0);
    return box;
}

QWidget *MakeMultiLineText(const ControlRow &row, QWidget *parent)
{
    auto *box = new HexTextEdit(QString::fromUtf8(row.text), parent);
    // No scroll bars, as on the boxes operators know; the text wraps and scrolls with the caret.
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->document()->setDocumentMargin(1);
    return box;
}

QWidget *MakeImage(const ControlRow &row, QWidget *parent)
{
    const QString name = QString::fromLatin1(row.name);
    const QColor colour = name == QLatin1String("imgNotConnected") ? QColor(230, 20, 20)
                          : name == QLatin1String("ImgYellow")     ? QColor(250, 200, 0)
                                                                   : QColor(20, 190, 40);
    auto *image = new QLabel(parent);
    image->setPixmap(StatusDisc(colour));
    image->setScaledContents(true);
    image->setToolTip(Caption(kIndicatorTip));
    return image;
}

struct Styles
{
    QStyle *combo = nullptr;
    QStyle *group = nullptr;
    QStyle *text = nullptr;
};

QWidget *Make(const ControlRow &row, QWidget *parent, const Styles &styles)
{
    switch (row.kind) {
    case Kind::Group: {
        auto *group = new QGroupBox(Caption(row.text), parent);
        group->setStyle(styles.group);
        new GroupBoxPicture(group);
        return group;
    }
    case Kind::Label:
        return MakeLabel(row, parent);
    case Kind::Combo:
        return MakeCombo(row, parent, styles.combo);
    case Kind::Panel:
        return new QWidget(parent);
    case Kind::Image:
        return MakeImage(row, parent);
    case Kind::Button:
        return new QPushButton(Caption(row.text), parent);
    case Kind::Text:
        return MakeText(row, parent, styles.text);
    case Kind::MultiLineText:
        return MakeMultiLineText(row, parent);
    case Kind::Line:
        return new LineShape(QPoint(Pixels(row.left), Pixels(row.top)),
                             QPoint(Pixels(row.width), Pixels(row.height)), parent);
    case Kind::ValueRows:
        break;
    }
    return nullptr;
}

} // namespace

frmMain::frmMain(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_openUrl([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(tr(kCaption));
    setWindowIcon(ProgramIcon());
    setFont(WindowFont());
    SetTextRole(this, QPalette::Window, kBackground);
    setAutoFillBackground(true);
    setFixedSize(kClientWidth, kClientHeight);
    build();
}

frmMain::~frmMain() = default;

void frmMain::build()
{
    auto *comboStyle = new CompactComboStyle(QStyleFactory::create(style()->name()));
    auto *groupStyle = new GroupGroundStyle(QStyleFactory::create(style()->name()));
    auto *textStyle = new PanelPictureStyle(QStyleFactory::create(style()->name()));
    const auto place = [&](const ControlRow &row) {
        QWidget *parent = *row.parent ? m_controls.value(QString::fromLatin1(row.parent)) : this;
        Q_ASSERT_X(parent, "frmMain", row.name);
        QWidget *control = Make(row, parent, Styles{comboStyle, groupStyle, textStyle});
        const QString name = QString::fromLatin1(row.name);
        control->setObjectName(name);
        if (row.kind != Kind::Line)
            control->setGeometry(PixelRect(row));
        // A label whose size may change asks its parent to lay its children out again at every
        // new text, though nothing here is laid out; one of fixed size does not.
        if (row.kind == Kind::Label && !(row.flags & Link))
            control->setFixedSize(control->size());
        if (row.flags & Hidden)
            control->setVisible(false);
        m_controls.insert(name, control);
        if (row.bind)
            row.bind(*this, control);
        return control;
    };
    for (const ControlRow &row : kControls) {
        if (row.kind != Kind::ValueRows) {
            place(row);
            continue;
        }
        for (int k = 0; k < kValueBoxes; ++k) {
            const ValueRow &at = kValueRows[k];
            const DeviceValue &value = kValues[static_cast<size_t>(k)];
            // Already in the window's language, which Make() finds nothing further for.
            const std::string caption =
                (at.caption ? tr(at.caption)
                            : QCoreApplication::translate("vt480::Device",
                                                          std::string(value.chinese).c_str()))
                    .toStdString();
            place({at.label, nullptr, Kind::Label, row.parent, caption.c_str(), kRowLabel, at.top,
                   1395, 255, Transparent});
            const std::string box = "txtValue(" + std::to_string(k) + ")";
            txtValue[static_cast<size_t>(k)] =
                As<QLineEdit>(place({box.c_str(), nullptr, Kind::Text, row.parent, "0", kRowBox,
                                     at.top, 1000, 270, Centred}));
            if (!value.setting)
                continue;
            const int j = k - kFirstSettingValue;
            const std::string button = "cmdSet(" + std::to_string(j) + ")";
            cmdSet[static_cast<size_t>(j)] = As<QPushButton>(
                place({button.c_str(), nullptr, Kind::Button, row.parent,
                       QT_TRANSLATE_NOOP("vt480::frmMain", "设置"), kRowSet, at.top, 855, 275}));
            const std::string hint = tr("值范围为：%1到%2")
                                         .arg(value.setting->lowest)
                                         .arg(value.setting->highest)
                                         .toStdString();
            place({at.hint, nullptr, Kind::Label, row.parent, hint.c_str(), kRowHint, at.top, 2175,
                   255, Red});
        }
    }
    comboStyle->setParent(this); // owned last, so they outlive the boxes that use them
    groupStyle->setParent(this);
    textStyle->setParent(this);
    // Every one-line entry, the combo boxes' text fields too, takes a paste whole or not at all.
    for (QLineEdit *entry : findChildren<QLineEdit *>())
        LengthLimit::Hold(entry);

    // The counters change at every poll. Filling their own ground, the window's grey that the
    // groups stand on, they repaint alone instead of the group box beneath them as well.
    for (QLabel *counter : {lblCounter, lblErrCounter}) {
        counter->setAutoFillBackground(true);
        new CounterText(counter);
    }

    lblurl->setText(ProductUrl().toString());
    lblurl->setFont(LinkFont());
    SetTextRole(lblurl, QPalette::WindowText, kLinkBlue);
    lblurl->setCursor(Qt::PointingHandCursor);
    lblurl->adjustSize();
    lblurl->installEventFilter(this);
    for (QLabel *disc : {imgNotConnected, ImgYellow, imgConnected})
        disc->installEventFilter(this);
}

QFont frmMain::WindowFont()
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

QLabel *frmMain::image(Indicator which) const
{
    switch (which) {
    case Indicator::NotConnected:
        return imgNotConnected;
    case Indicator::Yellow:
        return ImgYellow;
    case Indicator::Connected:
        return imgConnected;
    }
    return imgConnected;
}

// The three discs lie on one another and the ones behind show through the front one's soft rim,
// so bringing one to the front would repaint all three and the ground beneath them. The window
// takes a picture of what it shows the first time each order of the discs comes up; from then on
// the front disc stands opaque and paints that picture alone.
void frmMain::ShowImage(Indicator which)
{
    QLabel *front = image(which);
    front->raise();
    const int order = discOrder();
    if (!m_discShots.contains(order) && isVisible()) {
        setOpaqueDisc(nullptr);
        m_discShots.insert(order, grab(QRect(front->mapTo(this, QPoint()), front->size())));
    }
    setOpaqueDisc(m_discShots.contains(order) ? front : nullptr);
}

void frmMain::setOpaqueDisc(QLabel *disc)
{
    if (disc == m_opaqueDisc)
        return;
    if (m_opaqueDisc)
        m_opaqueDisc->setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (disc)
        disc->setAttribute(Qt::WA_OpaquePaintEvent, true);
    m_opaqueDisc = disc;
}

// The discs' places in Picture2's stacking order, as one number.
int frmMain::discOrder() const
{
    int order = 0;
    for (const QObject *child : Picture2->children()) {
        for (const Indicator which :
             {Indicator::NotConnected, Indicator::Yellow, Indicator::Connected}) {
            if (child == image(which))
                order = order * 3 + static_cast<int>(which);
        }
    }
    return order;
}

bool frmMain::paintFrontDisc(QLabel *disc)
{
    if (disc != m_opaqueDisc)
        return false;
    const auto shot = m_discShots.constFind(discOrder());
    if (shot == m_discShots.cend())
        return false;
    QPainter painter(disc);
    painter.drawPixmap(0, 0, *shot);
    return true;
}

// The front image is the one of the three that stands last in Picture2's stacking order.
Indicator frmMain::FrontImage() const
{
    const QObjectList &stack = Picture2->children();
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        for (const Indicator which :
             {Indicator::NotConnected, Indicator::Yellow, Indicator::Connected}) {
            if (*it == image(which))
                return which;
        }
    }
    return Indicator::Connected;
}

// Every reply sets each value box's colour again, and setting a palette copies and resolves the
// whole of it; a box whose text colour is already set to this one in every state is left alone.
void frmMain::setTextColor(QLineEdit *box, const QColor &colour)
{
    // The console sets a colour at every reply, mostly the one the box already has.
    const QPalette &now = box->palette();
    bool set = box->testAttribute(Qt::WA_SetPalette);
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        set = set && now.isBrushSet(group, QPalette::Text);
        const QBrush &brush = now.brush(group, QPalette::Text);
        set = set && brush.style() == Qt::SolidPattern && brush.color() == colour;
    }
    if (!set)
        SetTextRole(box, QPalette::Text, colour);
}

QColor frmMain::textColor(const QLineEdit *box)
{
    return box->palette().color(QPalette::Text);
}

void frmMain::setUrlOpener(std::function<void(const QUrl &)> opener)
{
    m_openUrl = std::move(opener);
}

QUrl frmMain::ProductUrl()
{
    return QUrl(QStringLiteral("http://") + QString::fromLatin1(kProductHost) +
                QStringLiteral("/products/VT480.html"));
}

QWidget *frmMain::control(const QString &name) const
{
    return m_controls.value(name);
}

// First shown centred on the screen, as the window has no owner to centre over.
void frmMain::showEvent(QShowEvent *event)
{
    if (!m_placed && isWindow()) {
        m_placed = true;
        if (const QScreen *where = screen()) {
            QRect place(QPoint(), size());
            place.moveCenter(where->availableGeometry().center());
            setGeometry(place);
        }
    }
    QWidget::showEvent(event);
}

// The discs' pictures hold the window's ground and colours as they were.
void frmMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        m_discShots.clear();
        setOpaqueDisc(nullptr);
    }
    QWidget::changeEvent(event);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint &&
        (watched == imgNotConnected || watched == ImgYellow || watched == imgConnected))
        return paintFrontDisc(static_cast<QLabel *>(watched));
    if (watched == lblurl && event->type() == QEvent::MouseButtonRelease) {
        const auto *click = static_cast<QMouseEvent *>(event);
        if (click->button() == Qt::LeftButton &&
            lblurl->rect().contains(click->position().toPoint())) {
            if (m_openUrl)
                m_openUrl(ProductUrl());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vt480
