/*
 * Checks the replay code of the simulator inside the test process, without starting the program. A
 * traffic log is parsed into an AnswerBook, which keeps the recorded turns of each command and
 * hands out one per ask, so what an ask gets depends on the asks before it. Tables of small logs
 * pin down how commands and replies are paired and which message refuses a bad log. The last test
 * puts an answer function behind a PtyServer and talks to it over a real pseudo-terminal.
 */
#include "port/systemserialport.h"
#include "sim/module.h"
#include "sim/ptyserver.h"
#include "sim/replay.h"
#include "tests/support/waitfor.h"
#include "windowcore/devicelink.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::sim;

namespace {

// "reply@latency", or "-" for a silent turn.
QString shown(const RecordedAnswer& a)
{
    // An empty reply is how the book tells of silence, and its latency is left out of the text. A
    // reply "*01:E1,00=00" after 2500 us becomes "*01:E1,00=00@2500".
    return a.reply.isEmpty() ? QStringLiteral("-")
                             : QStringLiteral("%1@%2").arg(QString::fromLatin1(a.reply)).arg(a.latencyUs);
}

} // namespace

// Each row: a traffic log, the commands a program then sends, and what each one gets.
TEST(AnswerBook, PairsEachCommandWithTheReplyThatFollowedIt)
{
    // The asks and answers pair up by position, and the lists are compared whole, so both need the
    // same length.
    struct Case {
        const char* name;
        const char* log;
        QStringList asks;
        QStringList answers;
    };
    // Latency is the reply's time less its command's, 3500 - 1000 = 2500 us in the first row,
    // unless the reply carries latency_us: the second row gives 2211, not 8000. A command's turn
    // closes with its first reply, a timeout, the next command or the end of the log. Once the
    // turns are used up the last real reply is repeated, even when the last turn was silent, as in
    // the row that ends with @40.
    const Case cases[] = {
        {"latency from the two times",
         R"({"dir":"tx","t_us":1000,"text":"*01:1,00=00"}
            {"dir":"rx","t_us":3500,"text":"*01:E1,00=00"})",
         {"*01:1,00=00"},
         {"*01:E1,00=00@2500"}},
        {"latency_us wins over the times",
         R"({"dir":"tx","t_us":1000,"text":"*01:2,99=00","kind":"frame","decoded":"read all input lines"}
            {"dir":"rx","t_us":9000,"text":"*01:E2,99=FFFFFFFFFF","kind":"frame","latency_us":2211})",
         {"*01:2,99=00"},
         {"*01:E2,99=FFFFFFFFFF@2211"}},
        {"CR LF trimmed from both texts",
         "{\"dir\":\"tx\",\"t_us\":10,\"text\":\"*01:1,00=00\\r\\n\"}\n"
         "{\"dir\":\"rx\",\"t_us\":20,\"text\":\"*01:E1,00=00\\r\"}",
         {"*01:1,00=00"},
         {"*01:E1,00=00@10"}},
        {"a repeated command gets its answers in order, then the last one again",
         R"({"dir":"tx","t_us":100,"text":"*01:2,44=00"}
            {"dir":"rx","t_us":110,"text":"*01:E2,44=FF"}
            {"dir":"tx","t_us":200,"text":"*01:2,44=00"}
            {"dir":"rx","t_us":230,"text":"*01:E2,44=FE"})",
         {"*01:2,44=00", "*01:2,44=00", "*01:2,44=00", "*01:2,44=00"},
         {"*01:E2,44=FF@10", "*01:E2,44=FE@30", "*01:E2,44=FE@30", "*01:E2,44=FE@30"}},
        {"a timeout entry is a silent turn",
         R"({"dir":"tx","t_us":100,"text":"*01:1,00=00"}
            {"kind":"timeout","t_us":400}
            {"dir":"tx","t_us":500,"text":"*01:1,00=00"}
            {"dir":"rx","t_us":505,"text":"*01:E1,00=00"})",
         {"*01:1,00=00", "*01:1,00=00"},
         {"-", "*01:E1,00=00@5"}},
        {"the next command before a reply is a silent turn",
         R"({"dir":"tx","t_us":100,"text":"*01:1,00=00"}
            {"dir":"tx","t_us":500,"text":"*01:0,00=00"}
            {"dir":"rx","t_us":520,"text":"*01:E0,00=TELVORA RIO40 V1.00"})",
         {"*01:1,00=00", "*01:0,00=00"},
         {"-", "*01:E0,00=TELVORA RIO40 V1.00@20"}},
        {"the last command of the log without a reply is silent",
         R"({"dir":"tx","t_us":100,"text":"*07:1,00=00"})",
         {"*07:1,00=00"},
         {"-"}},
        {"used up after a silent turn: the last reply again",
         R"({"dir":"tx","t_us":100,"text":"*01:3,99=00"}
            {"dir":"rx","t_us":140,"text":"*01:E3,99=FFFFFFFFFF"}
            {"dir":"tx","t_us":200,"text":"*01:3,99=00"}
            {"dir":"rx","t_us":900,"text":"","kind":"timeout"})",
         {"*01:3,99=00", "*01:3,99=00", "*01:3,99=00"},
         {"*01:E3,99=FFFFFFFFFF@40", "-", "*01:E3,99=FFFFFFFFFF@40"}},
        {"a command never answered stays silent",
         R"({"dir":"tx","t_us":100,"text":"*05:1,00=00"}
            {"kind":"timeout","t_us":900})",
         {"*05:1,00=00", "*05:1,00=00"},
         {"-", "-"}},
        {"a command never recorded is silent",
         R"({"dir":"tx","t_us":100,"text":"*01:1,00=00"})",
         {"*02:1,00=00"},
         {"-"}},
        {"dropped bytes and blank lines are left aside",
         R"({"dir":"tx","t_us":100,"text":"*01:1,00=00"}

            {"dir":"rx","t_us":110,"text":"#~\u0000","kind":"dropped"}
            {"dir":"rx","t_us":150,"text":"*01:E1,00=00"})",
         {"*01:1,00=00"},
         {"*01:E1,00=00@50"}},
        {"a reply that follows no command answers nothing",
         R"({"dir":"rx","t_us":50,"text":"*01:E9,00=FF"}
            {"dir":"tx","t_us":100,"text":"*01:9,00=00"}
            {"dir":"rx","t_us":120,"text":"*01:E9,00=00"}
            {"dir":"rx","t_us":130,"text":"*01:E9,00=F0"})",
         {"*01:9,00=00", "*01:9,00=00"},
         {"*01:E9,00=00@20", "*01:E9,00=00@20"}},
        {"commands are told apart by their whole text",
         R"({"dir":"tx","t_us":100,"text":"*01:2,25=00"}
            {"dir":"rx","t_us":110,"text":"*01:E2,25=00"}
            {"dir":"tx","t_us":200,"text":"*01:2,26=00"}
            {"dir":"rx","t_us":210,"text":"*01:E2,26=01"})",
         {"*01:2,26=00", "*01:2,25=00"},
         {"*01:E2,26=01@10", "*01:E2,25=00@10"}},
    };
    for (const Case& c : cases) {
        QString error;
        std::optional<AnswerBook> book = parseTrafficLog(QByteArray(c.log), "t.jsonl", &error);
        // Has to be an ASSERT: the loop below reads through the optional, which holds nothing
        // after a failed parse.
        ASSERT_TRUE(book) << c.name << ": " << qPrintable(error);
        QStringList got;
        // The asks must go in the order of the row, because every call to next moves that command
        // on by one turn.
        for (const QString& ask : c.asks)
            got << shown(book->next(ask.toLatin1()));
        EXPECT_EQ(got, c.answers) << c.name;
    }
}

TEST(AnswerBook, KeepsTheCommandsInTheOrderTheyFirstCameAndCountsTurns)
{
    // The error pointer may be null when the caller does not want the message.
    const std::optional<AnswerBook> parsed = parseTrafficLog(R"({"dir":"tx","t_us":1,"text":"*01:1,00=00"}
        {"dir":"tx","t_us":2,"text":"*01:0,00=00"}
        {"dir":"tx","t_us":3,"text":"*01:1,00=00"})",
                                                             "t.jsonl", nullptr);
    ASSERT_TRUE(parsed);
    // A copy that can be changed, since next counts the turns taken and the parsed book is const.
    AnswerBook book = *parsed;
    // The first command comes at times 1 and 3 but is listed once, at the place of its first
    // appearance.
    EXPECT_EQ(book.commands(), (QList<QByteArray>{"*01:1,00=00", "*01:0,00=00"}));
    // Both turns are silent and still count: the first is closed by the command at time 2, the
    // second by the end of the log.
    EXPECT_EQ(book.turns("*01:1,00=00").size(), 2);
    for (int i = 0; i < 3; ++i)
        book.next("*01:1,00=00");
    // The count goes on past the recorded turns, 3 asks against 2 recorded, which is how the
    // status can tell that a command is being repeated. Asking one command leaves the count of the
    // other alone.
    EXPECT_EQ(book.turnsTaken("*01:1,00=00"), 3);
    EXPECT_EQ(book.turnsTaken("*01:0,00=00"), 0);
    EXPECT_TRUE(
        book.statusText().contains("*01:1,00=00  asked 3 times, 2 recorded, repeating the last reply"))
        << qPrintable(book.statusText());
}

// Each row: a log with one fault, and the start of the message naming its file and line.
TEST(AnswerBook, ABadLogIsRefusedWithItsLineNumber)
{
    // The error is only the start of the message, so a row may stop before wording it does not
    // mean to fix, as "must be" does.
    struct Case {
        const char* log;
        const char* error;
    };
    const char* tx = R"({"dir":"tx","t_us":100,"text":"*01:1,00=00"})";
    const Case cases[] = {
        {"{\"dir\":\"tx\",\"t_us\":100,", "t.jsonl:1: not a JSON object"},
        {"[1, 2]", "t.jsonl:1: not a JSON object"},
        {"\"dir\"", "t.jsonl:1: not a JSON object"},
        {R"({"dir":"up","t_us":100,"text":"*01:1,00=00"})", "t.jsonl:1: \"dir\" must be \"tx\" or \"rx\""},
        {R"({"dir":7,"t_us":100,"text":"*01:1,00=00"})", "t.jsonl:1: \"dir\" must be \"tx\" or \"rx\""},
        {R"({"t_us":100,"text":"*01:1,00=00"})", "t.jsonl:1: \"dir\" is missing"},
        {R"({"dir":"tx","text":"*01:1,00=00"})", "t.jsonl:1: \"t_us\" is missing"},
        {R"({"dir":"tx","t_us":"100","text":"*01:1,00=00"})", "t.jsonl:1: \"t_us\" must be a whole number"},
        {R"({"dir":"tx","t_us":-5,"text":"*01:1,00=00"})", "t.jsonl:1: \"t_us\" must be a whole number"},
        {R"({"dir":"tx","t_us":1.5,"text":"*01:1,00=00"})", "t.jsonl:1: \"t_us\" must be a whole number"},
        {R"({"dir":"tx","t_us":100})", "t.jsonl:1: \"text\" is missing"},
        {R"({"dir":"tx","t_us":100,"text":42})", "t.jsonl:1: \"text\" must be a string"},
        {"{\"dir\":\"tx\",\"t_us\":100,\"text\":\"\\r\\n\"}", "t.jsonl:1: \"text\" is empty"},
        {R"({"dir":"tx","t_us":100,"text":"*01:1,00=00","kind":"noise"})", "t.jsonl:1: \"kind\" must be"},
        {R"({"dir":"tx","t_us":100,"text":"*01:1,00=00","latency_us":-1})",
         "t.jsonl:1: \"latency_us\" must be a whole number"},
        {R"({"kind":"timeout","t_us":100,"dir":"sideways"})", "t.jsonl:1: \"dir\" must be"},
        {R"({"kind":"timeout"})", "t.jsonl:1: \"t_us\" is missing"},
        // Blank lines count, so the number is the one an editor shows.
        {"\n\n{bad", "t.jsonl:3: not a JSON object"},
        {"{\"dir\":\"tx\",\"t_us\":100,\"text\":\"*01:1,00=00\"}\n{\"dir\":\"rx\",\"t_us\":99,\"text\":\"*01:"
         "E1,00=00\"}",
         "t.jsonl:2: \"t_us\" is earlier than that of its command on line 1"},
        {"", "t.jsonl: holds no command"},
        {R"({"dir":"rx","t_us":100,"text":"*01:E1,00=00"})", "t.jsonl: holds no command"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message left by one row cannot satisfy the next.
        QString error;
        EXPECT_FALSE(parseTrafficLog(QByteArray(c.log), "t.jsonl", &error)) << c.log;
        EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << c.log << "\n" << qPrintable(error);
    }
    // The good line alone is accepted: the rows above fail for their fault only.
    EXPECT_TRUE(parseTrafficLog(tx, "t.jsonl", nullptr));
}

TEST(AnswerBook, AFileThatCannotBeReadIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two ways to fail: a path where nothing exists, and one that exists but is a directory, which
    // must be refused with a reason of its own.
    const struct {
        QString path;
        const char* why;
    } cases[] = {
        {dir.filePath("missing.jsonl"), "No such file or directory"},
        {dir.path(), "not a regular file"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(readTrafficLog(c.path, &error));
        // Path and reason are looked for separately, so the words between them are free to change.
        EXPECT_TRUE(error.contains(c.path) && error.contains(QLatin1String(c.why))) << qPrintable(error);
    }
}

// The pty server with an answerer in place of the modules: it answers at any rate the program
// sets, and, as a module, misses a command that comes while its reply is still due.
TEST(PtyServerAnswerer, AnswersAtAnyRateAndMissesCommandsWhileItsReplyIsDue)
{
    Module module; // listens at 9600 only: the answer at 19200 comes from the answerer
    PtyServer server(module);
    int asked = 0;
    // Builds the reply from the command: mid(4) drops "*01:", so "*01:1,00=00" is answered with
    // "*01:E1,00=00". The second value is the latency in microseconds, 300 ms, long enough for
    // another command to arrive before the reply leaves. The counter shows how often the server
    // really consulted the function.
    server.setAnswerer([&](const QByteArray& frame) {
        ++asked;
        return PtyServer::Answer{"*01:E" + frame.mid(4) + "\r\n", 300000};
    });
    QString error;
    ASSERT_TRUE(server.start(&error)) << qPrintable(error);
    DeviceLink link(std::make_unique<SystemSerialPort>());
    ASSERT_TRUE(link.open(server.slavePath(), 19200, &error)) << qPrintable(error);
    QStringList replies;
    link.setDispatcher([&](const QString& text) { replies << text; });

    ASSERT_TRUE(link.SendFrame("*01:1,00=00\r\n", &error));
    // Wait until the first command has reached the answerer. Only from then on is a reply due, and
    // the next command has to fall into that time to be missed.
    ASSERT_TRUE(telvora::testing::waitFor([&] { return asked == 1; }));
    ASSERT_TRUE(link.SendFrame("*01:3,99=00\r\n", &error)); // the first reply is still 300 ms away
    ASSERT_TRUE(telvora::testing::waitFor([&] { return !replies.isEmpty(); }));
    EXPECT_EQ(replies, QStringList({"*01:E1,00=00"}));
    // The missed command never got as far as the answerer. It is counted as dropped on the bus
    // instead, the same counter being used though no module answers here.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(server.bus().station(0).droppedWhileBusy, 1);

    // The very command that was missed is answered once the reply is out, so a miss leaves nothing
    // behind: it is neither queued nor held against later commands.
    ASSERT_TRUE(link.SendFrame("*01:3,99=00\r\n", &error));
    ASSERT_TRUE(telvora::testing::waitFor([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies.last(), "*01:E3,99=00");
}
