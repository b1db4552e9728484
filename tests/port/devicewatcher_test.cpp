// The device watcher on folders of a temporary directory standing in for /dev.
#include "port/devicewatcher.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvora;

namespace {

constexpr int kCoalesceMs = 60;

class DeviceWatcherTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return m_root.filePath(relative); }
    void makeFolder(const QString& relative) { ASSERT_TRUE(QDir().mkpath(path(relative))); }
    void touch(const QString& relative)
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList watched(const DeviceWatcher& watcher) const
    {
        QStringList out = watcher.watched();
        for (QString& p : out)
            p = QDir(m_root.path()).relativeFilePath(p);
        out.sort();
        return out;
    }

    QTemporaryDir m_root;
};

} // namespace

TEST_F(DeviceWatcherTest, MissingFoldersAreWatchedThroughTheirParentUntilTheyAppear)
{
    makeFolder("dev");
    makeFolder("run/ports");
    DeviceWatcher watcher({{path("dev/serial/by-id"), path("dev"), path("run/ports")}}, kCoalesceMs);
    EXPECT_EQ(watched(watcher), QStringList({"dev", "run/ports"}));

    QSignalSpy changed(&watcher, &DeviceWatcher::changed);
    makeFolder("dev/serial"); // udev makes the folders of the first adapter one after the other
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(watched(watcher), QStringList({"dev", "dev/serial", "run/ports"}));
    makeFolder("dev/serial/by-id");
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(watched(watcher), QStringList({"dev", "dev/serial/by-id", "run/ports"}));

    // The last adapter is unplugged: the folder goes, its parent is watched again.
    ASSERT_TRUE(QDir(path("dev/serial")).removeRecursively());
    ASSERT_TRUE(changed.wait(2000));
    QTest::qWait(2 * kCoalesceMs);
    EXPECT_EQ(watched(watcher), QStringList({"dev", "run/ports"}));
}

TEST_F(DeviceWatcherTest, ABurstOfChangesIsOneReport)
{
    makeFolder("dev/serial/by-id");
    makeFolder("run/ports");
    DeviceWatcher watcher({{path("dev/serial/by-id"), path("dev"), path("run/ports")}}, kCoalesceMs);
    QSignalSpy changed(&watcher, &DeviceWatcher::changed);
    // A plug-in: the node, its link, a link in the virtual folder.
    touch("dev/ttyUSB0");
    touch("dev/serial/by-id/usb-Adapter_A10K3XYZ-if00-port0");
    touch("run/ports/sim0");
    ASSERT_TRUE(changed.wait(2000));
    QTest::qWait(3 * kCoalesceMs);
    EXPECT_EQ(changed.count(), 1);

    // A later change is a new report; a file elsewhere is none.
    touch("elsewhere");
    QTest::qWait(3 * kCoalesceMs);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(QFile::remove(path("run/ports/sim0")));
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(changed.count(), 2);
}

TEST(DeviceWatcherSystem, WatchesTheSystemsFolders)
{
    // The virtual port folder is made when missing: in a private runtime folder here.
    QTemporaryDir runtime;
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const DeviceWatcher watcher;
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", old);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(watcher.watched().contains(runtime.path() + "/telvora/ports"));
    EXPECT_TRUE(watcher.watched().contains(QStringLiteral("/dev")));
    const bool byId = QDir(QStringLiteral("/dev/serial/by-id")).exists();
    EXPECT_EQ(watcher.watched().contains(QStringLiteral("/dev/serial/by-id")), byId);
}
