/*
 * Shows the traffic log as a table with a line of counts, and saves it to a file. A change in the
 * log starts a short timer if the window is visible; when it fires, the model is brought up to the
 * log and the counts are rewritten. Being shown does the same, which makes up for changes ignored
 * while hidden. The model copies no frames: it keeps a row count and a position in the log's
 * running count, and looks a frame up when a cell is asked for. Saving reads the log directly, so
 * a file can hold frames the table doesn't show yet.
 */
#include "monitor_window/traffic_window.h"

#include "monitor/traffic_text.h"
#include "monitor_window/save_dialog.h"
#include "monitor_window/whole_file.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace vt480 {

namespace {

constexpr int kRefreshMs = 250;

QColor ColourOf(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Request:
        return QColor(0, 0, 160);
    case Verdict::Good:
        return QColor(0, 120, 0);
    case Verdict::Noise:
        return QColor(110, 110, 110);
    // A whole, checked reply that answers another question than the one asked: sound on the
    // line, yet not the controller's answer.
    case Verdict::WrongAddress:
    case Verdict::WrongFunction:
    case Verdict::WrongByteCount:
    case Verdict::WrongEcho:
        return QColor(190, 90, 0);
    case Verdict::Held: // nothing went out: no frame's colour
        return QColor(120, 70, 160);
    case Verdict::BadCheck:
    case Verdict::Exception:
    case Verdict::Incomplete:
    case Verdict::Discarded:
        break;
    }
    return QColor(200, 0, 0);
}

} // namespace

// The rows' times are the local clock's: the header names its offset, so that they can be set
// beside a time taken elsewhere.
QString TrafficTableModel::TimeHeader()
{
    return tr("时间（UTC%1）").arg(OffsetText(QDateTime::currentDateTime().offsetFromUtc()));
}

TrafficTableModel::TrafficTableModel(const TrafficLog &log, QObject *parent)
    : QAbstractTableModel(parent), m_log(log),
      m_hexFont(QFontDatabase::systemFont(QFontDatabase::FixedFont))
{}

int TrafficTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TrafficTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

// Row r shows frame number m_taken - m_rows + r of the log, wherever the ring holds it now.
const Frame *TrafficTableModel::frameAt(int row) const
{
    const auto &frames = m_log.frames();
    // taken() counts frames since the last clear, so less the frames held it is the number of the
    // oldest one. With 1005 taken and 1000 held that is 5. A model still at 1000 rows and 1003
    // taken has frame 3 in row 0, already let go, so at is -2 and the cell stays empty, while row
    // 2 finds frame 5 at index 0.
    const qint64 firstHeld = m_log.taken() - static_cast<qint64>(frames.size());
    const qint64 at = m_taken - m_rows + row - firstHeld;
    if (row < 0 || row >= m_rows || at < 0 || at >= static_cast<qint64>(frames.size()))
        return nullptr;
    // Points into the log's own deque: use it at once and don't keep it, as the frame goes when
    // the ring drops it.
    return &frames[static_cast<size_t>(at)];
}

QVariant TrafficTableModel::data(const QModelIndex &index, int role) const
{
    const Frame *frame = frameAt(index.row());
    if (!frame)
        return {};
    if (role == Qt::ForegroundRole && index.column() == Judged)
        return ColourOf(frame->verdict);
    // The hex in a fixed font lines the bytes up; the Chinese texts keep the window's font.
    if (role == Qt::FontRole && index.column() == Bytes)
        return m_hexFont;
    // The whole time, date and offset included, where the column has room for the time of day.
    if (role == Qt::ToolTipRole && index.column() == Time)
        return IsoTime(frame->wallMs);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Time:
        return QDateTime::fromMSecsSinceEpoch(frame->wallMs)
            .toString(QStringLiteral("HH:mm:ss.zzz"));
    case Way:
        return DirectionText(frame->direction);
    case Bytes:
        return FrameHex(*frame);
    case Judged:
        return VerdictText(*frame);
    default:
        return {};
    }
}

QVariant TrafficTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Time:
        return TimeHeader();
    case Way:
        return tr("方向");
    case Bytes:
        return tr("数据");
    case Judged:
        return tr("判定");
    default:
        return {};
    }
}

void TrafficTableModel::refresh()
{
    const int held = static_cast<int>(m_log.frames().size());
    const qint64 added = m_log.taken() - m_taken;
    if (added == 0)
        return;
    if (added < 0 || added > held) { // cleared, or more came than the ring holds
        beginResetModel();
        m_rows = held;
        m_taken = m_log.taken();
        endResetModel();
        return;
    }
    // With 1000 rows, 3 added and 1000 held, 3 rows go and rows 997 to 999 are inserted below;
    // with 10 rows, 3 added and 13 held, none go. Since added is at most held here, gone is never
    // more than m_rows.
    const int gone = m_rows + static_cast<int>(added) - held; // let go at the ring's front
    if (gone > 0) {
        beginRemoveRows({}, 0, gone - 1);
        // m_taken stays as it was until the insert: with the rows cut by gone, frameAt then finds
        // the oldest held frame in row 0.
        m_rows -= gone;
        endRemoveRows();
    }
    beginInsertRows({}, m_rows, held - 1);
    m_rows = held;
    m_taken = m_log.taken();
    endInsertRows();
}

TrafficWindow::TrafficWindow(TrafficLog &log, QWidget *parent)
    : QWidget(parent, Qt::Window), m_log(log), m_model(log)
{
    setObjectName(QStringLiteral("TrafficWindow"));
    setWindowTitle(tr("通信记录"));
    resize(900, 520);

    m_table = new QTableView(this);
    m_table->setModel(&m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for the time to the millisecond and for a register read's reply of seven values.
    const QFontMetrics text = m_table->fontMetrics();
    const QFontMetrics hex(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_table->setColumnWidth(TrafficTableModel::Time,
                            std::max(text.horizontalAdvance(QStringLiteral("00:00:00.000")),
                                     m_table->horizontalHeader()->fontMetrics().horizontalAdvance(
                                         TrafficTableModel::TimeHeader())) +
                                16);
    const QFontMetrics header = m_table->horizontalHeader()->fontMetrics();
    m_table->setColumnWidth(
        TrafficTableModel::Way,
        std::max({text.horizontalAdvance(DirectionText(Direction::Sent)),
                  text.horizontalAdvance(DirectionText(Direction::Received)),
                  header.horizontalAdvance(
                      m_model.headerData(TrafficTableModel::Way, Qt::Horizontal, Qt::DisplayRole)
                          .toString())}) +
            16);
    // Such a reply is 19 bytes: address, function, byte count, 14 bytes of values and 2 of check.
    // At two digits and a space each that is 57 characters.
    m_table->setColumnWidth(TrafficTableModel::Bytes, hex.horizontalAdvance(QString(57, 'F')) + 16);

    m_pause = new QPushButton(tr("暂停"), this);
    m_pause->setCheckable(true);
    m_clear = new QPushButton(tr("清除"), this);
    m_save = new QPushButton(tr("保存…"), this);
    m_save->setShortcut(QKeySequence::Save);
    m_counts = new QLabel(this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pause);
    buttons->addWidget(m_clear);
    buttons->addWidget(m_save);
    buttons->addSpacing(12);
    buttons->addWidget(m_counts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_table);

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &TrafficWindow::refresh);
    connect(&m_log, &TrafficLog::changed, this, &TrafficWindow::onChanged);
    // A paused log drops what comes rather than queueing it, so continuing leaves a gap in both
    // frames and counts. The button's text names what the next press does.
    connect(m_pause, &QPushButton::toggled, this, [this](bool paused) {
        m_log.setPaused(paused);
        m_pause->setText(paused ? tr("继续") : tr("暂停"));
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_log.clear();
        // At once, not by the timer: the model knows a clear by taken() being below its own
        // m_taken, which must be seen before new frames count up past it.
        refresh();
    });
    connect(m_save, &QPushButton::clicked, this, &TrafficWindow::save);
    refresh();
}

void TrafficWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void TrafficWindow::onChanged()
{
    // A running timer is left alone, not restarted, so that steady traffic can't keep putting the
    // refresh off.
    if (isVisible() && !m_refresh.isActive())
        m_refresh.start();
}

void TrafficWindow::refresh()
{
    const QScrollBar *bar = m_table->verticalScrollBar();
    // Read before the rows change, since new rows raise the maximum. The table follows new frames
    // only when it stood at the end, so an operator who has scrolled up to read isn't pulled away.
    const bool atBottom = bar->value() == bar->maximum();
    m_model.refresh();
    if (atBottom)
        m_table->scrollToBottom();
    // These go on counting after the ring has let the frames go, so they can exceed the rows
    // shown. Each arg() fills the lowest marker left, so the order of the calls must follow the
    // text.
    const TrafficCounts &c = m_log.counts();
    m_counts->setText(tr("请求 %1　正确应答 %2　校验错误 %3　异常 %4　无完整应答 %5"
                         "　地址不符 %6　功能码不符 %7　字节数不符 %8　回显不符 %9")
                          .arg(c.requests)
                          .arg(c.good)
                          .arg(c.badChecks)
                          .arg(c.exceptions)
                          .arg(c.unanswered)
                          .arg(c.wrongAddresses)
                          .arg(c.wrongFunctions)
                          .arg(c.wrongByteCounts)
                          .arg(c.wrongEchoes));
}

bool TrafficWindow::saveTo(const QString &path, bool csv, QString *reason) const
{
    return SaveWhole(
        path,
        [&](QIODevice &file) {
            return csv ? WriteTrafficCsv(m_log.frames(), file)
                       : WriteTrafficText(m_log.frames(), file);
        },
        reason);
}

void TrafficWindow::save()
{
    const QString text = tr("文本文件 (*.txt)");
    const QString csv = tr("CSV 文件 (*.csv)");
    QString filter = text;
    const QString path =
        AskSavePath(this, tr("保存通信记录"), tr("通信记录.txt"), {text, csv}, &filter);
    if (path.isEmpty())
        return;
    // Either sign is enough: a name ending in .csv, in capitals or not, or the CSV filter with
    // another ending. The filter is compared as text, so it must be the same string that was given
    // to the dialog.
    const bool asCsv = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) || filter == csv;
    QString reason;
    if (!saveTo(path, asCsv, &reason))
        QMessageBox::warning(this, tr("保存通信记录"), tr("无法保存：") + reason);
}

} // namespace vt480
