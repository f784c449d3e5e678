#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace vt480 {

// Asks where to save in the file dialog, opened at a size that shows its columns whole: the
// path chosen, or empty when the operator cancelled. filter: the filter to start with, and then
// the one chosen.
QString AskSavePath(QWidget *parent, const QString &title, const QString &fileName,
                    const QStringList &filters, QString *filter = nullptr);

} // namespace vt480
