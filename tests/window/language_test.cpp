// The window's language: which one the console chooses from its command line, its environment and
// the desktop, and the English window itself, whose every text must be English and fit the
// control the Chinese text sits in at the window's font.

#include "app/command_line.h"
#include "app/language.h"
#include "window/frm_main.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace vt480;

namespace {

constexpr auto zh = Language::Chinese;
constexpr auto en = Language::English;

const char *Name(Language language)
{
    return language == zh ? "zh" : "en";
}

TEST(ChooseLanguage, TheOptionThenTheVariableThenTheDesktopDecide)
{
    const std::optional<QString> unset; // where the environment holds no locale (not Unix)
    const struct
    {
        const char *what;
        std::optional<Language> option;
        const char *variable;
        std::optional<QString> messages;
        QStringList ui;
        Language expected;
    } cases[] = {
        {"English desktop", {}, "", "en_US.UTF-8", {"en-US", "en"}, en},
        {"Chinese desktop", {}, "", "zh_CN.UTF-8", {"zh-CN", "zh-Hans-CN", "zh"}, zh},
        {"Taiwanese desktop", {}, "", "zh_TW.UTF-8", {"zh-TW", "zh-Hant-TW"}, zh},
        {"German desktop", {}, "", "de_DE.UTF-8", {"de-DE", "de"}, en},
        {"no locale set", {}, "", QString(), {"C"}, zh},
        {"LANG=C", {}, "", "C", {"C"}, zh},
        {"LANG=C.UTF-8", {}, "", "C.UTF-8", {"C"}, zh},
        {"LANG=POSIX", {}, "", "POSIX", {"C"}, zh},
        // The C library shows no translation in the C locale, whatever LANGUAGE lists.
        {"C locale, LANGUAGE=en", {}, "", "C", {"en", "en-Latn-US", "en-US"}, zh},
        // LANGUAGE lists fallbacks: the first language the window speaks is taken.
        {"LANGUAGE=fr:zh_CN", {}, "", "de_DE.UTF-8", {"fr", "fr-FR", "zh-CN", "zh"}, zh},
        {"LANGUAGE=en:zh_CN", {}, "", "zh_CN.UTF-8", {"en", "en-US", "zh-CN", "zh"}, en},
        {"no environment locale, English UI", {}, "", unset, {"en-GB"}, en},
        {"no environment locale, Chinese UI", {}, "", unset, {"zh-Hans-CN"}, zh},
        {"no environment locale, no UI language", {}, "", unset, {}, en},
        {"VT480_LANGUAGE=en on a Chinese desktop", {}, "en", "zh_CN.UTF-8", {"zh-CN"}, en},
        {"VT480_LANGUAGE=zh on an English desktop", {}, "zh", "en_US.UTF-8", {"en-US"}, zh},
        {"VT480_LANGUAGE=EN", {}, "EN", "C", {"C"}, en},
        {"--language zh over VT480_LANGUAGE=en", zh, "en", "en_US.UTF-8", {"en-US"}, zh},
        {"--language en over a Chinese desktop", en, "", "zh_CN.UTF-8", {"zh-CN"}, en},
        {"--language zh over an English desktop", zh, "", "en_US.UTF-8", {"en-US"}, zh},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const LanguageChoice choice =
            ChooseLanguage({c.option, QString::fromLatin1(c.variable), c.messages, c.ui});
        EXPECT_EQ(choice.language, c.expected) << Name(choice.language);
        EXPECT_TRUE(choice.warning.isEmpty()) << choice.warning.toStdString();
    }
}

TEST(ChooseLanguage, AVariableOfNeitherLanguageIsNamedAndPassedOver)
{
    for (const char *value : {"fr", "english", "zh_CN"}) {
        SCOPED_TRACE(value);
        const LanguageChoice choice =
            ChooseLanguage({{}, QString::fromLatin1(value), QString("en_US.UTF-8"), {"en-US"}});
        EXPECT_EQ(choice.language, en);
        EXPECT_TRUE(choice.warning.contains(QStringLiteral("VT480_LANGUAGE=") + value))
            << choice.warning.toStdString();
    }
}

// LC_ALL before LC_MESSAGES before LANG, as the C library takes them; an empty one counts as unset.
TEST(ChooseLanguage, TheProcessEnvironmentGivesTheLocaleOfMessages)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QByteArray names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "VT480_LANGUAGE"};
    std::vector<std::optional<QByteArray>> saved;
    for (const QByteArray &name : names)
        saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                        : std::nullopt);
    const struct
    {
        const char *all, *messages, *lang;
        const char *expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "en_US.UTF-8", "en_US.UTF-8"},
        {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", "zh_CN.UTF-8"},
        {"C", "zh_CN.UTF-8", "en_US.UTF-8", "C"},
        {"", "", "de_DE.UTF-8", "de_DE.UTF-8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        const char *values[] = {c.all, c.messages, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                qputenv(names[i], values[i]);
            else
                qunsetenv(names[i]);
        }
        qputenv("VT480_LANGUAGE", "en");
        const LanguageSources sources = ProcessLanguageSources(zh);
        ASSERT_TRUE(sources.messagesLocale.has_value());
        EXPECT_EQ(*sources.messagesLocale, QString::fromLatin1(c.expected));
        EXPECT_EQ(sources.variable, QStringLiteral("en"));
        EXPECT_EQ(sources.option, zh);
    }
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i])
            qputenv(names[i], *saved[i]);
        else
            qunsetenv(names[i]);
    }
#else
    GTEST_SKIP() << "the system keeps its locale elsewhere than in the environment";
#endif
}

TEST(CommandLine, LanguageTakesZhOrEnAndRefusesAnythingElse)
{
    const struct
    {
        std::vector<const char *> args;
        std::optional<int> exitCode;
        std::optional<Language> language;
    } cases[] = {
        {{"vt480-console"}, {}, {}},
        {{"vt480-console", "--language", "en"}, {}, en},
        {{"vt480-console", "--language=zh"}, {}, zh},
        {{"vt480-console", "--no-such-option", "--language", "en"}, {}, en},
        {{"vt480-console", "--language", "fr"}, kExitUsage, {}},
        {{"vt480-console", "--language="}, kExitUsage, {}},
        {{"vt480-console", "--language"}, kExitUsage, {}},
    };
    for (const auto &c : cases) {
        std::string line;
        for (const char *arg : c.args)
            line += std::string(arg) + ' ';
        SCOPED_TRACE(line);
        std::vector<char *> argv;
        for (const char *arg : c.args)
            argv.push_back(const_cast<char *>(arg));
        const CommandLineAnswer answer = AnswerCommandLine(int(argv.size()), argv.data());
        EXPECT_EQ(answer.exitCode, c.exitCode);
        EXPECT_EQ(answer.language, c.language);
    }
}

// The texts of a control that a person reads: its caption, entries and tip.
QStringList TextsOf(const QWidget *control)
{
    QStringList texts{control->toolTip()};
    if (auto *label = qobject_cast<const QLabel *>(control))
        texts << label->text();
    else if (auto *button = qobject_cast<const QAbstractButton *>(control))
        texts << button->text();
    else if (auto *group = qobject_cast<const QGroupBox *>(control))
        texts << group->title();
    else if (auto *combo = qobject_cast<const QComboBox *>(control)) {
        texts << combo->currentText();
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    }
    return texts;
}

// Qt's own texts (here the OK of the message boxes) follow the window's language: Chinese from
// the system's Qt catalogues, English as Qt writes them.
TEST(Translations, QtsOwnTextsFollowTheWindowsLanguage)
{
    const auto ok = [] { return QCoreApplication::translate("QPlatformTheme", "OK"); };
    const auto caption = [] { return frmMain().windowTitle(); };
    {
        const Translations chinese(zh);
        if (ok() == QLatin1String("OK"))
            GTEST_SKIP() << "Qt's Chinese catalogue is not installed (qt6-translations-l10n)";
        EXPECT_EQ(caption(), QString::fromUtf8("VT480温度控制器工具软件"));
    }
    {
        const Translations english(en);
        EXPECT_EQ(ok(), QLatin1String("OK"));
        EXPECT_EQ(caption(), QLatin1String("VT480 Temperature Controller Tool"));
    }
    EXPECT_EQ(caption(), QString::fromUtf8("VT480温度控制器工具软件")); // nothing left installed
}

// The room a control leaves its text, in pixels, from the control's left.
struct Room
{
    int left = 0, right = 0;
};

// Whether a control's text shows whole: the text's words lie within the room its control gives
// text, and none of them under a control that lies above it (created after it) in the same group.
// Only the texts the translation gives are checked: the others are the Chinese window's own.
class Fit
{
public:
    Fit(frmMain &form, const frmMain &chinese) : m_form(form), m_chinese(chinese) {}

    // An empty string when the text fits; else what is cut, and by how much.
    std::string Check(QWidget *control) const
    {
        const QWidget *original = m_chinese.control(control->objectName());
        m_untranslated = original ? TextsOf(original) : QStringList();
        if (!original || TextsOf(control) == m_untranslated)
            return {};
        if (auto *label = qobject_cast<QLabel *>(control))
            return Words(label, label->text(), label->alignment(), {0, label->width()});
        if (auto *button = qobject_cast<QPushButton *>(control))
            return Button(button);
        if (auto *group = qobject_cast<QGroupBox *>(control))
            return Group(group);
        if (auto *combo = qobject_cast<QComboBox *>(control))
            return Combo(combo);
        return {};
    }

private:
    std::string Button(QPushButton *button) const
    {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const int width = button->fontMetrics().horizontalAdvance(button->text());
        return width <= room.width() ? Words(button, button->text(), Qt::AlignHCenter,
                                             {room.left(), room.right() + 1})
                                     : Cut(button->text(), width, room.width());
    }

    std::string Group(QGroupBox *group) const
    {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, group);
        if (group->rect().contains(title))
            return {};
        return Cut(group->title(), title.right() + 1, group->width());
    }

    // Every entry, and the text in the field, within the field's text room (QLineEdit keeps two
    // pixels of margin on either side of its text).
    std::string Combo(QComboBox *combo) const
    {
        const QLineEdit *field = combo->lineEdit();
        const QRect inside = field->contentsRect().marginsRemoved(field->textMargins());
        const int room = inside.width() - 2 * 2;
        QStringList texts{combo->currentText()};
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        for (const QString &text : texts) {
            if (m_untranslated.contains(text))
                continue;
            const int width = field->fontMetrics().horizontalAdvance(text);
            if (width > room)
                return Cut(text, width, room);
        }
        return {};
    }

    // Each word of the text (a run of characters other than blanks) where the control draws it.
    std::string Words(QWidget *control, const QString &text, Qt::Alignment alignment,
                      Room room) const
    {
        const QFontMetrics metrics = control->fontMetrics();
        const QString shown = text.trimmed().isEmpty() ? QString() : text;
        // Blanks at the end are nothing to see: a text is cut where one of its words is.
        const int whole = metrics.horizontalAdvance(shown);
        int start = room.left;
        if (alignment & Qt::AlignHCenter)
            start = room.left + (room.right - room.left - whole) / 2;
        const QRegularExpression word(QStringLiteral("\\S+"));
        for (auto it = word.globalMatch(shown); it.hasNext();) {
            const auto match = it.next();
            const int left = start + metrics.horizontalAdvance(shown.left(match.capturedStart()));
            const int right = start + metrics.horizontalAdvance(shown.left(match.capturedEnd()));
            if (left < room.left || right > room.right)
                return Cut(match.captured(), right - left, room.right - room.left);
            // The line of text: at the top of a label, in the middle of a button.
            const int top =
                qobject_cast<QLabel *>(control) ? 0 : (control->height() - metrics.height()) / 2;
            const QRect drawn(control->mapTo(&m_form, QPoint(left, top)),
                              QSize(right - left, metrics.height()));
            if (const QWidget *over = Over(control, drawn))
                return "\"" + match.captured().toStdString() + "\" lies under " +
                       over->objectName().toStdString();
        }
        return {};
    }

    // A visible sibling created after the control (so drawn over it) that covers part of rect.
    const QWidget *Over(QWidget *control, const QRect &rect) const
    {
        const QWidget *parent = control->parentWidget();
        const QObjectList &siblings = parent->children();
        for (qsizetype i = siblings.indexOf(control) + 1; i < siblings.size(); ++i) {
            const auto *sibling = qobject_cast<const QWidget *>(siblings[i]);
            if (!sibling || sibling->isHidden())
                continue;
            const QRect place(sibling->mapTo(&m_form, QPoint()), sibling->size());
            if (place.intersects(rect))
                return sibling;
        }
        return nullptr;
    }

    static std::string Cut(const QString &text, int width, int room)
    {
        return "\"" + text.toStdString() + "\" needs " + std::to_string(width) + " px, has " +
               std::to_string(room);
    }

    frmMain &m_form;
    const frmMain &m_chinese;
    mutable QStringList m_untranslated; // the texts of the control checked now, untranslated
};

// The row of the device information lies below the group's edge, where the window clips it.
const QStringList kClippedRow = {QStringLiteral("Label8(5)"), QStringLiteral("TXTtype"),
                                 QStringLiteral("Command2")};

bool HasChinese(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return text.contains(han);
}

// The window made in English, beside it the same window made before, in Chinese.
class EnglishWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        chinese = std::make_unique<frmMain>();
        english.emplace(en);
        form = std::make_unique<frmMain>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    std::unique_ptr<frmMain> chinese;
    std::optional<Translations> english;
    std::unique_ptr<frmMain> form;
};

TEST_F(EnglishWindowTest, EveryTextIsEnglish)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("VT480 Temperature Controller Tool"));
    int texts = 0;
    for (const QWidget *control : form->findChildren<QWidget *>()) {
        for (const QString &text : TextsOf(control)) {
            texts += !text.isEmpty();
            EXPECT_FALSE(HasChinese(text))
                << control->objectName().toStdString() << ": " << text.toStdString();
        }
    }
    EXPECT_GE(texts, 60) << "the window's texts were not found";
}

TEST_F(EnglishWindowTest, EveryTextFitsItsControl)
{
    const Fit fit(*form, *chinese);
    int checked = 0;
    for (QWidget *control : form->findChildren<QWidget *>()) {
        const QString name = control->objectName();
        if (name.isEmpty() || kClippedRow.contains(name) || control == form->lblurl)
            continue;
        const std::string cut = fit.Check(control);
        EXPECT_EQ(cut, "") << name.toStdString();
        const QWidget *original = chinese->control(name);
        checked += original && TextsOf(control) != TextsOf(original);
    }
    EXPECT_GE(checked, 40) << "the translated texts were not found";
}

// The test finds what it looks for: a word too long for its label, a word under the box beside
// its label, a button's text too wide and a list entry too wide.
TEST_F(EnglishWindowTest, TheFitFindsEveryKindOfCut)
{
    const Fit fit(*form, *chinese);
    auto *baud = qobject_cast<QLabel *>(form->control(QStringLiteral("Label5(2)")));
    auto *address = qobject_cast<QLabel *>(form->control(QStringLiteral("Label8(0)")));
    auto *change = qobject_cast<QLabel *>(form->control(QStringLiteral("Label2(7)")));
    ASSERT_TRUE(baud && address && change);
    baud->setText(QStringLiteral("Baud rate"));
    EXPECT_NE(fit.Check(baud), "");
    address->setText(QStringLiteral("Addresses")); // fits its label, not before the box
    EXPECT_NE(fit.Check(address), "");
    change->setText(QStringLiteral("Change      to"));
    EXPECT_NE(fit.Check(change), "");
    form->cmdCom->setText(QStringLiteral("Open the port"));
    EXPECT_NE(fit.Check(form->cmdCom), "");
    form->Combo3->addItem(QStringLiteral("Even parity"));
    EXPECT_NE(fit.Check(form->Combo3), "");
    form->Frame12->setTitle(QStringLiteral("The device address change ").repeated(4));
    EXPECT_NE(fit.Check(form->Frame12), "");
}

} // namespace
