#pragma once

// What the install tests share: running a program with a bound on its time, and the build
// installed once into a temporary prefix for every test of the suite.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace vt480::install {

inline const QString kAppId = QStringLiteral(VT480_APP_ID);
inline const QString kVersion = QStringLiteral(VT480_VERSION);
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

struct Finished
{
    int exitCode = -1; // -1 also when it crashed or did not finish in time
    QString output;    // standard output
    QString errors;    // standard error, or why it did not run
    QString all() const { return output + errors; }
};

// Closes the test's own descriptors above 2 in the child before it starts the program.
void CloseInheritedDescriptors(QProcess &process);

// Runs program to its end, at most boundMs. Descriptors of the test above 2 are closed in the
// child, so what the program holds is what it opened itself.
Finished RunProgram(const QString &program, const QStringList &args,
                    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                    int boundMs = 120000);

// The programs the build installs: the console, then the simulator and the command-line
// program when they are built.
QStringList Programs();

// Every file the install puts under its prefix, relative to it.
std::set<QString> ExpectedFiles();

// Every file under root, as paths relative to it.
std::set<QString> FilesUnder(const QString &root);

// The build, installed once into a temporary prefix for the whole suite.
class InstallTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static QString Installed(const QString &relative);
    static QString Program(const QString &name) { return Installed(QStringLiteral("bin/") + name); }
    static QString DesktopFile();
    static QString MetainfoFile();
    static QString Prefix();

private:
    static QTemporaryDir *s_prefix;
    static Finished *s_install;
};

} // namespace vt480::install
