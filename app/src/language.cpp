/*
 * Settles which language the window speaks and installs the translations for it.
 * ProcessLanguageSources gathers the option, the environment and the desktop's list;
 * ChooseLanguage ranks them by its argument alone, without reading the environment. Translations
 * then acts on the choice for as long as it lives.
 */
#include "app/language.h"

#include "window/window_language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

namespace vt480 {

namespace {

Q_LOGGING_CATEGORY(lcLanguage, "vt480.language")

// The language part of a locale or language name: "zh" of "zh_CN.UTF-8", "zh-Hans-CN" or "zh".
QString LanguagePart(const QString &name)
{
    qsizetype end = 0;
    while (end < name.size() && name[end].isLetter())
        ++end;
    // A name that does not start with a letter gives an empty part, which matches no language.
    return name.left(end).toLower();
}

// The C library's untranslated locale: "C", "POSIX", "C.UTF-8".
bool IsPlainLocale(const QString &name)
{
    const QString part = LanguagePart(name);
    return part == QLatin1String("c") || part == QLatin1String("posix");
}

// Nothing for a language the window does not speak, so that the caller tries the next: of "de-DE",
// "en-US" the first gives nothing and the second English.
std::optional<Language> SpokenIn(const QString &uiLanguage)
{
    if (IsPlainLocale(uiLanguage))
        return Language::Chinese;
    const QString part = LanguagePart(uiLanguage);
    if (part == QLatin1String("zh"))
        return Language::Chinese;
    if (part == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

} // namespace

std::optional<Language> LanguageNamed(const QString &name)
{
    if (name.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0)
        return Language::Chinese;
    if (name.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        return Language::English;
    return std::nullopt;
}

LanguageChoice ChooseLanguage(const LanguageSources &sources)
{
    LanguageChoice choice;
    if (sources.option) {
        choice.language = *sources.option;
        return choice;
    }
    if (!sources.variable.isEmpty()) {
        if (const auto named = LanguageNamed(sources.variable)) {
            choice.language = *named;
            return choice;
        }
        // A bad value does not end the choice: the warning stays in it while the desktop's
        // settings decide below.
        choice.warning = QStringLiteral("VT480_LANGUAGE=%1 is neither zh nor en; the desktop's "
                                        "language is used")
                             .arg(sources.variable);
    }
    // An empty locale means that none is set and gives Chinese; no value at all skips this test
    // and leaves the UI languages to decide.
    if (sources.messagesLocale &&
        (sources.messagesLocale->isEmpty() || IsPlainLocale(*sources.messagesLocale))) {
        choice.language = Language::Chinese;
        return choice;
    }
    // Stands when the list is empty or names no language the window speaks.
    choice.language = Language::English;
    for (const QString &uiLanguage : sources.uiLanguages) {
        if (const auto spoken = SpokenIn(uiLanguage)) {
            choice.language = *spoken;
            break;
        }
    }
    return choice;
}

LanguageSources ProcessLanguageSources(std::optional<Language> option)
{
    LanguageSources sources;
    sources.option = option;
    sources.variable = qEnvironmentVariable("VT480_LANGUAGE");
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    sources.messagesLocale = QString();
    // A variable set to nothing counts as unset: an empty LC_ALL with LANG=zh_CN.UTF-8 gives
    // zh_CN.UTF-8.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            sources.messagesLocale = value;
            break;
        }
    }
#endif
    sources.uiLanguages = QLocale::system().uiLanguages();
    return sources;
}

Translations::Translations(Language language) : m_language(language)
{
    if (language == Language::Chinese) {
        m_qt = std::make_unique<WindowLanguage>();
    } else {
        m_own = std::make_unique<QTranslator>();
        if (m_own->load(QStringLiteral(":/i18n/vt480_en.qm")))
            QCoreApplication::installTranslator(m_own.get());
        else
            qCWarning(lcLanguage) << "the English catalogue is not built into the program";
    }
}

Translations::~Translations()
{
    // Null for Chinese. After a failed load the translator was not installed, and removing it does
    // nothing.
    if (m_own)
        QCoreApplication::removeTranslator(m_own.get());
}

} // namespace vt480
