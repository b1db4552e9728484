/*
 * Runs the simulator as a separate process and reaches it as a user would: frames through its
 * named port, control lines through standard input. The tests then check its output, exit status,
 * frame log and state file. Control lines and frames travel by separate channels, so a test waits
 * for the matching output text before it sends a frame that depends on a control line. Exit status
 * 0 is an orderly end, 1 a port name already in use, and 2 unusable options or files.
 */
#include "port/systemserialport.h"
#include "protocol/frame.h"
#include "tests/sim/simprogram.h"
#include "windowcore/devicelink.h"
#include "windowcore/replywait.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace telvora;

namespace {

using SimProcess = telvora::sim::testing::SimProgramTest;

} // namespace

TEST_F(SimProcess, ServesOnItsNamedPortTakesControlLinesAndCleansUpOnSigterm)
{
    const QString logPath = runtime.filePath("frames.jsonl");
    start(sim, {"--name", "e2e", "--log", logPath, "--address", "07"});
    // The port may be opened only after this text has appeared; before that the link might not
    // exist.
    ASSERT_TRUE(outputUntil(sim, "run mode").contains("port e2e -> /dev/pts/")) << out.toStdString();
    ASSERT_TRUE(QFileInfo(portPath("e2e")).isSymLink());

    DeviceLink link(std::make_unique<SystemSerialPort>());
    QString error;
    ASSERT_TRUE(link.open(portPath("e2e"), 9600, &error)) << error.toStdString();
    EXPECT_EQ(ask(link, "*07:1,00=00\r\n"), QStringList({"*07:E1,00=00"}));

    // The same port name cannot be taken twice.
    start(other, {"--name", "e2e"});
    ASSERT_TRUE(finished(other));
    // A name in use is status 1, apart from the 2 given for bad options.
    EXPECT_EQ(other.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(other.readAllStandardError()).contains("another simulator"));

    sim.write("input P4 0F\nmode setup\nbogus\n");
    // The bad command is sent last, so its error message shows that the two lines before it have
    // been handled as well.
    outputUntil(sim, "unknown command");
    EXPECT_TRUE(out.contains("setup mode")) << out.toStdString();
    // Register 02 holds the ID code that --address 07 set.
    EXPECT_EQ(ask(link, "*02:0,00=00\r\n"), QStringList({"*??:E02,00=07"}));
    sim.write("mode run\n");
    outputUntil(sim, "run mode, address 07\n");
    EXPECT_EQ(ask(link, "*07:2,44=00\r\n"), QStringList({"*07:E2,44=0F"}));

    sim.terminate(); // SIGTERM
    ASSERT_TRUE(finished(sim));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(portPath("e2e")).isSymLink());

    ASSERT_TRUE(QFile::exists(logPath));
    // The log holds the frames of the line in order and nothing of the control lines, and the
    // refused second process has added nothing to it.
    const QStringList frames = loggedFrames(logPath);
    EXPECT_EQ(frames, QStringList({"rx *07:1,00=00", "tx *07:E1,00=00", "rx *02:0,00=00", "tx *??:E02,00=07",
                                   "rx *07:2,44=00", "tx *07:E2,44=0F"}));
}

TEST_F(SimProcess, CtrlCRemovesTheLinkAndBadOptionsStopTheStart)
{
    start(sim, {"--name", "e2e-int", "--demo", "--pace", "auto"});
    ASSERT_TRUE(outputUntil(sim, "run mode").contains("e2e-int")) << out.toStdString();
    ASSERT_TRUE(QFileInfo(portPath("e2e-int")).isSymLink());
    ::kill(pid_t(sim.processId()), SIGINT);
    ASSERT_TRUE(finished(sim));
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(portPath("e2e-int")).isSymLink());

    // Each set is wrong in its own way: a value that does not parse, a name with a path in it, an
    // address or module above 32, a rate not offered, an ID given twice, or --module combined with
    // --address. All must end with the same status and a message.
    for (const QStringList& args :
         {QStringList{"--delay", "soon"}, QStringList{"--mode", "fast"}, QStringList{"--address", "40"},
          QStringList{"--name", "../x"}, QStringList{"--split", "2:"}, QStringList{"--no-such-option"},
          QStringList{"--delay"}, QStringList{"--module", "05", "--module", "05"},
          QStringList{"--module", "17@14400"}, QStringList{"--module", "33"},
          QStringList{"--module", "05", "--address", "07"}}) {
        QProcess bad;
        start(bad, args);
        ASSERT_TRUE(finished(bad)) << args.join(' ').toStdString();
        EXPECT_EQ(bad.exitCode(), 2) << args.join(' ').toStdString(); // 1 means no pty or port name
        EXPECT_FALSE(bad.readAllStandardError().isEmpty()) << args.join(' ').toStdString();
    }
}

// One process plays three modules on one port. The test changes a module's ID code over the line,
// then restarts the program to see that the state file kept it.
TEST_F(SimProcess, PlaysALineOfModulesEachAtItsRateAndKeepsThemInItsStateFile)
{
    const QString logPath = runtime.filePath("frames.jsonl");
    const QString statePath = runtime.filePath("line.json");
    // Used again for the restart, where 17@19200 no longer matches what module 3 has stored.
    const QStringList line{"--module", "01", "--module", "05", "--module", "17@19200"};
    start(sim, QStringList{"--name", "bus", "--log", logPath, "--state", statePath} + line);
    ASSERT_TRUE(outputUntil(sim, "picks a module")
                    .contains("module 3 of 3: run mode, address 17, listening at 19200"))
        << out.toStdString();

    DeviceLink link(std::make_unique<SystemSerialPort>());
    QString error;
    // Changes the client's rate by closing the port and opening it again.
    auto openAt = [&](qint32 rate) {
        link.close();
        ASSERT_TRUE(link.open(portPath("bus"), rate, &error)) << error.toStdString();
    };
    openAt(9600);
    EXPECT_EQ(ask(link, "*01:1,00=00\r\n"), QStringList({"*01:E1,00=00"}));
    EXPECT_EQ(ask(link, "*05:1,00=00\r\n"), QStringList({"*05:E1,00=00"}));
    // Module 17 listens at 19200 only, so at 9600 it stays silent; two lines below, module 01 does
    // the same at 19200.
    EXPECT_EQ(ask(link, "*17:1,00=00\r\n", 200), QStringList());
    openAt(19200);
    EXPECT_EQ(ask(link, "*01:1,00=00\r\n", 200), QStringList());
    EXPECT_EQ(ask(link, "*17:1,00=00\r\n"), QStringList({"*17:E1,00=00"}));

    // Module 17 set up over the line: its new ID code holds from the power-on that ends setup mode.
    sim.write("module 17 mode setup\n");
    outputUntil(sim, "register protocol");
    openAt(9600);
    // Setup mode is answered at 9600 although this module runs at 19200. Modules 01 and 05 also
    // hear the frame, but to them it is addressed to 02, so only the module in setup mode replies.
    EXPECT_EQ(ask(link, "*02:1,21=00\r\n"), QStringList({"*??:E02,00=21"}));
    // The control line already has to use 21, the ID code just stored.
    sim.write("module 21 mode run\n");
    outputUntil(sim, "run mode, address 21\n");
    openAt(19200);
    EXPECT_EQ(ask(link, "*21:1,00=00\r\n"), QStringList({"*21:E1,00=00"}));

    // An over-long line is refused whole; a NUL does not cut the error text.
    sim.write(QByteArray(5000, 'x') + " id-code 07\n" + QByteArray("bogus\0word\n", 11) + "status\n");
    // The status output comes last and so shows that all three lines were handled. Address 21 also
    // shows that the tail "id-code 07" of the long line was not run as a command.
    outputUntil(sim, "module 3 of 3: mode run, address 21");
    // The line is more than four times the limit, so cutting it into pieces would give several
    // refusals instead of one.
    EXPECT_EQ(out.count("longer than 1024 bytes"), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("unknown command \"bogus\\x00word\"")) << out.toStdString();
    EXPECT_TRUE(out.contains("module 1 of 3: mode run, address 01, ID code 01")) << out.toStdString();

    sim.terminate();
    ASSERT_TRUE(finished(sim));
    EXPECT_EQ(sim.exitCode(), 0);
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList replies;
    for (const QByteArray& entry : log.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(entry).object();
        // The empty piece after the last line end parses to an empty object, has no "dir" and is
        // passed over here.
        if (o.value("dir").toString() == "tx")
            replies << o.value("module").toString() + " " + o.value("text").toString();
    }
    // Each reply is logged under the module's address at that moment: the write that stores 21
    // still counts as 17. The two requests sent at the wrong rate have no entry.
    EXPECT_EQ(replies, QStringList({"01 *01:E1,00=00", "05 *05:E1,00=00", "17 *17:E1,00=00",
                                    "17 *??:E02,00=21", "21 *21:E1,00=00"}));

    // A restart finds the modules as they stored themselves.
    out.clear();
    // The options are those of the first start, but the stored ID code 21 wins over --module
    // 17@19200, and the program says so.
    start(sim, QStringList{"--name", "bus", "--state", statePath} + line);
    EXPECT_TRUE(
        outputUntil(sim, "picks a module")
            .contains("module 3 keeps ID code 21 at 19200 bit/s from the state file (--module 17@19200)"))
        << out.toStdString();
    openAt(19200);
    EXPECT_EQ(ask(link, "*21:1,00=00\r\n"), QStringList({"*21:E1,00=00"}));
    link.close();
    sim.terminate();
    ASSERT_TRUE(finished(sim));

    // Fewer modules than the file holds would lose stored set-ups: refused.
    start(other, {"--name", "bus2", "--state", statePath, "--module", "01"});
    ASSERT_TRUE(finished(other));
    EXPECT_EQ(other.exitCode(), 2);
    EXPECT_TRUE(QString::fromLocal8Bit(other.readAllStandardError()).contains("holds 3 modules"));
}
