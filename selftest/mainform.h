#pragma once

#include "monitor.h"

#include <QHash>
#include <QWidget>

#include <memory>

class QButtonGroup;
class QComboBox;

namespace telvora::selftest {

class PortComboBox;

/// The monitor's main window: builds its controls from tables, names them, shows the
/// Monitor's FormState and forwards every event to the Monitor.
class TMainForm final : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(std::unique_ptr<SerialPort> port, MonitorIntervals intervals = {},
                       QWidget* parent = nullptr);
    ~TMainForm() override;

    Monitor& monitor() { return m_monitor; }
    PortComboBox& portCombo() { return *m_comboPort; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLinePanel();
    void buildRightColumn();
    void bindEvents();
    void apply(const QString& name);
    void applyAll();
    void baudChanged();

    Monitor m_monitor;
    QHash<QString, QWidget*> m_controls;
    PortComboBox* m_comboPort = nullptr;
    QComboBox* m_comboBaud = nullptr;
    QComboBox* m_comboId = nullptr;
    QButtonGroup* m_outButtons = nullptr;
    bool m_forwarding = false;
};

} // namespace telvora::selftest
