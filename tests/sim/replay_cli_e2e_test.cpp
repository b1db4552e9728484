// Record telvora against the simulator, replay the log, and telvora cannot tell the difference.
#include "simprogram.h"

#include <QFile>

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
