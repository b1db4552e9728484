#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

// Nested waits: a reply wait runs the event loop inside the handler that sent the command,
// so any other handler (a click, a timer tick, a lost device, a modal box) can run inside it.
// The rules, for both programs:
// - Every wait ends when its WaitControl says so: Close abandons the waits running now, closing
//   the window also makes every later wait return at once, so the program exits promptly.
// - A handler that waits checks afterwards whether its chain may go on (the outcome, the
//   done flag and whether the port is still open); the first unanswered command ends a chain.
// - What must not nest is refused by a scoped guard (QScopedValueRollback on a flag): a second
//   error box while one is open, a poll while the poll's own scan wait runs.
// - Work that must not run in the middle of a handler (closing the window's side after the
//   device was lost) waits for the outermost handler to return: HandlerNesting::whenIdle.
// - A timer's tick is not delivered again while its own slot runs in a wait; a handler that
//   depends on the tick (the input poll) remembers what fell due itself.
namespace telvora {

/// Ends nested waits from outside: Close ends the waits that are running, closing the
/// window also makes every later wait return at once so the program can exit.
class WaitControl {
public:
    /// Ends every wait running now; later waits run normally.
    void abandonPending() { ++m_epoch; }
    /// Ends every wait running now and every later one at its start.
    void shutDown()
    {
        m_shutDown = true;
        ++m_epoch;
    }
    bool isShutDown() const { return m_shutDown; }
    quint64 epoch() const { return m_epoch; }

private:
    quint64 m_epoch = 0;
    bool m_shutDown = false;
};

/// Counts the window handlers on the stack (waits nest them) and runs deferred work once the
/// outermost one has returned.
class HandlerNesting {
public:
    class Scope {
    public:
        explicit Scope(HandlerNesting& nesting) : m_nesting(nesting) { ++m_nesting.m_depth; }
        ~Scope() { m_nesting.leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        HandlerNesting& m_nesting;
    };

    bool idle() const { return m_depth == 0; }
    /// Runs `work` now when no handler runs, else when the outermost one returns. A later
    /// call before then replaces the pending work.
    void whenIdle(std::function<void()> work)
    {
        m_pending = std::move(work);
        if (m_depth == 0)
            runPending();
    }

private:
    void leave()
    {
        if (--m_depth == 0)
            runPending();
    }
    void runPending()
    {
        if (!m_pending)
            return;
        const std::function<void()> work = std::exchange(m_pending, {});
        work();
    }

    int m_depth = 0;
    std::function<void()> m_pending;
};

/// A reply wait with its one-shot timer and time-out flag, as a nested event loop that
/// sleeps until the next event. Nested runs share the timer and the flag, so a time-out
/// or the awaited flag seen by an inner run ends the outer runs as well.
class ReplyWait : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Done, TimedOut, Abandoned };

    ReplyWait(WaitControl& control, int intervalMs, QObject* parent = nullptr);

    /// Waits until `done` is 1 or the timer ticks. `onTimedOutPass` runs after each pass of
    /// events that left the time-out flag set (the program shows its time-out texts there).
    Outcome run(const quint8& done, const std::function<void()>& onTimedOutPass = {});

    void setInterval(int ms) { m_intervalMs = ms; }
    int interval() const { return m_intervalMs; }
    /// The time-out flag (CommandTimedOut, ScanTimedOut).
    quint8 timedOut() const { return m_timedOut; }
    QTimer& timer() { return m_timer; }
    /// Stops the timer; a wait that is running then ends only by its flag or by being abandoned.
    void stop() { m_timer.stop(); }

signals:
    /// The timer ran out while a wait was running: once per time-out, however many runs
    /// nest on it. A wait abandoned or shut down does not expire.
    void expired();

private:
    WaitControl& m_control;
    QTimer m_timer;
    int m_intervalMs;
    quint8 m_timedOut = 0;
    quint64 m_runEpoch = 0;
};

} // namespace telvora
