// The real program against files and ports a careless or hostile user may hand it.
#include "port/portlist.h"
#include "port/portnames.h"
#include "port/systemserialport.h"
#include "sim/pseudoterminal.h"
#include "tests/sim/simprogram.h"
#include "windowcore/devicelink.h"
#include "windowcore/replywait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace telvora;

namespace {

using SimFiles = telvora::sim::testing::SimProgramTest;

// Points this process's port discovery at the test's folder while it lives.
class RuntimeDirFor {
public:
    // Reads the old value and whether there was one before overwriting it. The environment belongs
    // to the whole process, so the object must live as long as ports are looked up in the test's
    // folder.
    explicit RuntimeDirFor(const QString& dir)
        : m_saved(qgetenv("XDG_RUNTIME_DIR")), m_had(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
    }
    // A variable that was not set is removed again, not left as an empty string, which later code
    // could tell apart from unset.
    ~RuntimeDirFor()
    {
        if (m_had)
            qputenv("XDG_RUNTIME_DIR", m_saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    // A copy would restore the environment a second time, possibly while another object still
    // needs its own folder.
    RuntimeDirFor(const RuntimeDirFor&) = delete;
    RuntimeDirFor& operator=(const RuntimeDirFor&) = delete;

private:
    QByteArray m_saved;
    // Needed beside the saved value because qgetenv returns an empty array both for an unset and
    // for an empty variable.
    bool m_had;
};

} // namespace

TEST_F(SimFiles, StateAndLogFilesThatAreNotPlainFilesStopTheStartWithStatusTwo)
{
    // Opening a FIFO normally blocks until the other end is opened, so a program that did not look
    // at the file type first could hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(filePath("fifo")).constData(), 0600), 0);
    // The two links point at each other, which works because a link's target need not exist when
    // it is made.
    ASSERT_TRUE(QFile::link(filePath("loop-b"), filePath("loop-a")));
    ASSERT_TRUE(QFile::link(filePath("loop-a"), filePath("loop-b")));
    // The target is never created, so the link leads nowhere.
    ASSERT_TRUE(QFile::link(filePath("missing.json"), filePath("dangling")));
    ASSERT_TRUE(QDir(runtime.path()).mkdir("folder"));
    QFile big(filePath("big.json"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte more than 1 MiB, 1048577 bytes, set by size alone without writing any content.
    ASSERT_TRUE(big.resize((qint64(1) << 20) + 1));
    big.close();

    struct Case {
        const char* option;
        QString file;
    };
    // Reading /dev/zero never reaches an end, and /dev/full can be opened but fails on each write.
    // Both must be refused at the start, like the folders, the links and the missing folder.
    const Case cases[] = {
        {"--state", "/dev/zero"},
        {"--state", filePath("fifo")},
        {"--state", filePath("loop-a")},
        {"--state", filePath("dangling")},
        {"--state", filePath("no-folder/state.json")},
        {"--state", filePath("folder")},
        {"--state", filePath("big.json")},
        {"--log", filePath("fifo")},
        {"--log", "/dev/full"},
        {"--log", filePath("folder")},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string what = std::string(c.option) + " " + c.file.toStdString();
        // A separate port name per case, so that a link left by one cannot disturb the next.
        const QString name = QStringLiteral("refused%1").arg(n++);
        QProcess p;
        start(p, {"--name", name, "--address", "07", c.option, c.file});
        // Kept before stop(p), so a program that hung is reported as still running and the loop
        // goes on to the next case.
        const bool ended = finished(p);
        stop(p);
        EXPECT_TRUE(ended) << what << ": still running";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << what;
        EXPECT_EQ(p.exitCode(), 2) << what;
        const QString error = QString::fromLocal8Bit(p.readAllStandardError());
        // The message has to name the file, since the user may have given several.
        EXPECT_TRUE(error.contains(c.file)) << what << ": " << error.toStdString();
        EXPECT_FALSE(QFileInfo(portPath(name)).isSymLink()) << what;
    }
    // Nothing was made through or in place of a link.
    EXPECT_TRUE(QFileInfo(filePath("loop-a")).isSymLink());
    EXPECT_TRUE(QFileInfo(filePath("dangling")).isSymLink());
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(QFileInfo::exists(filePath("missing.json")));
}

TEST_F(SimFiles, LogOnStandardOutput)
{
    start(sim, {"--name", "e2e-log", "--log", "-", "--address", "07"});
    ASSERT_TRUE(outputUntil(sim, "run mode").contains("port e2e-log")) << out.toStdString();
    DeviceLink link(std::make_unique<SystemSerialPort>());
    QString error;
    ASSERT_TRUE(link.open(portPath("e2e-log"), 9600, &error)) << error.toStdString();
    EXPECT_EQ(ask(link, "*07:1,00=00\r\n"), QStringList({"*07:E1,00=00"}));
    // The log shares standard output with the start lines, so the wait is for the first "tx"
    // entry.
    EXPECT_TRUE(outputUntil(sim, "\"tx\"").contains(R"("text":"*07:E1,00=00")")) << out.toStdString();
    // The dash means standard output and must not become a file of that name.
    EXPECT_FALSE(QFileInfo::exists(filePath("-")));
}

// Sends the log to a device that is always full. The simulator must go on answering, complain
// once, and count what was lost.
TEST_F(SimFiles, TheFirstFailedLogWriteIsReportedOnce)
{
    // Made beforehand, so the link's arrival can be watched.
    const RuntimeDirFor folder(runtime.path());
    // The folder is looked up through XDG_RUNTIME_DIR, so the variable has to be set before this
    // line.
    QFileSystemWatcher watcher({ports::virtualPortDir(true)});
    QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
    sim.setStandardOutputFile("/dev/full"); // every write fails with "no space left"
    start(sim, {"--name", "e2e-full", "--log", "-", "--address", "07"});
    // Standard output goes to /dev/full, so there is no start line to wait for and the link itself
    // is the sign. It is checked before each wait, in case it was made earlier. After 5 seconds
    // without a change the loop ends, and the open below fails if the link is not there.
    while (!QFileInfo(portPath("e2e-full")).isSymLink() && changed.wait(5000)) {
    }
    DeviceLink link(std::make_unique<SystemSerialPort>());
    QString error;
    ASSERT_TRUE(link.open(portPath("e2e-full"), 9600, &error)) << error.toStdString();
    // Three requests with their replies make the six lost log lines counted below.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ask(link, "*07:1,00=00\r\n"), QStringList({"*07:E1,00=00"})) << i;
    link.close();
    sim.terminate();
    ASSERT_TRUE(finished(sim));
    const QString stderrText = QString::fromLocal8Bit(sim.readAllStandardError());
    EXPECT_EQ(stderrText.count("cannot write the log"), 1) << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains("standard output")) << stderrText.toStdString();
    // The end says what was lost: a request and its reply each time, none written.
    EXPECT_TRUE(stderrText.contains("6 log lines were not written")) << stderrText.toStdString();
    // Status 5 tells an orderly end with an incomplete log from 0 and from the start errors.
    EXPECT_EQ(sim.exitCode(), 5);
}

TEST_F(SimFiles, AReplayLogIsCheckedWholeBeforeThePortIsMade)
{
    const QString path = filePath("field.jsonl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first two lines are good and only the third has a direction that is neither "tx" nor
    // "rx". A program that checked lines while playing them would already have made its port by
    // then.
    file.write("{\"dir\":\"tx\",\"t_us\":1,\"text\":\"*01:1,00=00\\r\\n\"}\n"
               "{\"dir\":\"rx\",\"t_us\":9,\"text\":\"*01:E1,00=00\",\"latency_us\":8}\n"
               "{\"dir\":\"up\",\"t_us\":20,\"text\":\"*01:1,00=00\\r\\n\"}\n");
    file.close();
    QProcess p;
    start(p, {"--name", "checked", "--replay", path});
    ASSERT_TRUE(finished(p));
    EXPECT_EQ(p.exitCode(), 2);
    // The message gives the file and the number of the bad line.
    EXPECT_TRUE(p.readAllStandardError().contains("field.jsonl:3:"));
    EXPECT_FALSE(p.readAllStandardOutput().contains("port checked")) << "the port was announced";
    EXPECT_FALSE(QFileInfo(portPath("checked")).isSymLink());
}

// A link left by a killed simulator must not be offered as a port, even when its target exists
// again, and must not block a new start under the same name.
TEST_F(SimFiles, AKilledSimulatorsNameLeavesThePortListUntilASimulatorTakesItAgain)
{
    // Discovery runs in the test process itself, which must look in the same folder as the
    // simulator.
    const RuntimeDirFor folder(runtime.path());
    start(sim, {"--name", "e2e-killed"});
    ASSERT_TRUE(outputUntil(sim, "run mode").contains("port e2e-killed")) << out.toStdString();
    QStringList listed;
    ports::discoverPorts(listed);
    ASSERT_TRUE(listed.contains("e2e-killed"));

    sim.kill(); // SIGKILL: the link and its lock file stay behind
    ASSERT_TRUE(finished(sim));
    ASSERT_TRUE(QFileInfo(portPath("e2e-killed")).isSymLink());
    // The kernel hands out the lowest free pty number: most likely the one just freed.
    sim::PseudoTerminal next;
    QString error;
    // If this takes the freed number, the old link leads to a live terminal again. Checking that
    // the target exists would then not be enough to leave the name out.
    ASSERT_TRUE(next.open(&error)) << error.toStdString();
    // The path in the message shows on a failure whether the number was in fact used again.
    EXPECT_FALSE(ports::candidatePortNames().contains("e2e-killed")) << next.slavePath().toStdString();
    ports::discoverPorts(listed);
    EXPECT_FALSE(listed.contains("e2e-killed")) << next.slavePath().toStdString();

    QProcess again;
    out.clear();
    // Starts while the old link and lock file are still there, so the name has to be taken over
    // from them.
    start(again, {"--name", "e2e-killed"});
    EXPECT_TRUE(outputUntil(again, "run mode").contains("port e2e-killed")) << out.toStdString();
    ports::discoverPorts(listed);
    EXPECT_TRUE(listed.contains("e2e-killed"));
    again.terminate();
    EXPECT_TRUE(finished(again));
}
