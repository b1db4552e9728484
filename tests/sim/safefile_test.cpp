/*
 * Exercises the state file and safe-file functions against real files in temporary folders, where
 * links, link loops and FIFOs stand beside regular files. The StateFileSafety tests go through
 * statefile::save and statefile::load, while the SafeFile tests call safefile::inspect,
 * readRegularFile and LogSink directly. Failures are judged by both the return value and the error
 * text, and then by what is left on disk. The tests need POSIX calls and device nodes such as
 * /dev/full.
 */
#include "sim/safefile.h"
#include "sim/statefile.h"
#include "tests/support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace telvora::sim;

namespace {

// Builds the same list on each call, so a test can save one copy and compare the file or the
// loaded list with a fresh one.
QList<Configuration> someConfiguration()
{
    Configuration c;
    c.idCode = 0x12;
    c.baudIndex = 5;
    c.direction = {0x0F, 0x00, 0xF0, 0xFF, 0x01};
    return {c};
}

// A file that cannot be opened gives the same empty result as an empty file, so compare only with
// contents that are not empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(StateFileSafety, SavingWritesThroughALinkToAFileAndNeverReplacesALink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    const QString target = dir.filePath("real/module.json");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(statefile::toJson({Configuration{}}));
    old.close();
    ASSERT_TRUE(QFile::link(target, dir.filePath("linked.json")));
    // Each link names the other, so following them never reaches a file.
    ASSERT_TRUE(QFile::link(dir.filePath("loop-b.json"), dir.filePath("loop-a.json")));
    ASSERT_TRUE(QFile::link(dir.filePath("loop-a.json"), dir.filePath("loop-b.json")));
    ASSERT_TRUE(QFile::link(dir.filePath("real/missing.json"), dir.filePath("dangling.json")));
    ASSERT_TRUE(QFile::link(dir.filePath("fifo"), dir.filePath("to-fifo.json")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);

    struct Case {
        const char* name;
        bool saved;
    };
    const Case cases[] = {
        {"linked.json", true},
        {"loop-a.json", false},
        {"dangling.json", false},
        {"to-fifo.json", false},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        // Taken before the save: isSymLink() alone would not notice a link that was replaced by
        // one pointing elsewhere.
        const QString before = QFile::symLinkTarget(path);
        QString error;
        EXPECT_EQ(statefile::save(path, someConfiguration(), &error), c.saved) << c.name;
        // The error text must be filled exactly when the save fails, and stay empty when it
        // succeeds.
        EXPECT_EQ(error.isEmpty(), c.saved) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(QFileInfo(path).isSymLink()) << c.name;
        EXPECT_EQ(QFile::symLinkTarget(path), before) << c.name;
    }
    EXPECT_EQ(readAll(target), statefile::toJson(someConfiguration()));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("real/missing.json")));
    struct stat fifo {};
    // lstat does not follow links, so this looks at the entry itself: a save that renamed a
    // regular file over the FIFO would show here.
    ASSERT_EQ(::lstat(QFile::encodeName(dir.filePath("fifo")).constData(), &fifo), 0);
    EXPECT_TRUE(S_ISFIFO(fifo.st_mode));
    // Hidden entries are listed too, so a leftover temporary file with a dot name would fail the
    // comparison.
    EXPECT_EQ(QDir(dir.filePath("real")).entryList(QDir::Files | QDir::Hidden), QStringList({"module.json"}));
}

TEST(StateFileSafety, AFileOverOneMebibyteIsNotRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray json = statefile::toJson(someConfiguration());
    // Both sides of the limit: 1048576 bytes must load, 1048577 must not.
    for (const qint64 size : {qint64(1) << 20, (qint64(1) << 20) + 1}) {
        const QString path = dir.filePath(QStringLiteral("state-%1.json").arg(size));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Padding brings the file to exactly `size` bytes, so the length is the only thing that
        // differs between the two runs.
        f.write(json + QByteArray(int(size - json.size()), ' ')); // still valid JSON
        f.close();
        QList<Configuration> loaded;
        QString error;
        const bool fits = size <= (qint64(1) << 20);
        EXPECT_EQ(statefile::load(path, loaded, &error), fits) << size << ": " << error.toStdString();
        // `loaded` starts empty, so for the larger file this fails if load hands over the
        // configuration in spite of its size.
        EXPECT_EQ(loaded == someConfiguration(), fits) << size;
        if (!fits) {
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
        }
    }
}

TEST(SafeFile, OnlyRegularFilesOrNoneYetInAnExistingFolderAreUsable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = dir.filePath("real.json");
    QFile f(real);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{}");
    f.close();
    ASSERT_TRUE(QFile::link(real, dir.filePath("link1")));
    ASSERT_TRUE(QFile::link(dir.filePath("link1"), dir.filePath("link2")));
    // A link to itself, the shortest possible loop.
    ASSERT_TRUE(QFile::link(dir.filePath("loop"), dir.filePath("loop")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone.json"), dir.filePath("dangling")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);

    struct Case {
        QString path;
        bool usable;
        bool exists;
        // Stays empty in the rows that are not usable, because the target is compared only for
        // usable paths.
        QString target = {};
    };
    const Case cases[] = {
        {real, true, true, real},
        {dir.filePath("link2"), true, true, real}, // a chain of links, followed to its file
        {dir.filePath("new.json"), true, false, dir.filePath("new.json")},
        {dir.filePath("no-folder/new.json"), false, false},
        {dir.filePath("loop"), false, false},
        {dir.filePath("dangling"), false, false},
        {dir.filePath("fifo"), false, false},
        {dir.path(), false, false},
        {"/dev/zero", false, false},
    };
    for (const Case& c : cases) {
        const safefile::DataFile file = safefile::inspect(c.path);
        EXPECT_EQ(file.usable, c.usable) << c.path.toStdString();
        EXPECT_EQ(file.exists, c.exists) << c.path.toStdString();
        EXPECT_EQ(file.error.isEmpty(), c.usable) << c.path.toStdString();
        if (c.usable) {
            EXPECT_EQ(file.target, c.target) << c.path.toStdString();
        } else {
            EXPECT_TRUE(file.error.contains(c.path)) << file.error.toStdString();
        }
        QByteArray data;
        QString error;
        // Reading succeeds only where a file exists: new.json is usable as a place to save, yet
        // there is nothing to read, so false is expected. For the FIFO and /dev/zero a plain open
        // or read could block or never end, so the refusal has to come first.
        EXPECT_EQ(safefile::readRegularFile(c.path, safefile::kStateFileLimit, &data, &error), c.exists)
            << c.path.toStdString() << ": " << error.toStdString();
    }
}

TEST(SafeFile, LogRefusesWhatIsNotARegularFileAndReportsOnlyTheFirstFailedWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    for (const QString& path : {dir.filePath("fifo"), QStringLiteral("/dev/full"), dir.path()}) {
        safefile::LogSink log;
        QString error;
        EXPECT_FALSE(log.openPath(path, &error)) << path.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }

    // Every write to /dev/full fails with ENOSPC. openPath() refuses the device, so the test opens
    // it and passes the descriptor in.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // Declared outside the block because the callback holds a reference to it and must not outlive
    // it.
    QStringList reports;
    {
        safefile::LogSink log;
        log.onFirstFailure = [&](const QString& why) { reports << why; };
        log.openDescriptor(full, "the test's log");
        // Each of the three writes must return -1, but only the first may call onFirstFailure,
        // hence the single report expected below.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(log.write("{}\n"), -1) << i;
    }
    ::close(full);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains("the test's log")) << reports.first().toStdString();

    safefile::LogSink log; // a regular file, appended to
    QString error;
    const QString path = dir.filePath("frames.jsonl");
    ASSERT_TRUE(log.openPath(path, &error)) << error.toStdString();
    EXPECT_EQ(log.write("one\n"), 4);
    log.close();
    // The same sink is opened again after close(). Had this truncated the file, only "two\n" would
    // remain instead of both lines.
    ASSERT_TRUE(log.openPath(path, &error)) << error.toStdString();
    EXPECT_EQ(log.write("two\n"), 4);
    log.close();
    EXPECT_EQ(readAll(path), "one\ntwo\n");
}

TEST(StateFileSafety, ASaveThatDoesNotFitLeavesTheStateAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("module.json");
    QList<Configuration> before = someConfiguration();
    // Differs from the 0x12 in someConfiguration(), so the old state and the new one cannot be
    // mistaken for each other in the file.
    before.first().idCode = 0x05;
    ASSERT_TRUE(statefile::save(path, before, nullptr));
    const QByteArray saved = readAll(path);

    QString error;
    {
        // The limit covers the whole process, so the block lifts it again before the checks that
        // follow. Writing past 40 bytes fails with EFBIG.
        const telvora::testing::FileSizeLimit diskFull(40);
        EXPECT_FALSE(statefile::save(path, someConfiguration(), &error));
    }
    EXPECT_TRUE(error.startsWith(path + ": ")) << error.toStdString();
    EXPECT_EQ(readAll(path), saved) << "never half a state file";
    // The failed save must not leave a partial temporary file beside the state, hidden or not.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"module.json"}));
}
