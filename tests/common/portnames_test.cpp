/*
 * Checks how port names are discovered and turned into device paths. The first tests hand
 * refreshPortList its names and a probe, so they need no real ports; the others put links, lock
 * files and folders on disk and call the discovery functions on them. Those run in a fixture that
 * redirects XDG_RUNTIME_DIR, and virtualPortDir(true) has to be called before links are placed,
 * because it creates the folder that holds them. candidatePortNames, discoverPorts and devicePath
 * must then agree on which links are ports.
 */
#include "portnames.h"
#include "pseudoterminal.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace telvora;

namespace {

// Probes answer from a set of free ports, as the machine would at that moment.
std::function<bool(const QString&)> freePorts(const QSet<QString>& free)
{
    // The set is captured by value, since callers pass a temporary that is gone before the probe
    // is used for the last time elsewhere.
    return [free](const QString& name) { return free.contains(name); };
}

// The names come in numeric order, COM2 before COM10, which differs from the text order the list
// is expected to keep.
QStringList comNames()
{
    QStringList names;
    for (int n = 1; n <= 16; ++n)
        names << QStringLiteral("COM%1").arg(n);
    return names;
}

// Points XDG_RUNTIME_DIR at a private temporary folder for one test.
class VirtualPortFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old value and whether it existed are both read before the assertion and the
        // overwrite below, because TearDown runs even when SetUp fails and restores from them.
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        m_hadValue = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        ASSERT_TRUE(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // An empty variable and an unset one both read back as an empty array, so the flag decides
        // between restoring and unsetting.
        if (m_hadValue)
            qputenv("XDG_RUNTIME_DIR", m_saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    QTemporaryDir m_runtime;

private:
    QByteArray m_saved;
    bool m_hadValue = false;
};

} // namespace

TEST(PortDiscovery, BusyPortLeavesTheListAndComesBackWhenFree)
{
    QStringList list;
    ports::refreshPortList(list, comNames(), freePorts({"COM1", "COM3"}));
    EXPECT_EQ(list, QStringList({"COM1", "COM3"}));

    ports::refreshPortList(list, comNames(), freePorts({"COM1", "COM2", "COM3"}));
    EXPECT_EQ(list, QStringList({"COM1", "COM2", "COM3"}));

    // The list carries over from the previous refresh, so COM1 and COM2 have to be removed here,
    // not just left out.
    ports::refreshPortList(list, comNames(), freePorts({"COM3"}));
    EXPECT_EQ(list, QStringList({"COM3"}));
}

TEST(PortDiscovery, ListStaysSortedAsText)
{
    QStringList list;
    ports::refreshPortList(list, comNames(), freePorts({"COM2", "COM10", "COM1", "COM16"}));
    // Compared as text, "COM10" and "COM16" come before "COM2" because "1" sorts before "2".
    EXPECT_EQ(list, QStringList({"COM1", "COM10", "COM16", "COM2"}));
}

TEST(PortDiscovery, AProbeOnlyTouchesItsOwnName)
{
    QStringList list{"COM1", "COM1", "ttyUSB0"}; // a duplicate loses only its first copy
    ports::refreshPortList(list, {"COM1"}, freePorts({}));
    // The probe reports nothing as free, yet ttyUSB0 stays because it was not among the names to
    // probe.
    EXPECT_EQ(list, QStringList({"COM1", "ttyUSB0"}));
}

TEST_F(VirtualPortFolder, LinkToATerminalAppearsAndADanglingOneDoesNot)
{
    const QString dir = ports::virtualPortDir(true);
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_TRUE(dir.startsWith(m_runtime.path()));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dir + "/sim7")); // a character device
    // The target does not exist, so the link itself is present in the folder but leads nowhere.
    ASSERT_TRUE(QFile::link(dir + "/nowhere", dir + "/gone0"));
    const QStringList names = ports::candidatePortNames();
    EXPECT_TRUE(names.contains("sim7"));
    EXPECT_FALSE(names.contains("gone0"));
    EXPECT_EQ(ports::devicePath("sim7"), "/dev/null");
}

TEST_F(VirtualPortFolder, FolderWritableByOthersIsIgnored)
{
    const QString dir = ports::virtualPortDir(true);
    ASSERT_FALSE(dir.isEmpty());
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dir + "/sim7"));
    ::chmod(dir.toLocal8Bit().constData(), 0777);
    EXPECT_TRUE(ports::virtualPortDir().isEmpty());
    EXPECT_FALSE(ports::candidatePortNames().contains("sim7"));
    // With the folder ignored, the name falls back to /dev, so a link that others could have
    // replaced does not decide which device is opened.
    EXPECT_EQ(ports::devicePath("sim7"), "/dev/sim7");
}

TEST_F(VirtualPortFolder, LinkThatAKilledSimulatorLeftIsNoPortEvenWhenItsTerminalIsReused)
{
    const QString dir = ports::virtualPortDir(true);
    ASSERT_FALSE(dir.isEmpty());
    // Another program's terminal now has the number the killed simulator's link names.
    sim::PseudoTerminal reused;
    QString error;
    ASSERT_TRUE(reused.open(&error)) << error.toStdString();

    enum class Lock { None, Held, Unheld };
    struct Case {
        const char* name;
        Lock lock;
        bool isPort;
    };
    const Case cases[] = {
        {"socat0", Lock::None, true},  // another program's link: no lock file
        {"sim0", Lock::Held, true},    // a running simulator holds its lock
        {"sim1", Lock::Unheld, false}, // the simulator was killed: nobody holds the lock
    };
    QList<int> heldLocks;
    for (const Case& c : cases) {
        // All three links lead to the same live terminal, so the target cannot tell them apart;
        // only the lock file can.
        ASSERT_TRUE(QFile::link(reused.slavePath(), dir + "/" + c.name)) << c.name;
        if (c.lock == Lock::None)
            continue;
        const QByteArray lockPath = QFile::encodeName(dir + "/." + c.name + ".lock");
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << c.name;
        // A flock belongs to the open file description: it conflicts with a separate open even in
        // this same process, and it ends when the descriptor is closed. The held descriptors are
        // therefore kept until the checks are done, while the other branch closes its own and
        // leaves an unlocked file behind.
        if (c.lock == Lock::Held) {
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << c.name;
            heldLocks << fd;
        } else {
            ::close(fd);
        }
    }

    const QStringList candidates = ports::candidatePortNames();
    QStringList listed{"sim1"}; // listed while the simulator still ran
    ports::discoverPorts(listed);
    for (const Case& c : cases) {
        EXPECT_EQ(candidates.contains(c.name), c.isPort) << c.name;
        EXPECT_EQ(listed.contains(c.name), c.isPort) << c.name;
        // For the stale link the path must be something other than the reused terminal, or opening
        // "sim1" would reach another program.
        EXPECT_EQ(ports::devicePath(c.name) == reused.slavePath(), c.isPort) << c.name;
    }
    for (int fd : heldLocks)
        ::close(fd);
}

TEST_F(VirtualPortFolder, AnotherUsersFolderIsRefusedAndLeftAsItWas)
{
    const uid_t nobody = 65534;
    const QString base = m_runtime.filePath("telvora");
    const QString elsewhere = m_runtime.filePath("elsewhere");
    struct Case {
        const char* what;
        QString foreign; // the other user's folder
        bool linked;     // `base` is a link to it
    };
    const Case cases[] = {
        {"the folder itself", base, false},
        {"a link to it", elsewhere, true},
    };
    for (const Case& c : cases) {
        const QByteArray foreign = QFile::encodeName(c.foreign);
        // The umask can remove bits from the mode given to mkdir, so the chmod after it sets
        // exactly 0755, the value compared below.
        ASSERT_EQ(::mkdir(foreign.constData(), 0755), 0) << c.what;
        ::chmod(foreign.constData(), 0755);
        // Without the right to change owners the whole test is skipped here, in the first round;
        // the folder just made goes away with the temporary one.
        if (::chown(foreign.constData(), nobody, nobody) != 0)
            GTEST_SKIP() << "needs root to give a folder to another user";
        if (c.linked) {
            ASSERT_TRUE(QFile::link(c.foreign, base)) << c.what;
        }

        // Refusal must hold both when the caller asks for the folder to be created and when it
        // only looks it up.
        EXPECT_TRUE(ports::virtualPortDir(true).isEmpty()) << c.what;
        EXPECT_TRUE(ports::virtualPortDir().isEmpty()) << c.what;
        struct stat st {};
        ASSERT_EQ(::lstat(foreign.constData(), &st), 0) << c.what;
        EXPECT_EQ(st.st_uid, nobody) << c.what;
        // The mask drops the file type bits and keeps the permission, set-id and sticky bits, so
        // any change of mode shows.
        EXPECT_EQ(st.st_mode & 07777, 0755u) << c.what;
        EXPECT_FALSE(QFileInfo::exists(c.foreign + "/ports")) << c.what;

        // In the linked round this removes the link. In the first round base is a real folder,
        // which remove() leaves alone, and the next line deletes it so that the second round can
        // put a link at the same path.
        QFile::remove(base);
        QDir(c.foreign).removeRecursively();
    }
}
