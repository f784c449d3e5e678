// The Debian package as a packager checks it: built from this build with CPack, it carries the
// installed files under /usr, depends on the packages the programs and the trend's module need at
// run time, and lintian finds nothing to warn about.

#include "installed.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace vt480::install {
namespace {

// Builds the package once for the suite and gives each test its path in m_deb. SetUp goes in a
// fixed order: a missing tool skips the test, a failed cpack run fails it with cpack's output, and
// only then is the directory searched. The path is looked up again for each test because gtest
// makes a new fixture object each time.
class DebianPackage : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Stops at the first missing tool and leaves s_out and s_cpack null, so SetUp must look at
        // s_missing before it touches either pointer.
        for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps", "file"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                s_missing = QString::fromLatin1(tool);
                return;
            }
        }
        s_out = new QTemporaryDir;
        s_cpack = new Finished(
            RunProgram(QStringLiteral(VT480_CPACK),
                       {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                        QStringLiteral(VT480_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
                        s_out->path()}));
    }
    static void TearDownTestSuite()
    {
        delete s_cpack;
        delete s_out;
        s_cpack = nullptr;
        s_out = nullptr;
    }
    void SetUp() override
    {
        if (!s_missing.isEmpty())
            GTEST_SKIP() << s_missing.toStdString()
                         << " is not installed (dpkg-dev, file: scripts/setup test)";
        ASSERT_EQ(s_cpack->exitCode, 0) << s_cpack->all().toStdString();
        const QStringList debs =
            QDir(s_out->path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
        // The directory is new and used by this suite alone, so a single .deb is the one just
        // built; with two, first() would be a guess.
        ASSERT_EQ(debs.size(), 1) << debs.join(QLatin1Char(' ')).toStdString();
        m_deb = QDir(s_out->path()).filePath(debs.first());
    }

    QString m_deb;

private:
    static QString s_missing;
    static QTemporaryDir *s_out;
    static Finished *s_cpack;
};

QString DebianPackage::s_missing;
QTemporaryDir *DebianPackage::s_out = nullptr;
Finished *DebianPackage::s_cpack = nullptr;

TEST_F(DebianPackage, CarriesTheFilesAndDependsOnTheRuntimePackages)
{
    const Finished depends = RunProgram(
        QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_deb, QStringLiteral("Depends")});
    ASSERT_EQ(depends.exitCode, 0) << depends.all().toStdString();
    QStringList names;
    // Keeps the name and drops the version: "libc6 (>= 2.34), libstdc++6" gives libc6 and
    // libstdc++6. Without the trim, the space after a comma would make the first section empty.
    for (const QString &item : depends.output.split(QLatin1Char(','), Qt::SkipEmptyParts))
        names << item.trimmed().section(QLatin1Char(' '), 0, 0);
    // Further dependencies are allowed. The fonts and the translations are data that no program
    // links against, so a scan of linked libraries alone would not find them.
    for (const char *package :
         {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6serialport6", "libqt6charts6",
          "libc6", "libstdc++6", "fonts-wqy-microhei", "qt6-translations-l10n"}) {
        EXPECT_TRUE(names.contains(QString::fromLatin1(package)))
            << package << " missing from: " << depends.output.toStdString();
    }

    const Finished contents =
        RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), m_deb});
    ASSERT_EQ(contents.exitCode, 0) << contents.all().toStdString();
    std::set<QString> files;
    for (const QString &line : contents.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('d')))
            continue; // directories
        // Fields 0 to 4 are mode, owner, size, date and time; the path is everything from field 5
        // on, so a space inside it survives. "./usr/bin/vt480-console" then becomes
        // "bin/vt480-console", the form ExpectedFiles uses.
        const QString path = line.section(QRegularExpression(QStringLiteral("\\s+")), 5);
        files.insert(path.mid(QStringLiteral("./usr/").size()));
    }
    EXPECT_EQ(files, ExpectedFiles());

    const Finished version = RunProgram(
        QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_deb, QStringLiteral("Version")});
    // The hyphen ends the upstream version: for 1.2, the package version 1.2-1 matches and 1.20-1
    // does not.
    EXPECT_TRUE(version.output.startsWith(kVersion + QLatin1Char('-')))
        << version.output.toStdString();
}

// What a Debian maintainer runs first: no error and no warning, only notes for information.
TEST_F(DebianPackage, LintianFindsNoErrorAndNoWarning)
{
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty())
        GTEST_SKIP() << "lintian is not installed (scripts/setup package)";
    const Finished run = RunProgram(lintian, {m_deb});
    // Multiline lets ^ and $ match at each line of the report, not just at its two ends. Lines
    // with other tags, such as I: or N:, pass.
    const QRegularExpression complaint(QStringLiteral("^[EW]: .*$"),
                                       QRegularExpression::MultilineOption);
    QStringList complaints;
    for (auto it = complaint.globalMatch(run.all()); it.hasNext();)
        complaints << it.next().captured();
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join(QLatin1Char('\n')).toStdString();
    // lintian exits 2 when it could not check the package at all.
    EXPECT_NE(run.exitCode, 2) << run.all().toStdString();
    // A run that crashed or timed out may have printed no complaint, and would otherwise pass as a
    // good report.
    EXPECT_NE(run.exitCode, -1) << run.all().toStdString();
}

} // namespace
} // namespace vt480::install
