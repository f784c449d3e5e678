// Serial events a pseudo-terminal cannot produce (line errors, an Input that fails), through a
// serial control of the test's own behind the console's seam.

#include "console/console.h"
#include "window/frm_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace vt480::testing {
namespace {

class ScriptedControl final : public SerialControl
{
public:
    CommResult setCommPort(int16_t port) override { return set(m_port, port); }
    int16_t CommPort() const override { return m_port; }
    CommResult setSettings(const QString &settings) override
    {
        m_settings = settings;
        return {};
    }
    QString Settings() const override { return m_settings; }
    CommResult setPortOpen(bool open) override
    {
        if (open && !opens)
            return {CommError::NoSuchDevice, QStringLiteral("no such device")};
        m_open = open;
        return {};
    }
    bool PortOpen() const override { return m_open; }
    CommResult setInputMode(int32_t mode) override { return set(m_inputMode, mode); }
    int32_t InputMode() const override { return m_inputMode; }
    CommResult setInputLen(int16_t len) override { return set(m_inputLen, len); }
    int16_t InputLen() const override { return m_inputLen; }
    CommResult setInBufferCount(int16_t count) override
    {
        if (count == 0)
            buffered.clear();
        return {};
    }
    int16_t InBufferCount() const override { return static_cast<int16_t>(buffered.size()); }
    CommResult setOutBufferCount(int16_t) override { return {}; }
    int16_t OutBufferCount() const override { return 0; }
    CommResult setSThreshold(int16_t threshold) override { return set(m_sThreshold, threshold); }
    int16_t SThreshold() const override { return m_sThreshold; }
    CommResult setRThreshold(int16_t threshold) override { return set(m_rThreshold, threshold); }
    int16_t RThreshold() const override { return m_rThreshold; }
    CommResult Output(const QByteArray &bytes) override
    {
        written += bytes;
        return {};
    }
    std::optional<QByteArray> Input() override
    {
        if (inputFails)
            return std::nullopt;
        return std::exchange(buffered, {});
    }
    int16_t CommEvent() const override { return event; }

    void Raise(int16_t code)
    {
        event = code;
        emit OnComm();
    }

    bool opens = true;
    bool inputFails = false;
    int16_t event = 0;
    QByteArray buffered;
    QByteArray written;

private:
    template <typename T, typename V> CommResult set(T &field, V value)
    {
        field = static_cast<T>(value);
        return {};
    }
    int16_t m_port = 1;
    QString m_settings;
    bool m_open = false;
    int32_t m_inputMode = 0;
    int16_t m_inputLen = 0;
    int16_t m_sThreshold = 0;
    int16_t m_rThreshold = 0;
};

class NoBoxes final : public MessageBoxes
{
public:
    void Show(QWidget *, const MessageBoxSpec &) override { ++count; }
    int count = 0;
};

class EventsTest : public ::testing::Test
{
protected:
    void SetUp() override { console.Form_Load(); }

    frmMain form;
    ScriptedControl comm;
    NoBoxes boxes;
    Console console{form, comm, boxes};
};

TEST_F(EventsTest, EventsOtherThanReceptionsAreOnlyCounted)
{
    form.comDoOnce->click();
    form.txtState->setPlainText(" 01");
    comm.buffered = QByteArray::fromHex("01030E00EB");
    for (int16_t code : {ComEventLineError, ComEventRxOver, ComEventDisconnect})
        comm.Raise(code);

    EXPECT_EQ(form.lblErrCounter->text(), "4");
    EXPECT_EQ(console.state().RecvCount, 4);
    EXPECT_EQ(form.txtState->toPlainText(), " 01");
    EXPECT_EQ(form.txtValue[0]->text(), "0");
    EXPECT_EQ(comm.buffered.size(), 5); // nothing taken
    EXPECT_EQ(form.FrontImage(), Indicator::Yellow);
}

TEST_F(EventsTest, AFailingInputGoesOnAsAReplyOfNoBytes)
{
    form.comDoOnce->click();
    form.txtState->setPlainText(" 01");
    comm.inputFails = true;
    comm.Raise(ComEvReceive);

    EXPECT_EQ(form.txtState->toPlainText(), "");
    EXPECT_EQ(form.FrontImage(), Indicator::Connected);
    EXPECT_EQ(form.lblErrCounter->text(), "2");
}

TEST_F(EventsTest, OpenFailureInThePortListIsSilentButShowsRed)
{
    comm.opens = false;
    form.ShowImage(Indicator::Connected);
    form.Combo1->selectEntry(2);

    EXPECT_EQ(boxes.count, 0);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(form.FrontImage(), Indicator::NotConnected);
    EXPECT_EQ(console.state().CommNum, 3);
    EXPECT_TRUE(console.state().CycleOn);
    EXPECT_EQ(comm.RThreshold(), 1);
}

TEST_F(EventsTest, FailedReopenInTheBaudListShowsTheBusyBox)
{
    ASSERT_TRUE(comm.PortOpen());
    comm.opens = false;
    form.Combo2->selectEntry(3);

    EXPECT_EQ(console.state().CommRate, 19200);
    EXPECT_EQ(comm.Settings(), "19200,N,8,1");
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(boxes.count, 1);
    EXPECT_EQ(form.FrontImage(), Indicator::NotConnected);
}

} // namespace
} // namespace vt480::testing
