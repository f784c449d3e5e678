#include "monitor_window/save_dialog.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace vt480 {

namespace {

// Qt's own file dialog comes at a size where the name, size, type and date columns are cut
// short; the platform's dialog, where there is one, keeps its own size.
void Widen(QFileDialog &dialog)
{
    const QFontMetrics metrics = dialog.fontMetrics();
    const int wide = metrics.averageCharWidth();
    dialog.resize(dialog.sizeHint().expandedTo(QSize(wide * 110, metrics.height() * 26)));
    auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!details)
        return;
    QHeaderView *header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

} // namespace

QString AskSavePath(QWidget *parent, const QString &title, const QString &fileName,
                    const QStringList &filters, QString *filter)
{
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (filter && !filter->isEmpty())
        dialog.selectNameFilter(*filter);
    dialog.selectFile(fileName);
    Widen(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (filter)
        *filter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

} // namespace vt480
