#pragma once

#include "monitor/traffic_log.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;

namespace vt480 {

// The log's frames as rows: local time of day, direction, hex and verdict, the newest at the
// bottom. It shows the frames it has been brought up to; refresh() brings it up to the log.
class TrafficTableModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Time, Way, Bytes, Judged, Columns };

    explicit TrafficTableModel(const TrafficLog &log, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void refresh();
    static QString TimeHeader();

private:
    const Frame *frameAt(int row) const;

    const TrafficLog &m_log;
    QFont m_hexFont;
    int m_rows = 0;
    qint64 m_taken = 0; // frames of the log up to which the rows go
};

// "通信记录": every frame on the line with its verdict, the counts, pause, clear and save. Not
// modal; closing it stops nothing, and while it is hidden it does no work.
class TrafficWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit TrafficWindow(TrafficLog &log, QWidget *parent = nullptr);

    // Writes the frames the log holds: CSV when csv, else text; false and a reason on failure.
    bool saveTo(const QString &path, bool csv, QString *reason = nullptr) const;

    QTableView *table() const { return m_table; }
    QPushButton *pauseButton() const { return m_pause; }
    QPushButton *clearButton() const { return m_clear; }
    QLabel *countsLabel() const { return m_counts; }
    // Brings the rows and counts up to the log now rather than at the next refresh.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onChanged();
    void save();

    TrafficLog &m_log;
    TrafficTableModel m_model;
    QTableView *m_table = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_counts = nullptr;
    QTimer m_refresh; // gathers the changes of a moment into one repaint
};

} // namespace vt480
