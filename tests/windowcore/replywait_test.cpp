/*
 * Checks how ReplyWait::run() ends: it handles events until the caller's flag is set, its interval
 * runs out, or the shared WaitControl calls the wait off. Replies, ticks and closing are played by
 * single-shot timers, which fire because run() itself keeps the events moving. Some handlers call
 * run() again from inside a running wait, so waits nest and the inner one returns first. When
 * several causes fall in one pass, abandoning wins over the time-out, and the time-out wins over
 * the reply.
 */
#include "windowcore/replywait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace telvora;

namespace {

// Long enough for a 0 ms single shot to be handled before the tick, short enough to sit through in
// tests that let the wait run out.
constexpr int kShortWaitMs = 60;

} // namespace

TEST(ReplyWait, AReplyEndsTheWaitBeforeItsInterval)
{
    WaitControl control;
    ReplyWait wait(control, 5000);
    quint8 done = 0;
    QTimer::singleShot(10, [&] { done = 1; });
    int timeOutPasses = 0;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(wait.run(done, [&] { ++timeOutPasses; }), ReplyWait::Outcome::Done);
    // Far below the 5000 ms interval, with room for a slow machine, so it was the flag that ended
    // the wait.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(timeOutPasses, 0);
    EXPECT_EQ(wait.timedOut(), 0);
    EXPECT_FALSE(wait.timer().isActive());
}

// The callback given to run() is called once for the time-out, and timedOut() still reads 1 after
// run() has returned.
TEST(ReplyWait, SilenceEndsTheWaitAfterItsIntervalWithTheTimeOutTexts)
{
    WaitControl control;
    ReplyWait wait(control, kShortWaitMs);
    quint8 done = 0;
    int timeOutPasses = 0;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(wait.run(done, [&] { ++timeOutPasses; }), ReplyWait::Outcome::TimedOut);
    EXPECT_GE(clock.elapsed(), kShortWaitMs); // never ends the wait early
    EXPECT_EQ(timeOutPasses, 1);
    EXPECT_EQ(wait.timedOut(), 1);
}

TEST(ReplyWait, ReplyAndTimeOutInOnePassCountAsTimeOut)
{
    WaitControl control;
    ReplyWait wait(control, kShortWaitMs);
    quint8 done = 0;
    int timeOutPasses = 0;
    // One handler accepts the reply and, before it returns, the tick is handled too:
    // both land in the same pass of the wait.
    QTimer::singleShot(0, [&] {
        done = 1;
        while (!wait.timedOut())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    // The handler held on until the tick was in, so run() finds both `done` and the time-out set
    // when it looks again.
    EXPECT_EQ(wait.run(done, [&] { ++timeOutPasses; }), ReplyWait::Outcome::TimedOut);
    EXPECT_EQ(timeOutPasses, 1);
}

TEST(ReplyWait, ClosingDuringAWaitEndsItAndLaterWaitsReturnAtOnce)
{
    WaitControl control;
    ReplyWait wait(control, 60000);
    quint8 done = 0;
    QTimer::singleShot(20, [&] { control.shutDown(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(wait.run(done), ReplyWait::Outcome::Abandoned);
    // shutDown() is lasting: this second run() has a 60000 ms interval and a flag still at 0, yet
    // returns at once. Leaving out the callback is allowed.
    EXPECT_EQ(wait.run(done), ReplyWait::Outcome::Abandoned);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(wait.timer().isActive());
}

TEST(ReplyWait, AbandoningEndsNestedWaitsButNotLaterOnes)
{
    WaitControl control;
    ReplyWait outer(control, 60000);
    ReplyWait inner(control, 60000);
    quint8 never = 0;
    ReplyWait::Outcome innerOutcome{};
    QTimer::singleShot(5, [&] {
        // Has to be scheduled before inner.run(), which blocks this handler. When it fires, both
        // waits are pending on the same control, and one call ends the two.
        QTimer::singleShot(20, [&] { control.abandonPending(); });
        innerOutcome = inner.run(never);
    });
    EXPECT_EQ(outer.run(never), ReplyWait::Outcome::Abandoned);
    EXPECT_EQ(innerOutcome, ReplyWait::Outcome::Abandoned);

    quint8 done = 0;
    QTimer::singleShot(5, [&] { done = 1; });
    // Unlike shutDown(), abandonPending() touches just the waits running at that moment, so the
    // same object can wait again and see its reply.
    EXPECT_EQ(outer.run(done), ReplyWait::Outcome::Done);
}

TEST(ReplyWait, ANestedReplyEndsTheOuterWaitToo)
{
    // The flags are shared: a reply accepted inside a nested wait ends the outer one.
    WaitControl control;
    ReplyWait wait(control, 60000);
    quint8 commandDone = 0;
    ReplyWait::Outcome innerOutcome{};
    QTimer::singleShot(5, [&] {
        QTimer::singleShot(10, [&] { commandDone = 1; });
        // Starts the same ReplyWait a second time from within its own run(), watching the same
        // flag.
        innerOutcome = wait.run(commandDone);
    });
    EXPECT_EQ(wait.run(commandDone), ReplyWait::Outcome::Done);
    EXPECT_EQ(innerOutcome, ReplyWait::Outcome::Done);
}

TEST(ReplyWait, ExpiresOncePerTimeOutHoweverManyRunsNestAndNeverWhenAbandoned)
{
    WaitControl control;
    ReplyWait wait(control, kShortWaitMs);
    QSignalSpy expired(&wait, &ReplyWait::expired);
    quint8 never = 0;
    ReplyWait::Outcome innerOutcome{};
    QTimer::singleShot(0, [&] { innerOutcome = wait.run(never); });
    EXPECT_EQ(wait.run(never), ReplyWait::Outcome::TimedOut);
    EXPECT_EQ(innerOutcome, ReplyWait::Outcome::TimedOut);
    // Two runs timed out, but they share one object and one time-out, so the signal counts once.
    EXPECT_EQ(expired.count(), 1);

    // Close comes first, the tick in the same pass: the wait was abandoned, it did not run out.
    QTimer::singleShot(0, [&] {
        control.abandonPending();
        while (!wait.timedOut())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    // The tick did arrive, since the handler stayed until timedOut() was set, but the wait had
    // been called off first and `expired` must stay silent.
    EXPECT_EQ(wait.run(never), ReplyWait::Outcome::Abandoned);
    EXPECT_EQ(expired.count(), 1);

    // Kept for last because a control that was shut down abandons later waits at once.
    QTimer::singleShot(0, [&] { control.shutDown(); });
    EXPECT_EQ(wait.run(never), ReplyWait::Outcome::Abandoned);
    EXPECT_EQ(expired.count(), 1);
}
