#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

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

private:
    WaitControl& m_control;
    QTimer m_timer;
    int m_intervalMs;
    quint8 m_timedOut = 0;
};

} // namespace telvora
