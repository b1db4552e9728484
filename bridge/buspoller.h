#pragma once

#include "bridge/bridgeconfig.h"
#include "bridge/pollstats.h"
#include "bridge/topics.h"
#include "bridge/wording.h"
#include "engine/engine.h"
#include "engine/modulestate.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace telvora::bridge {

struct PollerIntervals {
    int pollMs = kDefaultPollMs;
    /// A reply's first byte may take this long after its command has left the line.
    int replyMs = 100;
    /// Polls in a row without an answer before a module is offline.
    int missesOffline = 3;
    /// An offline module is asked again after this, twice as long after each try that fails,
    /// up to silentRetryMaxMs.
    int silentRetryMs = 5000;
    int silentRetryMaxMs = 60000;
    /// The output latches are read again at least this often: a module that restarted has
    /// its power-on levels back.
    int latchReadMs = 5000;
    /// A lost or unopenable port is tried again this often, besides every change of the devices.
    int reopenRetryMs = 5000;
    /// A network port that stays down is tried less and less often, up to this.
    int reopenRetryMaxMs = 60000;
};

/// How a switch request ended.
struct SwitchOutcome {
    bool answered = false; ///< the module confirmed it with the levels it has now
    int level = -1;        ///< a single line's level as the reply reports it; -1 for all lines
};

/// The modules of one RS485 line on one engine: one request on the line at a time, chosen by a
/// scheduler in front. A module's poll goes out when it is due, whatever else waits; switch
/// requests (one per line, the latest wins) take the turns between polls, and when polls fill
/// the line one still goes out per poll period. A module that misses polls costs only its
/// patience each time, and is asked again with a growing pause once it is offline.
class BusPoller final : public QObject {
    Q_OBJECT
public:
    BusPoller(const QString& portName, const QList<ModuleEntry>& modules, PollerIntervals intervals,
              std::unique_ptr<SerialPort> device, QObject* parent = nullptr);
    ~BusPoller() override;

    /// Replaces the monotonic clock (tests).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    void start();
    /// Ends the request on the line and closes the port; nothing runs afterwards.
    void stop();
    /// Devices came or went: a lost port is tried again now.
    void devicesChanged();

    using Confirmation = std::function<void(const SwitchOutcome&)>;
    /// Queues a switch request; false (nothing queued) when the module is unknown or offline,
    /// or the line is not an output. `done`, when given, runs once the request has ended, from
    /// the event loop: a request overtaken by a newer one for the same line ends with it.
    bool request(const LineCommand& command, Wording* why, Confirmation done = {});

    int moduleCount() const { return int(m_modules.size()); }
    ModuleState state(int index) const;
    /// Module `index` as its last replies describe it (latches and read levels of every port).
    const engine::ModuleState& reading(int index) const { return m_modules.at(size_t(index))->read; }
    const ModuleEntry& entry(int index) const { return m_modules.at(size_t(index))->entry; }
    bool portDown() const { return m_portDown; }
    /// The wait before the port is tried again while it is down.
    int reopenDelayMs() const;
    /// The wait before an offline module is asked again.
    int silentDelayMs(int index) const;
    engine::Engine& engine() { return m_engine; }
    const ModuleStats& stats(int index) const { return m_modules.at(size_t(index))->stats; }
    /// Frames thrown away that name no module of this bus.
    quint64 strangerFrames() const { return m_strangerFrames; }

signals:
    /// Module `index` has an outcome (it answered, or it is offline) or its state changed.
    /// Nothing is emitted for a module before its first outcome.
    void moduleChanged(int index);
    /// A message for the log (silent modules and their return, port loss and return).
    void note(const QString& text);

private:
    struct Module {
        ModuleEntry entry;
        engine::ModuleState read; ///< as its replies describe it
        ModuleState state;        ///< as published
        bool reported = false;    ///< moduleChanged was emitted at least once
        bool open = false;        ///< answered its open sequence, polled from then on
        int openStep = 0;         ///< requests of its open sequence answered so far
        int misses = 0;           ///< polls in a row without an answer
        int silentTries = 0;      ///< tries since it went offline
        bool saidSilent = false;
        qint64 dueAt = 0;      ///< its next poll, or its next try while not open
        qint64 latchDueAt = 0; ///< its next read of the output latches
        ModuleStats stats;
    };
    enum class Turn { Command, Open, Poll, Latches };
    struct Queued {
        LineCommand command;
        std::vector<Confirmation> waiters;
    };

    void schedule();
    /// When the next turn falls due: a poll, a latch read or a waiting switch request.
    qint64 nextDueAt() const;
    void step();
    void startTurn(Turn turn, int index);
    void runCommand(Queued queued);
    /// Ends the queued requests that match `which` unanswered.
    void dropCommands(const std::function<bool(const LineCommand&)>& which);
    void turnEnded();
    /// A request of module `index` went unanswered (or was refused as malformed).
    void missed(int index, const QString& what);
    void answered(int index);
    void publish(int index);
    void onPortLost(const QString& text);
    bool reopen();
    engine::Request requestFor(const Module& m, engine::Request r) const;
    void report(const QString& text);
    void countCommand(int index, const QString& outcome);
    void onDropped(const QString& frameText);

    QString m_portName;
    PollerIntervals m_intervals;
    engine::Engine m_engine;
    std::vector<std::unique_ptr<Module>> m_modules;
    std::deque<Queued> m_commands;
    std::unique_ptr<engine::Sequence> m_sequence;
    QTimer m_tick;
    /// Ends an open sequence's turn when another module's poll falls due.
    QTimer m_yield;
    bool m_yielding = false;
    std::function<qint64()> m_clock;
    qint64 m_lastCommandAt = 0;
    bool m_running = false;
    bool m_busy = false;
    bool m_portDown = false;
    bool m_portEverOpen = false;
    /// Losses of the port since a module last opened on it.
    int m_portFailures = 0;
    QString m_lastPortNote;
    quint64 m_strangerFrames = 0;
};

} // namespace telvora::bridge
