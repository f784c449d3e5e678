// The installed program as a desktop and a packager find it: the files in their standard places
// under the prefix, the desktop entry and the metadata naming the installed program and icon, the
// icon files showing the window's own icon, the manual pages, the licence and the changelog.

#include "images.h"
#if VT480_HAS_SIM
#include "sim/options.h"
#endif
#include "installed.h"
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
#if VT480_HAS_QT_SVG
#include <QPainter>
#include <QSvgRenderer>
#endif
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

namespace vt480::install {
namespace {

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
    QString id, launchable, projectLicense, developer;
    QStringList binaries, releases, screenshots;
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
        else if (xml.name() == QLatin1String("project_license"))
            info.projectLicense = xml.readElementText();
        else if (xml.name() == QLatin1String("developer_name"))
            info.developer = xml.readElementText();
        else if (xml.name() == QLatin1String("release"))
            info.releases << xml.attributes().value(QLatin1String("version")).toString();
        else if (xml.name() == QLatin1String("image"))
            info.screenshots << xml.readElementText();
    }
    return info;
}

TEST_F(InstallTest, EveryFileLandsInItsStandardPlaceAndNothingElse)
{
    EXPECT_EQ(FilesUnder(Prefix()), ExpectedFiles());
    for (const QString &program : Programs()) {
        SCOPED_TRACE(program.toStdString());
        EXPECT_TRUE(QFileInfo(Program(program)).isExecutable());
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

TEST_F(InstallTest, TheMetainfoNamesTheLicenceTheDeveloperAScreenshotAndThisRelease)
{
    const Metainfo meta = ReadMetainfo(MetainfoFile());
    EXPECT_EQ(meta.projectLicense, QStringLiteral("MIT"));
    EXPECT_FALSE(meta.developer.isEmpty());
    ASSERT_EQ(meta.screenshots.size(), 1);
    EXPECT_TRUE(meta.screenshots.first().startsWith(QStringLiteral("https://")))
        << meta.screenshots.first().toStdString();
    // The newest release comes first, and it is the version the programs print.
    ASSERT_FALSE(meta.releases.isEmpty());
    EXPECT_EQ(meta.releases.first(), kVersion);
}

// Each installed program has its manual page, and man shows it without a complaint, as lintian
// checks it: the page names the program in plain hyphens (so it can be searched and pasted) and
// carries this version.
TEST_F(InstallTest, EveryProgramsManualPageRendersWithoutWarnings)
{
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        GTEST_SKIP() << "man is not installed (man-db, scripts/setup test)";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    env.insert(QStringLiteral("MANROFFSEQ"), QString());
    env.insert(QStringLiteral("MANPAGER"), QStringLiteral("cat"));
    for (const QString &program : Programs()) {
        SCOPED_TRACE(program.toStdString());
        const QString page = Installed(QStringLiteral("share/man/man1/%1.1.gz").arg(program));
        const Finished checked =
            RunProgram(QStringLiteral("man"),
                       {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                        QStringLiteral("-l"), QStringLiteral("-Tutf8"), QStringLiteral("-Z"), page},
                       env, 30000);
        EXPECT_EQ(checked.exitCode, 0) << checked.all().toStdString();
        EXPECT_TRUE(checked.errors.isEmpty()) << checked.errors.toStdString();

        const Finished shown =
            RunProgram(QStringLiteral("man"), {QStringLiteral("-l"), page}, env, 30000);
        ASSERT_EQ(shown.exitCode, 0) << shown.all().toStdString();
        EXPECT_TRUE(shown.output.contains(QStringLiteral("NAME\n       ") + program +
                                          QStringLiteral(" - ")))
            << shown.output.toStdString();
        EXPECT_TRUE(shown.output.contains(QStringLiteral("--version")));
        EXPECT_TRUE(shown.output.contains(kVersion)) << shown.output.toStdString();
#if VT480_HAS_SIM
        // The simulator's page is written by hand: it must keep up with the option table.
        if (program == QStringLiteral("vt480-sim")) {
            for (const sim::OptionRow &row : sim::OptionTable()) {
                const QString name = QString::fromUtf8(row.name.data(), qsizetype(row.name.size()));
                EXPECT_TRUE(shown.output.contains(QStringLiteral("\n       ") + name))
                    << "the manual page does not describe " << name.toStdString();
            }
        }
#endif
    }
}

// The licence paragraph of a copyright file in the machine-readable form: its continuation lines
// with the leading blank taken off, "." standing for an empty line.
QStringList LicenceParagraph(const QString &copyright, const QString &name)
{
    QStringList text;
    bool inside = false;
    for (const QString &line : copyright.split(QLatin1Char('\n'))) {
        if (line == QStringLiteral("License: ") + name) {
            inside = true;
            text.clear();
        } else if (inside && line.startsWith(QLatin1Char(' '))) {
            text << (line == QStringLiteral(" .") ? QString() : line.mid(1));
        } else {
            inside = false;
        }
    }
    return text;
}

QString ReadText(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

// The package's copyright file says what LICENSE says, so the two cannot drift apart.
TEST_F(InstallTest, TheCopyrightFileCarriesTheLicenceOfTheRepository)
{
    const QString copyright =
        ReadText(Installed(QStringLiteral("share/doc/vt480-console/copyright")));
    EXPECT_EQ(copyright, ReadText(QStringLiteral(VT480_SOURCE_DIR "/debian/copyright")));
    EXPECT_TRUE(copyright.startsWith(QStringLiteral(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")));

    QStringList licence = ReadText(QStringLiteral(VT480_SOURCE_DIR "/LICENSE")).split('\n');
    ASSERT_GE(licence.size(), 4);
    ASSERT_EQ(licence[0], QStringLiteral("MIT License"));
    const QString holder = licence[2].section(QStringLiteral("Copyright (c) "), 1);
    ASSERT_FALSE(holder.isEmpty()) << licence[2].toStdString();
    EXPECT_TRUE(copyright.contains(QStringLiteral("\nCopyright: ") + holder + QLatin1Char('\n')))
        << holder.toStdString();
    licence = licence.mid(4); // the permission notice and the disclaimer
    while (!licence.isEmpty() && licence.last().isEmpty())
        licence.removeLast();
    EXPECT_EQ(LicenceParagraph(copyright, QStringLiteral("Expat")), licence);
}

// The changelog is one Debian can read, and its newest entry is this version.
TEST_F(InstallTest, TheDebianChangelogsNewestEntryIsThisVersion)
{
    for (const char *tool : {"gzip", "dpkg-parsechangelog"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (dpkg-dev, scripts/setup test)";
    }
    const Finished text =
        RunProgram(QStringLiteral("gzip"),
                   {QStringLiteral("-dc"),
                    Installed(QStringLiteral("share/doc/vt480-console/changelog.Debian.gz"))});
    ASSERT_EQ(text.exitCode, 0) << text.all().toStdString();
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("changelog")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write(text.output.toUtf8());
    plain.close();

    const struct
    {
        const char *field;
        QString expected; // a pattern
    } fields[] = {
        {"Source", QStringLiteral("vt480-console")},
        {"Version", QRegularExpression::escape(kVersion) + QStringLiteral("-[0-9]+")},
        {"Distribution", QStringLiteral("unstable")},
        {"Maintainer", QStringLiteral(".+ <[^ ]+@[^ ]+>")},
        {"Date",
         QStringLiteral("[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8} [-+][0-9]{4}")},
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(f.field);
        const Finished value = RunProgram(QStringLiteral("dpkg-parsechangelog"),
                                          {QStringLiteral("-l"), plain.fileName(),
                                           QStringLiteral("-S"), QString::fromLatin1(f.field)});
        ASSERT_EQ(value.exitCode, 0) << value.all().toStdString();
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(f.expected))
                        .match(value.output.trimmed())
                        .hasMatch())
            << value.output.toStdString();
        // dpkg-parsechangelog warns on its standard error about entries it had to guess at.
        EXPECT_TRUE(value.errors.isEmpty()) << value.errors.toStdString();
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

// The scalable icon is the same picture as the drawn one: rendered at the drawn sizes, it differs
// only by the edge smoothing of two renderers.
TEST_F(InstallTest, TheScalableIconShowsTheWindowsIcon)
{
#if VT480_HAS_QT_SVG
    QSvgRenderer svg(
        Installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(kAppId)));
    ASSERT_TRUE(svg.isValid());
    for (const int size : {32, 64, 256}) {
        SCOPED_TRACE(size);
        QImage rendered(size, size, QImage::Format_ARGB32);
        rendered.fill(Qt::transparent);
        QPainter painter(&rendered);
        svg.render(&painter);
        painter.end();
        const QImage drawn =
            ProgramIconPixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(drawn.size(), rendered.size());
        qint64 total = 0;
        int worst = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb a = drawn.pixel(x, y), b = rendered.pixel(x, y);
                const int d =
                    std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                total += d;
                worst = std::max(worst, d);
            }
        }
        const double mean = double(total) / (size * size);
        RecordProperty("mean_" + std::to_string(size), std::to_string(mean));
        EXPECT_LT(mean, 2.0) << "worst " << worst;
    }
#else
    GTEST_SKIP() << "built without Qt Svg (qt6-svg-dev, scripts/setup test)";
#endif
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
        EXPECT_EQ(run.exitCode, 0) << run.all().toStdString();
        // A warning fails neither validator's exit code on its own.
        EXPECT_FALSE(run.all().contains(
            QRegularExpression(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption)))
            << run.all().toStdString();
    }
    if (ran == 0)
        GTEST_SKIP()
            << "neither desktop-file-validate nor appstreamcli is installed (scripts/setup)";
}

} // namespace
} // namespace vt480::install
