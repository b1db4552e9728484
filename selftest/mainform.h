#pragma once

#include "selftest/monitor.h"
#include "widgets/binder.h"

#include <QWidget>

#include <memory>

class QButtonGroup;
class QComboBox;
class QMessageBox;

namespace telvora::widgets {
class PortComboBox;
}

namespace telvora::selftest {

/// The monitor's main window ("Demo Selftest"): builds its controls from tables, names them,
/// shows the Monitor's controls and forwards every event to the Monitor.
class TMainForm final : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(std::unique_ptr<SerialPort> port, MonitorIntervals intervals = {},
                       QWidget* parent = nullptr);
    ~TMainForm() override;

    Monitor& monitor() { return m_monitor; }
    widgets::PortComboBox& portCombo() { return *m_comboPort; }
    /// The error box while it is open, else null.
    QMessageBox* openErrorBox() const { return m_openBox; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLinePanel();
    void buildRightColumn();
    void bindEvents();
    void baudChanged();

    Monitor m_monitor;
    widgets::ControlBinder m_binder;
    widgets::PortComboBox* m_comboPort = nullptr;
    QComboBox* m_comboBaud = nullptr;
    QComboBox* m_comboId = nullptr;
    QButtonGroup* m_outButtons = nullptr;
    /// The error box while it is open.
    QMessageBox* m_openBox = nullptr;
};

} // namespace telvora::selftest
