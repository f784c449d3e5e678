#include "monitor_window/whole_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

namespace vt480 {
namespace {

// The reasons a save failed, in the window's language.
class Save
{
    Q_DECLARE_TR_FUNCTIONS(vt480::SaveWhole)
};

// The system's reasons come in English and sometimes as "Unknown error"; the window says its own.
QString ReasonOf(QFileDevice::FileError error, const QString &path)
{
    switch (error) {
    case QFileDevice::ResourceError:
        return Save::tr("磁盘空间不足");
    case QFileDevice::OpenError: {
        const QFileInfo target(path);
        if (target.isDir())
            return Save::tr("该名称已是一个文件夹");
        const QFileInfo folder(target.absolutePath());
        if (!folder.isDir())
            return Save::tr("文件夹不存在");
        return Save::tr("无法在该文件夹中建立文件（没有写入权限或磁盘只读）");
    }
    case QFileDevice::RenameError:
        return Save::tr("无法替换原有文件");
    case QFileDevice::PermissionsError:
        return Save::tr("没有写入权限");
    default:
        return Save::tr("写入文件时出错");
    }
}

} // namespace

bool SaveWhole(const QString &path, const std::function<bool(QIODevice &)> &write, QString *reason)
{
    QSaveFile file(path);
    // Never write into the old file in place, even where no temporary file can be made beside it.
    file.setDirectWriteFallback(false);
    bool ok = file.open(QIODevice::WriteOnly) && write(file) && file.commit();
    if (ok)
        return true;
    // Taken before the temporary file goes, which would put an error of its own in its place.
    const QFileDevice::FileError error = file.error();
    if (file.isOpen())
        file.cancelWriting();
    if (reason)
        *reason = ReasonOf(error, path);
    return false;
}

} // namespace vt480
