// The programs in a hostile environment: an output nobody reads, a file-size limit, a torn
// replay file, a log path that is a device. Each goes on serving and says what happened.
#include "port/systemserialport.h"
#include "tests/sim/simprogram.h"
#include "tests/support/waitfor.h"
#include "windowcore/devicelink.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace telvora;

namespace {

// Each test gets a fixture that can starve a program before it starts. unreadStdout() and
// fileSizeLimit() both install the QProcess's child process modifier, of which a process holds
// one, so a second call on the same QProcess replaces the first.
class HostileSim : public sim::testing::SimProgramTest {
protected:
    void TearDown() override
    {
        // The test holds both pipe ends until the base teardown is through. If the read end closed
        // while a program still wrote, the write would fail with EPIPE and no longer meet a full
        // pipe.
        SimProgramTest::TearDown();
        for (const int fd : pipeEnds) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    // Standard output into a pipe that nobody reads.
    void unreadStdout(QProcess& p)
    {
        // O_CLOEXEC keeps the two original descriptors out of the started program. The copy that
        // dup2 makes does not carry the flag, so standard output survives the exec.
        ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
        const int writeEnd = pipeEnds[1];
        // The modifier runs in the child after QProcess has connected the standard channels, so
        // this dup2 replaces QProcess's own output pipe. The test can then read nothing from the
        // program's standard output, and has to wait with portUp() instead.
        p.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    }

    // Files may grow to `bytes` only, as `prlimit --fsize` sets it.
    static void fileSizeLimit(QProcess& p, rlim_t bytes)
    {
        p.setChildProcessModifier([bytes] {
            // Soft and hard limit are equal, so an unprivileged program cannot raise its limit
            // again. The limit holds for each file by itself, not for their sum, and does not
            // touch pipes.
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }

    bool portUp(const QString& name)
    {
        // The symbolic link at the port's path is the sign that the program is up. It works
        // without the program's output, which some tests give away.
        return telvora::testing::waitFor([&] { return QFileInfo(portPath(name)).isSymLink(); });
    }

    // `count` commands, each answered; how many were.
    int answered(const QString& name, int count)
    {
        // The link lives for this one call, so the port is opened anew each time and let go before
        // the caller ends the simulator.
        DeviceLink link(std::make_unique<SystemSerialPort>());
        QString error;
        EXPECT_TRUE(link.open(portPath(name), 9600, &error)) << error.toStdString();
        int got = 0;
        for (int i = 0; i < count; ++i)
            got += ask(link, "*01:2,99=00\r\n", 1000).size() == 1;
        return got;
    }

    /// `status`: 5 when the log lost lines.
    QString endAndReadErrors(int status = 0)
    {
        // Standard error is read after the exit, so that what the program says while it ends, such
        // as the number of lost lines, is in the returned text.
        sim.terminate();
        EXPECT_TRUE(finished(sim)) << "SIGTERM ends it";
        EXPECT_EQ(sim.exitCode(), status);
        return QString::fromLocal8Bit(sim.readAllStandardError());
    }

    // -1 marks an end that was never opened; TearDown() skips it in tests that use no pipe.
    int pipeEnds[2] = {-1, -1};
};

} // namespace

TEST_F(HostileSim, ALogOnAPipeNobodyReadsNeverStopsTheAnswers)
{
    // The modifier must be in place before start(), since it takes effect in the child between
    // fork and exec.
    unreadStdout(sim);
    start(sim, {"--name", "piped", "--log", "-"});
    ASSERT_TRUE(portUp("piped"));
    EXPECT_EQ(answered("piped", 1200), 1200) << "a pipe holds about 800 lines of log";
    const QString errors = endAndReadErrors(5);
    // Hundreds of lines are lost here, yet the warning may come just once; the total follows at
    // the end.
    EXPECT_EQ(errors.count("is not being read"), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(" log lines were dropped")) << errors.toStdString();
    // The link must be gone after SIGTERM, even though the log was stuck until the end.
    EXPECT_FALSE(QFileInfo(portPath("piped")).isSymLink());
}

TEST_F(HostileSim, AFileSizeLimitIsReportedAndTheSimulatorGoesOn)
{
    const QString logPath = filePath("frames.jsonl");
    const QString statePath = filePath("module.json");
    // 200 bytes is the limit for the log and for the state file alike, so a single start tests
    // both failures.
    fileSizeLimit(sim, 200);
    start(sim, {"--name", "limited", "--log", logPath, "--state", statePath});
    ASSERT_TRUE(outputUntil(sim, "run mode").contains("port limited")) << out.toStdString();
    EXPECT_EQ(answered("limited", 40), 40);
    // The long line also serves as a marker: once "ignored whole" shows up, the id-code line
    // before it has been read, and SIGTERM cannot overtake the save.
    sim.write(QByteArray("id-code 09\n") + QByteArray(3000, '#') +
              "\n"); // a save, then a control line too long
    outputUntil(sim, "ignored whole");
    const QString errors = endAndReadErrors(5);
    // The default action of SIGXFSZ ends the process, which QProcess would report as a crash. A
    // normal exit shows that the failed write came back to the program as an error, "File too
    // large".
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit) << "not killed by SIGXFSZ";
    EXPECT_EQ(errors.count("cannot write the log " + logPath + ": File too large"), 1)
        << errors.toStdString();
    EXPECT_TRUE(errors.contains("configuration not saved")) << errors.toStdString();
    EXPECT_TRUE(errors.contains(" log lines were not written: logging stopped at the first failed write"))
        << errors.toStdString();
    EXPECT_FALSE(QFileInfo(portPath("limited")).isSymLink());
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // A write that crosses the limit can store its first part. The file must still end at a line
    // end, so such a part may not stay, and as an empty file fails endsWith(), at least one whole
    // line has to be there.
    const QByteArray kept = log.readAll();
    EXPECT_TRUE(kept.endsWith('\n')) << "the log ends with a whole line";
    EXPECT_LE(kept.size(), 200);
}

TEST_F(HostileSim, ATornReplayFileIsReplayedUpToItsCut)
{
    const QString path = filePath("torn.jsonl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two whole lines make one recorded turn, command and reply; the third breaks off inside a key
    // and has no line end.
    file.write("{\"dir\":\"tx\",\"t_us\":1,\"text\":\"*01:2,99=00\\r\\n\"}\n"
               "{\"dir\":\"rx\",\"t_us\":9,\"text\":\"*01:E2,99=FFFFFFFFFF\",\"latency_us\":8}\n"
               "{\"dir\":\"tx\",\"t_us\":20,\"te");
    file.close();
    start(sim, {"--name", "torn", "--replay", path, "--fast"});
    ASSERT_TRUE(outputUntil(sim, "help").contains("replaying")) << out.toStdString();
    // The file holds a single turn for this command, so the second answer has to come from the
    // same recording.
    EXPECT_EQ(answered("torn", 2), 2);
    // The expected status is 0: a cut last line is worth a message, not a failure.
    const QString errors = endAndReadErrors();
    EXPECT_TRUE(errors.contains(path + ":3: the last line was cut")) << errors.toStdString();
}

// Each row: a start that cannot work, and the reason it names.
TEST_F(HostileSim, StartFailuresNameTheirReason)
{
    struct Case {
        QStringList args;
        const char* says;
    };
    const QString fifo = filePath("fifo");
    // Opening a FIFO for writing blocks until somebody reads it, so a program that did not look at
    // the file's type first could hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The port name holds a raw escape byte. The raw string literal expects the four characters
    // \x1B in its place, so the message cannot steer the terminal that shows it.
    const Case cases[] = {
        {{"--log", "/dev/full"}, "cannot open log file /dev/full: it is a character device"},
        {{"--log", fifo}, "it is a FIFO, not a regular file"},
        {{"--name", "bad\x1b[2J"}, R"("bad\x1B[2J" is not a usable port name)"},
    };
    for (const Case& c : cases) {
        QProcess bad;
        start(bad, c.args);
        ASSERT_TRUE(finished(bad)) << c.says;
        // Status 2 stands for arguments that cannot work; the starved starts below end with 1.
        EXPECT_EQ(bad.exitCode(), 2);
        const QString errors = QString::fromLocal8Bit(bad.readAllStandardError());
        EXPECT_TRUE(errors.contains(QString::fromUtf8(c.says))) << errors.toStdString();
    }
    // Descriptors run out at each step of the start in turn: each failure names the reason.
#ifdef TELVORA_SANITIZE
    // The sanitizer's type check reads a vtable through a pipe of its own: with no descriptor
    // left it finds the vtable unreadable and reports an "invalid vptr" that is not there. The
    // starved programs are spared that one check; every other check stays.
    QFile suppressions(filePath("ubsan.supp"));
    ASSERT_TRUE(suppressions.open(QIODevice::WriteOnly));
    suppressions.write("vptr:*\n");
    suppressions.close();
    // Set after the rows above have run, so that they keep the full set of checks.
    env.insert("UBSAN_OPTIONS", "suppressions=" + suppressions.fileName());
#endif
    // A limit of n allows descriptors 0 to n-1. Standard input, output and error take three, so 6
    // leaves room for three more and 11 for eight, and the start fails a little later each time.
    for (const rlim_t descriptors : {6, 7, 8, 9, 10, 11}) {
        QProcess starved;
        starved.setChildProcessModifier([descriptors] {
            const rlimit limit{descriptors, descriptors};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
        start(starved, {"--name", "starved"});
        // A program that did start would run on, so it is stopped and the loop goes on to report
        // the other limits too.
        if (!finished(starved)) {
            ADD_FAILURE() << descriptors << " descriptors were enough to start";
            stop(starved);
            continue;
        }
        const QString errors = QString::fromLocal8Bit(starved.readAllStandardError());
        EXPECT_EQ(starved.exitCode(), 1) << descriptors;
        EXPECT_TRUE(errors.contains("Too many open files")) << descriptors << ": " << errors.toStdString();
        EXPECT_FALSE(QFileInfo(portPath("starved")).isSymLink());
    }
}

TEST_F(HostileSim, TheMonitorSaysWhatOpenLacksAndRefusesADeviceLog)
{
    QProcessEnvironment monitorEnv = env;
    // A configuration directory inside the test's own files keeps the user's settings out; the
    // second start below relies on no bit rate being remembered.
    monitorEnv.insert("XDG_CONFIG_HOME", filePath("config"));
    monitorEnv.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess monitor;
    monitor.setProcessEnvironment(monitorEnv);
    monitor.start(QStringLiteral(TELVORA_SELFTEST_PATH), {"--log", "/dev/full"});
    // The same QProcess is started again below, which QProcess allows only once the first run has
    // ended.
    ASSERT_TRUE(finished(monitor));
    EXPECT_EQ(monitor.exitCode(), 2);
    EXPECT_TRUE(
        monitor.readAllStandardError().contains("cannot open log file /dev/full: it is a character device"));

    // No rate given and none remembered: the message goes to standard error (and the box).
    monitor.start(QStringLiteral(TELVORA_SELFTEST_PATH), {"--port", "sim0", "--open"});
    QByteArray errors;
    telvora::testing::waitFor([&] {
        // Each read empties QProcess's buffer, so the pieces are collected; the message may arrive
        // in several.
        errors += monitor.readAllStandardError();
        return errors.contains("--open: the port was not opened: no bit rate is picked");
    });
    // The program does not end by itself after this message. It is stopped before the check, so
    // that a failed check leaves nothing running.
    stop(monitor);
    EXPECT_TRUE(errors.contains("telvora-selftest: --open: the port was not opened: no bit rate is picked"))
        << errors.toStdString();
}

// The monitor's --log that lost lines: the end says how many, the status is not 0; SIGTERM and
// SIGINT close the window as its Close button does.
TEST_F(HostileSim, TheMonitorsLostLogLinesAreCountedAtTheEnd)
{
    // The simulator runs without limits here; the loss is on the monitor's side alone.
    start(sim, {"--name", "watched"});
    ASSERT_TRUE(portUp("watched"));
    struct Case {
        const char* name;
        bool fullPipe; // else a file-size limit
        int signal;
        const char* says;
    };
    const Case cases[] = {
        {"a file-size limit, SIGTERM", false, SIGTERM, " log lines were not written: logging stopped at the first failed write"},
        {"a pipe nobody reads, SIGINT", true, SIGINT, " log lines were dropped"},
    };
    for (const Case& c : cases) {
        QProcessEnvironment monitorEnv = env;
        monitorEnv.insert("XDG_CONFIG_HOME", filePath("config"));
        monitorEnv.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess monitor;
        monitor.setProcessEnvironment(monitorEnv);
        int fds[2] = {-1, -1};
        // The signal's number keeps the file names apart. The pipe row replaces the name with "-",
        // standard output.
        QString log = filePath(QStringLiteral("monitor-%1.jsonl").arg(c.signal));
        if (c.fullPipe) {
            // O_NONBLOCK lets the filling loop end with an error once the pipe is full, where a
            // blocking write would hang the test. The flag belongs to the open pipe end, so the
            // monitor's standard output has it too.
            ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
            const QByteArray fill(4096, 'x');
            // Filled before the start, so the monitor's first log line already finds no room. With
            // Linux's usual 64 KiB pipe, 16 writes of 4096 bytes succeed and the 17th returns -1.
            while (::write(fds[1], fill.constData(), size_t(fill.size())) > 0) {
            }
            const int writeEnd = fds[1];
            monitor.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
            log = "-";
        } else {
            monitor.setChildProcessModifier([] {
                const rlimit limit{300, 300};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        monitor.start(QStringLiteral(TELVORA_SELFTEST_PATH),
                      {"--port", portPath("watched"), "--rate", "9600", "--open", "--log", log});
        ASSERT_TRUE(monitor.waitForStarted(5000)) << c.name;
        QByteArray errors;
        // The signal may be sent only after the loss was reported; sent earlier, it could end the
        // monitor before any line was lost.
        EXPECT_TRUE(telvora::testing::waitFor([&] {
            errors += monitor.readAllStandardError();
            return errors.contains(c.fullPipe ? "is not being read" : "File too large");
        }, 10000)) << c.name << ": " << errors.constData();
        // Besides showing that the monitor outlives its log, this guards the kill below:
        // processId() is 0 for a process that is not running, and kill(0, ...) would signal the
        // test's own process group.
        ASSERT_EQ(monitor.state(), QProcess::Running) << c.name;
        ::kill(pid_t(monitor.processId()), c.signal);
        EXPECT_TRUE(finished(monitor)) << c.name << ": the signal closes the window";
        for (const int fd : fds) {
            if (fd >= 0)
                ::close(fd);
        }
        // The count of lost lines is written at the end, after the reads in the wait above.
        errors += monitor.readAllStandardError();
        EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(monitor.exitCode(), 5) << c.name << ": " << errors.constData();
        EXPECT_TRUE(errors.contains(c.says)) << c.name << ": " << errors.constData();
        // This matters when the signal did not end the monitor, since the check on finished() lets
        // the test go on.
        stop(monitor);
    }
}
