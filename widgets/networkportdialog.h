#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;

namespace telvora {

class NetworkPort;

namespace widgets {

/// "Add network port...": kind, host and port of an Ethernet gateway, checked by connecting
/// once; a gateway that answers is remembered for every program.
class NetworkPortDialog final : public QDialog {
    Q_OBJECT
public:
    explicit NetworkPortDialog(QWidget* parent = nullptr);
    ~NetworkPortDialog() override;

    /// The name that was added ("tcp://gw1:4001"), once accepted.
    const QString& addedName() const { return m_added; }
    /// The port name the fields describe now; empty when they describe none.
    QString portName() const;
    /// The check's outcome or the reason no check can run.
    QString statusText() const;
    void setConnectTimeout(int ms) { m_timeoutMs = ms; }

    /// Connects once; on success remembers the port and accepts.
    void check();

private:
    void finishCheck(bool ok, const QString& text);

    QComboBox* m_kind = nullptr;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_add = nullptr;
    std::unique_ptr<NetworkPort> m_probe;
    QString m_added;
    int m_timeoutMs = 3000;
};

/// Puts "Add network port..." into `menu`; `added` gets the name of each port added.
QAction* addNetworkPortCommand(QMenu* menu, QWidget* parent, std::function<void(const QString& name)> added);

} // namespace widgets
} // namespace telvora
