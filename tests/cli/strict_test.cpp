// telvora against a module stand-in on a line that is not clean: stale bytes, late and wrong
// replies, a module that goes silent, and stops by signal. Results are never taken from the
// wrong reply, and a failure is never reported as success.
#include "cli/telvora.h"
#include "files/configfile.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/standin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace telvora;
using telvora::cli::RunHooks;
using telvora::testing::StandIn;

namespace {

// What one run in this process gave. json() returns an empty object when the output is not a
// single valid document, so tests that must tell the two apart parse the text themselves and look
// at the parse error.
struct Result {
    int status = -1;
    QString out;
    QString err;

    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// Runs the command line in this process through cli::runTelvora(), with m_line as the serial line
// and the module behind it. Tests with a table usually assign a new StandIn for each row, which
// drops the module state, the frames heard and the rewrite rule of the row before.
class Strict : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Short waits, so that cases with a silent module end soon. Tests that stop a command midway
    // raise them on their own copy.
    RunHooks hooks()
    {
        RunHooks h;
        h.replyMs = 150;
        h.restMarginMs = 15; // a stand-in hands replies over at once
        h.configWaitMs = 150;
        h.pollMs = 30;
        h.makePort = [this] { return m_line.makePort(); };
        return h;
    }

    // Takes the arguments by value because it changes them: DIR becomes the temporary folder
    // wherever it occurs, and --port line is added at the end. A test that names another port
    // therefore has to call runTelvora() itself.
    Result run(QStringList args, RunHooks h)
    {
        args.replaceInStrings(QStringLiteral("DIR"), m_dir.path());
        args << QStringLiteral("--port") << QStringLiteral("line");
        Result r;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        r.status = cli::runTelvora(args, out, err, h);
        // QTextStream buffers what it is given; without the flushes the strings in the result
        // could lack the end of the output.
        out.flush();
        err.flush();
        return r;
    }
    Result run(const QStringList& args) { return run(args, hooks()); }

    /// Answers `frame`'s command with `reply` instead of the module's own.
    void answer(const QByteArray& command, const QByteArray& reply)
    {
        // The lambda copies both arrays because it is called long after answer() has returned. The
        // match is by prefix, so "*01:1," catches each frame that begins so, and other frames get
        // the module's own reply. A second call replaces the first, and an empty reply makes the
        // module silent for that command.
        m_line.rewrite = [command, reply](const QByteArray& frame, const QByteArray& own) {
            return frame.startsWith(command) ? reply : own;
        };
    }

    StandIn m_line;
    // Lives as long as the test, so a file written before a loop is there for each of its rows.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Strict, StaleRepliesOnTheLineNeverAnswer)
{
    // A program sent a BIOS read and a switch command and left without reading the replies.
    m_line.stale = "*01:E0,00=TELVORA RIO40 V1.00\r\n*01:E4,03=01\r\n";
    // The true reply comes 20 ms after the request, so the stale ones are there before it.
    m_line.delayMs = 20;
    Result r = run({"set", "3", "0"});
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out, "line 3 (P0.2) output level 0\n");
    EXPECT_EQ(m_line.module.outputLatch(0), 0xFB);

    m_line.module.setMode(sim::Mode::Setup);
    // The same in setup mode. The stale register 02 would give the ID code 07, while the module
    // holds 01.
    m_line.stale = "*??:E02,00=07\r\n*??:E00,00=TELVORA RIO40 V1.00\r\n";
    r = run({"config", "read", "--json"});
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_EQ(r.json()["idCode"].toString(), "01") << qPrintable(r.out);
}

TEST_F(Strict, EveryResultIsTheModulesOwnOrAFailure)
{
    struct Case {
        const char* name;
        QStringList args;
        QByteArray command; // answered with `reply` instead of the module's own
        QByteArray reply;
        int status;
        const char* out;
        const char* err;
        const char* notHeard; // a command that must not be sent
    };
    const Case cases[] = {
        {"a level other than asked",
         {"set", "3", "0"},
         "*01:4,03",
         "*01:E4,03=01\r\n",
         1,
         "line 3 (P0.2) output level 1",
         "other than 0 for line 3",
         ""},
        {"set all, one line other than asked",
         {"set", "all", "0"},
         "*01:4,99",
         "*01:E4,99=0200F0FFFF\r\n",
         1,
         "line 2 (P0.1) output level 1",
         "other than 0 for line 2",
         ""},
        {"an input line",
         {"set", "21", "0"},
         "",
         "",
         1,
         "",
         "line 21 (P2.4) is an input: nothing was sent",
         "*01:4,21"},
        {"status Error: info",
         {"info"},
         "*01:1,",
         "*01:E1,00=01\r\n",
         1,
         "Status:  Error",
         "status Error",
         ""},
        {"status Error: read", {"read"}, "*01:1,", "*01:E1,00=01\r\n", 1, "P0 ", "status Error", ""},
        {"status Error: set",
         {"set", "3", "1"},
         "*01:1,",
         "*01:E1,00=01\r\n",
         1,
         "output level 1",
         "status Error",
         ""},
        {"a status that means nothing",
         {"info"},
         "*01:1,",
         "*01:E1,00=07\r\n",
         1,
         "",
         "*01:E1,00=07 is not a status",
         ""},
        {"a direction that is no byte",
         {"read"},
         "*01:7,",
         "*01:E7,00=ZZ\r\n",
         1,
         "",
         "*01:E7,00=ZZ is not a direction byte",
         "*01:2,99"},
        {"a silent module", {"info"}, "*01:0,", "", 4, "", "Time-Out: module 01 did not answer", "*01:1,"},
    };
    for (const Case& c : cases) {
        m_line = StandIn();
        // Each frame starts with the empty prefix, so calling answer() for a row without a command
        // would replace every reply.
        if (!c.command.isEmpty())
            answer(c.command, c.reply);
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << qPrintable(r.err);
        EXPECT_TRUE(r.out.contains(QLatin1String(c.out))) << c.name << ":\n" << qPrintable(r.out);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << c.name << ":\n" << qPrintable(r.err);
        // Shows that the command stopped where it should: no switch is sent to an input, no levels
        // are asked for after an unreadable direction, and no status is asked of a module that did
        // not answer first.
        if (*c.notHeard) {
            EXPECT_FALSE(m_line.heard.join('\n').contains(QLatin1String(c.notHeard)))
                << c.name << ":\n"
                << qPrintable(m_line.heard.join('\n'));
        }
    }
}

TEST_F(Strict, RepliesThrownAwayAreNamedWhenNothingAnswers)
{
    struct Case {
        const char* name;
        QStringList args;
        QByteArray command; // answered with `reply` instead of the module's own
        QByteArray reply;
        int status;
        const char* err;
    };
    const char* const once = "1 reply came that did not match the request and was thrown away";
    // The replies to set 3 0 are each off in one respect from the expected *01:E4,03= with two
    // digits: the line, the length of the value, or the address. The scan still ends with 0, since
    // finding no module is a result; its text is cut after the w so that it fits both "was" and
    // "were".
    const Case cases[] = {
        {"another operation", {"info"}, "*01:0,", "*01:E1,00=00\r\n", 4, once},
        {"another line", {"set", "3", "0"}, "*01:4,03", "*01:E4,04=00\r\n", 4, once},
        {"another length", {"set", "3", "0"}, "*01:4,03", "*01:E4,03=000\r\n", 4, once},
        {"another address", {"set", "3", "0"}, "*01:4,03", "*02:E4,03=00\r\n", 4, once},
        {"two of them", {"set", "3", "0"}, "*01:4,03", "*02:E4,03=00\r\n*01:E4,04=00\r\n", 4,
         "2 replies came that did not match the request and were thrown away"},
        {"a setup register", {"config", "read"}, "*02:0,", "*??:E03,00=01\r\n", 4, once},
        {"a scan", {"scan", "--rate", "9600", "--ids", "01-01"}, "*01:0,", "*01:E1,00=00\r\n", 0,
         "did not match any probe and w"},
    };
    for (const Case& c : cases) {
        m_line = StandIn();
        if (c.args.first() == QLatin1String("config"))
            m_line.module.setMode(sim::Mode::Setup);
        answer(c.command, c.reply);
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << c.name << ":\n" << qPrintable(r.err);
        // The count alone does not show what came, so the message has to point to the option that
        // does.
        EXPECT_TRUE(r.err.contains("--log FILE records them.")) << c.name << ":\n" << qPrintable(r.err);
    }
    // A module that is only silent is not said to have answered.
    m_line = StandIn();
    // An empty reply means that nothing came back, so the failure must be a plain Time-Out without
    // the sentence about discarded replies.
    answer("*01:0,", "");
    const Result r = run({"info"});
    EXPECT_EQ(r.status, 4);
    EXPECT_FALSE(r.err.contains("thrown away")) << qPrintable(r.err);
}

TEST_F(Strict, AnEarlierReplyThatComesLateIsNeverTheResult)
{
    // The module's earlier replies come late, each just before the true one.
    RunHooks h = hooks();
    // A longer rest than the 15 ms of hooks(). The two preparing runs below keep the short one, as
    // no late reply is on the line yet.
    h.restMarginMs = 50;
    ASSERT_EQ(run({"read"}).status, 0);
    ASSERT_EQ(run({"set", "3", "0"}).status, 0);
    // Cleared so that the count below covers the frames of the next run alone.
    m_line.heard.clear();
    m_line.lateEarlier = 100;
    Result r = run({"read", "--json"}, h);
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_EQ(r.json()["lines"].toArray().at(2)["level"].toInt(), 0) << qPrintable(r.out);
    // Once for the first request, which got two different replies, and once for the repeat that
    // settles it.
    EXPECT_EQ(m_line.heard.count("*01:3,99=00"), 2) << "asked once more: " << qPrintable(m_line.heard.join(' '));

    // Two replies every time: nothing is taken, both are named.
    m_line = StandIn();
    answer("*01:3,99", "*01:E3,99=FFFFFFFFFF\r\n*01:E3,99=FBFFFFFFFF\r\n");
    r = run({"read", "--json"}, h);
    EXPECT_EQ(r.status, 1) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("Different replies came to one command (*01:3,99=00): *01:E3,99=FFFFFFFFFF, "
                               "*01:E3,99=FBFFFFFFFF; asking once more did not settle which is the module's."))
        << qPrintable(r.err);
    // A document without the key, rather than one with doubtful levels, keeps a script from using
    // either reply.
    EXPECT_FALSE(r.json().contains("lines")) << qPrintable(r.out);
}

TEST_F(Strict, ConfigCommandsNameTheStatusError)
{
    QString error;
    // Written once before the loop; the write and diff rows find it as DIR/c.json.
    ASSERT_TRUE(config::writeConfigFile(m_dir.filePath("c.json"), module::kFactoryConfiguration, &error));
    struct Case {
        const char* name;
        QStringList args;
        const char* out; // text: in standard output
    };
    // The text each command prints when it works. It has to appear here too, since a status Error
    // adds a failure and does not suppress the result.
    const Case cases[] = {
        {"read", {"config", "read"}, "02  ID code"},
        {"write", {"config", "write", "DIR/c.json"}, "written, confirmed"},
        {"diff", {"config", "diff", "DIR/c.json"}, "RR  Register"},
        {"default", {"config", "default"}, "written, confirmed"},
    };
    for (const Case& c : cases) {
        for (const bool json : {false, true}) {
            m_line = StandIn();
            m_line.module.setMode(sim::Mode::Setup);
            // In setup mode "*01:0," asks for register 01, the status, and not for something of
            // module 01.
            answer("*01:0,", "*??:E01,00=01\r\n"); // the status register: Error
            QStringList args = c.args;
            if (json)
                args << "--json";
            const Result r = run(args);
            EXPECT_EQ(r.status, 1) << c.name << json << "\n" << qPrintable(r.err);
            EXPECT_TRUE(r.err.contains("The module reports status Error.")) << c.name << ":\n" << qPrintable(r.err);
            // The document has the error under its own key; the text in the table belongs to the
            // plain output.
            if (json) {
                EXPECT_EQ(r.json()["error"].toObject()["exit"].toInt(), 1) << c.name << ":\n" << qPrintable(r.out);
            } else {
                EXPECT_TRUE(r.out.contains(QLatin1String(c.out))) << c.name << ":\n" << qPrintable(r.out);
            }
        }
    }
}

TEST_F(Strict, JsonIsOneDocumentAlsoOnErrors)
{
    struct Case {
        const char* name;
        QStringList args;
        int status;
        const char* key; // beside "error"
    };
    // The mismatched switch keeps "lines" beside the error, because the module did answer and its
    // level is worth reporting.
    const Case cases[] = {
        {"bad usage", {"set", "99", "0", "--json"}, 2, ""},
        {"an input line", {"set", "21", "0", "--json"}, 1, ""},
        {"a level other than asked", {"set", "3", "0", "--json"}, 1, "lines"},
        {"no answer", {"info", "--json", "--id", "07"}, 4, ""},
        {"the port cannot be opened", {"read", "--json"}, 3, ""},
    };
    for (const Case& c : cases) {
        m_line = StandIn();
        answer("*01:4,03", "*01:E4,03=01\r\n");
        RunHooks h = hooks();
        if (c.status == 3)
            h.makePort = [this] {
                auto port = m_line.makePort();
                static_cast<telvora::testing::FakeSerialPort*>(port.get())
                    ->setOpenError("Unable to open com port");
                return port;
            };
        const Result r = run(c.args, h);
        EXPECT_EQ(r.status, c.status) << c.name;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        // The parser also rejects text after the end of a document, so no error here means exactly
        // one document was printed.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << c.name << ":\n" << qPrintable(r.out);
        EXPECT_EQ(document["error"]["exit"].toInt(), c.status) << c.name;
        EXPECT_FALSE(document["error"]["message"].toString().isEmpty()) << c.name;
        if (*c.key) {
            EXPECT_TRUE(document.object().contains(QLatin1String(c.key))) << c.name;
        }
    }
}

TEST_F(Strict, ConfigWritesAreCheckedAndAnEarlyStopSaysWhatWasWritten)
{
    m_line.module.setMode(sim::Mode::Setup);
    // The module keeps its own P2 direction, whatever is written.
    m_line.rewrite = [](const QByteArray& frame, const QByteArray& own) {
        return frame.startsWith("*06:1,") ? QByteArray("*??:E06,00=00\r\n") : own;
    };
    sim::Module& module = m_line.module;
    // The module starts out with 00 for the P2 direction, which differs from the factory's F0, so
    // the write below has something to change.
    module::Configuration held = module::kFactoryConfiguration;
    held.direction[2] = 0x00;
    module.setConfiguration(held);
    // The module's own reply is passed in, so it has already carried out the write when this runs.
    // Putting 00 back and answering 00 makes it look like a module that will not change this
    // register; the rest of its configuration stays as written.
    m_line.rewrite = [&module](const QByteArray& frame, const QByteArray& own) {
        if (!frame.startsWith("*06:1,"))
            return own;
        module::Configuration c = module.configuration();
        c.direction[2] = 0x00;
        module.setConfiguration(c);
        return QByteArray("*??:E06,00=00\r\n");
    };
    Result r = run({"config", "default"});
    EXPECT_EQ(r.status, 1) << qPrintable(r.err);
    // The factory value F0 has a one bit for each input, P2.4 to P2.7. The reply's 00 says that
    // all eight lines are outputs, so the message names both bytes.
    EXPECT_TRUE(r.err.contains("P2 direction: written F0, read back 00")) << qPrintable(r.err);
    EXPECT_TRUE(r.out.contains("06  P2 direction         F0      written, the reply reports another value"))
        << qPrintable(r.out);

    // Silent after the BIOS read and four writes.
    m_line = StandIn();
    m_line.module.setMode(sim::Mode::Setup);
    // Counts frames: the first is the BIOS read and the next four are writes, so the sixth frame,
    // the fifth write, is the first without an answer. That gives the 4 of 12 registers in the
    // message.
    int answered = 0;
    m_line.rewrite = [&answered](const QByteArray&, const QByteArray& own) {
        return ++answered <= 5 ? own : QByteArray();
    };
    const QString file = m_dir.filePath("c.json");
    QString error;
    ASSERT_TRUE(config::writeConfigFile(file, module::kFactoryConfiguration, &error));
    r = run({"config", "write", file, "--json"});
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(
        r.err.contains("Stopped after writing 4 of 12 registers; written and confirmed: ID code, Baud rate, "
                       "P0 direction, P1 direction."))
        << qPrintable(r.err);
    // The confirmed registers stay in the document next to the error, so a script can tell how far
    // the module was changed.
    const QJsonArray written = r.json()["written"].toArray();
    ASSERT_EQ(written.size(), 4) << qPrintable(r.out);
    EXPECT_EQ(written[3]["name"].toString(), "P1 direction");
    EXPECT_TRUE(written[3]["confirmed"].toBool());
    EXPECT_EQ(r.json()["error"].toObject()["exit"].toInt(), 4);
}

TEST_F(Strict, ASignalStopsEveryCommandWithinOneRequest)
{
    struct Case {
        const char* name;
        QStringList args;
        int stopAfterHeard; // frames the module heard before the signal
        int signal;
        const char* err;
    };
    // The numbers count frames, not registers: the config write row stops at 5, the BIOS read and
    // four writes. The fourth write is already on the line when the signal comes, so its reply is
    // still awaited and it counts as confirmed.
    const Case cases[] = {
        {"read", {"read"}, 3, SIGINT, "Stopped by SIGINT."},
        {"info", {"info"}, 1, SIGTERM, "Stopped by SIGTERM."},
        {"config read", {"config", "read"}, 4, SIGINT, "Stopped by SIGINT."},
        {"config write",
         {"config", "write", "DIR/c.json"},
         5,
         SIGTERM,
         "Stopped after writing 4 of 12 registers; written and confirmed: ID code, Baud rate, P0 direction, "
         "P1 direction."},
        {"scan", {"scan", "--rate", "9600", "--rate", "19200"}, 6, SIGINT, "Stopped by SIGINT."},
    };
    QString error;
    ASSERT_TRUE(config::writeConfigFile(m_dir.filePath("c.json"), module::kFactoryConfiguration, &error));
    for (const Case& c : cases) {
        m_line = StandIn();
        if (c.args.first() == QLatin1String("config"))
            m_line.module.setMode(sim::Mode::Setup);
        // A slow module: a request takes 60 ms.
        m_line.delayMs = 60;
        RunHooks h = hooks();
        // Far above the 60 ms a reply takes, so a run here ends by the signal and not by a
        // Time-Out.
        h.replyMs = 1000;
        h.configWaitMs = 1000;
        // The program hands over the function that delivers a signal. The timer checks each
        // millisecond how many frames the module has heard and calls it with the row's signal once
        // there are enough, so no real signal is raised in the test process.
        h.stopping = [this, &c](const std::function<void(int)>& stop) {
            auto* check = new QTimer;
            // Captures stop by value, since the reference given to the hook need not outlive the
            // call. The timer has no parent and removes itself with deleteLater(), because it must
            // not be destroyed inside its own handler.
            QObject::connect(check, &QTimer::timeout, check, [this, &c, stop, check] {
                if (m_line.heard.size() >= c.stopAfterHeard) {
                    check->deleteLater();
                    stop(c.signal);
                }
            });
            check->start(1);
        };
        QElapsedTimer clock;
        clock.start();
        const Result r = run(c.args, h);
        // The shell's convention for an end by signal: SIGINT is 2 and gives 130, SIGTERM is 15
        // and gives 143.
        EXPECT_EQ(r.status, 128 + c.signal) << c.name << "\n" << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << c.name << ":\n" << qPrintable(r.err);
        EXPECT_LT(clock.elapsed(), 2000) << c.name;
        // Nothing new went out after the signal.
        EXPECT_LE(m_line.heard.size(), c.stopAfterHeard + 1) << c.name << ":\n"
                                                             << qPrintable(m_line.heard.join('\n'));
    }
}

TEST_F(Strict, ASwitchAnsweredBeforeTheStopIsReported)
{
    // The signal comes while the switch is on the line; the module switches and answers.
    struct Case {
        const char* name;
        QStringList args;
        const char* out; // text: in standard output
        int lines;       // --json: lines in the document
    };
    // The 20 outputs are the eight lines of P0, the eight of P1 and the lower four of P2. A count
    // of 0 marks the row that is checked as text.
    const Case cases[] = {
        {"one line", {"set", "3", "0"}, "line 3 (P0.2) output level 0\n", 0},
        {"every output, json", {"set", "all", "0", "--json"}, "", 20},
        {"one line, json", {"set", "3", "0", "--json"}, "", 1},
    };
    for (const Case& c : cases) {
        m_line = StandIn();
        // Leaves 60 ms between the switch being heard and its reply, in which the timer below has
        // time to send the signal.
        m_line.delayMs = 60;
        RunHooks h = hooks();
        h.replyMs = 1000;
        h.stopping = [this](const std::function<void(int)>& stop) {
            auto* check = new QTimer;
            QObject::connect(check, &QTimer::timeout, check, [this, stop, check] {
                // The last frame heard decides, so the signal waits for the switch command and is
                // not set off by the requests that come before it.
                if (!m_line.heard.isEmpty() && m_line.heard.last().startsWith("*01:4,")) {
                    check->deleteLater();
                    stop(SIGINT);
                }
            });
            check->start(1);
        };
        const Result r = run(c.args, h);
        EXPECT_EQ(r.status, 130) << c.name << "\n" << qPrintable(r.err);
        EXPECT_EQ(m_line.module.outputLatch(0) & 0x04, 0) << c.name << ": the module switched";
        EXPECT_TRUE(r.err.endsWith("Stopped by SIGINT.\n")) << c.name << ":\n" << qPrintable(r.err);
        if (c.lines == 0) {
            // Compared as a whole, so the stopped run prints the confirmed level and nothing else.
            EXPECT_EQ(r.out, QLatin1String(c.out)) << c.name;
            continue;
        }
        const QJsonArray lines = r.json()["lines"].toArray();
        EXPECT_EQ(lines.size(), c.lines) << c.name << ":\n" << qPrintable(r.out);
        for (const QJsonValue& line : lines)
            EXPECT_EQ(line["level"].toInt(), 0) << c.name << ": line " << line["line"].toInt();
        // The document holds both the levels reached and the error with 130: the switch is
        // reported and so is the stop.
        EXPECT_EQ(r.json()["error"].toObject()["exit"].toInt(), 130) << c.name << ":\n" << qPrintable(r.out);
    }
}

TEST_F(Strict, ASecondSignalStillEndsWithOneDocument)
{
    struct Case {
        const char* name;
        QStringList args;
        int signal;
    };
    const Case cases[] = {
        {"read", {"read", "--json"}, SIGINT},
        {"config read", {"config", "read", "--json"}, SIGINT},
        {"info, SIGTERM", {"info", "--json"}, SIGTERM},
    };
    for (const Case& c : cases) {
        m_line = StandIn();
        if (c.args.first() == QLatin1String("config"))
            m_line.module.setMode(sim::Mode::Setup);
        // With no reply coming, a command can end only by its wait running out or by the signals.
        m_line.rewrite = [](const QByteArray&, const QByteArray&) { return QByteArray(); }; // silent
        RunHooks h = hooks();
        // Longer than the limit of 1000 ms checked below, so a run that sat out its wait would be
        // noticed.
        h.replyMs = 3000;
        h.configWaitMs = 3000;
        // The first signal comes while the first request is waiting; the second, 200 ms later,
        // comes while the program is still held up by that same request.
        h.stopping = [&c](const std::function<void(int)>& stop) {
            QTimer::singleShot(100, [stop, &c] { stop(c.signal); });
            QTimer::singleShot(300, [stop, &c] { stop(c.signal); });
        };
        QElapsedTimer clock;
        clock.start();
        const Result r = run(c.args, h);
        EXPECT_LT(clock.elapsed(), 1000) << c.name << ": the second signal ends it at once";
        EXPECT_EQ(r.status, 128 + c.signal) << c.name;
        QJsonParseError error{};
        // Two stops must not print two documents or half of one; either would be a parse error
        // here.
        const QJsonDocument document = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << c.name << ":\n" << qPrintable(r.out);
        EXPECT_EQ(document["error"].toObject()["exit"].toInt(), 128 + c.signal) << c.name;
        EXPECT_TRUE(document["error"].toObject()["message"].toString().startsWith("Stopped by SIG"))
            << c.name << ":\n" << qPrintable(r.out);
        EXPECT_TRUE(r.err.startsWith("Stopped by SIG")) << c.name << ":\n" << qPrintable(r.err);
    }
}

TEST_F(Strict, ALogThatFailedIsTheDocumentsError)
{
    struct Case {
        const char* name;
        QStringList args;
    };
    const Case cases[] = {
        {"info", {"info", "--json", "--log", "DIR/info.log"}},
        {"scan", {"scan", "--json", "--rate", "9600", "--ids", "01-02", "--log", "DIR/scan.log"}},
        {"config read", {"config", "read", "--json", "--log", "DIR/config.log"}},
    };
    for (const Case& c : cases) {
        m_line = StandIn();
        if (c.args.first() == QLatin1String("config"))
            m_line.module.setMode(sim::Mode::Setup);
        // An optional, so the limit can be lifted at a chosen point rather than at the end of the
        // block.
        std::optional<telvora::testing::FileSizeLimit> limit;
        limit.emplace(rlim_t(300)); // a full disk after the first lines
        const Result r = run(c.args);
        // Lifted before the checks, because a limit on file size holds for the whole process and
        // would also hit a test report written to a file.
        limit.reset();
        // The module answered, yet the status is 5: a run whose log is incomplete does not count
        // as done.
        EXPECT_EQ(r.status, 5) << c.name << "\n" << qPrintable(r.err);
        const QJsonObject error = r.json()["error"].toObject();
        EXPECT_EQ(error["exit"].toInt(), 5) << c.name << ":\n" << qPrintable(r.out);
        EXPECT_TRUE(error["message"].toString().contains("File too large")) << c.name << ":\n" << qPrintable(r.out);
        // The failure is told once on standard error, although later lines of the log could not be
        // written either.
        EXPECT_EQ(r.err.count("File too large"), 1) << c.name << ":\n" << qPrintable(r.err);
    }
}

TEST_F(Strict, ConfigReadOutputIsARegularFileOrRefusedBeforeAsking)
{
    m_line.module.setMode(sim::Mode::Setup);
    const QString fifo = m_dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A link that points to itself: following it ends in an error instead of a file, so the
    // refusal must come from resolving the path.
    ASSERT_TRUE(QFile::link(m_dir.filePath("loop"), m_dir.filePath("loop")));
    struct Case {
        const char* file;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"DIR/fifo", 2, "not a regular file"},  {"DIR/loop", 2, "DIR/loop"},
        {"DIR", 2, "not a regular file"},       {"DIR/none/x.json", 2, "does not exist"},
        {"/dev/null", 2, "not a regular file"}, {"DIR/new.json", 0, ""},
    };
    for (const Case& c : cases) {
        m_line.heard.clear();
        const Result r = run({"config", "read", "-o", c.file});
        EXPECT_EQ(r.status, c.status) << c.file << "\n" << qPrintable(r.err);
        // The expected text may contain DIR too, so it gets the same replacement that run() makes
        // in the arguments.
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.err).replace("DIR", m_dir.path())))
            << c.file << ":\n"
            << qPrintable(r.err);
        // Checks both directions at once: a refused output means no frame was sent, and the
        // accepted one means the module was asked.
        EXPECT_EQ(m_line.heard.isEmpty(), c.status != 0) << c.file;
    }
    // A save that put a new file in place of the path would have left a regular file here.
    QFileInfo fifoInfo(fifo);
    EXPECT_FALSE(fifoInfo.isFile()) << "the FIFO is still a FIFO";
}

TEST_F(Strict, ConfigReadOutputTheUserCannotWriteIsRefusedBeforeAsking)
{
    m_line.module.setMode(sim::Mode::Setup);
    // A link whose target's folder is missing: the file would be made there.
    ASSERT_TRUE(QFile::link(m_dir.filePath("gone/c.json"), m_dir.filePath("dangling")));
    // What a user who is not the owner may not write: run as nobody, in a folder nobody may enter.
    QTemporaryDir open;
    // A second folder is needed because QTemporaryDir makes its folder for the owner alone.
    // Another user could not enter m_dir, and the error would then be about the folder instead of
    // the file.
    ASSERT_TRUE(open.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(open.path()).constData(), 0755), 0);
    QFile readOnly(open.filePath("ro.json"));
    ASSERT_TRUE(readOnly.open(QIODevice::WriteOnly));
    readOnly.close();
    // Read permission for everyone and write permission for no one. Root is not held back by these
    // bits, which is why the run has to change its user.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly.fileName()).constData(), 0444), 0);
    ASSERT_TRUE(QDir(open.path()).mkdir("closed"));
    // 0555 lets a user enter and list the folder but not make a file in it, so the refusal has to
    // name the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(open.filePath("closed")).constData(), 0555), 0);
    struct Case {
        QString file;
        bool asNobody;
        const char* err;
    };
    const Case cases[] = {
        {m_dir.filePath("dangling"), false, "the folder DIR/gone does not exist"},
        {open.filePath("ro.json"), true, "ro.json is not writable: Permission denied"},
        {open.filePath("closed/c.json"), true, "closed is not writable: Permission denied"},
    };
    for (const Case& c : cases) {
        // Fails instead of passing over the row silently, so a run without root cannot look as if
        // the permissions had been tested.
        if (c.asNobody && ::geteuid() != 0) {
            ADD_FAILURE() << "needs root to act as another user: " << qPrintable(c.file);
            continue;
        }
        m_line.heard.clear();
        if (c.asNobody) {
            // Changes the effective user alone. The real user stays root, which is what lets the
            // process switch back after the run.
            ASSERT_EQ(::seteuid(65534), 0);
        }
        const Result r = run({"config", "read", "-o", c.file});
        if (c.asNobody) {
            // Switched back before the checks, so that they, the following rows and the removal of
            // the folders run as root again.
            ASSERT_EQ(::seteuid(0), 0);
        }
        EXPECT_EQ(r.status, 2) << qPrintable(c.file) << "\n" << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.err).replace("DIR", m_dir.path())))
            << qPrintable(c.file) << ":\n"
            << qPrintable(r.err);
        EXPECT_TRUE(m_line.heard.isEmpty()) << qPrintable(c.file) << ": the module was asked";
    }
}

TEST_F(Strict, WatchShowsASilentModuleAndStartsWithTheInputsRead)
{
    m_line.module.setInputLevel(35, false);
    // Read by the rewrite rule at each frame and switched by the timers below, so the module can
    // fall silent and come back during one run.
    bool silent = false;
    m_line.rewrite = [&silent](const QByteArray&, const QByteArray& own) {
        return silent ? QByteArray() : own;
    };
    struct Case {
        const char* name;
        bool json;
        QStringList expected; // lines that must come, in this order
    };
    const Case cases[] = {
        {"piped", false, {"Status: Ready", "Time-Out: module 01 did not answer", "Module 01 answers again."}},
        {"json",
         true,
         {"\"status\":\"Ready\"", "{\"id\":\"01\",\"port\":\"line\",\"status\":\"timeout\"}",
          "\"status\":\"Ready\""}},
    };
    for (const Case& c : cases) {
        silent = false;
        RunHooks h = hooks();
        // Shorter than the usual 150 ms, so a Time-Out falls well within the 400 ms of silence.
        h.replyMs = 60;
        // The course of a run: answers until 300 ms, silence until 700 ms, answers again, and the
        // stop at 1000 ms.
        h.stopping = [&silent](const std::function<void(int)>& stop) {
            QTimer::singleShot(300, [&silent] { silent = true; });
            QTimer::singleShot(700, [&silent] { silent = false; });
            QTimer::singleShot(1000, [stop] { stop(SIGINT); });
        };
        QStringList args{"watch"};
        if (c.json)
            args << "--json";
        const Result r = run(args, h);
        // A signal is the ordinary way to end a watch, so the status is 0 here and not the 130 of
        // the other commands.
        EXPECT_EQ(r.status, 0) << c.name << qPrintable(r.err);
        // Each search starts just after the last hit, which enforces the order and makes the
        // second "Ready" in the JSON row a later one than the first. A line that is missing leaves
        // the position where it was, so the lines after it are still looked for.
        qsizetype at = 0;
        for (const QString& line : c.expected) {
            const qsizetype found = r.out.indexOf(line, at);
            EXPECT_GE(found, 0) << c.name << ": " << qPrintable(line) << " in\n" << qPrintable(r.out);
            at = found < 0 ? at : found + 1;
        }
        // The first frame already shows the input that was low before the watch began.
        if (c.json) {
            const QJsonDocument first = QJsonDocument::fromJson(r.out.section('\n', 0, 0).toUtf8());
            EXPECT_EQ(first["lines"][34]["level"].toInt(), 0) << qPrintable(r.out.section('\n', 0, 0));
        } else {
            // The text before the first "Status" is the first frame. The bits run from 7 down to
            // 0, so the sixth entry, i0, is P5.2.
            EXPECT_TRUE(r.out.section("Status", 0, 0).contains("P5   i1 i1 i1 i1 i1 i0 i1 i1"))
                << qPrintable(r.out);
        }
    }
}

TEST_F(Strict, ARateGivenTwiceIsScannedOnce)
{
    RunHooks h = hooks();
    const Result r = run({"scan", "--rate", "9600", "--rate", "9600", "--ids", "01-02"}, h);
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    // Module 01 would be listed a second time if the repeated rate were scanned again.
    EXPECT_EQ(r.out.count("01    9600 bit/s"), 1) << qPrintable(r.out);
}

TEST_F(Strict, ARawGatewayIsScannedAtItsOwnRateOnly)
{
    // Calls the program directly, as run() would add --port line after the gateway's address. The
    // port still comes from hooks(), so nothing is opened on the network.
    Result r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.status =
        cli::runTelvora({"scan", "--port", "tcp://127.0.0.1:4001", "--ids", "01-01"}, out, err, hooks());
    out.flush();
    err.flush();
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_TRUE(
        r.err.contains("tcp://127.0.0.1:4001 cannot change the line's rate; scanning at 9600 bit/s only"))
        << qPrintable(r.err);
    // Compared as a whole: one module at one rate, with no second line for another rate.
    EXPECT_EQ(r.out, "01    9600 bit/s  run    TELVORA RIO40 V1.00\n");
    EXPECT_EQ(m_line.port()->openCount(), 1) << "one rate, one open";
}

TEST_F(Strict, OutputsNeverBlockAndALostLogIsNoSuccess)
{
    const QString fifo = m_dir.filePath("fifo");
    // Opening a FIFO for writing normally blocks until someone reads it, and nobody does here. The
    // time limit below would show such a hang if the open did return.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* name;
        QStringList args;
        qint64 fileLimit; // 0: none
        int status;
        const char* err;
        bool asked; // the module heard a command
    };
    const Case cases[] = {
        {"a FIFO nobody reads", {"info", "--log", "DIR/fifo"}, 0, 2, "it is a FIFO", false},
        {"a device", {"info", "--log", "/dev/null"}, 0, 2, "cannot open log file /dev/null", false},
        {"a FIFO for a configuration", {"config", "read", "--log", "DIR/fifo"}, 0, 2, "it is a FIFO", false},
        {"a log that does not fit",
         {"info", "--log", "DIR/small.log"},
         300,
         5,
         "File too large; logging stopped",
         true},
        {"a log that fits", {"info", "--log", "DIR/whole.log"}, 0, 0, "", true},
    };
    for (const Case& c : cases) {
        m_line = StandIn();
        std::optional<telvora::testing::FileSizeLimit> limit;
        // The row with 300 bytes lets the log begin and then fail partway, after the module has
        // been asked.
        if (c.fileLimit)
            limit.emplace(rlim_t(c.fileLimit));
        QElapsedTimer clock;
        clock.start();
        const Result r = run(c.args);
        // Ends the limit before anything else in this process writes to a file.
        limit.reset();
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << c.name << ":\n" << qPrintable(r.err);
        // A log that is refused at the start stops the command before its first frame, while one
        // that fails later does not undo the asking.
        EXPECT_EQ(!m_line.heard.isEmpty(), c.asked) << c.name;
        EXPECT_LT(clock.elapsed(), 3000) << c.name;
    }
    // The log that did not fit ends with its last whole line.
    QFile small(m_dir.filePath("small.log"));
    ASSERT_TRUE(small.open(QIODevice::ReadOnly));
    const QByteArray text = small.readAll();
    // The limit of 300 bytes can fall in the middle of a line. The file must then end at the
    // newline before it, so that a reader never meets half a record.
    EXPECT_TRUE(text.isEmpty() || text.endsWith('\n')) << text.constData();
}
