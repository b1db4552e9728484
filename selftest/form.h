#pragma once

#include "selftest/linepanel.h"
#include "windowcore/control.h"

#include <array>

namespace telvora::selftest {

constexpr int kHeartbeatCount = 10;

/// Object names of the line and heartbeat controls, as the window and the tests know them.
QString ledName(int line);    ///< "led07"
QString outName(int line);    ///< "out07"
QString heartbeatName(int n); ///< "LEDStatus3"

/// The monitor window's controls without widgets. The line controls (`ledNN`, `outNN`) show
/// the line panel's records and change only through the panel.
class MonitorForm final : public ControlSet {
    Q_OBJECT
public:
    explicit MonitorForm(QObject* parent = nullptr);

    LinePanel& panel() { return m_panel; }
    const LinePanel& panel() const { return m_panel; }

    Control& ComboPort() const { return m_comboPort; }
    Control& ComboBaud() const { return m_comboBaud; }
    Control& ComboID() const { return m_comboId; }
    Control& OpenPort() const { return m_openPort; }
    Control& ClosePort() const { return m_closePort; }
    Control& BiosNameDisplay() const { return m_biosName; }
    Control& BiosVersionDisplay() const { return m_biosVersion; }
    Control& StatusDisplay() const { return m_status; }
    Control& SetAllOutput() const { return m_setAll; }
    Control& ResetAllOutput() const { return m_resetAll; }
    /// Line 1..40.
    const Control& led(int line) const { return *m_leds.at(static_cast<size_t>(line - 1)); }
    const Control& out(int line) const { return *m_outs.at(static_cast<size_t>(line - 1)); }
    /// Heartbeat LED 1..10.
    Control& heartbeat(int n) const { return *m_heartbeats.at(static_cast<size_t>(n - 1)); }

private:
    void showLine(int line);

    LinePanel m_panel;
    Control& m_comboPort;
    Control& m_comboBaud;
    Control& m_comboId;
    Control& m_openPort;
    Control& m_closePort;
    Control& m_biosName;
    Control& m_biosVersion;
    Control& m_status;
    Control& m_setAll;
    Control& m_resetAll;
    std::array<Control*, kLineCount> m_leds{};
    std::array<Control*, kLineCount> m_outs{};
    std::array<Control*, kHeartbeatCount> m_heartbeats{};
};

} // namespace telvora::selftest
