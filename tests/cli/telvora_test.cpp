// telvora's subcommands through the real serial port against simulated modules.
#include "cli/telvora.h"
#include "sim/module.h"
#include "sim/ptyserver.h"
#include "tests/selftest/simline.h"
#include "tests/support/fakeporttree.h"
#include "tests/support/waitfor.h"
#include "traffic/traffic.h"
#include "version.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace telvora;
using telvora::cli::RunHooks;
using telvora::sim::Module;
using telvora::sim::PtyServer;

namespace {

// Starting values for the in-process runs. Tests that need a further hook, such as stopping or
// outIsTerminal, copy this result and change the copy, so one test's hooks do not reach another.
RunHooks shortWaits()
{
    RunHooks hooks;
    // The watch tests time their own timers against this: a stop after 300 ms leaves room for
    // several polls of 40 ms.
    hooks.pollMs = 40;
    hooks.replyMs = 400;
    hooks.restMarginMs = 10; // the simulator answers from this process, at once
    return hooks;
}

// What one in-process run left behind. The status starts at -1, which no test expects, so a status
// that was not filled in cannot pass as a result.
struct Result {
    int status = -1;
    QString out;
    QString err;

    // Output that is not a JSON object gives an empty object here, not an error, and a lookup in
    // it then reads as an empty string or 0. Tests therefore check the status or an array's size
    // before they trust a level of 0.
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// Runs a subcommand inside the test process, with strings in place of the standard streams, and
// returns once the command has ended. Whatever must happen during the run, such as an input
// changing or the port vanishing, has to be arranged beforehand through the hooks.
Result run(const QStringList& args, const RunHooks& hooks = shortWaits())
{
    Result r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.status = cli::runTelvora(args, out, err, hooks);
    out.flush();
    err.flush();
    return r;
}

// GoogleTest builds a new fixture for each test, so latches, levels, silent operations and files
// do not carry over from one test to the next. Within one test they do, across all its runs.
class Telvora : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<PtyServer>(m_module);
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << qPrintable(error);
        ASSERT_TRUE(m_dir.isValid());
    }

    // Reads through m_server, so it needs a running server. A test that destroys the server must
    // fetch the path first.
    QString port() const { return m_server->slavePath(); }
    /// The arguments with the simulated port in place of "PORT" and a temporary folder for "DIR".
    QStringList expand(QStringList args) const
    {
        // Works on the by-value copy, so the caller's table keeps its placeholders. The
        // replacement reaches inside an argument: "--port=PORT" and "DIR/nothing" both work, while
        // the lower-case "--port" is left alone because the match is case-sensitive.
        for (QString& a : args)
            a.replace(QLatin1String("PORT"), port()).replace(QLatin1String("DIR"), m_dir.path());
        return args;
    }

    // Declared before the server, which refers to it: members are destroyed in reverse order, so
    // the server goes first. Tests change this object after SetUp and the running server answers
    // accordingly.
    Module m_module;
    // A pointer rather than a plain member so that a test can destroy the server in the middle of
    // a run and so lose the port.
    std::unique_ptr<PtyServer> m_server;
    QTemporaryDir m_dir;
};

} // namespace

// Each subcommand's main path and each way of failing, with its exit status.
TEST_F(Telvora, ExitStatusAndTextOfEachPath)
{
    // One command line with what must come of it. The texts are searched for anywhere in the
    // stream, so a case pins down the telling part of a message and not its whole layout.
    struct Case {
        const char* name;
        QStringList args;
        int status;
        const char* out; // in standard output
        const char* err; // in standard error
    };
    const Case cases[] = {
        {"version", {"--version"}, 0, "telvora 1.", ""},
        {"help names the exit statuses", {"--help"}, 0, "  4   no answer in time", ""},
        {"help names the stop statuses", {"--help"}, 0, "130 stopped by SIGINT (Ctrl-C), 143 by SIGTERM", ""},
        {"help of a subcommand", {"scan", "--help"}, 0, "--patience", ""},
        {"help of config", {"config", "--help"}, 0, "-o, --output FILE", ""},
        {"help of a config subcommand", {"config", "write", "--help"}, 0, "--verify", ""},
        {"info", {"info", "--port", "PORT"}, 0, "Status:  Ready", ""},
        {"info shows the factory directions", {"info", "--port", "PORT"}, 0, "P2=F0 P4=FF P5=FF", ""},
        {"read draws five rows of bits 7..0",
         {"read", "--port", "PORT"},
         0,
         "P2   i1 i1 i1 i1 o1 o1 o1 o1",
         ""},
        {"set one output low", {"set", "3", "0", "--port", "PORT"}, 0, "line 3 (P0.2) output level 0", ""},
        {"set all outputs", {"set", "all", "1", "--port=PORT"}, 0, "line 20 (P2.3) output level 1", ""},
        {"set an input line",
         {"set", "33", "0", "--port", "PORT"},
         1,
         "",
         "line 33 (P5.0) is an input: nothing was sent"},
        {"no module at the address",
         {"info", "--port", "PORT", "--id", "07"},
         4,
         "",
         "Time-Out: module 07 did not answer"},
        {"wrong rate", {"read", "--port", "PORT", "--rate", "19200"}, 4, "", "Time-Out"},
        {"port missing", {"info", "--port", "DIR/nothing"}, 3, "", "Unable to open com port"},
        {"a pseudo-terminal has no RS485 mode",
         {"info", "--port", "PORT", "--rs485", "kernel"},
         3,
         "",
         "'s driver has no RS485 mode; USB adapters usually switch direction by themselves: leave rs485 off"},
        {"a pseudo-terminal has no RTS line",
         {"info", "--port", "PORT", "--rs485", "rts", "--rs485-config", "RTS_DELAY_AFTER_SEND=1"},
         3,
         "",
         " has no RTS line this program can switch"},
        {"an unknown RS485 mode",
         {"info", "--port", "PORT", "--rs485", "auto"},
         2,
         "",
         "telvora: --rs485: \"auto\" is not one of off, kernel, rts"},
        {"an unknown RS485 key",
         {"info", "--port", "PORT", "--rs485-config", "RTS=1"},
         2,
         "",
         "telvora: --rs485-config: RTS: unknown key"},
        {"a guard that is no number",
         {"info", "--port", "PORT", "--guard", "x"},
         2,
         "",
         "telvora: --guard: \"x\" is not 0..10000 ms"},
        {"the line options after config",
         {"config", "read", "--port", "PORT", "--echo", "maybe"},
         2,
         "",
         "telvora: --echo: \"maybe\" is not one of auto, on, off"},
        {"help of a subcommand names the line options",
         {"info", "--help"},
         0,
         "--rs485-config KEY=VALUE",
         ""},
        {"no port given", {"read"}, 2, "", "needs --port"},
        {"unknown command", {"blink", "--port", "PORT"}, 2, "", "unknown command 'blink'"},
        {"no command", {"--port", "PORT"}, 2, "", "a command is needed"},
        {"unknown option", {"info", "--speed", "3"}, 2, "", "Unknown option 'speed'"},
        {"bad address", {"info", "--port", "PORT", "--id", "33"}, 2, "", "--id takes 01..32"},
        {"bad rate", {"info", "--port", "PORT", "--rate", "fast"}, 2, "", "--rate takes"},
        {"line out of range", {"set", "41", "1", "--port", "PORT"}, 2, "", "LINE is 1..40"},
        {"level not 0 or 1", {"set", "3", "2", "--port", "PORT"}, 2, "", "usage: telvora set"},
        {"log file cannot be opened",
         {"info", "--port", "PORT", "--log", "DIR/no/such/x.log"},
         2,
         "",
         "cannot open log file"},
        {"bad scan range", {"scan", "--port", "PORT", "--ids", "09-03"}, 2, "", "--ids takes"},
        {"the log and the document both on standard output",
         {"read", "--port", "PORT", "--json", "--log", "-"},
         2,
         "\"exit\": 2",
         "--log - and --json would both write to standard output"},
        {"the log and the document of a scan",
         {"scan", "--json", "--port", "PORT", "--log", "-"},
         2,
         "\"exit\": 2",
         "--log - and --json"},
        {"the log and the document of a configuration",
         {"config", "read", "--json", "--port", "PORT", "--log", "-"},
         2,
         "\"exit\": 2",
         "--log - and --json"},
        {"help says where the log goes with --json", {"read", "--help"}, 0, "refused with --json", ""},
        {"scan at a rate the module lacks",
         {"scan", "--port", "PORT", "--rate", "14400"},
         2,
         "",
         "scan needs"},
    };
    for (const Case& c : cases) {
        const Result r = run(expand(c.args));
        // EXPECT and not ASSERT, so one failing case does not hide the results of those after it;
        // the name tells them apart.
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << qPrintable(r.err);
        EXPECT_TRUE(r.out.contains(QLatin1String(c.out))) << c.name << ":\n" << qPrintable(r.out);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << c.name << ":\n" << qPrintable(r.err);
    }
    // The set cases reached the module.
    EXPECT_EQ(m_module.outputLatch(0), 0xFF);
    EXPECT_EQ(m_module.inputPort(3), 0xFF);
}

// The simulator's line echoes every command: taken off and told once, or dropped with echo off;
// the module's answer is the same either way.
TEST_F(Telvora, AnEchoingLineIsToldAndLoggedAsAnEcho)
{
    // What one value of --echo must lead to, on the terminal and in the log.
    struct Case {
        const char* echo;
        int toldOnce;     // "the adapter echoes what is sent" on standard error
        const char* kind; // of the echo's log lines
    };
    // Only auto has something to announce, as it finds the echo by itself. With on the echo is
    // logged under the same kind but not told, and with off it still appears in the log, as
    // dropped.
    const Case cases[] = {{"auto", 1, "echo"}, {"on", 0, "echo"}, {"off", 0, "dropped"}};
    m_server->setEcho(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.echo);
        // A log of its own for each case, for example auto.jsonl, so that the counts below cover a
        // single run.
        const QString log = m_dir.filePath(QStringLiteral("%1.jsonl").arg(QLatin1String(c.echo)));
        const Result r = run(expand({"read", "--port", "PORT", "--echo", c.echo, "--log", log}));
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("P2   i1 i1 i1 i1 o1 o1 o1 o1")) << r.out.toStdString();
        // Counts the whole message with its port and line end, so telling it twice fails as much
        // as not telling it.
        EXPECT_EQ(r.err.count(port() + ": the adapter echoes what is sent\n"), c.toldOnce)
            << r.err.toStdString();
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        int sent = 0;
        int echoes = 0;
        // The piece after the last line end is empty and parses to an empty object. Its fields
        // match nothing below, so it adds to neither count.
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            sent += o.value("dir") == "tx";
            // An echo is a received entry whose text begins with '*', as a command does. The
            // module's replies begin with '*' too, so it is the kind that keeps them out of the
            // count.
            echoes += o.value("kind") == QLatin1String(c.kind) &&
                      o.value("text").toString().startsWith('*') && o.value("dir") == "rx";
        }
        // Without this, a log with no commands at all would satisfy the comparison below with 0
        // equal to 0.
        EXPECT_GT(sent, 0);
        EXPECT_EQ(echoes, sent) << "every command's echo, logged as " << c.kind;
    }
}

TEST_F(Telvora, InfoAsJson)
{
    const Result r = run(expand({"info", "--port", "PORT", "--json"}));
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    const QJsonObject info = r.json();
    EXPECT_EQ(info["bios"]["name"].toString(), Module::biosName());
    EXPECT_EQ(info["bios"]["version"].toString(), Module::biosVersion());
    EXPECT_EQ(info["status"].toString(), "Ready");
    const QJsonObject directions = info["directions"].toObject();
    // QJsonObject returns its keys sorted, so this checks the exact set of ports, with no P3 among
    // them, and not the order in which they were written.
    EXPECT_EQ(directions.keys(), (QStringList{"P0", "P1", "P2", "P4", "P5"}));
    EXPECT_EQ(directions["P0"].toString(), "00");
    // A set bit stands for an input: F0 makes bits 4 to 7 of P2 inputs and bits 0 to 3 outputs,
    // while 00 is a port of outputs and FF one of inputs.
    EXPECT_EQ(directions["P2"].toString(), "F0");
    EXPECT_EQ(directions["P5"].toString(), "FF");
}

TEST_F(Telvora, ReadGivesEveryLineWithItsLevel)
{
    m_module.setInputLevel(34, false);
    m_module.handleFrame("*01:4,02=00");
    const Result r = run(expand({"read", "--port", "PORT", "--id", "1", "--json"}));
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    const QJsonObject read = r.json();
    EXPECT_EQ(read["port"].toString(), port());
    EXPECT_EQ(read["id"].toString(), "01");
    const QJsonArray lines = read["lines"].toArray();
    // An ASSERT, because the loop below indexes this array and would otherwise report a short list
    // as a series of wrong values.
    ASSERT_EQ(lines.size(), 40);
    struct Row {
        int line;
        const char* port;
        int bit;
        const char* direction;
        int level;
    };
    // Samples chosen where something changes: the first and last line, the step from output to
    // input between 20 and 21, the first lines of P4 and P5, and the two lines set low above among
    // neighbours that stay high.
    const Row rows[] = {
        {1, "P0", 0, "output", 1}, {2, "P0", 1, "output", 0}, {20, "P2", 3, "output", 1},
        {21, "P2", 4, "input", 1}, {25, "P4", 0, "input", 1}, {33, "P5", 0, "input", 1},
        {34, "P5", 1, "input", 0}, {40, "P5", 7, "input", 1},
    };
    for (const Row& row : rows) {
        // Line numbers start at 1 and the array at 0. The line field is compared as well, so a
        // shifted or reordered list is noticed.
        const QJsonObject line = lines[row.line - 1].toObject();
        EXPECT_EQ(line["line"].toInt(), row.line);
        EXPECT_EQ(line["port"].toString(), QString(row.port)) << row.line;
        EXPECT_EQ(line["bit"].toInt(), row.bit) << row.line;
        EXPECT_EQ(line["direction"].toString(), QString(row.direction)) << row.line;
        EXPECT_EQ(line["level"].toInt(), row.level) << row.line;
    }
}

TEST_F(Telvora, SetSwitchesAndReportsTheRepliedLevels)
{
    Result r = run(expand({"set", "9", "0", "--port", "PORT", "--json"}));
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_EQ(m_module.outputLatch(1), 0xFE);
    QJsonArray lines = r.json()["lines"].toArray();
    // A single line was set, so the reply lists that line alone and not the whole port.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].toObject()["line"].toInt(), 9);
    EXPECT_EQ(lines[0].toObject()["level"].toInt(), 0);

    r = run(expand({"set", "all", "0", "--port", "PORT", "--json"}));
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    lines = r.json()["lines"].toArray();
    // Only the 20 output lines of P0, P1 and P2's low nibble change.
    ASSERT_EQ(lines.size(), 20);
    for (const QJsonValue& line : lines)
        EXPECT_EQ(line["level"].toInt(), 0) << line["line"].toInt();
    EXPECT_EQ(m_module.outputLatch(2) & 0x0F, 0);
}

namespace {

/// The log's lines as JSON objects; a line that is no JSON object fails the test.
QList<QJsonObject> logLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE with a return, because GoogleTest's ASSERT macros need a function that
        // returns void. The caller goes on with an empty list, so its own size or content check
        // fails too.
        ADD_FAILURE() << "no log " << qPrintable(path);
        return {};
    }
    QList<QJsonObject> objects;
    // Trimming removes the last line end, which would otherwise yield an empty piece and fail the
    // object check. An empty log still gives one empty piece and so fails, too.
    for (const QByteArray& line : file.readAll().trimmed().split('\n')) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        EXPECT_TRUE(doc.isObject()) << line.constData() << ": " << qPrintable(error.errorString());
        // A line that failed to parse is added as an empty object, so the entries after it keep
        // their places in the list.
        objects << doc.object();
    }
    return objects;
}

/// "dir kind text | decoded", texts as the eye sees them.
QString shown(const QJsonObject& o)
{
    // A field that is absent becomes an empty string but the separators stay. A time-out without
    // text or meaning therefore reads "rx timeout  | ", with two spaces before the bar.
    return o["dir"].toString() + ' ' + o["kind"].toString() + ' ' +
           traffic::visibleText(o["text"].toString()) + " | " + o["decoded"].toString();
}

} // namespace

TEST_F(Telvora, LogHasEveryFrameSentAndReceivedInWordsWithItsReplyTime)
{
    const QString log = m_dir.filePath("frames.log");
    ASSERT_EQ(run(expand({"info", "--port", "PORT", "--log", log})).status, 0);
    const QList<QJsonObject> lines = logLines(log);
    QStringList frames;
    qint64 lastT = 0;
    for (const QJsonObject& o : lines) {
        frames << shown(o);
        const qint64 t = o["t_us"].toInteger();
        // Equal times are accepted, since two entries may fall within the same microsecond; going
        // backwards is not.
        EXPECT_GE(t, lastT) << qPrintable(shown(o));
        lastT = t;
        // A reply's time since its command; a command has none.
        EXPECT_EQ(o.contains("latency_us"), o["dir"] == "rx") << qPrintable(shown(o));
        if (o["dir"] == "rx") {
            EXPECT_GE(o["latency_us"].toInteger(), 0);
        }
    }
    // The open sequence: BIOS, status, the five directions, the outputs; each one answered.
    ASSERT_EQ(frames.size(), 16) << qPrintable(frames.join('\n'));
    // With every command answered, commands stand at the even places and replies at the odd ones.
    // A reply repeats its command's operation with an E in front: E0 answers 0 and E1 answers 1.
    EXPECT_EQ(frames[0], R"(tx frame *01:0,00=00 | read BIOS)");
    EXPECT_EQ(frames[1], "rx frame *01:E0,00=" + Module::biosName() + ' ' + Module::biosVersion() +
                             " | BIOS: " + Module::biosName() + ' ' + Module::biosVersion());
    EXPECT_EQ(frames[2], R"(tx frame *01:1,00=00 | read status)");
    EXPECT_EQ(frames[3], "rx frame *01:E1,00=00 | status Ready");
    // Eight commands with their replies make the 16 entries, so the eighth and last command stands
    // at place 14.
    EXPECT_EQ(frames[14], R"(tx frame *01:3,99=00 | read all output lines)");
}

TEST_F(Telvora, LogOfASilentModuleHasItsTimeOut)
{
    // Operation 0 is the BIOS read, the first command of the open sequence, so the program gets no
    // answer from the start.
    m_module.setSilentOperations({0});
    const QString log = m_dir.filePath("frames.log");
    ASSERT_EQ(run(expand({"info", "--port", "PORT", "--log", log})).status, 4);
    const QList<QJsonObject> lines = logLines(log);
    QStringList frames;
    for (const QJsonObject& o : lines)
        frames << shown(o);
    // The list is compared as a whole: the BIOS read is sent once, without a repeat, and nothing
    // follows its time-out.
    EXPECT_EQ(frames, (QStringList{R"(tx frame *01:0,00=00 | read BIOS)", "rx timeout  | "}));
}

TEST_F(Telvora, ConfigLogHasTheRegistersInWords)
{
    // Set before the run, because the program meets the module in whatever mode it has when the
    // port is opened.
    m_module.setMode(sim::Mode::Setup);
    const QString log = m_dir.filePath("config.log");
    const Result r = run(expand({"config", "read", "--port", "PORT", "--log", log}));
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    QStringList decoded;
    for (const QJsonObject& o : logLines(log))
        decoded << o["decoded"].toString();
    ASSERT_GE(decoded.size(), 4) << qPrintable(decoded.join('\n'));
    // Open reads the BIOS register, READ CONFIG starts with it again.
    const QString bios = "BIOS: " + Module::biosName() + ' ' + Module::biosVersion();
    // mid() returns what there is when the list is shorter, so a truncated log shows up as a
    // difference here and not as a bad index.
    EXPECT_EQ(decoded.mid(0, 6),
              (QStringList{"read BIOS", bios, "read BIOS", bios, "read status", "status Ready"}));
    EXPECT_TRUE(decoded.contains("P2 direction is F0: bits 4-7 input (lines 21-24)"))
        << qPrintable(decoded.join('\n'));
}

// A plain TEST without the fixture, as it needs several modules on one line and the fixture's
// server has a single one.
TEST(TelvoraScan, FindsTheModulesOfTheLine)
{
    auto line = telvora::testing::SimLine::threeModules();
    QString error;
    ASSERT_TRUE(line->start(&error)) << qPrintable(error);
    // Names the rates and the address range, which bounds the number of probes. The range takes in
    // both addresses that the modules in run mode are expected at, 05 and 17.
    const Result r = run(QStringList{"scan", "--port", line->path(), "--rate", "9600", "--rate", "19200",
                                     "--rate", "38400", "--ids", "01-20", "--json"});
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    const QJsonArray modules = r.json()["modules"].toArray();
    QStringList found;
    for (const QJsonValue& m : modules) {
        // A module in setup mode is reported without an address, so its entry begins directly with
        // the '@'.
        found << QStringLiteral("%1@%2 %3")
                     .arg(m["address"].toString())
                     .arg(m["rate"].toInt())
                     .arg(m["mode"].toString());
        EXPECT_EQ(m["bios"]["name"].toString(), Module::biosName());
    }
    // Makes the comparison independent of the order in which the modules were found. '@' sorts
    // after the digits, which puts the setup module last.
    found.sort();
    EXPECT_EQ(found, (QStringList{"05@19200 run", "17@38400 run", "@9600 setup"}));

    // With --log every probe and answer is logged, in words where it has a meaning.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath("scan.log");
    RunHooks patient = shortWaits();
    patient.scanPatienceMs = 200; // a busy machine must not make a probe miss its answer here
    ASSERT_EQ(
        run(QStringList{"scan", "--port", line->path(), "--rate", "19200", "--ids", "04-06", "--log", log},
            patient)
            .status,
        0);
    QStringList frames;
    for (const QJsonObject& o : logLines(log)) {
        // Addresses 04 and 06 have no module at this rate. Their time-outs are logged under
        // another kind and are left out here.
        if (o["kind"] == "frame")
            frames << o["dir"].toString() + ' ' + o["decoded"].toString();
    }
    EXPECT_EQ(frames.count("tx read BIOS"), 4) << "three addresses and the second read of 05";
    // Both answers come from 05: one to the probe and one to the second read.
    EXPECT_EQ(frames.count("rx BIOS: " + Module::biosName() + ' ' + Module::biosVersion()), 2)
        << qPrintable(frames.join('\n'));
    // No progress line when standard error is no terminal.
    EXPECT_TRUE(r.err.isEmpty()) << qPrintable(r.err);
}

TEST_F(Telvora, ScanOfAMissingPortFails)
{
    // Status 3 is the same as for the other subcommands when the port cannot be opened, so a scan
    // does not pass off a missing port as an empty line.
    const Result r = run(expand({"scan", "--port", "DIR/gone", "--rate", "9600"}));
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.err.contains("Unable to open com port")) << qPrintable(r.err);
}

TEST_F(Telvora, PortsListsTheVirtualPorts)
{
    telvora::testing::FakePortTree tree;
    // The link is what gives the port its name: the listing must show "sim0" as the name and the
    // link's target as the device.
    ASSERT_TRUE(QFile::link(port(), tree.path("virtual/sim0")));
    RunHooks hooks = shortWaits();
    // Directs the search to the made-up tree in place of the machine's own ports. Without it the
    // exact count of one below would depend on where the test runs.
    hooks.portRoots = tree.roots();
    Result r = run({"ports", "--json"}, hooks);
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    const QJsonArray ports = r.json()["ports"].toArray();
    ASSERT_EQ(ports.size(), 1);
    EXPECT_EQ(ports[0]["name"].toString(), "sim0");
    EXPECT_EQ(ports[0]["device"].toString(), port());
    EXPECT_TRUE(ports[0]["details"].toString().contains(port()));

    r = run({"ports"}, hooks);
    EXPECT_EQ(r.status, 0);
    // The text form puts the name on a line of its own and the details, indented by four spaces,
    // beneath it.
    EXPECT_TRUE(r.out.startsWith("sim0\n    ")) << qPrintable(r.out);
}

TEST_F(Telvora, WatchPrintsAJsonLineForEachChange)
{
    RunHooks hooks = shortWaits();
    QStringList seen;
    int polls = 0;
    // The hook is handed the function that ends the watch, and may start timers that run alongside
    // the polling in the same event loop. Calling stop(SIGINT) takes the place of a real signal,
    // which would hit the whole test process.
    hooks.stopping = [&](const std::function<void(int)>& stop) {
        // Change an input after a few polls, stop a few polls later.
        auto* ticker = new QTimer;
        // The stop function and the timer pointer are copied, because both are local to the hook,
        // which has returned by the time the timer fires. The counter and the module outlive the
        // run and are taken by reference.
        QObject::connect(ticker, &QTimer::timeout, [&, stop, ticker] {
            // Counts this timer's ticks of 40 ms and not the program's own polls. The input falls
            // at about 120 ms and the stop comes at about 320 ms, which leaves several polls to
            // see the change.
            ++polls;
            if (polls == 3)
                m_module.setInputLevel(35, false);
            if (polls == 8) {
                // Deleted later, because this code runs inside the timer's own handler and
                // deleting it here would destroy the lambda being executed.
                ticker->deleteLater();
                stop(SIGINT);
            }
        });
        ticker->start(40);
    };
    const Result r = run(expand({"watch", "--port", "PORT", "--json"}), hooks);
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // At least the first state and the one after the input fell. More lines are allowed, as other
    // parts of the state may change between polls.
    ASSERT_GE(lines.size(), 2) << qPrintable(r.out);
    // Reads one line's level from a printed JSON line, turning the line number from 1 into an
    // array index from 0.
    const auto level = [](const QString& jsonLine, int line) {
        return QJsonDocument::fromJson(jsonLine.toUtf8())["lines"][line - 1]["level"].toInt();
    };
    EXPECT_EQ(level(lines.first(), 35), 1);
    EXPECT_EQ(level(lines.last(), 35), 0);
    EXPECT_EQ(QJsonDocument::fromJson(lines.last().toUtf8())["status"].toString(), "Ready");
    // Only changes are printed: no two lines alike.
    EXPECT_EQ(lines.size(), QSet<QString>(lines.begin(), lines.end()).size());
}

TEST_F(Telvora, WatchRedrawsInPlaceOnATerminal)
{
    RunHooks hooks = shortWaits();
    // Output goes to a string here, so the hook says that it is a terminal; the cursor movements
    // looked for below depend on it.
    hooks.outIsTerminal = true;
    // 300 ms at a poll every 40 ms gives time for several redraws, of which the check below asks
    // for two.
    hooks.stopping = [](const std::function<void(int)>& stop) { QTimer::singleShot(300, [stop] { stop(SIGINT); }); };
    const Result r = run(expand({"watch", "--port", "PORT"}), hooks);
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    // The header, five rows and the status line, redrawn from the top on each poll.
    EXPECT_GE(r.out.count("\x1b[7A"), 2) << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains("Heartbeat: ")) << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains("P4   i1 i1 i1 i1 i1 i1 i1 i1"));
}

// The program itself: its version, and a subcommand against the module.
TEST_F(Telvora, ProgramRunsAsAProcess)
{
    // Starts the program and waits for its end; false means that it did not start or did not
    // finish in time. The state is checked before waiting because a short run such as --version
    // may be over before the spy exists, and the spy would then wait for a signal already sent.
    const auto runProgram = [](const QStringList& args, QProcess& p) {
        p.start(QStringLiteral(TELVORA_PATH), args);
        QSignalSpy done(&p, &QProcess::finished);
        // The simulator answers from this process's event loop while the program runs.
        return p.waitForStarted(5000) && (p.state() == QProcess::NotRunning || done.wait(10000));
    };
    QProcess version;
    ASSERT_TRUE(runProgram({"--version"}, version));
    EXPECT_EQ(version.exitCode(), 0);
    // Compared as a whole and not searched, so any further output of --version fails.
    EXPECT_EQ(version.readAllStandardOutput(), QByteArray("telvora ") + kVersion + "\n");

    QProcess read;
    ASSERT_TRUE(runProgram({"read", "--json", "--port", port()}, read));
    EXPECT_EQ(read.exitCode(), 0) << read.readAllStandardError().constData();
    EXPECT_EQ(QJsonDocument::fromJson(read.readAllStandardOutput())["lines"].toArray().size(), 40);
}

// The live view ends on SIGTERM with status 0, through the program's signal handling.
TEST_F(Telvora, ProgramWatchEndsOnTerminate)
{
    QProcess watch;
    watch.start(QStringLiteral(TELVORA_PATH), {"watch", "--port", port()});
    ASSERT_TRUE(watch.waitForStarted(5000));
    QByteArray out;
    // Gathers the output piece by piece while the event loop runs, since a frame may arrive split
    // and the wait below looks at the collected text.
    QObject::connect(&watch, &QProcess::readyReadStandardOutput,
                     [&] { out += watch.readAllStandardOutput(); });
    // Waits for a complete first view, so that the signal meets a running watch and not a program
    // still starting up.
    ASSERT_TRUE(telvora::testing::waitFor([&] { return out.contains("Heartbeat"); }, 10000))
        << out.constData();
    // Created before the signal is sent, so the end of the process cannot slip by unnoticed.
    QSignalSpy done(&watch, &QProcess::finished);
    watch.terminate();
    ASSERT_TRUE(done.wait(5000));
    // NormalExit shows that the program caught SIGTERM and returned by itself; a process killed by
    // the signal would be reported as CrashExit.
    EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.exitCode(), 0) << watch.readAllStandardError().constData();
    // Not a terminal: frames without escapes.
    EXPECT_FALSE(out.contains('\x1b'));
}

TEST_F(Telvora, ScanShowsItsProgressOnATerminalAndClearsIt)
{
    RunHooks hooks = shortWaits();
    // Standard error is a string here, so the hook has to claim a terminal; the scan test without
    // this hook expects no progress text at all.
    hooks.errIsTerminal = true;
    const Result r = run(expand({"scan", "--port", "PORT", "--rate", "9600", "--ids", "01-02"}), hooks);
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.out.startsWith("01    9600 bit/s  run  ")) << qPrintable(r.out);
    // The carriage return and the erase sequence come before each text, so a shorter one leaves
    // nothing of a longer one behind.
    EXPECT_TRUE(r.err.contains("\r\x1b[2KScanning at 9600 bit/s: ")) << qPrintable(r.err);
    // The same sequence with nothing after it: the last progress text is erased and the shell
    // prompt starts on an empty line.
    EXPECT_TRUE(r.err.endsWith("\r\x1b[2K")) << "the progress line is cleared";
}

TEST_F(Telvora, WatchEndsWhenThePortIsLost)
{
    RunHooks hooks = shortWaits();
    hooks.stopping = [&](const std::function<void(int)>& stop) {
        // Destroys the server and with it the simulator's end of the pseudo-terminal, 150 ms into
        // the run, when the watch has had time to open the port and poll.
        QTimer::singleShot(150, [&] { m_server.reset(); });
        QTimer::singleShot(5000, [stop] { stop(SIGINT); }); // a watch that missed the loss still ends
    };
    // Fetched before the run, because m_server is null afterwards and port() could no longer be
    // called.
    const QString path = port();
    const Result r = run(expand({"watch", "--port", "PORT"}), hooks);
    // Status 3 also shows that the loss ended the watch: the fallback stop would have ended it
    // with 0.
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.err.contains("Connection to " + path + " lost")) << qPrintable(r.err);
}

// The program itself: a signal stops a command once the request on the line has ended, and
// output that cannot be written is a failure.
TEST_F(Telvora, ProgramStopsOnASignalAndFailsWhenItsOutputIsLost)
{
    struct Case {
        const char* name;
        QStringList args;
        int signal; // 0: none
        const char* stdoutFile;
        int status;
        const char* err;
    };
    // A run ended by a signal reports 128 plus the signal's number: SIGTERM is 15 and gives 143,
    // SIGINT is 2 and gives 130. Writing to /dev/full always fails for lack of space, which stands
    // for lost output without filling a real disk.
    const Case cases[] = {
        {"SIGTERM during a read", {"read"}, SIGTERM, "", 143, "Stopped by SIGTERM."},
        {"SIGINT during a read", {"read", "--json"}, SIGINT, "", 130, "Stopped by SIGINT."},
        {"standard output full", {"read", "--json"}, 0, "/dev/full", 5, "cannot write standard output"},
        {"standard output full, info", {"info"}, 0, "/dev/full", 5, "cannot write standard output"},
    };
    for (const Case& c : cases) {
        // The input read is never answered: the signal comes while the program waits for it.
        m_module.setSilentOperations(c.signal ? QSet<int>{2} : QSet<int>{});
        QProcess p;
        if (*c.stdoutFile)
            p.setStandardOutputFile(QString::fromLatin1(c.stdoutFile));
        // Starts from the test's own environment, since setProcessEnvironment() replaces the whole
        // of it and the program would otherwise lose its usual variables.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The wait must stay well under the 3500 ms limit at the end of the loop, which also has
        // to cover the delay before the signal.
        env.insert("TELVORA_TEST_WAIT_MS", "1500");
        p.setProcessEnvironment(env);
        QByteArray err;
        QObject::connect(&p, &QProcess::readyReadStandardError, [&] { err += p.readAllStandardError(); });
        p.start(QStringLiteral(TELVORA_PATH), QStringList(c.args) << "--port" << port());
        ASSERT_TRUE(p.waitForStarted(5000)) << c.name;
        QElapsedTimer clock;
        clock.start();
        // The cases without a signal need no help to end: their command runs through and fails
        // when it writes its result.
        if (c.signal) {
            // Once the open sequence is through, the input read waits.
            ASSERT_TRUE(telvora::testing::waitFor([&] { return m_module.outputLatch(0) == 0xFF && clock.elapsed() > 300; }, 5000));
            ::kill(pid_t(p.processId()), c.signal);
        }
        QSignalSpy done(&p, &QProcess::finished);
        // The state is checked first because the process may have ended before the spy was
        // created, and the spy would then miss it.
        ASSERT_TRUE(p.state() == QProcess::NotRunning || done.wait(10000)) << c.name;
        // Takes what arrived after the last readyRead signal; the message looked for is written
        // just before the program ends.
        err += p.readAllStandardError();
        // The program ends by itself even after a signal, so 143 and 130 are ordinary exit codes
        // and not a death by signal.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(p.exitCode(), c.status) << c.name << ": " << err.constData();
        EXPECT_TRUE(err.contains(c.err)) << c.name << ": " << err.constData();
        EXPECT_LT(clock.elapsed(), 3500) << c.name;
    }
}

// A second signal ends the program at once, and it still says how it ended.
TEST_F(Telvora, ProgramSaysHowItEndedAfterASecondSignal)
{
    m_module.setSilentOperations({2}); // the input read waits
    // Both forms are tried, because the JSON document has to be complete even when the program is
    // cut short, while the text form must print nothing.
    for (const bool json : {true, false}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Much longer than the 1500 ms allowed below, so a program that merely waits out the
        // unanswered read cannot pass for one that ended at the second signal.
        env.insert("TELVORA_TEST_WAIT_MS", "3000");
        p.setProcessEnvironment(env);
        QStringList args{"read", "--port", port()};
        if (json)
            args << "--json";
        bool inputReadSent = false;
        // With p as the context object the connection ends with this round's process. The server
        // lives on into the next round, where the lambda would otherwise refer to a flag that no
        // longer exists.
        QObject::connect(m_server.get(), &PtyServer::frameReceived, &p,
                         [&](const QByteArray& frame) { inputReadSent = inputReadSent || frame.startsWith("*01:2,"); });
        p.start(QStringLiteral(TELVORA_PATH), args);
        ASSERT_TRUE(p.waitForStarted(5000));
        QElapsedTimer clock;
        clock.start();
        // The first signal must arrive while the input read is pending. Seeing its frame at the
        // server proves that, where a fixed delay would depend on the machine's speed.
        ASSERT_TRUE(telvora::testing::waitFor([&] { return inputReadSent; }, 5000));
        ASSERT_EQ(p.state(), QProcess::Running);
        ::kill(pid_t(p.processId()), SIGINT);
        // Gives the program time to act on the first signal and keeps the simulator's event loop
        // running meanwhile.
        QTest::qWait(200);
        ASSERT_EQ(p.state(), QProcess::Running) << "the first signal waits for the input read";
        ::kill(pid_t(p.processId()), SIGINT);
        QSignalSpy done(&p, &QProcess::finished);
        ASSERT_TRUE(p.state() == QProcess::NotRunning || done.wait(5000));
        // The clock has run since the start, so the limit includes the open sequence and the 200
        // ms between the signals.
        EXPECT_LT(clock.elapsed(), 1500) << "the second signal ends it at once";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 130);
        const QByteArray out = p.readAllStandardOutput();
        // An exact match: two signals, but the message appears once and with nothing beside it.
        EXPECT_EQ(p.readAllStandardError(), "Stopped by SIGINT.\n") << json;
        if (json) {
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(out, &error);
            // The whole output has to parse as one document, so a half-written one fails here
            // before its fields are read.
            ASSERT_EQ(error.error, QJsonParseError::NoError) << out.constData();
            EXPECT_EQ(document["error"].toObject()["exit"].toInt(), 130) << out.constData();
        } else {
            EXPECT_TRUE(out.isEmpty()) << out.constData();
        }
    }
}

// Standard output that takes nothing (a pipe nobody reads, a full device) never stops the watch
// nor its signals; what was lost is named.
TEST_F(Telvora, ProgramWatchNeverWaitsForItsOutput)
{
    // The inputs change all the time: every poll has a frame to show.
    QTimer toggle;
    bool level = false;
    QObject::connect(&toggle, &QTimer::timeout, [&] { m_module.setInputLevel(35, level = !level); });
    // Shorter than the 10 ms poll set below. The timer fires only while this process runs its
    // event loop, which the waits in the loop do.
    toggle.start(5);
    struct Case {
        const char* name;
        bool json;
        bool unreadPipe; // otherwise /dev/full
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"a pipe nobody reads, json", true, true, 5, "writes to standard output were dropped: it was not being read"},
        {"a pipe nobody reads, text", false, true, 5, "writes to standard output were dropped: it was not being read"},
        {"a full device", false, false, 5, "telvora: cannot write standard output: No space left on device"},
    };
    for (const Case& c : cases) {
        // -1 marks a descriptor that was not opened, so the closing steps below pass over the case
        // with the full device.
        int pipeFds[2] = {-1, -1};
        QProcess p;
        if (c.unreadPipe) {
            // Both ends are marked close-on-exec, so the program inherits neither of them; what it
            // keeps is the copy made by dup2, which does not carry the mark. The pipe is then
            // shrunk to 4096 bytes so that a few frames fill it.
            ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
            ::fcntl(pipeFds[1], F_SETPIPE_SZ, 4096);
            const int writeEnd = pipeFds[1];
            // Runs in the child between fork and exec, where only async-signal-safe calls such as
            // dup2 are permitted. It replaces the output pipe that QProcess has set up.
            p.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
        } else {
            p.setStandardOutputFile(QStringLiteral("/dev/full"));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Fast polling fills the small pipe soon and keeps the test short.
        env.insert("TELVORA_TEST_POLL_MS", "10");
        p.setProcessEnvironment(env);
        QByteArray err;
        QObject::connect(&p, &QProcess::readyReadStandardError, [&] { err += p.readAllStandardError(); });
        QStringList args{"watch", "--port", port()};
        if (c.json)
            args << "--json";
        p.start(QStringLiteral(TELVORA_PATH), args);
        ASSERT_TRUE(p.waitForStarted(5000)) << c.name;
        // Closed only once the program has started, since the child needs the descriptor for its
        // dup2. The read end stays open and unread: closing it would turn a full pipe into a
        // broken one.
        if (pipeFds[1] >= 0)
            ::close(pipeFds[1]);
        QSignalSpy done(&p, &QProcess::finished);
        // The unread pipe must not end the watch, so it takes a signal; the full device is a
        // lasting failure and the program ends by itself.
        if (c.unreadPipe) {
            ASSERT_TRUE(telvora::testing::waitFor([&] { return err.contains("is not being read"); }, 10000))
                << c.name << ": " << err.constData();
            // The notice alone must not be the program's last act: it has to be running still a
            // moment later, with the pipe full.
            QTest::qWait(100);
            ASSERT_EQ(p.state(), QProcess::Running) << c.name;
            ::kill(pid_t(p.processId()), SIGINT);
            // A write that blocked on the full pipe would hold the program here beyond the second
            // allowed.
            EXPECT_TRUE(p.state() == QProcess::NotRunning || done.wait(1000)) << c.name << ": the first signal ends it";
        }
        // Reached by the full device, which gets no signal, and by a watch that ignored its own. A
        // hanging program is killed, so the test fails without leaving it behind.
        if (p.state() != QProcess::NotRunning && !done.wait(5000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << c.name << ": still running";
        }
        err += p.readAllStandardError();
        // Released after the program has ended; any earlier and its next write would raise SIGPIPE
        // in place of finding the pipe full.
        if (pipeFds[0] >= 0)
            ::close(pipeFds[0]);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(p.exitCode(), c.status) << c.name << ": " << err.constData();
        EXPECT_TRUE(err.contains(c.err)) << c.name << ": " << err.constData();
        // That is the system's text for EAGAIN. A full pipe is to be reported as output not being
        // read, not as a failed write.
        EXPECT_FALSE(err.contains("Resource temporarily unavailable")) << c.name << ": " << err.constData();
    }
}

// Its reader gone, the watch ends as any filter does: by SIGPIPE.
TEST_F(Telvora, ProgramWatchEndsBySigpipeWhenItsReaderHasGone)
{
    int pipeFds[2] = {-1, -1};
    // The read end is closed before the program starts, so its first write already finds no
    // reader.
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    ::close(pipeFds[0]);
    QProcess p;
    const int writeEnd = pipeFds[1];
    p.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    p.start(QStringLiteral(TELVORA_PATH), {"watch", "--port", port()});
    ASSERT_TRUE(p.waitForStarted(5000));
    ::close(pipeFds[1]);
    QSignalSpy done(&p, &QProcess::finished);
    ASSERT_TRUE(p.state() == QProcess::NotRunning || done.wait(5000));
    // QProcess reports death by a signal as CrashExit, and the code compared next is then the bare
    // signal number, not 128 plus it.
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(p.exitCode(), SIGPIPE);
}

// A site file names the lines: read and watch show the tags, set takes one and finds the
// module, its port and rate in the file.
TEST_F(Telvora, SiteFileTagsTheLines)
{
    QFile site(m_dir.filePath("site.json"));
    ASSERT_TRUE(site.open(QIODevice::WriteOnly));
    // The simulated port's path goes into the file, which is how the commands below reach the
    // module without --port. The line keys have two digits, and each entry gives a direction along
    // with the tag.
    site.write(QStringLiteral(R"({"format": "telvora-site", "version": 1, "site": "Pump station 3",
        "modules": [{"port": "%1", "id": "01", "lines": {
          "03": {"tag": "P-101 RUN", "direction": "output"},
          "21": {"tag": "P-101 FB", "direction": "input"}}}]})")
                   .arg(port())
                   .toUtf8());
    // Closing writes out what is still buffered; the runs below open the file by its path and have
    // to find it complete.
    site.close();

    // No --port: the site file's.
    Result r = run(expand({"set", "P-101 RUN", "0", "--site", "DIR/site.json"}));
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out, "line 3 (P0.2) P-101 RUN output level 0\n");
    EXPECT_EQ(m_module.outputLatch(0), 0xFB);

    struct Case {
        QStringList args;
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {{"read", "--site", "DIR/site.json"}, 0, "03 P-101 RUN            o0", ""},
        {{"read", "--site", "DIR/site.json"}, 0, "21 P-101 FB             i1", ""},
        {{"set", "P-101 FB", "0", "--site", "DIR/site.json"}, 1, "", "line 21 (P2.4) P-101 FB is an input"},
        {{"set", "P-999", "0", "--site", "DIR/site.json"}, 2, "", "no line is tagged 'P-999' in the site file"},
        {{"read", "--site", "DIR/none.json"}, 2, "", "none.json"},
    };
    for (const Case& c : cases) {
        r = run(expand(c.args));
        EXPECT_EQ(r.status, c.status) << qPrintable(c.args.join(' ')) << qPrintable(r.err);
        EXPECT_TRUE(r.out.contains(QLatin1String(c.out))) << qPrintable(r.out);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << qPrintable(r.err);
    }
    r = run(expand({"read", "--site", "DIR/site.json", "--json"}));
    ASSERT_EQ(r.status, 0);
    const QJsonArray lines = r.json()["lines"].toArray();
    EXPECT_EQ(lines[2].toObject()["tag"].toString(), "P-101 RUN");
    EXPECT_EQ(lines[20].toObject()["tag"].toString(), "P-101 FB");
    // An untagged line has no tag field at all, rather than an empty one, so a reader can test for
    // its presence.
    EXPECT_FALSE(lines[0].toObject().contains("tag"));

    // The log's words name the line by its tag.
    r = run(expand({"set", "P-101 RUN", "1", "--site", "DIR/site.json", "--log", "DIR/traffic.jsonl"}));
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    QFile log(m_dir.filePath("traffic.jsonl"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_EQ(logged.count("(P-101 RUN)"), 2) << logged.constData(); // the command and its reply
}
