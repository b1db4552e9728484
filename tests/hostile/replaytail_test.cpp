// Readers forgive a torn tail, and a replay reads its file as a stream within a stated limit.
#include "sim/replay.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvora::sim;

namespace {

const QByteArray kCommand = R"({"dir":"tx","t_us":100,"text":"*01:1,00=00\r\n"})";
const QByteArray kReply = R"({"dir":"rx","t_us":300,"text":"*01:E1,00=00","latency_us":200})";

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

// Each row: a log as a program left it; read from a file, as --replay reads it.
TEST(TornReplay, ALastLineCutInTheMiddleIsLeftAsideWithANote)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        QByteArray log;
        int turns;         ///< of the command; -1: refused
        const char* words; ///< in the note, or in the error when refused
    };
    const Case cases[] = {
        {"cut in the middle of the reply", kCommand + '\n' + kReply.left(30), 1,
         "t.jsonl:2: the last line was cut"},
        {"cut after a whole turn", kCommand + '\n' + kReply + '\n' + kCommand.left(12), 1,
         "t.jsonl:3: the last line was cut"},
        {"whole, without a last line end", kCommand + '\n' + kReply, 1, ""},
        {"a cut line that is not the last", kCommand + '\n' + kReply.left(30) + '\n' + kReply + '\n', -1,
         "t.jsonl:2: not a JSON object"},
        {"nothing whole before the cut", kCommand.left(20), -1, "t.jsonl:1: not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("t.jsonl");
        ASSERT_TRUE(writeFile(path, c.log));
        QString error;
        QString note;
        const std::optional<AnswerBook> book = readTrafficLog(path, &error, &note);
        if (c.turns < 0) {
            EXPECT_FALSE(book);
            EXPECT_TRUE(error.contains(QLatin1String(c.words))) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(book) << error.toStdString();
        EXPECT_EQ(book->turns("*01:1,00=00").size(), c.turns);
        if (*c.words) {
            EXPECT_TRUE(note.contains(QLatin1String(c.words))) << note.toStdString();
        } else {
            EXPECT_TRUE(note.isEmpty()) << note.toStdString();
        }
    }
}

// A log of many chunks: lines cut by the read's chunks join up again, every turn counts, and
// replies repeated thousands of times are kept once.
TEST(TornReplay, ALargeLogIsReadAsAStream)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray log;
    const int turns = 40000; // about 4.6 MB: several chunks of the reader
    for (int i = 0; i < turns; ++i) {
        log += R"({"dir":"tx","t_us":)" + QByteArray::number(qint64(i) * 1000) +
               R"(,"text":"*01:2,99=00\r\n","kind":"frame","decoded":"read all input lines"})" + '\n';
        log += R"({"dir":"rx","t_us":)" + QByteArray::number(qint64(i) * 1000 + 250) +
               R"(,"text":"*01:E2,99=)" + (i % 2 ? "FFFFFFFFFF" : "00FFFFFFFF") + R"(","latency_us":250})" +
               '\n';
    }
    const QString path = dir.filePath("long.jsonl");
    ASSERT_TRUE(writeFile(path, log));
    QString error;
    const std::optional<AnswerBook> book = readTrafficLog(path, &error);
    ASSERT_TRUE(book) << error.toStdString();
    const QList<RecordedAnswer> got = book->turns("*01:2,99=00");
    ASSERT_EQ(got.size(), turns);
    EXPECT_EQ(got.first().reply, "*01:E2,99=00FFFFFFFF");
    EXPECT_EQ(got.last().reply, "*01:E2,99=FFFFFFFFFF");
    EXPECT_EQ(got.last().latencyUs, 250);
    // The two distinct replies share their bytes across all their turns.
    EXPECT_EQ(got[0].reply.constData(), got[2].reply.constData());
}

// Each row: a file the replay refuses before it reads a line of it.
TEST(TornReplay, FilesBeyondTheLimitAreRefusedAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString big = dir.filePath("big.jsonl");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kTrafficLogLimit + 1)); // sparse: no disk needed
    }
    const QString longLine = dir.filePath("long-line.jsonl");
    ASSERT_TRUE(writeFile(longLine, kCommand + '\n' + "{\"text\":\"" + QByteArray(100000, 'x') + "\"}\n"));
    struct Case {
        QString path;
        const char* words;
    };
    const Case cases[] = {
        {big, "is larger than 268435456 bytes"},
        {longLine, "long-line.jsonl:2: longer than 65536 bytes"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(readTrafficLog(c.path, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.words))) << error.toStdString();
    }
    QString error;
    EXPECT_FALSE(TrafficLogFile::open(big, &error)) << "refused when opened, before any read";
}
