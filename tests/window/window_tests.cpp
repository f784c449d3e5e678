#include "window/frm_main.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using namespace vt480;

TEST(WindowScreenshot, WritesWindowPng)
{
    frmMain form;
    form.show();
    const QImage shot = form.grab().toImage();
    ASSERT_TRUE(
        shot.save(QDir(QStringLiteral(WINDOW_SHOT_DIR)).filePath(QStringLiteral("window.png"))));
}
