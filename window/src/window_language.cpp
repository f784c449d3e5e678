/*
 * Puts the whole process into one language for the lifetime of an object: the constructor changes
 * the default locale and installs Qt's translators, and the destructor undoes both.
 */
#include "window/window_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

namespace vt480 {

namespace {

Q_LOGGING_CATEGORY(lcLanguage, "vt480.language")

// Qt's own catalogues that the console's windows draw on, as the system's Qt translations
// package installs them beside Qt.
const char *const kCatalogues[] = {"qtbase", "qtserialport"};

} // namespace

// A default-constructed QLocale copies the current default, so it must be taken before
// setDefault() replaces it.
WindowLanguage::WindowLanguage(const QLocale &language) : m_previous(QLocale())
{
    QLocale::setDefault(language);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalogue : kCatalogues) {
        auto translator = std::make_unique<QTranslator>();
        // Falls back to less specific names: de_AT can end up with qtbase_de.qm. A missing
        // catalogue is skipped, not fatal.
        if (!translator->load(language, QString::fromLatin1(catalogue), QStringLiteral("_"), dir)) {
            qCDebug(lcLanguage) << "no" << catalogue << "catalogue for" << language.name() << "in"
                                << dir;
            continue;
        }
        // Qt keeps only this raw pointer; moving the unique_ptr below leaves the address
        // unchanged.
        QCoreApplication::installTranslator(translator.get());
        m_loaded << QString::fromLatin1(catalogue);
        m_translators.push_back(std::move(translator));
    }
}

WindowLanguage::~WindowLanguage()
{
    for (const auto &translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
    QLocale::setDefault(m_previous);
}

} // namespace vt480
