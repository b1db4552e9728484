#pragma once

#include "port/linesettings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QMenu;
class QSpinBox;

namespace telvora {

class DeviceLink;
class LineChoices;

namespace widgets {

class ProgramWindow;

/// "Line settings...": how the picked port's line is driven (RS485 direction, the adapter's
/// echo), and what the port's driver holds while it is open. No guard time: a window sends
/// its next command from its reply wait.
class LineSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    /// `driverReport` is the open port's DirectionControl::driverReport(); empty when not open.
    LineSettingsDialog(const QString& port, const LineSettings& settings, const QString& driverReport,
                       QWidget* parent = nullptr);

    LineSettings settings() const;

private:
    QComboBox* m_rs485 = nullptr;
    QGroupBox* m_kernelBox = nullptr;
    QCheckBox* m_rtsOnSend = nullptr;
    QCheckBox* m_rtsAfterSend = nullptr;
    QSpinBox* m_delayBefore = nullptr;
    QSpinBox* m_delayAfter = nullptr;
    QCheckBox* m_rxDuringTx = nullptr;
    QComboBox* m_echo = nullptr;
};

/// Puts "Line settings..." into `menu`: for the port `currentPort` gives (empty: none picked),
/// remembered in `choices`; `driverReport` asks the open port's driver. `chosen` is told the
/// port whose settings were changed.
QAction* addLineSettingsCommand(QMenu* menu, QWidget* parent, LineChoices& choices,
                                std::function<QString()> currentPort, std::function<QString()> driverReport,
                                std::function<void(const QString& port)> chosen = {});

/// The line settings in a program window: the command in its Port menu for `link`'s port, and
/// what the link notices about the line in its status bar.
void addLineSettings(ProgramWindow& window, LineChoices& choices, DeviceLink& link,
                     std::function<QString()> currentPort);

} // namespace widgets
} // namespace telvora
