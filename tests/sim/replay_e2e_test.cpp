// telvora-sim --replay: the real program plays a recorded module over the pseudo-terminal.
#include "port/systemserialport.h"
#include "tests/sim/simprogram.h"
#include "windowcore/devicelink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// Each test starts the simulator through the base fixture. The helpers here add two things: a log
// file written on the spot, and a run that is expected to end by itself with an error.
class SimReplay : public telvora::sim::testing::SimProgramTest {
protected:
    QString writeLog(const QString& name, const QByteArray& text)
    {
        // Returns the path so that the call can stand inside an argument list. The file is closed
        // when the function returns, so the text is on disk before the simulator that is given
        // this path starts.
        const QString path = filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // Runs the simulator to its end; its exit code.
    int startFails(const QStringList& args)
    {
        // Uses the second process, so the one in sim stays untouched. A run that does not end in
        // time gives -1, which cannot be mistaken for the expected status 2.
        start(other, args);
        if (!finished(other))
            return -1;
        err = QString::fromLocal8Bit(other.readAllStandardError());
        return other.exitCode();
    }

    // Standard error of the last startFails run that finished; each such run replaces it.
    QString err;
};

// A status poll answered twice, then silence at its third turn; the BIOS never answered.
const QByteArray kLog = R"({"dir":"tx","t_us":5000000,"text":"*01:1,00=00\r\n","kind":"frame"}
{"dir":"rx","t_us":5002000,"text":"*01:E1,00=00","kind":"frame","latency_us":150000}
{"dir":"tx","t_us":5100000,"text":"*01:2,99=00\r\n"}
{"dir":"rx","t_us":5100500,"text":"#~","kind":"dropped"}
{"dir":"rx","t_us":5102000,"text":"*01:E2,99=FFFFFFFEFF"}
{"dir":"tx","t_us":5200000,"text":"*01:2,99=00\r\n"}
{"dir":"rx","t_us":5202000,"text":"*01:E2,99=FFFFFFFFFF"}
{"dir":"tx","t_us":5300000,"text":"*01:0,00=00\r\n"}
{"kind":"timeout","t_us":5550000}
)";

} // namespace

TEST_F(SimReplay, AnswersEachCommandWithItsRecordedRepliesInOrder)
{
    const QString logPath = filePath("sim.jsonl");
    start(sim, {"--name", "rp", "--replay", writeLog("field.jsonl", kLog), "--log", logPath});
    ASSERT_TRUE(outputUntil(sim, "lists the commands").contains("replaying ")) << out.toStdString();

    DeviceLink link(std::make_unique<SystemSerialPort>());
    QString error;
    ASSERT_TRUE(link.open(portPath("rp"), 9600, &error)) << error.toStdString();
    QElapsedTimer clock;
    // Started after the port is open, so only the first exchange is timed. The two times in the
    // log are just 2 ms apart (5000000 and 5002000), but the reply carries latency_us 150000, and
    // that is what must be waited out.
    clock.start();
    EXPECT_EQ(ask(link, "*01:1,00=00\r\n"), QStringList({"*01:E1,00=00"}));
    EXPECT_GE(clock.elapsed(), 150) << "the recorded latency";
    // The dropped entry between this command and its reply takes no turn: the first poll still
    // gets the reply recorded behind it.
    EXPECT_EQ(ask(link, "*01:2,99=00\r\n"), QStringList({"*01:E2,99=FFFFFFFEFF"}));
    EXPECT_EQ(ask(link, "*01:2,99=00\r\n"), QStringList({"*01:E2,99=FFFFFFFFFF"}));
    // The limit of 300 ms bounds the wait for an answer that must not come. A recorded timeout and
    // an unknown command look the same from here: an empty list.
    EXPECT_EQ(ask(link, "*01:0,00=00\r\n", 300), QStringList()) << "timed out in the field";
    EXPECT_EQ(ask(link, "*01:3,99=00\r\n", 300), QStringList()) << "never recorded";
    // Used up: the last recorded state stays.
    EXPECT_EQ(ask(link, "*01:2,99=00\r\n"), QStringList({"*01:E2,99=FFFFFFFFFF"}));

    // At another rate too: the log holds no rate, the program decides it.
    link.close();
    // This command has one recorded turn and it was taken above, so the answer here is the last
    // reply repeated, now at the new rate.
    ASSERT_TRUE(link.open(portPath("rp"), 19200, &error)) << error.toStdString();
    EXPECT_EQ(ask(link, "*01:1,00=00\r\n"), QStringList({"*01:E1,00=00"}));

    // Status goes first and the refused input second, so once the refusal is seen the status text
    // is already in out. The poll was asked three times above and has two recorded turns, hence
    // "asked 3 times, 2 recorded".
    sim.write("status\ninput 3 0\n");
    outputUntil(sim, "only status, help and quit");
    EXPECT_TRUE(out.contains("*01:2,99=00  asked 3 times, 2 recorded, repeating the last reply"))
        << out.toStdString();
    sim.write("quit\n");
    ASSERT_TRUE(finished(sim));
    EXPECT_EQ(sim.exitCode(), 0);
    // The port name is a symbolic link to the terminal, and a normal quit has to take it away
    // again.
    EXPECT_FALSE(QFileInfo(portPath("rp")).isSymLink());

    // The simulator's own log still works, from its side of the line.
    ASSERT_TRUE(QFile::exists(logPath));
    // Directions are the reverse of the replayed log: a command the program sent is rx here. Only
    // the first three frames are compared, as the later ones include asks that got no answer.
    const QStringList frames = loggedFrames(logPath);
    ASSERT_GE(frames.size(), 3);
    EXPECT_EQ(frames.mid(0, 3), QStringList({"rx *01:1,00=00", "tx *01:E1,00=00", "rx *01:2,99=00"}));
}

TEST_F(SimReplay, FastAnswersWithoutTheRecordedLatency)
{
    // A minute of recorded latency: a reply within the program's wait can only come from --fast.
    const QByteArray slow = R"({"dir":"tx","t_us":100,"text":"*01:1,00=00"}
{"dir":"rx","t_us":60000100,"text":"*01:E1,00=00"}
)";
    start(sim, {"--name", "rpf", "--replay", writeLog("slow.jsonl", slow), "--fast"});
    ASSERT_TRUE(outputUntil(sim, "lists the commands").contains("answered at once")) << out.toStdString();
    DeviceLink link(std::make_unique<SystemSerialPort>());
    QString error;
    ASSERT_TRUE(link.open(portPath("rpf"), 9600, &error)) << error.toStdString();
    // The recorded reply is due after 60000100 - 100 us, that is 60 s, while this ask gives up
    // after 5 s.
    EXPECT_EQ(ask(link, "*01:1,00=00\r\n", 5000), QStringList({"*01:E1,00=00"}));
}

// A log or option that cannot be used stops the start with status 2, before any port exists.
TEST_F(SimReplay, ABadLogOrAModuleOptionStopsTheStart)
{
    const QString good = writeLog("good.jsonl", kLog);
    const QString bad =
        writeLog("bad.jsonl", "{\"dir\":\"tx\",\"t_us\":1,\"text\":\"*01:1,00=00\"}\n"
                              "{\"dir\":\"tx\",\"t_us\":2,\"text\":\"*01:1,00=00\"}\n"
                              "{\"dir\":\"rx\",\"t_us\":\"soon\",\"text\":\"*01:E1,00=00\"}\n");
    // Each error is a part of the expected message, not all of it. The refused options are named
    // in an order of the program's own: --input, --mode, --drop on the command line come back as
    // --mode, --input, --drop.
    const struct {
        QStringList args;
        QString error;
    } cases[] = {
        {{"--replay", bad}, bad + ":3: \"t_us\" must be a whole number"},
        {{"--replay", filePath("none.jsonl")}, filePath("none.jsonl") + ": No such file or directory"},
        {{"--replay", writeLog("empty.jsonl", "\n")}, "holds no command"},
        {{"--replay", good, "--input", "25=0", "--mode", "setup", "--drop", "3"},
         "--replay plays the module of the log; leave out --mode, --input, --drop"},
        {{"--replay", good, "--module", "05", "--state", filePath("s.json"), "--demo"},
         "leave out --module, --demo, --state"},
        {{"--fast"}, "--fast goes with --replay"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(startFails(QStringList{"--name", "rpx"} + c.args), 2) << qPrintable(c.args.join(' '));
        EXPECT_TRUE(err.contains(c.error)) << qPrintable(err);
        EXPECT_FALSE(QFileInfo::exists(portPath("rpx")));
    }
}
