/*
 * Checks how ports are found, named and described: which names enter the list, which device path a
 * name leads to and which detail text goes with it. Plain tests feed the functions made-up names,
 * probes and facts. VirtualPortFolder redirects XDG_RUNTIME_DIR to a temporary folder, where links
 * act as virtual ports, while FakeMachine passes the roots of a fake device tree to the lookups.
 * Pseudo-terminals supply live devices behind the names. Some tests send one list through repeated
 * discovery, because entries left from the round before are what must go.
 */
#include "port/portlist.h"
#include "port/portnames.h"
#include "sim/pseudoterminal.h"
#include "tests/support/fakeporttree.h"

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
using telvora::testing::FakePortTree;

namespace {

// Probes answer from a set of free ports, as the machine would at that moment.
std::function<bool(const QString&)> freePorts(const QSet<QString>& free)
{
    // The set is captured by value, so the returned probe doesn't depend on the caller's
    // temporary.
    return [free](const QString& name) { return free.contains(name); };
}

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
        // Both values are saved before the first ASSERT: TearDown runs even when SetUp fails, and
        // would otherwise restore values never read.
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        // qgetenv returns an empty array both for an unset variable and for an empty one; this
        // flag tells them apart, so that TearDown can unset instead of setting an empty value.
        m_hadValue = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        ASSERT_TRUE(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void TearDown() override
    {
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

    // The list carries over from the step before: COM2 must be slotted in between the entries
    // already there, not appended.
    ports::refreshPortList(list, comNames(), freePorts({"COM1", "COM2", "COM3"}));
    EXPECT_EQ(list, QStringList({"COM1", "COM2", "COM3"}));

    ports::refreshPortList(list, comNames(), freePorts({"COM3"}));
    EXPECT_EQ(list, QStringList({"COM3"}));
}

TEST(PortDiscovery, ListStaysSortedAsText)
{
    QStringList list;
    ports::refreshPortList(list, comNames(), freePorts({"COM2", "COM10", "COM1", "COM16"}));
    // Text order compares character by character, so COM10 and COM16 come before COM2, as '1'
    // sorts before '2'.
    EXPECT_EQ(list, QStringList({"COM1", "COM10", "COM16", "COM2"}));
}

TEST(PortDiscovery, AProbeOnlyTouchesItsOwnName)
{
    QStringList list{"COM1", "COM1", "ttyUSB0"}; // a duplicate loses only its first copy
    // No port is free, yet ttyUSB0 stays because it isn't among the probed names.
    ports::refreshPortList(list, {"COM1"}, freePorts({}));
    EXPECT_EQ(list, QStringList({"COM1", "ttyUSB0"}));
}

TEST_F(VirtualPortFolder, LinkToATerminalAppearsAndADanglingOneDoesNot)
{
    // Passing true creates the folder; the temporary runtime folder starts out empty.
    const QString dir = ports::virtualPortDir(true);
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_TRUE(dir.startsWith(m_runtime.path()));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dir + "/sim7")); // a character device
    // Nothing named "nowhere" is ever created, so this link leads to no device.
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
    // A folder that others can write to counts as no folder at all, since anyone could have put
    // links in it.
    EXPECT_TRUE(ports::virtualPortDir().isEmpty());
    EXPECT_FALSE(ports::candidatePortNames().contains("sim7"));
    // With the virtual folder ignored, the name falls back to an ordinary one under /dev, although
    // the link still exists.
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

    // None means no lock file at all, Unheld a lock file that nobody has locked. The two must be
    // told apart, because a link without a lock file is still a port.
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
    // An flock lock ends when its descriptor is closed, so these stay open until the checks are
    // done.
    QList<int> heldLocks;
    for (const Case& c : cases) {
        // All three links name the same live terminal, leaving the lock state as the only thing
        // that can decide the outcome.
        ASSERT_TRUE(QFile::link(reused.slavePath(), dir + "/" + c.name)) << c.name;
        if (c.lock == Lock::None)
            continue;
        // The lock file sits beside the link as a hidden file: sim0 has .sim0.lock.
        const QByteArray lockPath = QFile::encodeName(dir + "/." + c.name + ".lock");
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << c.name;
        if (c.lock == Lock::Held) {
            // flock locks belong to the open file description, not the process, so a probe in this
            // same process that opens the file anew still finds it locked.
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << c.name;
            heldLocks << fd;
        } else {
            ::close(fd);
        }
    }

    const QStringList candidates = ports::candidatePortNames();
    // Starting with sim1 in the list shows that discovery removes a dead entry, not merely that it
    // adds none.
    QStringList listed{"sim1"}; // listed while the simulator still ran
    ports::discoverPorts(listed);
    for (const Case& c : cases) {
        EXPECT_EQ(candidates.contains(c.name), c.isPort) << c.name;
        EXPECT_EQ(listed.contains(c.name), c.isPort) << c.name;
        // The comparison gives a bool, so for sim1 it demands that the name does not lead to the
        // reused terminal.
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
        // mkdir's mode is reduced by the umask, so chmod sets 0755 again to make the later mode
        // check exact.
        ASSERT_EQ(::mkdir(foreign.constData(), 0755), 0) << c.what;
        ::chmod(foreign.constData(), 0755);
        // Only a privileged process may give a folder away. The skip leaves the test at once, and
        // the temporary runtime folder cleans up what was made.
        if (::chown(foreign.constData(), nobody, nobody) != 0)
            GTEST_SKIP() << "needs root to give a folder to another user";
        if (c.linked) {
            ASSERT_TRUE(QFile::link(c.foreign, base)) << c.what;
        }

        // Asked both to create and merely to look up, the function must refuse; creating is the
        // call that could alter the foreign folder.
        EXPECT_TRUE(ports::virtualPortDir(true).isEmpty()) << c.what;
        EXPECT_TRUE(ports::virtualPortDir().isEmpty()) << c.what;
        struct stat st {};
        // lstat doesn't follow links, so a folder swapped for a link would show up here too.
        ASSERT_EQ(::lstat(foreign.constData(), &st), 0) << c.what;
        EXPECT_EQ(st.st_uid, nobody) << c.what;
        // The mask drops the file type bits and keeps the permissions with the set-id and sticky
        // bits.
        EXPECT_EQ(st.st_mode & 07777, 0755u) << c.what;
        EXPECT_FALSE(QFileInfo::exists(c.foreign + "/ports")) << c.what;

        // In the linked case this removes the link. In the first case base is a real folder, which
        // QFile::remove leaves alone and the next line deletes. Both names must be free before the
        // next round.
        QFile::remove(base);
        QDir(c.foreign).removeRecursively();
    }
}

namespace {

const QString kAdapter = QStringLiteral("usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0");
// The list shows the stable name followed by the kernel name in brackets; the part before the
// bracket must stay identical to kAdapter.
const QString kAdapterItem = QStringLiteral("usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0 (ttyUSB0)");
const QString kUnplugged = QStringLiteral("usb-Prolific_PL2303-if00-port0");

// A machine with a USB adapter (ttyUSB0 with a stable name and a driver), a built-in port
// (ttyS0), a simulator's virtual port (sim0) and the stale by-id link of an unplugged adapter.
class FakeMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tree.isValid());
        // Opened first, because the tree entries below need each terminal's slave path.
        for (sim::PseudoTerminal* pty : {&m_usb, &m_builtIn, &m_sim})
            ASSERT_TRUE(pty->open());
        ASSERT_TRUE(m_tree.addDevice("ttyUSB0", m_usb.slavePath()));
        ASSERT_TRUE(m_tree.addDevice("ttyS0", m_builtIn.slavePath()));
        ASSERT_TRUE(m_tree.addStableName(kAdapter, "ttyUSB0"));
        // ttyUSB1 is never added as a device here, so this link dangles like that of an adapter
        // pulled out.
        ASSERT_TRUE(m_tree.addStableName(kUnplugged, "ttyUSB1"));
        ASSERT_TRUE(m_tree.addDriver("ttyUSB0", "ftdi_sio"));
        ASSERT_TRUE(m_tree.addDriver("ttyS0", "serial8250"));
        ASSERT_TRUE(m_tree.addVirtualPort("sim0", m_sim.slavePath()));
    }

    FakePortTree m_tree;
    sim::PseudoTerminal m_usb;
    sim::PseudoTerminal m_builtIn;
    sim::PseudoTerminal m_sim;
};

} // namespace

TEST_F(FakeMachine, AnAdapterIsListedOnceByItsStableName)
{
    QStringList names = ports::candidatePortNames(m_tree.roots());
    // Sorted because the order of the candidates isn't what this test is about.
    names.sort();
    // ttyUSB0 only under its by-id name; the unplugged adapter's link names no device.
    EXPECT_EQ(names, QStringList({"sim0", "ttyS0", kAdapterItem}));
}

TEST_F(FakeMachine, ItemTextsAndPortNamesRoundTrip)
{
    struct Case {
        QString itemText;
        QString portName;
    };
    const Case cases[] = {
        {kAdapterItem, kAdapter},
        {kAdapter, kAdapter}, // a plain name maps to itself
        {"ttyS0", "ttyS0"},
        {"sim0", "sim0"},
        {"/dev/pts/3", "/dev/pts/3"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ports::portNameOf(c.itemText), c.portName) << c.itemText.toStdString();
        // The text shown in the list and the bare name must reach the same device, so callers may
        // pass either.
        EXPECT_EQ(ports::devicePath(c.itemText, m_tree.roots()), ports::devicePath(c.portName, m_tree.roots()))
            << c.itemText.toStdString();
    }
}

TEST_F(FakeMachine, DevicePathOfEveryKindOfName)
{
    struct Case {
        const char* kind;
        QString name;
        QString device;
    };
    const Case cases[] = {
        {"stable name", kAdapter, m_usb.slavePath()},
        {"item text", kAdapterItem, m_usb.slavePath()},
        {"kernel name of the adapter", "ttyUSB0", m_usb.slavePath()},
        {"short name", "ttyS0", m_builtIn.slavePath()},
        {"virtual port", "sim0", m_sim.slavePath()},
        {"unplugged adapter: its link, which fails to open", kUnplugged, m_tree.path("dev/serial/by-id/" + kUnplugged)},
        {"unknown name", "ttyUSB7", m_tree.path("dev/ttyUSB7")},
        {"nothing picked", "", ""},
    };
    // An unplugged adapter gives the path of its own link and an unknown name a path under the
    // tree's dev folder, so opening fails with a path to report; an empty name stays empty.
    for (const Case& c : cases)
        EXPECT_EQ(ports::devicePath(c.name, m_tree.roots()), c.device) << c.kind;
}

TEST_F(FakeMachine, DropDownOffersEachPortWithItsDetails)
{
    QStringList list;
    QHash<QString, QString> details;
    ports::discoverPorts(list, details, m_tree.roots());
    EXPECT_EQ(list, QStringList({"sim0", "ttyS0", kAdapterItem}));
    // The fake devices are ptys, unknown to the system's port information: device and driver only.
    EXPECT_EQ(details.value(kAdapterItem), "Device: " + m_usb.slavePath() + "\nDriver: ftdi_sio");
    EXPECT_EQ(details.value("ttyS0"), "Device: " + m_builtIn.slavePath() + "\nDriver: serial8250");
    EXPECT_EQ(details.value("sim0"), "Virtual port -> " + m_sim.slavePath());
}

TEST_F(FakeMachine, AnAdapterBackUnderAnotherKernelNameReplacesItsOldEntry)
{
    QStringList list;
    ports::discoverPorts(list, m_tree.roots());
    ASSERT_TRUE(list.contains(kAdapterItem));
    // Unplugged and plugged in again: now ttyUSB1, the same stable name.
    QFile::remove(m_tree.path("dev/ttyUSB0"));
    // The same terminal serves again under the new node, as it is the same adapter coming back.
    ASSERT_TRUE(m_tree.addDevice("ttyUSB1", m_usb.slavePath()));
    ASSERT_TRUE(m_tree.addStableName(kAdapter, "ttyUSB1"));
    // The list still holds the item ending in (ttyUSB0). Its text differs from the new one, so the
    // old entry has to be removed or the adapter would appear twice.
    ports::discoverPorts(list, m_tree.roots());
    EXPECT_EQ(list, QStringList({"sim0", "ttyS0", kAdapter + " (ttyUSB1)"}));
}

TEST_F(FakeMachine, AnUnpluggedAdapterLeavesTheList)
{
    QStringList list;
    ports::discoverPorts(list, m_tree.roots());
    ASSERT_TRUE(list.contains(kAdapterItem));
    // Its device node goes; the by-id link stays behind for a moment, naming nothing. (Closing
    // the pseudo-terminal would not do: another test may take its number again at once.)
    ASSERT_TRUE(QFile::remove(m_tree.path("dev/ttyUSB0")));
    // The second round gets the list that still contains the adapter, so its absence afterwards
    // proves a removal.
    ports::discoverPorts(list, m_tree.roots());
    EXPECT_EQ(list, QStringList({"sim0", "ttyS0"}));
}

TEST(PortDetails, TextShowsWhatIsKnown)
{
    struct Case {
        const char* what;
        ports::PortFacts facts;
        QString text;
    };
    ports::PortFacts adapter;
    adapter.devicePath = "/dev/ttyUSB0";
    adapter.manufacturer = "FTDI";
    adapter.description = "FT232R USB UART";
    adapter.vendorId = 0x0403;
    adapter.productId = 0x6001;
    adapter.serialNumber = "A10K3XYZ";
    adapter.driver = "ftdi_sio";
    // Fields left at their defaults must produce no line at all, not an empty label.
    ports::PortFacts bare;
    bare.devicePath = "/dev/ttyAMA0";
    ports::PortFacts simulated;
    simulated.devicePath = "/dev/pts/3";
    simulated.isVirtual = true;
    // Set on purpose, to show that a virtual port's text leaves the driver out.
    simulated.driver = "ignored";
    // Small ids test the zero padding: 0x00a must print as 000a and 0x1 as 0001, in hexadecimal.
    ports::PortFacts smallIds = bare;
    smallIds.vendorId = 0x00a;
    smallIds.productId = 0x1;
    const Case cases[] = {
        {"USB adapter",
         adapter,
         "Device: /dev/ttyUSB0\nManufacturer: FTDI\nProduct: FT232R USB UART\nUSB vendor id: 0403\n"
         "USB product id: 6001\nSerial number: A10K3XYZ\nDriver: ftdi_sio"},
        {"nothing known but the device", bare, "Device: /dev/ttyAMA0"},
        {"ids keep four digits", smallIds, "Device: /dev/ttyAMA0\nUSB vendor id: 000a\nUSB product id: 0001"},
        {"virtual port", simulated, "Virtual port -> /dev/pts/3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ports::detailsText(c.facts), c.text) << c.what;
}
