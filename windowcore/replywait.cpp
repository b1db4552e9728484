#include "windowcore/replywait.h"

#include <QCoreApplication>

namespace telvora {

ReplyWait::ReplyWait(WaitControl& control, int intervalMs, QObject* parent)
    : QObject(parent), m_control(control), m_intervalMs(intervalMs)
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to 5% early; a wait must never end before its interval.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_timedOut = 1;
        m_timer.stop();
        if (!m_control.isShutDown() && m_control.epoch() == m_runEpoch)
            emit expired();
    });
}

ReplyWait::Outcome ReplyWait::run(const quint8& done, const std::function<void()>& onTimedOutPass)
{
    if (m_control.isShutDown())
        return Outcome::Abandoned;
    const quint64 epoch = m_control.epoch();
    m_runEpoch = epoch;
    m_timer.stop();
    m_timedOut = 0;
    m_timer.setInterval(m_intervalMs);
    m_timer.start();
    for (;;) {
        // Sleeps until an event arrives; the running timer guarantees one.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (m_control.epoch() != epoch) {
            m_timer.stop();
            return Outcome::Abandoned;
        }
        if (m_timedOut && onTimedOutPass)
            onTimedOutPass();
        if (done || m_timedOut)
            break;
    }
    m_timer.stop();
    return m_timedOut ? Outcome::TimedOut : Outcome::Done;
}

} // namespace telvora
