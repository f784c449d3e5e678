// The trend's module as the program loads it: not mapped until the operator first opens the trend,
// then found beside the program and working; and a module that is missing or broken leaves a
// message box in the window's language and everything else working. This program does not link
// the module, as the console does not.

#include "app/language.h"
#include "app/monitor_windows.h"
#include "app/monitored_line.h"
#include "app/trend_module.h"
#include "modal_box.h"
#include "monitor/reading_store.h"
#include "monitor_window/traffic_window.h"
#include "monitor_window/trend.h"
#include "window/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace vt480 {
namespace {

// The names of the files mapped into this process.
QStringList Mapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QString &line : QString::fromLocal8Bit(maps.readAll()).split(QLatin1Char('\n')))
        names << QFileInfo(line.section(QLatin1Char(' '), -1)).fileName();
    names.removeDuplicates();
    return names;
}

QStringList Charts()
{
    return Mapped().filter(QRegularExpression(QStringLiteral("^libQt6Charts\\.so")));
}

TEST(TrendModuleTest, TheChartsComeOnlyWithTheTrendFromBesideTheProgram)
{
    frmMain form;
    MonitoredLine line;
    line.readings().add({1'700'000'000'000, {23.5f, 1, 0, 300, 100, 5, 0}});
    MonitorWindows windows(form, line);
    // Where the console, built beside this test, looks for it.
    windows.setTrendModule(TrendModulePath(QFileInfo(QStringLiteral(VT480_CONSOLE_PATH)).path()));
    form.show();
    windows.showTraffic();
    ASSERT_FALSE(Mapped().filter(QStringLiteral("libQt6Widgets")).isEmpty()) << "no maps read";
    EXPECT_EQ(Charts(), QStringList());
    EXPECT_FALSE(Mapped().contains(QStringLiteral("libvt480-trend.so")));

    windows.trendAction()->trigger();
    ASSERT_NE(windows.trend(), nullptr);
    EXPECT_TRUE(Mapped().contains(QStringLiteral("libvt480-trend.so")));
    EXPECT_NE(Charts(), QStringList());
    EXPECT_TRUE(windows.trend()->isVisible());
    EXPECT_EQ(windows.trend()->windowTitle(), "趋势");
    // The program's calls reach the module's window.
    windows.trend()->setSpan(Trend::OneMinute);
    windows.trend()->refresh();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString reason;
    ASSERT_TRUE(windows.trend()->exportTo(dir.filePath(QStringLiteral("trend.csv")), &reason))
        << reason.toStdString();
    QFile csv(dir.filePath(QStringLiteral("trend.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count('\n'), 2); // the header and the one reading

    // Opened again, the same window comes back.
    Trend *const first = windows.trend();
    first->close();
    windows.showTrend();
    EXPECT_EQ(windows.trend(), first);
    EXPECT_TRUE(first->isVisible());
}

TEST(TrendModuleTest, AMissingOrBrokenModuleSaysSoAndTheRestGoesOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing/libvt480-trend.so"));
    const QString broken = dir.filePath(QStringLiteral("libvt480-trend.so"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a shared object\n");
    }
    const struct
    {
        Language language;
        const char *caption;
        const char *text;
    } languages[] = {
        {Language::Chinese, "趋势", "无法打开趋势窗口：程序的图表模块无法载入。"},
        {Language::English, "Trend",
         "The trend window cannot open: the program's chart module "
         "could not be loaded."},
    };
    for (const auto &l : languages) {
        const Translations translations(l.language);
        for (const QString &module : {missing, broken}) {
            SCOPED_TRACE((QString::fromUtf8(l.caption) + ' ' + module).toStdString());
            frmMain form;
            MonitoredLine line;
            MonitorWindows windows(form, line);
            windows.setTrendModule(module);
            form.show();

            // Asked twice: the box comes each time and nothing is left half made.
            for (int ask = 0; ask < 2; ++ask) {
                const test::SeenBox seen =
                    test::ReadModalBox([&] { windows.trendAction()->trigger(); });
                EXPECT_EQ(seen.shown, 1);
                EXPECT_EQ(seen.caption, QString::fromUtf8(l.caption));
                EXPECT_EQ(seen.text, QString::fromUtf8(l.text));
                EXPECT_EQ(seen.icon, QMessageBox::Warning);
                EXPECT_TRUE(seen.informative.contains(module)) << seen.informative.toStdString();
                EXPECT_EQ(windows.trend(), nullptr);
            }
            windows.trafficAction()->trigger();
            ASSERT_NE(windows.traffic(), nullptr);
            EXPECT_TRUE(windows.traffic()->isVisible());
            EXPECT_TRUE(form.isVisible());
        }
    }
}

} // namespace
} // namespace vt480
