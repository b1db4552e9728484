// What the monitor records of its line: paired commands and replies in words, one time-out
// entry per wait that ran out, and health that starts again at each Open.
#include "tests/selftest/monitorfixture.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::selftest;
using namespace telvora::selftest::testing;
using telvora::testing::waitFor;

namespace {

using traffic::Kind;

/// "tx <decoded>", "rx <decoded> (paired)", "timeout", "dropped", oldest first, from `from` on.
QStringList traced(const traffic::Recorder& recorder, qsizetype from = 0)
{
    QStringList out;
    for (qsizetype i = from; i < recorder.size(); ++i) {
        const traffic::Entry& e = recorder.at(i);
        if (e.kind != Kind::Frame)
            out << traffic::kindName(e.kind);
        else
            out << (e.sent ? "tx " : "rx ") + e.decoded + (e.latencyUs >= 0 ? " (paired)" : "");
    }
    return out;
}

/// The trace without the input polls and their replies.
QStringList withoutPollTraffic(const QStringList& trace)
{
    QStringList out;
    for (qsizetype i = 0; i < trace.size(); ++i) {
        if (trace[i] != "tx read all input lines")
            out << trace[i];
        else if (i + 1 < trace.size() && trace[i + 1].startsWith("rx "))
            ++i;
    }
    return out;
}

} // namespace

TEST_F(MonitorTest, OpenRecordsEachCommandWithItsPairedReplyInWords)
{
    m_monitor->recorder().recordTimeout(); // health from before this Open
    openComplete();
    const QStringList trace = traced(m_monitor->recorder());
    // One command and its reply a line.
    // clang-format off
    EXPECT_EQ(withoutPollTraffic(trace).mid(1),
              (QStringList{"tx read BIOS",
                           "rx BIOS: " + sim::Module::biosName() + ' ' + sim::Module::biosVersion() + " (paired)",
                           "tx read status", "rx status Ready (paired)",
                           "tx read P0 direction", "rx P0 direction is 81: bits 0, 7 input (lines 1, 8) (paired)",
                           "tx read P1 direction", "rx P1 direction is 00: all output (paired)",
                           "tx read P2 direction", "rx P2 direction is F0: bits 4-7 input (lines 21-24) (paired)",
                           "tx read P4 direction", "rx P4 direction is FF: all input (lines 25-32) (paired)",
                           "tx read P5 direction", "rx P5 direction is FF: all input (lines 33-40) (paired)",
                           "tx read all output lines",
                           "rx P0 FE, P1 0F, P2 0F, P4 00, P5 FF (paired)"}))
        << qPrintable(trace.join('\n'));
    // clang-format on
    const traffic::Health health = m_monitor->recorder().health();
    EXPECT_EQ(health.timeouts, 0u) << "Open starts the health again";
    EXPECT_GE(health.replies, 8u);
    EXPECT_GE(health.medianUs, 0);
    EXPECT_GE(health.p99Us, health.medianUs);
}

TEST_F(MonitorTest, EachPollThatRunsOutRecordsOneTimeOutAndCloseRecordsNone)
{
    openComplete();
    const qsizetype before = m_monitor->recorder().size();
    m_responder.silent = true;
    // Close while the fourth silent poll waits for its reply.
    int polls = 0;
    m_onFrame = [&](const QString& frame) {
        if (frame == kPoll && ++polls == 4)
            QTimer::singleShot(0, m_monitor.get(), [this] { m_monitor->ClosePortClick(); });
    };
    ASSERT_TRUE(waitFor([&] { return !m_monitor->link().isOpen(); }));
    // Longer than a scan wait: the abandoned wait records nothing later either.
    QTest::qWait(kShort.scanMs + 100);

    QStringList trace = traced(m_monitor->recorder(), before);
    if (!trace.isEmpty() && trace.first().startsWith("rx "))
        trace.removeFirst(); // the reply to a poll sent before the module fell silent
    EXPECT_EQ(trace, (QStringList{"tx read all input lines", "timeout", "tx read all input lines", "timeout",
                                  "tx read all input lines", "timeout", "tx read all input lines"}));
    EXPECT_EQ(m_monitor->recorder().health().timeouts, 3u);
}

TEST_F(MonitorTest, NestedWaitsThatRunOutTogetherRecordOneTimeOut)
{
    m_responder.silent = true;
    // A click while Open waits for the BIOS: its wait nests on the same timer.
    QTimer::singleShot(5, m_monitor.get(), [this] { m_monitor->SetAllOutputClick(); });
    m_monitor->OpenPortClick();
    EXPECT_EQ(traced(m_monitor->recorder()),
              (QStringList{"tx read BIOS", "tx set all output lines to 1", "timeout"}));
    EXPECT_EQ(m_monitor->recorder().health().timeouts, 1u);
}

TEST_F(MonitorTest, ALateReplyIsNotPairedWithTheCommandThatRanOut)
{
    m_responder.silent = true;
    m_monitor->OpenPortClick();
    m_port->feed("*01:E0,00=TELVORA RIO40 V1.00\r\n");
    EXPECT_EQ(traced(m_monitor->recorder()),
              (QStringList{"tx read BIOS", "timeout", "rx BIOS: TELVORA RIO40 V1.00"}));
}

TEST_F(MonitorTest, EachOpenStartsTheHealthAgainAndTheRingKeepsItsEntries)
{
    m_responder.silent = true;
    m_monitor->OpenPortClick();
    ASSERT_EQ(m_monitor->recorder().health().timeouts, 1u);
    m_monitor->ClosePortClick();
    m_responder.silent = false;
    const qsizetype before = m_monitor->recorder().size();
    openComplete();
    m_monitor->ClosePortClick();
    EXPECT_EQ(m_monitor->recorder().health().timeouts, 0u);
    EXPECT_EQ(m_monitor->recorder().health().replies,
              quint64(traced(m_monitor->recorder(), before).filter(QRegularExpression("^rx ")).size()));
    EXPECT_EQ(traced(m_monitor->recorder()).first(), "tx read BIOS");
}
