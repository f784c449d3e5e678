// The search for controllers in the English window: its menu entry, its dialog and what it says
// while and after it searches are English, and none of its texts is cut.

#include "app/controller_search.h"
#include "app/language.h"
#include "e2e/e2e_fixture.h"
#include "protocol/device.h"
#include "scan_window/scan_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTest>

namespace vt480::testing {
namespace {

bool HasChinese(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return text.contains(han);
}

// Every text of the dialog, its table's headers and rows included.
QStringList TextsOf(QWidget &dialog)
{
    QStringList texts{dialog.windowTitle()};
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        texts << button->text();
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    for (const QGroupBox *group : dialog.findChildren<QGroupBox *>())
        texts << group->title();
    for (const QTableWidget *table : dialog.findChildren<QTableWidget *>()) {
        for (int c = 0; c < table->columnCount(); ++c) {
            texts << table->horizontalHeaderItem(c)->text();
            for (int r = 0; r < table->rowCount(); ++r)
                texts << table->item(r, c)->text();
        }
    }
    return texts;
}

// A button or a check box narrower than its text, or a one-line label narrower than its text.
std::string CutIn(QWidget &dialog)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (button->isVisible() &&
            button->fontMetrics().horizontalAdvance(button->text()) > room.width())
            return button->text().toStdString();
    }
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>()) {
        if (box->isVisible() && box->width() < box->sizeHint().width())
            return box->text().toStdString();
    }
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        if (!label->isVisible() || label->wordWrap())
            continue;
        for (const QString &line : label->text().split(QLatin1Char('\n'))) {
            if (label->fontMetrics().horizontalAdvance(line) > label->contentsRect().width())
                return line.toStdString();
        }
    }
    return {};
}

class EnglishSearchTest : public E2eTest
{
protected:
    void TearDown() override
    {
        search.reset();
        E2eTest::TearDown();
    }

    Translations english{Language::English};
    std::unique_ptr<ControllerSearch> search;
};

TEST_F(EnglishSearchTest, TheDialogSpeaksEnglishWhileAndAfterItSearches)
{
    ASSERT_TRUE(sim.start({"--baud", "19200", "--address", "7"})) << sim.error();
    qputenv("VT480_COM1", QByteArray::fromStdString(sim.path()));
    StartUp();
    search = std::make_unique<ControllerSearch>(*form, *comm, *console);
    EXPECT_EQ(search->action()->text(), "Find controller…");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    search->show();
    ScanDialog *dialog = search->dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->windowTitle(), "Find controller");

    // No rate to try: the dialog says so.
    for (size_t i = 0; i < kBaudRates.size(); ++i)
        dialog->rateBox(i)->setChecked(false);
    dialog->startScan();
    EXPECT_EQ(dialog->resultLabel()->text(), "Please choose at least one rate.");

    // The controller found at its rate, and what is tried shown meanwhile.
    QStringList shown;
    QObject::connect(dialog, &ScanDialog::scanStarted, dialog,
                     [&] { shown << dialog->nowLabel()->text() << dialog->cycleNote()->text(); });
    for (size_t i = 0; i < kBaudRates.size(); ++i)
        dialog->rateBox(i)->setChecked(kBaudRates[i] == 19200);
    dialog->startScan();
    shown << dialog->nowLabel()->text() << dialog->cycleNote()->text();
    ASSERT_TRUE(WaitFor([&] { return !dialog->scanning(); }, 20000));
    ASSERT_EQ(dialog->table()->rowCount(), 1);
    EXPECT_EQ(dialog->resultLabel()->text(), "Controllers found: 1.");
    Spin(20);

    for (const QString &text : TextsOf(*dialog) + shown)
        EXPECT_FALSE(HasChinese(text)) << text.toStdString();
    EXPECT_EQ(CutIn(*dialog), "");
}

} // namespace
} // namespace vt480::testing
