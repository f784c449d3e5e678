#include "window/frm_main.h"

#include <QApplication>
#include <gtest/gtest.h>

// Tests of the window and of the console on it run under the program's own name and font, on
// Qt's offscreen platform unless another is asked for.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("vt480-console"));
    QApplication::setFont(vt480::frmMain::WindowFont());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
