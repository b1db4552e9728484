// telvora, the program, in German and Chinese: the help and the messages a person reads follow
// --lang or the locale; what a script reads (the JSON document, its error messages, the exit
// status) is the same byte for byte in every language.
#include "sim/module.h"
#include "sim/ptyserver.h"
#include "tests/support/waitfor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <map>

using namespace telvora;
using telvora::testing::waitFor;

namespace {

// The -1 is a status no finished program can give, since exit codes run from 0 to 255. The fields
// stand in the order in which runProgram() fills them by position.
struct Ran {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

/// Runs the program with `args` and the variables of `env` over a locale-free environment,
/// serving the simulated module meanwhile.
Ran runProgram(const QStringList& args, const std::map<QString, QString>& env = {})
{
    // A locale variable left over from the session that runs the tests would choose the program's
    // language, so the four are removed before the case's own are put in. Doing it the other way
    // round would wipe out a case's LANG.
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        e.remove(QLatin1String(name));
    e.insert("TELVORA_TEST_WAIT_MS", "300");
    // Inserted last, so a case's value wins over one set above it.
    for (const auto& [name, value] : env)
        e.insert(name, value);
    p.setProcessEnvironment(e);
    // QStringLiteral needs a string literal, so TELVORA_PATH has to be defined as a quoted path
    // when the tests are built.
    p.start(QStringLiteral(TELVORA_PATH), args);
    // EXPECT rather than ASSERT, here and below: a fatal assertion returns without a value, which
    // a function returning Ran does not allow.
    EXPECT_TRUE(p.waitForStarted(5000));
    // Polls the state rather than calling waitForFinished(), which would block this thread while
    // the simulated module has to answer from this same process. The 20 seconds are a ceiling, not
    // the usual length of a run.
    EXPECT_TRUE(waitFor([&] { return p.state() == QProcess::NotRunning; }, 20000))
        << qPrintable(args.join(' '));
    // exitCode() means something only after a normal exit, so a crash is reported here instead of
    // passing for a status.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << qPrintable(args.join(' '));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Each test gets a new fixture and with it a new module and server, but the rows of a table within
// one test share them. What a row switches is still switched for the rows after it.
class LanguageCli : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no case is tried against a server
    // that did not start.
    void SetUp() override
    {
        m_server = std::make_unique<sim::PtyServer>(m_module);
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << qPrintable(error);
    }

    // The path of the pseudo-terminal is known only once the server has started, so the tables
    // write PORT in its place. The match is case-sensitive, which leaves the option --port alone.
    // The list is taken by value, so the table itself stays unchanged.
    QStringList expand(QStringList args) const
    {
        for (QString& a : args)
            a.replace(QLatin1String("PORT"), m_server->slavePath());
        return args;
    }

    // Declared before the server that is built on it, so it is destroyed after the server.
    sim::Module m_module;
    std::unique_ptr<sim::PtyServer> m_server;
};

} // namespace

// --lang before or after the command, the locale without it, LC_ALL=C for English; a code
// that is no language is bad usage; an error in each language with the status English has.
TEST_F(LanguageCli, HelpAndMessagesFollowTheChosenLanguage)
{
    // Serves both ways: as the text expected when English is chosen, and as the text that must be
    // absent when another language is.
    const char* const englishHelp = "Commands (telvora COMMAND --help for each):";
    struct Case {
        const char* name;
        QStringList args;
        std::map<QString, QString> env;
        int status;
        const char* out;    // in standard output
        const char* err;    // in standard error
        const char* notOut; // not in standard output
    };
    // The statuses expected here: 0 for done, 1 for the module's refusal, 2 for bad usage, 3 for a
    // port that does not exist, 4 for no answer in time. In the row with both variables, LANGUAGE
    // is the list zh_CN:de and LANG is German; Chinese must come out, so LANGUAGE goes first and
    // its first entry wins.
    const Case cases[] = {
        {"help in German",
         {"--lang", "de", "--help"},
         {},
         0,
         "Befehle (telvora BEFEHL --help für jeden):",
         "",
         englishHelp},
        {"German help keeps the names",
         {"--lang", "de", "--help"},
         {},
         0,
         "  ports                 die Portliste mit Details",
         "",
         ""},
        {"German help of the options",
         {"--help", "--lang=de"},
         {},
         0,
         "--port <NAME>                   Der Port",
         "",
         ""},
        {"help in Chinese",
         {"--help", "--lang", "zh_CN"},
         {},
         0,
         "命令（各命令见 telvora COMMAND --help）：",
         "",
         englishHelp},
        {"Chinese exit statuses",
         {"--lang", "zh_CN", "--help"},
         {},
         0,
         "  4   未及时应答",
         "",
         "no answer in time"},
        {"a command's help, --lang after it",
         {"scan", "--help", "--lang", "de"},
         {},
         0,
         "Aufruf: telvora scan --port NAME [--rate N]... [--ids NN[-MM]]",
         "",
         "Asks each address"},
        {"config's help in Chinese",
         {"--lang", "zh_CN", "config", "--help"},
         {},
         0,
         "设置模式（9600 bit/s）下模块的设置寄存器：",
         "",
         ""},
        {"checkout's help in German",
         {"checkout", "--help", "--lang", "de"},
         {},
         0,
         "Die Schleifenprüfung eines Moduls",
         "",
         ""},
        {"the locale's language",
         {"--help"},
         {{"LANG", "de_DE.UTF-8"}},
         0,
         "Befehle (telvora BEFEHL",
         "",
         englishHelp},
        {"LANGUAGE before LANG",
         {"--help"},
         {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "zh_CN:de"}},
         0,
         "命令（",
         "",
         ""},
        {"--lang over the locale",
         {"--lang", "en", "--help"},
         {{"LANG", "zh_CN.UTF-8"}},
         0,
         englishHelp,
         "",
         "命令"},
        {"LC_ALL=C is English",
         {"--help"},
         {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C"}},
         0,
         englishHelp,
         "",
         "Befehle"},
        {"no such language",
         {"--lang", "fr", "--help"},
         {},
         2,
         "",
         "--lang: no language \"fr\"; there are en, de, zh_CN",
         ""},
        {"no such language after the command",
         {"info", "--port", "PORT", "--lang=klingon"},
         {},
         2,
         "",
         "no language \"klingon\"",
         ""},
        {"--lang without a code", {"info", "--port", "PORT", "--lang"}, {}, 2, "", "--lang", ""},
        {"a bad argument in English",
         {"info", "--port", "PORT", "--rate", "fast"},
         {},
         2,
         "",
         "telvora: --rate takes a positive bit rate, not 'fast'",
         ""},
        {"a bad argument in German",
         {"--lang", "de", "info", "--port", "PORT", "--rate", "fast"},
         {},
         2,
         "",
         "telvora: --rate erwartet eine positive Bitrate, nicht 'fast'",
         ""},
        {"a bad argument in Chinese",
         {"--lang", "zh_CN", "set", "41", "1", "--port", "PORT"},
         {},
         2,
         "",
         "telvora: LINE 应为 1..40 或 all，而不是 '41'",
         ""},
        {"an unknown command in German",
         {"--lang", "de", "reed"},
         {},
         2,
         "",
         "telvora: unbekannter Befehl 'reed'\nSiehe 'telvora --help'.",
         ""},
        {"the module's refusal in German",
         {"--lang", "de", "set", "33", "0", "--port", "PORT"},
         {},
         1,
         "",
         "Leitung 33 (P5.0) ist ein Eingang: nichts gesendet",
         ""},
        {"a silent module in Chinese",
         {"--lang", "zh_CN", "info", "--id", "07", "--port", "PORT"},
         {},
         4,
         "",
         "Time-Out：模块 07 在",
         ""},
        {"a port that does not exist", {"info", "--port", "/dev/telvora-none"}, {}, 3, "", "", ""},
        {"a port that does not exist, in German",
         {"--lang", "de", "info", "--port", "/dev/telvora-none"},
         {},
         3,
         "",
         "",
         ""},
        {"a port that does not exist, in Chinese",
         {"info", "--port", "/dev/telvora-none", "--lang", "zh_CN"},
         {},
         3,
         "",
         "",
         ""},
        {"the lines in German",
         {"read", "--port", "PORT", "--lang", "de"},
         {},
         0,
         "      7  6  5  4  3  2  1  0   (o Ausgang, i Eingang; Pegel)\nP0  ",
         "",
         ""},
    };
    for (const Case& c : cases) {
        // A process of its own for each row, so no language chosen by one row can carry over to
        // the next.
        const Ran r = runProgram(expand(c.args), c.env);
        // The program's bytes and the literals of the table are both decoded as UTF-8, so the
        // umlauts and Chinese characters compare as characters.
        const QString out = QString::fromUtf8(r.out);
        const QString err = QString::fromUtf8(r.err);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << qPrintable(err);
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.out))) << c.name << "\n" << qPrintable(out);
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << c.name << "\n" << qPrintable(err);
        // contains() is true for an empty text, so without this guard a row that forbids nothing
        // would fail.
        if (*c.notOut) {
            EXPECT_FALSE(out.contains(QString::fromUtf8(c.notOut))) << c.name << "\n" << qPrintable(out);
        }
    }
}

// With --json nothing a script reads changes with the language: the document (the errors'
// messages in it too), standard error and the exit status are those of English.
TEST_F(LanguageCli, JsonIsTheSameInEveryLanguage)
{
    // A null message marks a command that succeeds. Any other value makes the test look for the
    // error object in the document.
    struct Case {
        const char* name;
        QStringList args;
        int status;
        const char* message; // the English error message in the document; none for done
    };
    const Case cases[] = {
        {"info", {"info", "--port", "PORT", "--json"}, 0, nullptr},
        {"read", {"--json", "read", "--port", "PORT"}, 0, nullptr},
        {"set", {"set", "3", "0", "--port", "PORT", "--json"}, 0, nullptr},
        {"scan", {"scan", "--port", "PORT", "--rate", "9600", "--ids", "01-02", "--json"}, 0, nullptr},
        {"an input line to set",
         {"set", "33", "0", "--port", "PORT", "--json"},
         1,
         "line 33 (P5.0) is an input: nothing was sent"},
        {"a silent module",
         {"read", "--id", "07", "--port", "PORT", "--json"},
         4,
         "Time-Out: module 07 did not answer on"},
        {"a module not in setup mode",
         {"config", "read", "--port", "PORT", "--json"},
         4,
         "Time-Out: the module did not answer"},
        {"a bad argument",
         {"info", "--port", "PORT", "--rate", "fast", "--json"},
         2,
         "telvora: --rate takes a positive bit rate, not 'fast'"},
        {"an unknown command", {"--json", "reed"}, 2, "telvora: unknown command 'reed'"},
        {"a port that does not exist", {"info", "--port", "/dev/telvora-none", "--json"}, 3, ""},
        {"no such language",
         {"info", "--port", "PORT", "--json", "--lang", "fr"},
         2,
         "--lang: no language \"fr\""},
    };
    for (const Case& c : cases) {
        const QStringList args = expand(c.args);
        // Without variables of its own the run has no locale, so this one is the English reference
        // for the four runs below.
        const Ran english = runProgram(args);
        EXPECT_EQ(english.status, c.status) << c.name << "\n" << english.err.constData();
        // Text that is not one valid JSON document parses to an empty object, which the assertion
        // after it catches.
        const QJsonObject document = QJsonDocument::fromJson(english.out).object();
        ASSERT_FALSE(document.isEmpty()) << c.name << "\n" << english.out.constData();
        // The exit status is also written in the document, and the two must agree.
        if (c.message) {
            EXPECT_EQ(document["error"]["exit"].toInt(), c.status) << c.name;
            EXPECT_TRUE(document["error"]["message"].toString().contains(QString::fromUtf8(c.message)))
                << c.name << "\n"
                << english.out.constData();
        }
        // The option before the command, the option at the end, and the locale by two routes. In
        // the row with --lang fr the first two ways add a valid --lang beside the bad one; the
        // refusal must still come out, and still in English.
        const struct {
            const char* name;
            QStringList args;
            std::map<QString, QString> env;
        } ways[] = {
            {"--lang de", QStringList{"--lang", "de"} + args, {}},
            {"--lang zh_CN", args + QStringList{"--lang=zh_CN"}, {}},
            {"a German locale", args, {{"LANG", "de_DE.UTF-8"}}},
            {"a Chinese locale", args, {{"LANGUAGE", "zh_CN"}, {"LANG", "zh_CN.UTF-8"}}},
        };
        for (const auto& way : ways) {
            const Ran r = runProgram(way.args, way.env);
            EXPECT_EQ(r.status, english.status) << c.name << ", " << way.name;
            // Compared as raw bytes without decoding, so a difference in encoding or white space
            // counts as well.
            EXPECT_EQ(r.out, english.out) << c.name << ", " << way.name;
            EXPECT_EQ(r.err, english.err) << c.name << ", " << way.name;
        }
    }
}
