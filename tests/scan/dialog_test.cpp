// The search for controllers as the operator meets it: the dialog beside the real window, on the
// window's own port and serial control, against simulated controllers or a silent line.

#include "app/controller_search.h"
#include "e2e/e2e_fixture.h"
#include "protocol/device.h"
#include "scan_window/scan_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace vt480::testing {
namespace {

const std::vector<qint32> kRates(kBaudRates.begin(), kBaudRates.end());

// The rows of the table of what answered, each as "baud address info".
QStringList Rows(const ScanDialog &dialog)
{
    QStringList rows;
    const QTableWidget *table = dialog.table();
    for (int r = 0; r < table->rowCount(); ++r)
        rows << QStringLiteral("%1 %2 %3")
                    .arg(table->item(r, 0)->text(), table->item(r, 1)->text(),
                         table->item(r, 2)->text());
    return rows;
}

// Only these rates ticked, and the address range when one is given.
void Choose(ScanDialog &dialog, std::vector<qint32> rates, int first = 0, int last = 0)
{
    for (size_t i = 0; i < kRates.size(); ++i)
        dialog.rateBox(i)->setChecked(std::count(rates.begin(), rates.end(), kRates[i]) > 0);
    dialog.rangeBox()->setChecked(first > 0);
    if (first > 0) {
        dialog.firstAddress()->setValue(first);
        dialog.lastAddress()->setValue(last);
    }
}

// The console on the real window with the search wired to it, as the program has them.
class SearchTest : public E2eTest
{
protected:
    void TearDown() override
    {
        search.reset();
        E2eTest::TearDown();
    }

    // The window started up (COM1 at 9600, on the simulator when it has options) and shown.
    void Open(const std::vector<std::string> &simOptions)
    {
        if (!simOptions.empty()) {
            ASSERT_TRUE(sim.start(simOptions)) << sim.error();
            qputenv("VT480_COM1", QByteArray::fromStdString(sim.path()));
        }
        StartUp();
        QObject::connect(comm.get(), &SerialControl::OnComm, comm.get(),
                         [this] { seen.push_back(Snapshot()); });
        search = std::make_unique<ControllerSearch>(*form, *comm, *console);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void OpenDialog(const std::vector<std::string> &simOptions)
    {
        Open(simOptions);
        if (::testing::Test::HasFatalFailure())
            return;
        search->show();
        dialog = search->dialog();
        ASSERT_NE(dialog, nullptr);
    }

    // The dialog with COM1 on a line where nothing answers; what the scan sends is read from
    // silent.
    void OpenDialogOnASilentLine()
    {
        ASSERT_TRUE(silent.isValid());
        qputenv("VT480_COM1", silent.slavePath().toLocal8Bit());
        OpenDialog({});
    }

    bool Finish(int boundMs = 20000)
    {
        return WaitFor([&] { return !dialog->scanning(); }, boundMs);
    }

    std::unique_ptr<ControllerSearch> search;
    ScanDialog *dialog = nullptr;
    PtyPair silent;
};

TEST_F(SearchTest, FindsAControllerAtAnotherRateAndUseTakesItIntoTheWindow)
{
    Open({"--baud", "19200", "--address", "7"});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(comm->Settings(), "9600,N,8,1");
    // The form as it looks while another window is active, as it will beside the dialog.
    {
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    }
    const QImage before = form->grab().toImage();
    const int16_t threshold = comm->RThreshold();

    // The form's menu and Ctrl+F open it, beside the window and over none of its controls.
    ASSERT_EQ(form->actions().size(), 1);
    EXPECT_EQ(form->actions()[0]->text(), "查找控制器…");
    EXPECT_EQ(form->contextMenuPolicy(), Qt::ActionsContextMenu);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    dialog = search->dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_TRUE(dialog->isActiveWindow());
    EXPECT_EQ(form->grab().toImage(), before);
    for (size_t i = 0; i < kRates.size(); ++i)
        EXPECT_TRUE(dialog->rateBox(i)->isChecked()) << kRates[i];
    EXPECT_FALSE(dialog->rangeBox()->isChecked());

    // Return starts it; the cycle is held and the window takes no click meanwhile. The program
    // holds the trend's readings for as long as the search says it has the line.
    std::vector<bool> told;
    QObject::connect(search.get(), &ControllerSearch::scanning, search.get(),
                     [&](bool active) { told.push_back(active); });
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(dialog->scanning());
    EXPECT_FALSE(console->Timer2().Enabled());
    EXPECT_TRUE(dialog->cycleNote()->isVisible());
    const int64_t cycles = State().CycleCount;
    QTest::mouseClick(form->comDoOnce, Qt::LeftButton);
    EXPECT_EQ(State().CycleCount, cycles);
    ASSERT_TRUE(Finish()) << Story();

    EXPECT_EQ(Rows(*dialog), QStringList{"19200 7 VT480-V1.00"});
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_EQ(dialog->progress()->value(), dialog->progress()->maximum());
    EXPECT_EQ(dialog->resultLabel()->text(), "找到 1 个控制器。");
    EXPECT_FALSE(dialog->cycleNote()->isVisible());
    // The line is the operator's again, as it was, and the console saw nothing of the scan.
    EXPECT_TRUE(console->Timer2().Enabled());
    EXPECT_EQ(comm->Settings(), "9600,N,8,1");
    EXPECT_TRUE(comm->PortOpen());
    EXPECT_EQ(comm->RThreshold(), threshold);
    EXPECT_TRUE(seen.empty()) << Story();

    // The first row is selected; Return takes it and closes the dialog.
    EXPECT_TRUE(dialog->table()->item(0, 0)->isSelected());
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(form->Combo2->currentText(), "19200");
    EXPECT_EQ(comm->Settings(), "19200,N,8,1");
    EXPECT_TRUE(comm->PortOpen());
    EXPECT_EQ(Text(form->txtStationID), "7");
    EXPECT_EQ(State().CommRate, 19200);

    // The next single read reaches it.
    MarkValueBoxes();
    ASSERT_TRUE(ClickForReply(form->comDoOnce)) << Story();
    const std::array<QString, 7> values = Values();
    for (size_t row = 1; row < values.size(); ++row)
        EXPECT_EQ(values[row], kFactoryRows[row - 1]) << "txtValue(" << row << ")";
}

TEST_F(SearchTest, TwoControllersOnOneLineGarbleTheAddressReadAndTheRangeFindsBoth)
{
    OpenDialog({"--baud", "9600", "--address", "3,9"});
    if (HasFatalFailure())
        return;

    // The address read alone hears only the two answers over each other.
    Choose(*dialog, {9600});
    dialog->startButton()->click();
    ASSERT_TRUE(Finish()) << Story();
    EXPECT_TRUE(Rows(*dialog).isEmpty());
    const QString said = dialog->resultLabel()->text();
    EXPECT_TRUE(said.contains("9600 波特下读地址的应答混乱")) << said.toStdString();
    EXPECT_TRUE(said.contains("逐个试地址")) << said.toStdString();
    EXPECT_TRUE(said.endsWith("在 9600 波特下都没有控制器应答。")) << said.toStdString();

    Choose(*dialog, {9600}, 1, 10);
    dialog->startButton()->click();
    ASSERT_TRUE(Finish()) << Story();
    EXPECT_EQ(Rows(*dialog), (QStringList{"9600 3 VT480-V1.00", "9600 9 VT480-V1.00"}));
    EXPECT_TRUE(dialog->resultLabel()->text().endsWith("找到 2 个控制器。"));
    // Each address of the range was asked once.
    const QList<QByteArray> requests = Requests();
    for (int a = 1; a <= 10; ++a) {
        const QByteArray read = QByteArray(1, char(a)) + QByteArray::fromHex("0300000001");
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [&](const QByteArray &r) { return r.startsWith(read); }),
                  1)
            << "address " << a;
    }
}

TEST_F(SearchTest, ASilentLineEndsWithNoControllerAtEveryRate)
{
    OpenDialogOnASilentLine();
    if (HasFatalFailure())
        return;
    silent.readAvailable();

    dialog->startButton()->click();
    ASSERT_TRUE(Finish()) << Story();
    EXPECT_EQ(dialog->resultLabel()->text(),
              "在 2400、4800、9600、19200、38400 波特下都没有控制器应答。");
    EXPECT_EQ(dialog->progress()->value(), dialog->progress()->maximum());
    // One address read at each rate, and nothing else.
    const QByteArray addressRead = QByteArray::fromHex("FA0300000001");
    const QByteArray sent = silent.readAvailable();
    EXPECT_EQ(sent.count(addressRead), 5) << sent.toHex(' ').toStdString();
    EXPECT_EQ(sent.size(), 5 * 8);
    EXPECT_EQ(comm->Settings(), "9600,N,8,1");
    EXPECT_TRUE(comm->PortOpen());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SearchTest, EscapeCancelsThenClosesAndClosingEndsTheScan)
{
    OpenDialogOnASilentLine();
    if (HasFatalFailure())
        return;
    Choose(*dialog, kRates, 1, 250);

    // Escape during a scan cancels it at once: nothing more goes on the line.
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(dialog->scanning());
    Spin(200);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->scanning());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->resultLabel()->text(), "查找已取消。");
    EXPECT_TRUE(console->Timer2().Enabled());
    EXPECT_EQ(comm->Settings(), "9600,N,8,1");
    Spin(100);
    silent.readAvailable();
    Spin(300);
    EXPECT_TRUE(silent.readAvailable().isEmpty());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());

    // Closing the dialog ends the scan with it.
    search->show();
    dialog->startButton()->click();
    ASSERT_TRUE(dialog->scanning());
    dialog->close();
    EXPECT_FALSE(dialog->scanning());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(console->Timer2().Enabled());
    EXPECT_TRUE(comm->PortOpen());
}

TEST_F(SearchTest, APortThatWillNotOpenGetsTheOpenButtonsMessage)
{
    qputenv("VT480_COM1", "/dev/vt480-no-such-device");
    OpenDialog({});
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(comm->PortOpen());

    dialog->startButton()->click();
    ASSERT_TRUE(Finish());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "串口已打开或被占用！");
    EXPECT_EQ(boxes.shown[0].caption, "出错提示");
    EXPECT_TRUE(boxes.shown[0].warning);
    EXPECT_EQ(form->FrontImage(), Indicator::NotConnected);
    EXPECT_EQ(dialog->resultLabel()->text(), "2400 波特时串口打不开，查找已停止。");
    EXPECT_FALSE(comm->PortOpen());
    EXPECT_TRUE(dialog->startButton()->isEnabled());
}

} // namespace
} // namespace vt480::testing
