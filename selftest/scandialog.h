#pragma once

#include "engine/busscanner.h"
#include "selftest/monitor.h"
#include "windowcore/control.h"

#include <QDialog>

#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace telvora::widgets {
class PortComboBox;
}

namespace telvora::selftest {

using engine::BusScanner;
using engine::ScanHit;
using engine::ScanOptions;
using engine::SerialPortFactory;
using engine::SkippedRate;

/// "Scan bus": which modules answer on a port, at which rate and address. A double click or
/// Enter on a module's row emits chosen() and accepts the dialog.
class ScanDialog final : public QDialog {
    Q_OBJECT
public:
    /// `discover` fills the port list (the window's own discovery); `currentPort` is preselected
    /// and `currentRate` probed first; `factory` makes the scanner's ports.
    ScanDialog(PortDiscovery discover, const QString& currentPort, qint32 currentRate,
               SerialPortFactory factory, QWidget* parent = nullptr);
    ~ScanDialog() override;

    BusScanner& scanner() { return m_scanner; }

    /// The module picked, once chosen() was emitted.
    qint32 chosenRate() const { return m_chosenRate; }
    const QString& chosenAddress() const { return m_chosenAddress; }
    /// The port name of the port scanned last (or picked in the list).
    QString chosenPort() const;

    /// Starts a scan with the choices shown; the Start button's action.
    void startScan();

    /// Escape and the close box: a running scan stops first.
    void reject() override;

signals:
    void chosen(qint32 rate, const QString& address);

private:
    void refreshPorts();
    void addRow(const ScanHit& hit);
    /// The rates the gateway refused, for the end of the status line; empty when none.
    QString skippedNote() const;
    void onFinished(BusScanner::Outcome outcome, const QString& error);
    void onActivated(int row);
    void setIdle(bool idle);

    BusScanner m_scanner;
    PortDiscovery m_discover;
    qint32 m_currentRate = 0;
    QString m_rateNote; // why only one rate is scanned
    widgets::PortComboBox* m_port = nullptr;
    std::map<qint32, QCheckBox*> m_rateBoxes;
    QComboBox* m_from = nullptr;
    QComboBox* m_to = nullptr;
    QSpinBox* m_patience = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QTableWidget* m_table = nullptr;
    qint32 m_chosenRate = 0;
    QString m_chosenAddress;
};

/// The monitor's "Scan bus..." command, first in `menu`. The scan needs the port to itself at
/// other rates, so an open connection is closed first; the dialog starts on the monitor's port
/// and rate, and a chosen module's port, rate and address become the monitor's choices.
QAction* addScanBusCommand(QMenu* menu, Monitor& monitor, SerialPortFactory factory, QWidget* parent);

} // namespace telvora::selftest
