// Record telvora against the simulator, replay the log, and telvora cannot tell the difference.
#include "tests/sim/simprogram.h"
#include "tests/support/waitfor.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ReplayWithTelvora : public telvora::sim::testing::SimProgramTest {
protected:
    struct Run {
        int status = -1;
        QString out;
        QString err;
    };

    // telvora runs in its own process while the simulator runs in another, so waiting here blocks nobody.
    Run telvora(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TELVORA_PATH), args);
        Run r;
        if (!p.waitForStarted(5000) || !p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(2000);
            return r;
        }
        r.status = p.exitCode();
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    QByteArray fileText(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A watch ended by SIGTERM, as Ctrl-C ends it; its output.
    static QString endWatch(QProcess& watch)
    {
        watch.terminate();
        EXPECT_TRUE(watch.waitForFinished(5000));
        EXPECT_EQ(watch.exitCode(), 0) << watch.readAllStandardError().constData();
        return QString::fromLocal8Bit(watch.readAllStandardOutput());
    }

    void stopSim()
    {
        sim.terminate();
        ASSERT_TRUE(finished(sim));
        out.clear();
    }
};

} // namespace

TEST_F(ReplayWithTelvora, InfoAndReadGiveTheSameOutputFromTheReplay)
{
    const QString log = filePath("telvora.jsonl");
    const QString port = portPath("field");
    const QList<QStringList> commands{
        {"info", "--port", port},
        {"read", "--port", port},
        {"read", "--port", port, "--json"},
    };

    start(sim, {"--name", "field", "--input", "25=0", "--input", "P5=0F"});
    ASSERT_TRUE(outputUntil(sim, "lists the commands").contains("run mode")) << out.toStdString();
    QList<Run> recorded;
    for (const QStringList& args : commands) {
        recorded << telvora(args + QStringList{"--log", log});
        ASSERT_EQ(recorded.last().status, 0) << qPrintable(recorded.last().err);
    }
    stopSim();
    // The inputs set at the start are in what was recorded.
    EXPECT_TRUE(recorded[1].out.contains("P4   i1 i1 i1 i1 i1 i1 i1 i0")) << qPrintable(recorded[1].out);

    start(sim, {"--name", "field", "--replay", log, "--fast"});
    ASSERT_TRUE(outputUntil(sim, "lists the commands").contains("replaying")) << out.toStdString();
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const Run replayed = telvora(commands[i]);
        EXPECT_EQ(replayed.status, recorded[i].status) << qPrintable(commands[i].join(' '));
        EXPECT_EQ(replayed.out, recorded[i].out) << qPrintable(commands[i].join(' '));
        EXPECT_EQ(replayed.err, recorded[i].err) << qPrintable(commands[i].join(' '));
    }
}

// A watch replayed past the end of its log keeps showing the last recorded state, so its output
// is the recorded one however long it runs.
TEST_F(ReplayWithTelvora, WatchShowsTheRecordedChangesAndThenTheLastState)
{
    const QString log = filePath("watch.jsonl");
    const QString port = portPath("field");
    start(sim, {"--name", "field"});
    ASSERT_TRUE(outputUntil(sim, "lists the commands").contains("run mode")) << out.toStdString();
    QProcess watch;
    watch.setProcessEnvironment(env);
    watch.start(QStringLiteral(TELVORA_PATH), {"watch", "--port", port, "--log", log});
    ASSERT_TRUE(watch.waitForStarted(5000));
    // A few polls, an input goes low, a few polls more.
    ASSERT_TRUE(
        telvora::testing::waitFor([&] { return fileText(log).count("*01:E2,99=FFFFFFFFFF") >= 2; }, 10000));
    sim.write("input 25 0\n");
    ASSERT_TRUE(
        telvora::testing::waitFor([&] { return fileText(log).count("*01:E2,99=FFFFFFFEFF") >= 2; }, 10000));
    const QString recorded = endWatch(watch);
    ASSERT_TRUE(recorded.contains("P4   i1 i1 i1 i1 i1 i1 i1 i0")) << qPrintable(recorded);
    stopSim();

    const QString replayLog = filePath("replay.jsonl");
    start(sim, {"--name", "field", "--replay", log, "--fast", "--log", replayLog});
    ASSERT_TRUE(outputUntil(sim, "lists the commands").contains("replaying")) << out.toStdString();
    watch.start(QStringLiteral(TELVORA_PATH), {"watch", "--port", port});
    ASSERT_TRUE(watch.waitForStarted(5000));
    // Until the poll has gone three turns past its recorded answers, as the simulator's status tells.
    static const QRegularExpression turns(
        QStringLiteral(R"(\*01:2,99=00  asked (\d+) times, (\d+) recorded)"));
    QTimer askStatus;
    QObject::connect(&askStatus, &QTimer::timeout, [&] { sim.write("status\n"); });
    askStatus.start(100);
    EXPECT_TRUE(telvora::testing::waitFor(
        [&] {
            out += QString::fromLocal8Bit(sim.readAllStandardOutput());
            bool past = false;
            for (const QRegularExpressionMatch& m : turns.globalMatch(out))
                past = m.captured(1).toInt() >= m.captured(2).toInt() + 3;
            return past;
        },
        15000))
        << out.toStdString();
    askStatus.stop();
    EXPECT_EQ(endWatch(watch), recorded);
    // The turns past the log were answered, with the last state: a silent one would not change
    // what the watch prints, so the simulator's own log tells.
    EXPECT_GT(fileText(replayLog).count(R"("text":"*01:E2,99=FFFFFFFEFF")"),
              fileText(log).count(R"("text":"*01:E2,99=FFFFFFFEFF")"));
}
