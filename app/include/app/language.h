#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QTranslator;

namespace vt480 {

class WindowLanguage;

// The languages the window speaks: Chinese, in which its texts are written, and English, from the
// catalogue built into the program.
enum class Language { Chinese, English };

// "zh" or "en", as --language and VT480_LANGUAGE take them; nothing for any other text.
std::optional<Language> LanguageNamed(const QString &name);

// Everything the choice of language looks at, strongest first.
struct LanguageSources
{
    std::optional<Language> option; // --language
    QString variable;               // VT480_LANGUAGE; empty when unset
    // The locale of messages as the C library takes it (LC_ALL, else LC_MESSAGES, else LANG):
    // empty when none is set, nothing where the system keeps it elsewhere than the environment.
    std::optional<QString> messagesLocale;
    QStringList uiLanguages; // the desktop's UI languages, the preferred first
};

struct LanguageChoice
{
    Language language = Language::Chinese;
    QString warning; // what was wrong with VT480_LANGUAGE, which was then passed over
};

// --language, else VT480_LANGUAGE, else the desktop: Chinese where messages are in the C or POSIX
// locale or no locale is set (the C library then shows no translation either, whatever LANGUAGE
// says), else the first of the UI languages that the window speaks, else English.
LanguageChoice ChooseLanguage(const LanguageSources &sources);

// The sources as this process finds them.
LanguageSources ProcessLanguageSources(std::optional<Language> option);

// The window's language installed on the application for the life of the object, the one place
// that installs translations: for English the program's own catalogue (Qt's texts are English
// untranslated), for Chinese Qt's own catalogues (its texts are written in Chinese). Made after
// the application object and before any window.
class Translations
{
public:
    explicit Translations(Language language);
    ~Translations();
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    Language language() const { return m_language; }

private:
    Language m_language;
    std::unique_ptr<QTranslator> m_own;
    std::unique_ptr<WindowLanguage> m_qt;
};

} // namespace vt480
