#pragma once

#include <QLocale>
#include <QStringList>
#include <memory>
#include <vector>

class QTranslator;

namespace vt480 {

// The window's language for what Qt itself says in it: the file dialogs, the context menus of
// the entries and the hex boxes, the buttons of the message boxes and the serial port's own
// reasons. Qt's catalogues for that language are installed on the application for the life of
// the object, and the language's locale is the default one (the file dialog's dates and sizes).
class WindowLanguage
{
public:
    explicit WindowLanguage(const QLocale &language = QLocale(QLocale::Chinese, QLocale::China));
    ~WindowLanguage();
    WindowLanguage(const WindowLanguage &) = delete;
    WindowLanguage &operator=(const WindowLanguage &) = delete;

    // The catalogues found and installed ("qtbase", "qtserialport"); one that is missing leaves
    // its texts in English.
    QStringList loaded() const { return m_loaded; }

private:
    QLocale m_previous;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    QStringList m_loaded;
};

} // namespace vt480
