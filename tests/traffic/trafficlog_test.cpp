// The session logs: the live log that follows a recorder, and saves of the whole ring.
#include "traffic/trafficlog.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvora::traffic;

namespace {

// Follows entries from a Recorder to disk along two paths: a LogWriter that is opened, attached
// and then appends while recording goes on, and writeLog, which saves what allEntries finds in the
// ring at that moment. The tests work in temporary folders and read the results back. fileLines
// splits at every newline, so a file that ends in one yields an extra empty last element, which
// the size checks count; a file that cannot be opened yields an empty list.
QList<QByteArray> fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().split('\n');
}

} // namespace

TEST(LogWriter, AppendsEachEntryAsItIsRecordedAndStopsWhenDetached)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("session.jsonl");
    {
        // The inner scope closes the file, so the earlier line is on disk before the log opens the
        // same path; it must survive, which shows that open() appends rather than truncates.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("{\"dir\":\"rx\",\"t_us\":1,\"text\":\"earlier\"}\n");
    }
    Recorder recorder(3);
    recorder.setProtocol(Protocol::Monitor);
    recorder.recordSent(QStringLiteral("*01:1,00=00\r\n"), 5); // before the log: not in it
    LogWriter log;
    QString error;
    ASSERT_TRUE(log.open(path, &error)) << qPrintable(error);
    log.attach(recorder);
    recorder.recordSent(QStringLiteral("*01:2,99=00\r\n"), 10);
    // Written and flushed at once, not when the writer goes.
    EXPECT_EQ(fileLines(path).size(), 3);
    recorder.recordReceived(QStringLiteral("*01:E2,99=FFFFFFFFFF"), 250);
    recorder.recordDropped("\x7f", 300);
    recorder.recordTimeout(400); // the ring of three evicts: the log keeps every line
    log.detach();
    // Recorded after detach(), so the count of six below would be seven if the writer still
    // followed the recorder.
    recorder.recordSent(QStringLiteral("*01:0,00=00\r\n"), 500);

    const QList<QByteArray> lines = fileLines(path);
    ASSERT_EQ(lines.size(), 6) << "earlier line, four entries, the final newline";
    EXPECT_EQ(lines[0], "{\"dir\":\"rx\",\"t_us\":1,\"text\":\"earlier\"}");
    EXPECT_TRUE(lines[5].isEmpty());
    const QJsonObject tx = QJsonDocument::fromJson(lines[1]).object();
    const QJsonObject rx = QJsonDocument::fromJson(lines[2]).object();
    const QJsonObject dropped = QJsonDocument::fromJson(lines[3]).object();
    const QJsonObject timeout = QJsonDocument::fromJson(lines[4]).object();
    // The CR LF that ended the sent frame is not in the logged text.
    EXPECT_EQ(tx["text"].toString(), "*01:2,99=00");
    EXPECT_EQ(tx["decoded"].toString(), "read all input lines");
    EXPECT_EQ(rx["dir"].toString(), "rx");
    // 250 - 10: the reply's time less that of the sent frame before it.
    EXPECT_EQ(rx["latency_us"].toInteger(), 240);
    EXPECT_EQ(rx["decoded"].toString(), "P0 FF, P1 FF, P2 FF, P4 FF, P5 FF");
    EXPECT_EQ(dropped["kind"].toString(), "dropped");
    EXPECT_EQ(dropped["text"].toString(), "\x7f");
    EXPECT_EQ(timeout["kind"].toString(), "timeout");
    EXPECT_EQ(timeout["t_us"].toInteger(), 400);
}

TEST(LogWriter, RefusesAPathItCannotOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LogWriter log;
    QString error;
    EXPECT_FALSE(log.open(dir.filePath("no/such/folder/x.log"), &error));
    EXPECT_TRUE(error.startsWith("cannot open log file ")) << qPrintable(error);
    EXPECT_FALSE(log.isOpen());
    EXPECT_FALSE(log.open(dir.path(), &error)) << "a folder is no log file";
}

TEST(SessionSave, TheWholeRingAsJsonLinesAndAsCsv)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Room for two and three frames recorded, so a save holds only the last two: two lines and the
    // empty rest make the size of three below.
    Recorder recorder(2);
    recorder.setProtocol(Protocol::Monitor);
    recorder.recordSent(QStringLiteral("*01:0,00=00\r\n"), 1); // evicted
    recorder.recordSent(QStringLiteral("*01:4,05=01\r\n"), 100);
    recorder.recordReceived(QStringLiteral("*01:E4,05=01"), 180);

    QString error;
    const QString jsonPath = dir.filePath("ring.jsonl");
    ASSERT_TRUE(writeLog(jsonPath, allEntries(recorder), &error)) << qPrintable(error);
    const QList<QByteArray> json = fileLines(jsonPath);
    ASSERT_EQ(json.size(), 3);
    EXPECT_EQ(QJsonDocument::fromJson(json[0]).object()["decoded"].toString(), "set output line 5 to 1");
    EXPECT_EQ(QJsonDocument::fromJson(json[1]).object()["latency_us"].toInteger(), 80);

    const QString csvPath = dir.filePath("ring.csv");
    ASSERT_TRUE(writeLog(csvPath, allEntries(recorder), &error)) << qPrintable(error);
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Rows end in CR LF. The text is quoted because it holds a comma, the meaning has none and
    // stays bare; a sent frame leaves its latency empty, and the reply has 180 - 100 = 80.
    EXPECT_EQ(csv.readAll(), "t_us,dir,kind,text,decoded,latency_us\r\n"
                             "100,tx,frame,\"*01:4,05=01\",set output line 5 to 1,\r\n"
                             "180,rx,frame,\"*01:E4,05=01\",line 5 is 1,80\r\n");

    EXPECT_FALSE(writeLog(dir.filePath("no/such/folder/x.csv"), allEntries(recorder), &error));
    EXPECT_TRUE(error.contains("x.csv")) << qPrintable(error);
}
