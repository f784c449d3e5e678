/*
 * Runs programs under a time limit and installs the build once, so that tests can compare what
 * lands on disk with what is expected. RunProgram folds a failed start, a timeout and a crash into
 * exit code -1, so a caller has one number to check. The suite's set-up keeps the temporary prefix
 * and the install's result in statics; SetUp checks that result before each test, and the path
 * helpers build names under the prefix.
 */
#include "installed.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <unistd.h>

namespace vt480::install {

void CloseInheritedDescriptors(QProcess &process)
{
    // Runs in the child between fork and exec, so the test keeps its own descriptors. The range
    // starts at 3 because 0, 1 and 2 carry the program's input and output.
    process.setChildProcessModifier([] { ::close_range(3, ~0U, 0); });
}

Finished RunProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                    int boundMs)
{
    QProcess process;
    process.setProcessEnvironment(env);
    CloseInheritedDescriptors(process);
    process.start(program, args);
    Finished run;
    // False also when the program could not be started. The second wait reaps the killed child;
    // exitCode keeps its initial -1, and partial output is dropped.
    if (!process.waitForFinished(boundMs)) {
        process.kill();
        process.waitForFinished();
        run.errors =
            QStringLiteral("did not finish: ") + program + QLatin1Char(' ') + process.errorString();
        return run;
    }
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    // After a crash exitCode() has no meaning, so -1 replaces it.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

QStringList Programs()
{
    QStringList programs = {QStringLiteral("vt480-console")};
    if (VT480_HAS_SIM)
        programs << QStringLiteral("vt480-sim");
    if (VT480_HAS_CLI)
        programs << QStringLiteral("vt480");
    return programs;
}

std::set<QString> ExpectedFiles()
{
    std::set<QString> files = {
        QStringLiteral("share/applications/%1.desktop").arg(kAppId),
        QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kAppId),
        QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(kAppId),
        QStringLiteral("share/doc/vt480-console/copyright"),
        QStringLiteral("share/doc/vt480-console/changelog.Debian.gz"),
        QStringLiteral("share/lintian/overrides/vt480-console"),
        QStringLiteral(VT480_TREND_INSTALLED),
    };
    for (const QString &program : Programs()) {
        files.insert(QStringLiteral("bin/") + program);
        files.insert(QStringLiteral("share/man/man1/%1.1.gz").arg(program));
    }
    // The size fills both %1 places: 16 gives share/icons/hicolor/16x16/apps.
    for (const int size : kIconSizes)
        files.insert(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId));
    return files;
}

std::set<QString> FilesUnder(const QString &root)
{
    std::set<QString> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(root).relativeFilePath(it.next()));
    return files;
}

QTemporaryDir *InstallTest::s_prefix = nullptr;
Finished *InstallTest::s_install = nullptr;

void InstallTest::SetUpTestSuite()
{
    s_prefix = new QTemporaryDir;
    ASSERT_TRUE(s_prefix->isValid());
    s_install = new Finished(RunProgram(
        QStringLiteral(VT480_CMAKE), {QStringLiteral("--install"), QStringLiteral(VT480_BUILD_DIR),
                                      QStringLiteral("--prefix"), s_prefix->path()}));
}

void InstallTest::TearDownTestSuite()
{
    // Deleting the QTemporaryDir also removes the installed tree from disk.
    delete s_install;
    delete s_prefix;
    s_install = nullptr;
    s_prefix = nullptr;
}

void InstallTest::SetUp()
{
    ASSERT_EQ(s_install->exitCode, 0) << s_install->all().toStdString();
}

QString InstallTest::Installed(const QString &relative)
{
    return s_prefix->filePath(relative);
}

QString InstallTest::DesktopFile()
{
    return Installed(QStringLiteral("share/applications/%1.desktop").arg(kAppId));
}

QString InstallTest::MetainfoFile()
{
    return Installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kAppId));
}

QString InstallTest::Prefix()
{
    return s_prefix->path();
}

} // namespace vt480::install
