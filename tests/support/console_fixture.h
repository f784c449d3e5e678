#pragma once

// The console under test: the real window offscreen, the real serial control on a pseudo-terminal
// whose other end the test holds as the controller, and message boxes recorded through the seam.

#include "app/window_view.h"
#include "hex.h"
#include "pty_pair.h"
#include "recording_boxes.h"
#include "serial/qt_serial_control.h"
#include "wait.h"
#include "window/frm_main.h"
#include "window/hex_text_edit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vt480::testing {

using vt480::test::Hex;
using vt480::test::PtyPair;
using vt480::test::RecordingBoxes;
using vt480::test::Spin;
using vt480::test::WaitFor;

class ConsoleTest : public ::testing::Test
{
protected:
    // COM1 is the pseudo-terminal unless a test points it elsewhere before start-up.
    void SetUp() override
    {
        pty = std::make_unique<PtyPair>();
        ASSERT_TRUE(pty->isValid());
        qputenv("VT480_COM1", pty->slavePath().toLocal8Bit());
        qunsetenv("VT480_COM2");
    }

    void TearDown() override
    {
        console.reset();
        comm.reset();
        form.reset();
        qunsetenv("VT480_COM1");
        qunsetenv("VT480_COM2");
    }

    void StartUp()
    {
        form = std::make_unique<frmMain>();
        comm = std::make_unique<QtSerialControl>();
        comm->setPortList(ports);
        console = std::make_unique<WindowConsole>(*form, *comm, boxes);
        console->Form_Load();
    }

    // Every byte the console has put on the line within a short while.
    QByteArray Sent(int settleMs = 100)
    {
        Spin(settleMs);
        return pty->readAvailable();
    }

    // The controller answers; the bytes reach the console through the event loop.
    void Reply(const QByteArray &bytes) { pty->write(bytes); }

    QString Text(QLineEdit *box) const { return box->text(); }
    QString Text(HexTextEdit *box) const { return box->toPlainText(); }
    const ConsoleState &State() const { return console->state(); }

    std::unique_ptr<PtyPair> pty;
    // The serial ports the system would report: none unless a test plugs some in, so that no
    // COM number reaches a port of the machine's own.
    PortList ports = [] { return QList<SystemPort>(); };
    RecordingBoxes boxes;
    std::unique_ptr<frmMain> form;
    std::unique_ptr<QtSerialControl> comm;
    std::unique_ptr<Console> console;
};

} // namespace vt480::testing
