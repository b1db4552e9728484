// Both window programs' command lines, one row per command line.
#include "tests/support/casename.h"
#include "traffic/traffic.h"
#include "version.h"
#include "windowcore/commandline.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvora;

namespace {

// One row of the table. With exitStatus -1 the parsed values are compared and message is ignored;
// with another status just the status and the message are, so port, rate, address and open are
// left empty in those rows.
struct Case {
    const char* name;
    QStringList args;    ///< after the program's name
    bool monitor;        ///< with --rate and --id
    int exitStatus;      ///< -1: runs
    const char* message; ///< part of the message when it exits
    QString port;
    // No value means the option was not given, which differs from a value of zero.
    std::optional<qint32> rate;
    std::optional<int> address;
    bool open;
};

// One case per line, so a row reads as the command line it is.
// clang-format off
const Case kCases[] = {
    {"nothing", {}, true, -1, "", "", {}, {}, false},
    {"demo line", {"--port", "sim0", "--rate", "9600", "--id", "01", "--open"}, true, -1, "", "sim0", 9600, 1, true},
    {"typed rate and equals form", {"--port=ttyUSB0", "--rate=14400", "--id=32"}, true, -1, "", "ttyUSB0", 14400, 32, false},
    {"one digit id", {"--id", "7"}, true, -1, "", "", {}, 7, false},
    {"last value wins", {"--port", "sim0", "--port", "sim1"}, true, -1, "", "sim1", {}, {}, false},
    {"setup port and open", {"--port", "sim1", "--open"}, false, -1, "", "sim1", {}, {}, true},
    {"version", {"--version"}, true, 0, "telvora-test " TELVORA_TEST_VERSION, "", {}, {}, false},
    {"help", {"--help"}, true, 0, "--rate <n>", "", {}, {}, false},
    {"help all", {"--help-all"}, true, 0, "--rate <n>", "", {}, {}, false},
    {"setup help has no rate", {"--help"}, false, 0, "--port <name>", "", {}, {}, false},
    {"rate zero", {"--rate", "0"}, true, 2, "--rate '0' is not a positive whole bit rate", "", {}, {}, false},
    {"rate negative", {"--rate=-9600"}, true, 2, "--rate '-9600' is not a positive whole bit rate", "", {}, {}, false},
    {"rate text", {"--rate", "fast"}, true, 2, "--rate 'fast' is not a positive whole bit rate", "", {}, {}, false},
    {"rate beyond 32 bits", {"--rate", "4294967296"}, true, 2, "--rate '4294967296'", "", {}, {}, false},
    {"rate missing value", {"--rate"}, true, 2, "Missing value after '--rate'", "", {}, {}, false},
    {"id zero", {"--id", "00"}, true, 2, "--id '00' is not a module address from 01 to 32", "", {}, {}, false},
    {"id 33", {"--id", "33"}, true, 2, "--id '33' is not a module address from 01 to 32", "", {}, {}, false},
    {"id three digits", {"--id", "001"}, true, 2, "--id '001'", "", {}, {}, false},
    {"id hex", {"--id", "0A"}, true, 2, "--id '0A'", "", {}, {}, false},
    {"empty port", {"--port="}, true, 2, "--port needs a port name", "", {}, {}, false},
    {"unknown option", {"--baud", "9600"}, true, 2, "Unknown option 'baud'", "", {}, {}, false},
    {"setup has no rate", {"--rate", "9600"}, false, 2, "Unknown option 'rate'", "", {}, {}, false},
    {"stray argument", {"sim0"}, true, 2, "unexpected argument 'sim0'", "", {}, {}, false},
    {"line options", {"--rs485", "kernel", "--rs485-config", "RTS_DELAY_AFTER_SEND=2", "--echo", "off"}, false, -1, "", "", {}, {}, false},
    {"help names the line options", {"--help"}, false, 0, "--rs485-config <KEY=VALUE,...>", "", {}, {}, false},
    {"bad rs485 mode", {"--rs485", "half"}, true, 2, "--rs485: \"half\" is not one of off, kernel, rts.", "", {}, {}, false},
    {"bad rs485 key", {"--rs485-config", "DELAY=1"}, false, 2, "--rs485-config: DELAY: unknown key", "", {}, {}, false},
    {"bad echo", {"--echo", "yes"}, true, 2, "--echo: \"yes\" is not one of auto, on, off.", "", {}, {}, false},
    {"no guard in a window", {"--guard", "5"}, true, 2, "Unknown option 'guard'", "", {}, {}, false},
};
// clang-format on

class CommandLineTable : public ::testing::TestWithParam<Case> {};

// ctest and failures name the row, not its bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

// Parses a row's arguments behind the program's name, as a real command line has it, and then
// takes one of two paths: a status below zero means the program would run, anything else that it
// ends with this status and message.
TEST_P(CommandLineTable, Reads)
{
    const Case& c = GetParam();
    const CommandLine got =
        parseCommandLine(QStringList{QStringLiteral("telvora-test")} + c.args,
                         {QStringLiteral("telvora-test"), QStringLiteral("A test program."), c.monitor});
    if (c.exitStatus < 0) {
        ASSERT_FALSE(got.exitStatus.has_value()) << got.message.toStdString();
        EXPECT_EQ(got.options.port, c.port);
        EXPECT_EQ(got.options.rate, c.rate);
        EXPECT_EQ(got.options.address, c.address);
        EXPECT_EQ(got.options.open, c.open);
        // The RS-485 and echo options have no columns of their own. They are applied to fresh
        // settings, and the expected values follow from the row's arguments: a row without them
        // must leave a mode other than kernel, a delay of 0 and echo on auto.
        LineSettings line;
        EXPECT_TRUE(applyLineOptions(got.options.line, &line, nullptr));
        EXPECT_EQ(line.rs485 == Rs485Mode::Kernel, c.args.contains("kernel"));
        EXPECT_EQ(line.config.delayAfterSendMs, c.args.contains("RTS_DELAY_AFTER_SEND=2") ? 2 : 0);
        // Off is the one --echo value in the rows that run; a new row with another valid value
        // needs this line changed.
        EXPECT_EQ(line.echo, c.args.contains("--echo") ? EchoMode::Off : EchoMode::Auto);
        return;
    }
    ASSERT_EQ(got.exitStatus, c.exitStatus);
    EXPECT_TRUE(got.message.contains(QLatin1String(c.message))) << got.message.toStdString();
    // Errors, which exit with 2, begin with the program's name and a colon. Help and version exit
    // with 0 and are not held to that: the version text has the name without a colon.
    if (c.exitStatus != 0) {
        EXPECT_TRUE(got.message.startsWith(QLatin1String("telvora-test: "))) << got.message.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineTable, ::testing::ValuesIn(kCases), telvora::testing::CaseName());

// The table can say what a message contains, not what it lacks, so the options missing from the
// setup program's help are checked here.
TEST(CommandLine, SetupHelpOffersNoConnectionChoices)
{
    const CommandLine got =
        parseCommandLine({QStringLiteral("telvora-setup"), QStringLiteral("--help")},
                         {QStringLiteral("telvora-setup"), QStringLiteral("Setup."), false});
    EXPECT_FALSE(got.message.contains(QLatin1String("--rate")));
    EXPECT_FALSE(got.message.contains(QLatin1String("--id")));
}

// Before the application exists there is no display: what can be answered then is answered;
// the toolkit's own options wait until the application has taken them out of the line.
TEST(CommandLine, AnsweredBeforeStartWhatNeedsNoDisplay)
{
    const CommandLineReader read = [](const QStringList& args) {
        return parseCommandLine(args, {QStringLiteral("telvora-test"), QStringLiteral("Test."), true});
    };
    struct Row {
        QList<QByteArray> args;
        // A status means the line was answered and the program ends with it; no status means that
        // the start goes on.
        std::optional<int> status;
    };
    // Even --help waits when a toolkit option stands before it. The last line is valid and asks
    // for nothing, so there is nothing to answer either.
    const Row rows[] = {
        {{"--help"}, 0},
        {{"-v"}, 0},
        {{"--rate", "x"}, 2},
        {{"--bogus"}, 2},
        {{"-platform", "offscreen", "--rate", "9600"}, std::nullopt},
        {{"-style=fusion", "--help"}, std::nullopt},
        {{"--port", "sim0", "--open"}, std::nullopt},
    };
    for (const Row& row : rows) {
        // argv holds plain pointers into these byte arrays, so the list must be complete before
        // the pointers are taken and must outlive the call.
        QList<QByteArray> storage{"telvora-test"};
        storage << row.args;
        std::vector<char*> argv;
        for (QByteArray& a : storage)
            argv.push_back(a.data());
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const std::optional<int> status =
            answeredBeforeStart(int(argv.size()), argv.data(), read, QStringLiteral("telvora-test"));
        const std::string printed = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, row.status) << storage.join(' ').toStdString();
        // Something is printed exactly when there is a status: a line left for later must not
        // print half an answer.
        EXPECT_EQ(printed.empty(), !row.status) << storage.join(' ').toStdString();
    }
}

TEST(CommandLine, LogOptionOfBothPrograms)
{
    struct Row {
        QStringList args;
        bool monitor;
        int exitStatus; ///< -1: runs
        // The expected log path when exitStatus is -1, otherwise part of the message.
        const char* logOrMessage;
    };
    const Row rows[] = {
        {{"--log", "session.jsonl"}, true, -1, "session.jsonl"},
        {{"--log=/tmp/a b.jsonl", "--port", "sim0"}, false, -1, "/tmp/a b.jsonl"},
        {{"--log", "first", "--log", "last"}, true, -1, "last"},
        {{}, true, -1, ""},
        {{"--log"}, true, 2, "Missing value after '--log'"},
        {{"--log="}, false, 2, "--log needs a file name."},
    };
    for (const Row& row : rows) {
        const CommandLine got = parseCommandLine(
            QStringList{QStringLiteral("telvora-test")} + row.args,
            {QStringLiteral("telvora-test"), QStringLiteral("A test program."), row.monitor});
        const std::string line = row.args.join(' ').toStdString();
        if (row.exitStatus < 0) {
            ASSERT_FALSE(got.exitStatus.has_value()) << line << ": " << got.message.toStdString();
            // Compared whole, so the path with a space must come through in one piece, the last of
            // two --log values wins, and no --log leaves an empty path.
            EXPECT_EQ(got.options.logPath, QLatin1String(row.logOrMessage)) << line;
        } else {
            EXPECT_EQ(got.exitStatus, row.exitStatus) << line;
            EXPECT_TRUE(got.message.contains(QLatin1String(row.logOrMessage))) << got.message.toStdString();
        }
    }
}

// startSessionLog() returns a status to exit with, or nothing when the program may go on, which
// covers both a log that was opened and no log asked for.
TEST(CommandLine, StartSessionLogFollowsTheRecorderOrEndsLikeABadStartValue)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    traffic::Recorder recorder;
    StartOptions options;
    EXPECT_EQ(startSessionLog(recorder, options, QStringLiteral("telvora-test")), std::nullopt)
        << "nothing to do without --log";

    options.logPath = dir.filePath("session.jsonl");
    ASSERT_EQ(startSessionLog(recorder, options, QStringLiteral("telvora-test")), std::nullopt);
    // Recorded after the log was started, and read back while the recorder still lives: the row
    // has to be in the file at once, not when the log is closed.
    recorder.recordSent(QStringLiteral("*01:0,00=00\r\n"), 7);
    QFile log(options.logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), traffic::jsonLine(recorder.at(0)));

    // The folder is missing, so the file cannot be created. The status is 2, the same as for a
    // wrong option.
    options.logPath = dir.filePath("no/such/folder/session.jsonl");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(startSessionLog(recorder, options, QStringLiteral("telvora-test")), 2);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // rfind() with position 0 looks at the start alone, so this means "begins with".
    EXPECT_EQ(printed.rfind("telvora-test: cannot open log file " + options.logPath.toStdString(), 0), 0u)
        << printed;
}
