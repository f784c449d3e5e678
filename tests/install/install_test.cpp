// The installed program as a desktop finds it: the files in their standard places under the
// prefix, the desktop entry and the metadata naming the installed program and icon, the icon files
// showing the window's own icon, and the Debian package carrying the same files.

#include "window/frm_main.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <set>

namespace vt480 {
namespace {

const QString kAppId = QStringLiteral(VT480_APP_ID);
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

struct Finished
{
    int exitCode = -1;
    QString output;
};

Finished RunProgram(const QString &program, const QStringList &args, int boundMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    Finished run;
    if (!process.waitForFinished(boundMs)) {
        process.kill();
        process.waitForFinished();
        run.output = QStringLiteral("did not finish: ") + program;
        return run;
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// Every file under root, as paths relative to it.
std::set<QString> FilesUnder(const QString &root)
{
    std::set<QString> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(root).relativeFilePath(it.next()));
    return files;
}

std::set<QString> ExpectedFiles()
{
    std::set<QString> files = {
        QStringLiteral("bin/vt480-console"),
        QStringLiteral("share/applications/%1.desktop").arg(kAppId),
        QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kAppId),
    };
    if (VT480_HAS_SIM)
        files.insert(QStringLiteral("bin/vt480-sim"));
    for (const int size : kIconSizes)
        files.insert(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId));
    return files;
}

// The keys of the [Desktop Entry] group, read as the desktop does: one key=value per line.
QHash<QString, QString> DesktopEntry(const QString &file)
{
    QHash<QString, QString> keys;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inEntry = false;
    for (const QString &line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (inEntry && eq > 0)
            keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

struct Metainfo
{
    QString id, launchable;
    QStringList binaries;
};

Metainfo ReadMetainfo(const QString &file)
{
    Metainfo info;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return info;
    QXmlStreamReader xml(&in);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("id"))
            info.id = xml.readElementText();
        else if (xml.name() == QLatin1String("launchable"))
            info.launchable = xml.readElementText();
        else if (xml.name() == QLatin1String("binary"))
            info.binaries << xml.readElementText();
    }
    return info;
}

class InstallTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_prefix = new QTemporaryDir;
        ASSERT_TRUE(s_prefix->isValid());
        s_install =
            new Finished(RunProgram(QStringLiteral(VT480_CMAKE),
                                    {QStringLiteral("--install"), QStringLiteral(VT480_BUILD_DIR),
                                     QStringLiteral("--prefix"), s_prefix->path()}));
    }
    static void TearDownTestSuite()
    {
        delete s_install;
        delete s_prefix;
        s_install = nullptr;
        s_prefix = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_install->exitCode, 0) << s_install->output.toStdString(); }

    static QString Installed(const QString &relative) { return s_prefix->filePath(relative); }
    static QString DesktopFile()
    {
        return Installed(QStringLiteral("share/applications/%1.desktop").arg(kAppId));
    }
    static QString MetainfoFile()
    {
        return Installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kAppId));
    }

    static QTemporaryDir *s_prefix;
    static Finished *s_install;
};

QTemporaryDir *InstallTest::s_prefix = nullptr;
Finished *InstallTest::s_install = nullptr;

TEST_F(InstallTest, EveryFileLandsInItsStandardPlaceAndNothingElse)
{
    EXPECT_EQ(FilesUnder(s_prefix->path()), ExpectedFiles());
    QStringList programs = {QStringLiteral("vt480-console")};
    if (VT480_HAS_SIM)
        programs << QStringLiteral("vt480-sim");
    for (const QString &program : programs) {
        SCOPED_TRACE(program.toStdString());
        EXPECT_TRUE(QFileInfo(Installed(QStringLiteral("bin/") + program)).isExecutable());
    }
    for (const int size : kIconSizes) {
        SCOPED_TRACE(size);
        const QImage icon(Installed(
            QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId)));
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon.hasAlphaChannel());
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0); // the tile's rounded corner lets the desk show
    }
}

TEST_F(InstallTest, TheDesktopEntryStartsTheInstalledProgramWithItsIcon)
{
    const auto entry = DesktopEntry(DesktopFile());
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    const QString exec = entry.value(QStringLiteral("Exec"));
    const QString program = exec.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(program, QStringLiteral("vt480-console")); // found on PATH, wherever the prefix is
    EXPECT_TRUE(QFileInfo(Installed(QStringLiteral("bin/") + program)).isExecutable())
        << exec.toStdString();
    EXPECT_EQ(entry.value(QStringLiteral("Icon")), kAppId);
    EXPECT_EQ(entry.value(QStringLiteral("Terminal")), QStringLiteral("false"));
    // Desktops match the running window to its entry by the window's class, the program's name.
    EXPECT_EQ(entry.value(QStringLiteral("StartupWMClass")), program);
    EXPECT_EQ(entry.value(QStringLiteral("Name[zh_CN]")),
              QString::fromUtf8("VT480温度控制器工具软件"));

    const Metainfo meta = ReadMetainfo(MetainfoFile());
    EXPECT_EQ(meta.id, kAppId);
    EXPECT_EQ(meta.launchable, QFileInfo(DesktopFile()).fileName());
    ASSERT_FALSE(meta.binaries.isEmpty());
    for (const QString &binary : meta.binaries) {
        SCOPED_TRACE(binary.toStdString());
        EXPECT_TRUE(QFileInfo(Installed(QStringLiteral("bin/") + binary)).isExecutable());
    }
}

// The installed icon files and the window's icon are one picture.
TEST_F(InstallTest, TheIconFilesShowTheWindowsIcon)
{
    const frmMain form;
    const QIcon windowIcon = form.windowIcon();
    ASSERT_FALSE(windowIcon.isNull());
    for (const QSize &size : windowIcon.availableSizes()) {
        SCOPED_TRACE(size.width());
        const QString file = Installed(
            QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size.width()).arg(kAppId));
        ASSERT_TRUE(QFileInfo::exists(file)) << "no icon file for a size the window draws";
        const QImage installed = QImage(file).convertToFormat(QImage::Format_ARGB32);
        const QImage drawn =
            windowIcon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(installed, drawn);
    }
}

TEST_F(InstallTest, TheDesktopsOwnValidatorsAcceptTheFiles)
{
    const struct
    {
        const char *tool;
        QStringList args;
    } validators[] = {
        {"desktop-file-validate", {DesktopFile()}},
        {"appstreamcli", {QStringLiteral("validate"), QStringLiteral("--no-net"), MetainfoFile()}},
    };
    int ran = 0;
    for (const auto &v : validators) {
        SCOPED_TRACE(v.tool);
        const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(v.tool));
        if (tool.isEmpty())
            continue;
        ++ran;
        const Finished run = RunProgram(tool, v.args);
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    }
    if (ran == 0)
        GTEST_SKIP()
            << "neither desktop-file-validate nor appstreamcli is installed (scripts/setup)";
}

// The Debian package carries the installed files under /usr and depends on the packages the
// programs need at run time.
TEST(DebianPackage, CarriesTheFilesAndDependsOnTheRuntimePackages)
{
    for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (dpkg-dev, scripts/setup)";
    }
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const Finished cpack = RunProgram(
        QStringLiteral(VT480_CPACK),
        {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
         QStringLiteral(VT480_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out.path()});
    ASSERT_EQ(cpack.exitCode, 0) << cpack.output.toStdString();
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << debs.join(QLatin1Char(' ')).toStdString();
    const QString deb = QDir(out.path()).filePath(debs.first());

    const Finished depends = RunProgram(
        QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Depends")});
    ASSERT_EQ(depends.exitCode, 0) << depends.output.toStdString();
    QStringList names;
    for (const QString &item : depends.output.split(QLatin1Char(','), Qt::SkipEmptyParts))
        names << item.trimmed().section(QLatin1Char(' '), 0, 0);
    for (const char *package : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6serialport6",
                                "libc6", "libstdc++6", "fonts-wqy-microhei"}) {
        EXPECT_TRUE(names.contains(QString::fromLatin1(package)))
            << package << " missing from: " << depends.output.toStdString();
    }

    const Finished contents =
        RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
    ASSERT_EQ(contents.exitCode, 0) << contents.output.toStdString();
    std::set<QString> files;
    for (const QString &line : contents.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('d')))
            continue; // directories
        const QString path = line.section(QRegularExpression(QStringLiteral("\\s+")), 5);
        files.insert(path.mid(QStringLiteral("./usr/").size()));
    }
    EXPECT_EQ(files, ExpectedFiles());
}

} // namespace
} // namespace vt480
