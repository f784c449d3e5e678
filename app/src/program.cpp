/*
 * Sets the application's name and font, holds the line's readings while a search scans, and starts
 * listening and loads the console before showing the window.
 */
#include "app/program.h"

#include <QApplication>

namespace vt480 {

void PrepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("vt480-console"));
    QApplication::setFont(frmMain::WindowFont());
}

Program::Program(Language language) : translations(language)
{
    QObject::connect(&search, &ControllerSearch::scanning, &search,
                     [this](bool active) { line.holdReadings(active); });
}

void Program::Start()
{
    line.listenTo(console);
    console.Form_Load();
    form.show();
}

} // namespace vt480
