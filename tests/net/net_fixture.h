#pragma once

// The console in this process, offscreen, with COM1 naming a server on a loopback port (the
// simulator or another program, started as the support library starts the simulator: it prints
// the device name it is opened by first).

#include "console_fixture.h"
#include "simulator.h"

#include <QStringList>
#include <functional>

namespace vt480::testing {

inline const QString kPortClosed = QStringLiteral("打开串口出错，请确定串口是否已被占用");

class ServerConsoleTest : public ConsoleTest
{
protected:
    // Starts the console with COM1 on the device; at start-up it connects.
    void StartUpOn(const QString &device)
    {
        qputenv("VT480_COM1", device.toUtf8());
        StartUp();
        ASSERT_TRUE(comm->PortOpen()) << boxes.texts().join('\n').toStdString();
        ASSERT_TRUE(boxes.shown.empty());
    }

    // Clicks and waits for the console to have handled the next serial event.
    bool ClickForReply(QPushButton *button)
    {
        const int before = form->lblErrCounter->text().toInt();
        button->click();
        return WaitFor([&] { return form->lblErrCounter->text().toInt() > before; }, 10000);
    }

    QStringList Values() const
    {
        QStringList values;
        for (QLineEdit *box : form->txtValue)
            values << box->text();
        return values;
    }

    // Cycles every 100 ms until a few replies are in, then waits for the connection to go (the
    // test cuts it) and for what the console says then.
    void CycleUntilCut(const std::function<void()> &cut)
    {
        form->txtTimerSet->setText(QStringLiteral("100"));
        form->cmdOneM->click();
        ASSERT_TRUE(WaitFor([&] { return form->lblErrCounter->text().toInt() >= 4; }, 10000));
        cut();
        ASSERT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }, 10000));
        Spin(500); // more ticks: the cycle is paused, no further message
        EXPECT_EQ(boxes.texts(), QStringList{kPortClosed});
        EXPECT_FALSE(comm->PortOpen());
        EXPECT_FALSE(State().CycleOn);
        EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
    }
};

} // namespace vt480::testing
