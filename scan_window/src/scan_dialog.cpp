/*
 * Gathers the rates and addresses to try, runs a Scan over them and lists what answers.
 * startScan() turns the controls into a plan and connects a new Scan, whose signals fill the
 * progress bar, the labels and the table until onFinished() makes the controls ready again.
 * Cancelling is synchronous: when cancelScan() returns, the line has been handed back and
 * onFinished() has run. The finished Scan is kept until the next start or the dialog's end, since
 * onFinished() still reads its plan. The line is held by reference and must outlive the dialog.
 */
#include "scan_window/scan_dialog.h"

#include "protocol/device.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vt480 {

namespace {

// The range offered at first: enough for a small bus, quick at every rate.
constexpr int kFirstOffered = 1;
constexpr int kLastOffered = 20;

// The order matches the header labels and the texts in onFound(); Columns, last, is their count.
enum Column { BaudColumn, AddressColumn, InfoColumn, Columns };

// A controller's device information fit for a table cell: the padding at its end dropped, and
// each control character shown as its code.
QString CellText(const std::string &info)
{
    // The size is passed along, so a zero byte inside the text does not cut it short.
    QString text = QString::fromUtf8(info.data(), static_cast<qsizetype>(info.size()));
    // Only the end is trimmed, in any mix of blanks and zeros: "AB", byte 1, a blank and a zero
    // byte are shown as "AB\x01".
    while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QChar(0)))
        text.chop(1);
    QString shown;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace

ScanDialog::ScanDialog(ScanLine &line, std::vector<qint32> rates, QWidget *parent)
    : QDialog(parent), m_line(line), m_rates(std::move(rates))
{
    setObjectName(QStringLiteral("ScanDialog"));
    setWindowTitle(tr("查找控制器"));

    auto *rateGroup = new QGroupBox(tr("要试的波特率"), this);
    auto *rateRow = new QHBoxLayout(rateGroup);
    // The boxes stand in the order of m_rates, one for each; startScan() pairs the two by index.
    for (const qint32 rate : m_rates) {
        auto *box = new QCheckBox(QString::number(rate), rateGroup);
        box->setChecked(true);
        rateRow->addWidget(box);
        m_rateBoxes.push_back(box);
    }
    rateRow->addStretch();

    m_range = new QCheckBox(tr("逐个试地址（总线上有多个控制器时）"), this);
    m_range->setObjectName(QStringLiteral("rangeBox"));
    m_first = new QSpinBox(this);
    m_last = new QSpinBox(this);
    // The boxes keep both ends within the permitted addresses, so startScan() has only their order
    // to check.
    for (QSpinBox *box : {m_first, m_last})
        box->setRange(kLowestAddress, kHighestAddress);
    m_first->setValue(kFirstOffered);
    m_last->setValue(kLastOffered);
    auto *rangeRow = new QHBoxLayout;
    rangeRow->addWidget(m_range);
    rangeRow->addWidget(new QLabel(tr("从"), this));
    rangeRow->addWidget(m_first);
    rangeRow->addWidget(new QLabel(tr("到"), this));
    rangeRow->addWidget(m_last);
    rangeRow->addStretch();

    m_progress = new QProgressBar(this);
    // A range of 0 to 0 would make Qt show a moving busy bar before any scan has begun.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    // These two keep their room while empty or hidden: a scan that starts or ends then repaints
    // them alone, not the whole dialog laid out anew.
    m_now = new QLabel(this);
    m_now->setMinimumHeight(m_now->fontMetrics().height());
    m_cycleNote = new QLabel(tr("查找期间循环读取已停止，主窗口暂不接受操作。"), this);
    QSizePolicy keepRoom = m_cycleNote->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_cycleNote->setSizePolicy(keepRoom);
    m_cycleNote->setVisible(false);

    m_table = new QTableWidget(0, Columns, this);
    m_table->setHorizontalHeaderLabels({tr("波特率"), tr("地址"), tr("设备信息")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_result = new QLabel(this);
    m_result->setWordWrap(true);

    m_start = new QPushButton(tr("开始"), this);
    m_use = new QPushButton(tr("使用"), this);
    m_cancel = new QPushButton(tr("取消"), this);
    // Return presses the default button alone: Start until a controller has answered, "使用" then.
    for (QPushButton *button : {m_start, m_use, m_cancel})
        button->setAutoDefault(false);
    m_start->setDefault(true);
    m_use->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_use);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rateGroup);
    layout->addLayout(rangeRow);
    layout->addWidget(m_progress);
    layout->addWidget(m_now);
    layout->addWidget(m_cycleNote);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_result);
    layout->addLayout(buttons);
    m_table->setMinimumHeight(120);
    resize(480, 460);

    connect(m_start, &QPushButton::clicked, this, &ScanDialog::startScan);
    connect(m_use, &QPushButton::clicked, this, &ScanDialog::useSelected);
    // The button shares reject() with Escape: the first press during a scan cancels it, the next
    // closes the dialog.
    connect(m_cancel, &QPushButton::clicked, this, &ScanDialog::reject);
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            [this] { m_use->setEnabled(!m_table->selectedItems().isEmpty()); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &ScanDialog::useSelected);
}

// A scan cut off here gives the line back but emits no finished(), so scanEnded() is not raised
// either.
ScanDialog::~ScanDialog()
{
    // The scan hands the line back before the dialog's controls go.
    m_scan.reset();
}

// The choices are checked before anything is cleared, so a refused start leaves the earlier finds
// in the table and changes only the result text.
void ScanDialog::startScan()
{
    if (scanning())
        return;
    ScanPlan plan;
    for (size_t i = 0; i < m_rates.size(); ++i) {
        if (m_rateBoxes[i]->isChecked())
            plan.bauds.push_back(m_rates[i]);
    }
    if (plan.bauds.empty()) {
        m_result->setText(tr("请至少选择一个波特率。"));
        return;
    }
    if (m_range->isChecked()) {
        if (m_first->value() > m_last->value()) {
            m_result->setText(tr("地址范围有误：起始地址大于结束地址。"));
            return;
        }
        // Both ends are included, so equal ends give one address. The counter is an int, as a
        // uint8_t would wrap round at 255 and could not pass it.
        for (int a = m_first->value(); a <= m_last->value(); ++a)
            plan.addresses.push_back(static_cast<uint8_t>(a));
    }

    m_table->setRowCount(0);
    m_spoiled.clear();
    m_result->clear();
    // Counted before the plan is moved into the Scan. Five rates with addresses 1 to 20 make 5 *
    // (1 + 20) = 105 steps; at least one rate is chosen by now, so the maximum is never 0.
    m_progress->setRange(0, Scan::Steps(plan));
    m_progress->setValue(0);
    m_start->setEnabled(false);
    m_start->setDefault(false);
    m_use->setEnabled(false);
    m_cycleNote->setVisible(true);

    m_scan = std::make_unique<Scan>(m_line, std::move(plan));
    connect(m_scan.get(), &Scan::trying, this, &ScanDialog::onTrying);
    connect(m_scan.get(), &Scan::found, this, &ScanDialog::onFound);
    connect(m_scan.get(), &Scan::addressReadSpoiled, this, &ScanDialog::onSpoiled);
    connect(m_scan.get(), &Scan::finished, this, &ScanDialog::onFinished);
    // Comes before start(), because a first open that fails ends the scan inside that call:
    // receivers then still hear scanStarted() before scanEnded().
    emit scanStarted();
    m_scan->start();
}

void ScanDialog::cancelScan()
{
    if (scanning())
        m_scan->cancel();
}

void ScanDialog::reject()
{
    if (scanning()) {
        cancelScan();
        return;
    }
    QDialog::reject();
}

void ScanDialog::closeEvent(QCloseEvent *event)
{
    // QDialog::closeEvent() calls reject(), which during a scan would only cancel it and leave the
    // window open. With the scan ended first, reject() closes.
    cancelScan();
    QDialog::closeEvent(event);
}

void ScanDialog::onTrying(const ScanStep &step)
{
    // Counts the steps finished before this one, so the last step of 105 shows 104; onFinished()
    // fills the bar.
    m_progress->setValue(step.done);
    m_now->setText(step.address ? tr("%1 波特，地址 %2").arg(step.baud).arg(*step.address)
                                : tr("%1 波特，读地址").arg(step.baud));
}

void ScanDialog::onFound(const ScanFind &find)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    const QString texts[Columns] = {QString::number(find.baud), QString::number(find.address),
                                    find.info ? CellText(*find.info) : QStringLiteral("-")};
    for (int column = 0; column < Columns; ++column) {
        auto *item = new QTableWidgetItem(texts[column]);
        // useSelected() reads the numbers back from here and not from the cell's text. The
        // information cell carries the address too, though nothing reads it there.
        item->setData(Qt::UserRole, column == BaudColumn ? find.baud : find.address);
        m_table->setItem(row, column, item);
    }
    // The first to answer is taken by Return.
    if (row == 0) {
        // Selected only after the items are in place: the selection handler enables the use button
        // when it finds selected items, and an empty cell has none.
        m_table->selectRow(0);
        m_use->setDefault(true);
    }
}

void ScanDialog::onSpoiled(qint32 baud, const Outcome &outcome)
{
    QString what;
    switch (outcome.check.verdict) {
    case ReplyVerdict::Incomplete:
        what = tr("应答不完整");
        break;
    case ReplyVerdict::BadCheck:
        what = tr("校验错误");
        break;
    default:
        what = tr("应答与请求不符");
        break;
    }
    // The notes gather, one for each garbled rate, and onFinished() adds its sentence below them,
    // so the advice stays readable after the scan.
    m_spoiled << tr("%1 波特下读地址的应答混乱（%2）：可能有多个控制器同时应答，"
                    "请勾选“逐个试地址”再查找。")
                     .arg(baud)
                     .arg(what);
    m_result->setText(m_spoiled.join(QLatin1Char('\n')));
}

void ScanDialog::onFinished(const ScanEnd &end)
{
    QString said;
    switch (end.how) {
    case ScanEnd::How::Done:
        m_progress->setValue(m_progress->maximum());
        if (end.found == 0) {
            QStringList rates;
            // Taken from the plan that ran, since the rate boxes can still be changed during a
            // scan.
            for (const qint32 baud : m_scan->plan().bauds)
                rates << QString::number(baud);
            said = tr("在 %1 波特下都没有控制器应答。").arg(rates.join(tr("、")));
        } else {
            said = tr("找到 %1 个控制器。").arg(end.found);
        }
        break;
    case ScanEnd::How::Cancelled:
        said = tr("查找已取消。");
        break;
    case ScanEnd::How::OpenFailed:
        said = tr("%1 波特时串口打不开，查找已停止。").arg(end.baud);
        break;
    case ScanEnd::How::PortLost:
        said = tr("串口已断开（%1），查找已停止。").arg(end.portError);
        break;
    }
    m_spoiled << said;
    m_result->setText(m_spoiled.join(QLatin1Char('\n')));
    m_now->clear();
    m_cycleNote->setVisible(false);
    m_start->setEnabled(true);
    // With a row in the table the use button stays the default, so Return takes the find and does
    // not start another scan.
    if (m_table->rowCount() == 0)
        m_start->setDefault(true);
    emit scanEnded(end);
}

void ScanDialog::useSelected()
{
    const QList<QTableWidgetItem *> chosen = m_table->selectedItems();
    // A double click comes here without passing the button's enabled state, so an empty selection
    // is turned away here as well.
    if (chosen.isEmpty())
        return;
    // A selected row yields one item for each of its cells; any of them gives the row. Both
    // numbers are read before the scan is cancelled, whose signals run other code.
    const int row = chosen.front()->row();
    const qint32 baud = m_table->item(row, BaudColumn)->data(Qt::UserRole).toInt();
    const int address = m_table->item(row, AddressColumn)->data(Qt::UserRole).toInt();
    // The line goes back to the operator's rate first; the window then moves it to this one.
    cancelScan();
    emit use(baud, address);
    accept();
}

} // namespace vt480
