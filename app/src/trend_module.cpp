#include "app/trend_module.h"

#include "monitor_window/trend.h"

#include <QDir>
#include <QFile>
#ifdef _WIN32
#include "trend_window/trend_window.h"
#else
#include <dlfcn.h>
#endif

namespace vt480 {

QString TrendModulePath(const QString &programDir)
{
    return QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(VT480_TREND_FROM_PROGRAM)));
}

Trend *MakeTrend(const QString &modulePath, const ReadingStore &store, QWidget *parent,
                 QString *reason)
{
#ifdef _WIN32
    // Linked into the program there.
    Q_UNUSED(modulePath);
    Q_UNUSED(reason);
    return vt480_make_trend(store, parent);
#else
    // By its whole path, so that no search path decides which file is loaded. Loading the same
    // file again only counts up the loader's reference to it.
    void *module = ::dlopen(QFile::encodeName(modulePath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        *reason = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    const auto make = reinterpret_cast<MakeTrendFunction>(::dlsym(module, kMakeTrendSymbol));
    if (!make) {
        *reason = QString::fromLocal8Bit(::dlerror());
        ::dlclose(module);
        return nullptr;
    }
    return make(store, parent);
#endif
}

} // namespace vt480
