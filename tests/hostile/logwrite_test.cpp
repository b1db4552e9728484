// Every write is checked: a log that cannot take a line says so once, goes on without it, and
// never ends in half a line; a whole-file write names the real reason.
#include "files/linelog.h"
#include "files/wholefile.h"
#include "tests/support/filesizelimit.h"
#include "traffic/trafficlog.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace telvora;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray line(int n)
{
    return QByteArray("{\"line\":") + QByteArray::number(n).rightJustified(4, '0') + ",\"pad\":\"" +
           QByteArray(60, 'p') + "\"}\n";
}

} // namespace

// Each row: where the log goes, and what a writer of 400 lines must see.
TEST(LogWrites, AFailedOrBlockedOutputIsReportedOnceAndNoLineIsCut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        const char* report; ///< in the one report
        bool stops;         ///< logging stops (else it drops and goes on)
    };
    const Case cases[] = {
        {"full disk (file-size limit)", "File too large", true},
        {"/dev/full", "No space left on device", true},
        {"a pipe nobody reads", "is not being read", false},
        {"a pipe whose reader went away", "Broken pipe", true}, // and no SIGPIPE ends the test
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("%1.jsonl").arg(&c - cases));
        int pipeEnds[2] = {-1, -1};
        int full = -1;
        std::optional<telvora::testing::FileSizeLimit> limit;
        LineLog log;
        QStringList reports;
        log.onProblem = [&](const QString& text) { reports << text; };
        if (&c == &cases[0]) {
            QString error;
            ASSERT_TRUE(log.open(path, &error)) << error.toStdString();
            limit.emplace(1000); // 13 lines and a part
        } else if (&c == &cases[1]) {
            full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            ASSERT_GE(full, 0);
            log.openDescriptor(full, "standard output");
        } else {
            ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
            log.openDescriptor(pipeEnds[1], "standard output"); // as a "-" that could not be reopened
            if (&c == &cases[3]) {
                ::close(pipeEnds[0]);
                pipeEnds[0] = -1;
            }
        }
        int written = 0;
        for (int i = 0; i < 2000; ++i)
            written += log.writeLine(line(i)) == LineLog::Outcome::Written;
        limit.reset();
        ASSERT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
        EXPECT_TRUE(reports.first().contains(c.report)) << reports.first().toStdString();
        EXPECT_EQ(log.failed(), c.stops);
        EXPECT_EQ(log.droppedLines() > 0, !c.stops);
        if (&c == &cases[0]) {
            const QByteArray kept = readAll(path);
            EXPECT_EQ(kept.size(), written * line(0).size()) << "only whole lines";
            EXPECT_TRUE(kept.endsWith('\n'));
            EXPECT_EQ(log.writeLine(line(1)), LineLog::Outcome::Failed) << "stopped for good";
        }
        if (pipeEnds[0] >= 0) {
            // Whatever the pipe took is whole lines; once drained it takes lines again.
            QByteArray got;
            char buf[4096];
            ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
            for (ssize_t n; (n = ::read(pipeEnds[0], buf, sizeof buf)) > 0;)
                got.append(buf, n);
            EXPECT_EQ(got.size(), written * line(0).size());
            EXPECT_EQ(log.writeLine(line(1)), LineLog::Outcome::Written);
            EXPECT_EQ(reports.size(), 1);
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
        }
        if (full >= 0)
            ::close(full);
        if (pipeEnds[0] < 0 && pipeEnds[1] >= 0)
            ::close(pipeEnds[1]);
    }
}

// The writer the programs' --log uses: its report comes as a signal, once, and the program goes on.
TEST(LogWrites, TheSessionLogSignalsItsFailureOnceUnderAFileSizeLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    traffic::Recorder recorder(10);
    traffic::LogWriter writer;
    QString error;
    ASSERT_TRUE(writer.open(dir.filePath("session.jsonl"), &error)) << error.toStdString();
    writer.attach(recorder);
    QSignalSpy failed(&writer, &traffic::LogWriter::writeFailed);
    {
        const telvora::testing::FileSizeLimit limit(300);
        for (int i = 0; i < 20; ++i)
            recorder.recordSent(QStringLiteral("*01:2,99=00\r\n"), i);
    }
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().first().toString().contains("session.jsonl")) << "names the log";
    EXPECT_TRUE(writer.failed());
    const QByteArray kept = readAll(dir.filePath("session.jsonl"));
    EXPECT_TRUE(kept.isEmpty() || kept.endsWith('\n')) << kept.toStdString();
    EXPECT_LE(kept.size(), 300);
}

// Each row: a path that is no log file; it is refused at once, without waiting for a reader.
TEST(LogWrites, FifosDevicesAndFoldersAreRefusedWithoutBlocking)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("fifo");
    const QString readFifo = dir.filePath("read-fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(readFifo).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(readFifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    struct Case {
        QString path;
        const char* why;
    };
    const Case cases[] = {
        {fifo, "it is a FIFO, not a regular file"},
        {readFifo, "it is a FIFO, not a regular file"}, // a reader waits on it: still no log
        {"/dev/full", "it is a character device"},
        {dir.path(), "it is a folder"},
        {dir.filePath("no/such/x.jsonl"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        traffic::LogWriter writer;
        QString error;
        EXPECT_FALSE(writer.open(c.path, &error)) << c.path.toStdString();
        EXPECT_TRUE(error.startsWith("cannot open log file " + c.path + ": ")) << error.toStdString();
        EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
    }
    ::close(reader);
}

TEST(LogWrites, AWholeFileWriteThatDoesNotFitNamesTheRealReasonAndKeepsTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("kept.json");
    QString problem;
    ASSERT_TRUE(writeWholeFile(path, "before\n", &problem));
    {
        const telvora::testing::FileSizeLimit limit(100);
        EXPECT_FALSE(writeWholeFile(path, QByteArray(5000, 'x'), &problem));
    }
    EXPECT_EQ(problem, "File too large");
    EXPECT_EQ(readAll(path), "before\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"kept.json"}));
}
