#pragma once

#include <QCoreApplication>
#include <QString>

class QWidget;

namespace vt480 {

class ReadingStore;
class Trend;

// Where the program finds the trend window's module: in its private library directory, by the
// same path from the program's own directory as installed and in the build tree.
QString TrendModulePath(const QString &programDir = QCoreApplication::applicationDirPath());

// Loads the module at modulePath (once; it stays loaded to the end, as the windows it makes live
// in it) and makes a trend window over the store with it. nullptr, with the loader's reason, when
// the module is not there or is not one.
Trend *MakeTrend(const QString &modulePath, const ReadingStore &store, QWidget *parent,
                 QString *reason);

} // namespace vt480
