#pragma once

#include "scan/scan.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vt480 {

// The search for controllers in a window of its own: the rates to try (all by default) and, for
// a bus of several controllers, a range of addresses to try one by one; Start and Cancel; the
// progress with what is being tried; a table of what answered, filling in as they answer; "使用"
// hands the chosen row on and closes. Return starts a scan, or takes the selected row once one
// has answered; Escape cancels a running scan, else closes; closing ends the scan.
class ScanDialog final : public QDialog
{
    Q_OBJECT
public:
    ScanDialog(ScanLine &line, std::vector<qint32> rates, QWidget *parent = nullptr);
    ~ScanDialog() override;

    bool scanning() const { return m_scan && m_scan->running(); }
    void startScan();
    void cancelScan();
    void reject() override;

    // The controls, for the wiring and the tests.
    QCheckBox *rateBox(size_t i) const { return m_rateBoxes.at(i); }
    QCheckBox *rangeBox() const { return m_range; }
    QSpinBox *firstAddress() const { return m_first; }
    QSpinBox *lastAddress() const { return m_last; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *useButton() const { return m_use; }
    QPushButton *cancelButton() const { return m_cancel; }
    QProgressBar *progress() const { return m_progress; }
    QLabel *nowLabel() const { return m_now; }
    QLabel *cycleNote() const { return m_cycleNote; }
    QLabel *resultLabel() const { return m_result; }
    QTableWidget *table() const { return m_table; }

signals:
    void scanStarted();
    void scanEnded(const vt480::ScanEnd &end);
    // The operator took this controller: the window should talk to it from now on.
    void use(qint32 baud, int address);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onTrying(const ScanStep &step);
    void onFound(const ScanFind &find);
    void onSpoiled(qint32 baud, const Outcome &outcome);
    void onFinished(const ScanEnd &end);
    void useSelected();

    ScanLine &m_line;
    std::vector<qint32> m_rates;
    std::unique_ptr<Scan> m_scan;
    std::vector<QCheckBox *> m_rateBoxes;
    QCheckBox *m_range = nullptr;
    QSpinBox *m_first = nullptr;
    QSpinBox *m_last = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_now = nullptr;
    QLabel *m_cycleNote = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_result = nullptr;
    QStringList m_spoiled; // what the address read got at each rate where it was garbled
    QPushButton *m_start = nullptr;
    QPushButton *m_use = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace vt480
