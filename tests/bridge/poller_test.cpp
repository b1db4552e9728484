// The bus poller's turns on a line that takes its time: each reply comes after the line time of
// its command and itself at the module's rate, as on a real RS485 line.
#include "bridge/buspoller.h"
#include "sim/module.h"
#include "tests/support/fakeserialport.h"
#include "tests/support/waitfor.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace telvora::bridge {
namespace {

using telvora::testing::FakeSerialPort;
using telvora::testing::waitFor;

class PollerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Configuration config;
        config.idCode = 0x05;
        modules[0].setConfiguration(config);
        config.idCode = 0x06;
        modules[1].setConfiguration(config);
        intervals.pollMs = 200;
        intervals.replyMs = 40;
        intervals.silentRetryMs = 150;
        intervals.silentRetryMaxMs = 600;
        intervals.reopenRetryMs = 100;
    }

    void startPoller()
    {
        auto port = std::make_unique<FakeSerialPort>();
        fake = port.get();
        fake->setLineSettings(line);
        fake->setResponder([this](const QByteArray& frame) {
            clock.isValid() || (clock.start(), true);
            heard << Heard{clock.elapsed(), QString::fromLatin1(frame).trimmed()};
            // An adapter that echoes hands the command back as it crosses the line.
            if (echoes)
                QTimer::singleShot(int(module::lineTimeUs(frame.size(), 9600) / 1000), fake,
                                   [p = fake, frame] { p->feed(frame); });
            for (sim::Module& m : modules) {
                if (!m.isAddressedBy(frame) || m.listeningRate() != fake->baudRate() ||
                    silent.contains(m.address()) || (dropNext.contains(m.address()) && dropNext.removeOne(m.address())))
                    continue;
                const QByteArray reply = m.handleFrame(frame);
                // Command and reply on the line, at 9600 bit/s.
                const int lineMs = int(module::lineTimeUs(frame.size() + reply.size(), 9600) / 1000);
                QTimer::singleShot(lineMs, fake, [p = fake, reply] { p->feed(reply); });
            }
            return QByteArray();
        });
        ModuleEntry a;
        a.address = 5;
        ModuleEntry b;
        b.address = 6;
        poller = std::make_unique<BusPoller>(QStringLiteral("line"), QList<ModuleEntry>{a, b}, intervals,
                                             std::move(port));
        QObject::connect(poller.get(), &BusPoller::note, [this](const QString& text) { notes << text; });
        QObject::connect(poller.get(), &BusPoller::moduleChanged,
                         [this](int index) { changes << Change{index, poller->state(index).online}; });
        poller->start();
    }

    bool online(int index) const { return poller->state(index).online; }
    /// Times (ms) at which `frame` was heard.
    QList<qint64> timesOf(const QString& frame) const
    {
        QList<qint64> times;
        for (const Heard& h : heard)
            if (h.frame == frame)
                times << h.ms;
        return times;
    }
    QString allNotes() const { return notes.join('\n'); }

    struct Heard {
        qint64 ms;
        QString frame;
    };
    struct Change {
        int index;
        bool online;
    };
    sim::Module modules[2];
    PollerIntervals intervals;
    LineSettings line;
    bool echoes = false;
    FakeSerialPort* fake = nullptr;
    std::unique_ptr<BusPoller> poller;
    QElapsedTimer clock;
    QList<Heard> heard;
    QStringList silent;
    QStringList dropNext;
    QStringList notes;
    QList<Change> changes;
};

TEST_F(PollerTest, AFloodOfSwitchRequestsLeavesEveryModuleItsPolls)
{
    startPoller();
    ASSERT_TRUE(waitFor([this] { return online(0) && online(1); }));
    heard.clear();
    // A request on a line of each module every millisecond, for three seconds.
    QTimer flood;
    int sent = 0;
    bool lastWord[2] = {true, true};
    QObject::connect(&flood, &QTimer::timeout, [&] {
        Wording why;
        const int index = sent % 2;
        lastWord[index] = (sent / 2) % 2 == 0;
        poller->request(LineCommand{index, 3 + index, lastWord[index]}, &why);
        ++sent;
    });
    flood.start(1);
    QTest::qWait(3000);
    flood.stop();
    // Fifteen periods of 200 ms; the switch requests had the time between the polls.
    EXPECT_GE(timesOf("*05:2,99=00").size(), 12);
    EXPECT_GE(timesOf("*06:2,99=00").size(), 12);
    int switches = 0;
    for (const Heard& h : heard)
        switches += h.frame.contains(":4,");
    EXPECT_GE(switches, 15);
    // The last word on each line is the level it has, in the module and in the state.
    EXPECT_TRUE(waitFor([&] {
        return (modules[0].outputLatch(0) >> 2 & 1) == int(lastWord[0]) &&
               (modules[1].outputLatch(0) >> 3 & 1) == int(lastWord[1]) &&
               poller->state(0).lines[2].level == int(lastWord[0]) &&
               poller->state(1).lines[3].level == int(lastWord[1]);
    }));
    QTest::qWait(300);
    EXPECT_EQ(modules[0].outputLatch(0) >> 2 & 1, int(lastWord[0]));
    EXPECT_EQ(poller->state(0).lines[2].level, int(lastWord[0]));
}

// The bridge with the port's echo and guard from its configuration: the echo is told once in
// the log and costs no module its answers; no command follows a reply sooner than the guard.
TEST_F(PollerTest, AnEchoingLineIsToldOnceAndTheGuardSpacesTheCommands)
{
    echoes = true;
    line.guardMs = 30;
    startPoller();
    ASSERT_TRUE(waitFor([this] { return online(0) && online(1); }));
    heard.clear();
    QTest::qWait(800);
    EXPECT_EQ(notes.count("line: the adapter echoes what is sent"), 1) << allNotes().toStdString();
    EXPECT_TRUE(online(0) && online(1)) << allNotes().toStdString();
    ASSERT_GE(heard.size(), 4);
    // Each command came after the one before it had crossed the line with its reply and the guard.
    for (qsizetype i = 1; i < heard.size(); ++i) {
        const qint64 lineMs = module::lineTimeUs(13 + 14, 9600) / 1000; // the shortest reply
        EXPECT_GE(heard[i].ms - heard[i - 1].ms, lineMs + line.guardMs) << heard[i].frame.toStdString();
    }
}

TEST_F(PollerTest, ALostReplyIsNoOutageAndASilentModuleCostsOnlyItsPatience)
{
    startPoller();
    ASSERT_TRUE(waitFor([this] { return online(0) && online(1); }));
    changes.clear();
    dropNext << "05" << "05";
    ASSERT_TRUE(waitFor([this] { return dropNext.isEmpty(); }));
    QTest::qWait(3 * intervals.pollMs);
    for (const Change& c : changes)
        EXPECT_TRUE(c.online) << "two lost replies took module " << c.index << " offline";

    // Silent for good: offline after three polls, alone; the other keeps its pace.
    silent << "05";
    heard.clear();
    ASSERT_TRUE(waitFor([this] { return !online(0); }));
    EXPECT_TRUE(online(1));
    EXPECT_EQ(timesOf("*05:2,99=00").size(), 3);
    const int before = int(timesOf("*06:2,99=00").size());
    QTest::qWait(2500);
    EXPECT_GE(timesOf("*06:2,99=00").size() - before, 2500 / intervals.pollMs - 1);
    EXPECT_EQ(allNotes().count("module 05 does not answer"), 1) << allNotes().toStdString();

    // Asked again less and less often, up to the longest pause; each try is one request that
    // costs its patience (40 ms here) and nothing more.
    const QList<qint64> tries = timesOf("*05:0,00=00");
    ASSERT_GE(tries.size(), 4);
    EXPECT_GT(tries[2] - tries[1], tries[1] - tries[0] + intervals.silentRetryMs / 2);
    for (int i = 1; i < tries.size(); ++i)
        EXPECT_LE(tries[i] - tries[i - 1], intervals.silentRetryMaxMs + 150);

    silent.clear();
    EXPECT_TRUE(waitFor([this] { return online(0); }));
    EXPECT_TRUE(allNotes().contains("module 05 answers again")) << allNotes().toStdString();
}

TEST_F(PollerTest, AModuleThatOpensGivesTheLineToAPollThatFallsDue)
{
    intervals.pollMs = 100; // 05's first poll falls due while 06 is still opening (8 requests)
    startPoller();
    ASSERT_TRUE(waitFor([this] { return online(0) && online(1); }));
    QStringList order;
    for (const Heard& h : heard) {
        if (h.frame.startsWith("*05:2,99") || h.frame.startsWith("*06:"))
            order << h.frame.left(8);
    }
    // 05's open ends with its input read; its next one is the first poll.
    const int firstPoll05 = int(order.indexOf("*05:2,99", order.indexOf("*05:2,99") + 1));
    const int opened06 = int(order.indexOf("*06:2,99"));
    ASSERT_GE(firstPoll05, 0);
    EXPECT_LT(firstPoll05, opened06) << order.join(' ').toStdString();
    // 06's open went on where it stopped: each of its requests once.
    EXPECT_EQ(order.count("*06:0,00"), 1) << order.join(' ').toStdString();
    EXPECT_EQ(order.count("*06:9,00"), 1) << order.join(' ').toStdString();
}

TEST_F(PollerTest, NothingIsReportedOfAModuleBeforeItsFirstOutcome)
{
    silent << "06";
    startPoller();
    ASSERT_TRUE(waitFor([this] { return online(0); }));
    for (const Change& c : changes)
        EXPECT_EQ(c.index, 0) << "module 06 reported before it missed three tries";
    ASSERT_TRUE(waitFor([this] { return changes.size() >= 2; }));
    EXPECT_EQ(changes.last().index, 1);
    EXPECT_FALSE(changes.last().online);
    EXPECT_EQ(timesOf("*06:0,00=00").size(), 3);
}

TEST_F(PollerTest, OutputLatchesAreReadAgainSoARestartOfTheModuleShows)
{
    intervals.latchReadMs = 300;
    startPoller();
    ASSERT_TRUE(waitFor([this] { return online(0) && online(1); }));
    Wording why;
    ASSERT_TRUE(poller->request(LineCommand{0, 3, false}, &why)) << why.english().toStdString();
    ASSERT_TRUE(waitFor([this] { return poller->state(0).lines[2].level == 0; }));
    // The module restarts: its latches are back at their power-on levels.
    modules[0].powerOn();
    EXPECT_TRUE(waitFor([this] { return poller->state(0).lines[2].level == 1; }, 2000));
    EXPECT_FALSE(timesOf("*05:3,99=00").isEmpty());
}

TEST_F(PollerTest, TheLevelPublishedIsTheOneTheModuleReports)
{
    startPoller();
    ASSERT_TRUE(waitFor([this] { return online(0) && online(1); }));
    // The module switches, but its reply is lost: nothing is assumed from the request.
    modules[0].setSilentOperations({4});
    Wording why;
    ASSERT_TRUE(poller->request(LineCommand{0, 3, false}, &why));
    ASSERT_TRUE(waitFor([this] { return allNotes().contains("did not answer a switch request"); }));
    EXPECT_EQ(poller->state(0).lines[2].level, 1);
    EXPECT_TRUE(online(0));
}

TEST_F(PollerTest, RequestsForInputsAndOfflineModulesAreRefused)
{
    silent << "06";
    startPoller();
    ASSERT_TRUE(waitFor([this] { return online(0) && changes.size() >= 2; }));
    const struct {
        LineCommand command;
        const char* why;
    } cases[] = {
        {{0, 30, true}, "line 30 of module 05 is an input"},
        {{1, 3, true}, "module 06 is offline"},
        {{7, 3, true}, "no such module"},
    };
    for (const auto& c : cases) {
        Wording why;
        EXPECT_FALSE(poller->request(c.command, &why));
        EXPECT_EQ(why.english(), c.why);
    }
}

} // namespace
} // namespace telvora::bridge
