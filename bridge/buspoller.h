#pragma once

#include "bridgeconfig.h"
#include "monitor.h"
#include "sharedport.h"
#include "topics.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace telvora::bridge {

struct PollerIntervals {
    int pollMs = kDefaultPollMs;
    /// A command's or a poll's wait for the reply (the monitor's own time-outs).
    int replyMs = 2500;
    /// A module that stopped answering is asked again this often.
    int silentRetryMs = 5000;
    /// A lost or unopenable port is tried again this often, besides every change of the devices.
    int reopenRetryMs = 5000;
    /// A network port that stays down is tried less and less often, up to this.
    int reopenRetryMaxMs = 60000;
};

/// The modules of one RS485 line, each served by its own monitor (open sequence, input poll,
/// switching, reply dispatch) on a turn of one shared port. One turn at a time: a poll or a
/// command waits for its reply before the next module is addressed, so replies never collide.
/// Switch requests are queued (one per line, the latest wins) and go out between polls.
class BusPoller final : public QObject {
    Q_OBJECT
public:
    BusPoller(const QString& portName, const QList<ModuleEntry>& modules, PollerIntervals intervals,
              std::unique_ptr<SerialPort> device, QObject* parent = nullptr);
    ~BusPoller() override;

    /// Replaces the monotonic clock (tests).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    void start();
    /// Ends every wait and closes the port; nothing runs afterwards.
    void stop();
    /// Devices came or went: a lost port is tried again now.
    void devicesChanged();

    /// Queues a switch request; false (nothing queued) when the module is unknown or offline,
    /// or the line is not an output.
    bool request(const LineCommand& command, QString* why);

    int moduleCount() const { return int(m_modules.size()); }
    ModuleState state(int index) const;
    selftest::Monitor& monitor(int index) { return *m_modules.at(size_t(index))->monitor; }
    bool portDown() const { return m_portDown; }
    /// The wait before the port is tried again while it is down.
    int reopenDelayMs() const;

signals:
    /// Module `index` was polled, opened, switched or lost: its state may have changed.
    void moduleChanged(int index);
    /// A message for the log (the monitor's error texts, port loss and return).
    void note(const QString& text);

private:
    struct Module {
        ModuleEntry entry;
        std::unique_ptr<selftest::Monitor> monitor;
        ModuleState state;
        qint64 dueAt = 0;
        bool open = false; // answered its open sequence, polled from then on
    };

    void schedule();
    void step();
    void openModule(Module& m, int index);
    void pollModule(Module& m, int index);
    void runCommand(const LineCommand& command);
    /// Takes the module's state from its monitor; true when it changed.
    bool readState(Module& m, bool bios);
    void setOffline(Module& m, int index);
    void onPortLost(const QString& text);
    void report(const QString& text);

    QString m_portName;
    PollerIntervals m_intervals;
    SharedPort m_shared;
    std::vector<std::unique_ptr<Module>> m_modules;
    std::deque<LineCommand> m_commands;
    QTimer m_tick;
    std::function<qint64()> m_clock;
    bool m_running = false;
    bool m_busy = false;
    bool m_portDown = false;
    /// Losses of the port since a module last opened on it.
    int m_portFailures = 0;
    QString m_lastNote;
};

} // namespace telvora::bridge
