/*
 * Checks the advice that is added to the error of a failed port open, on a made-up machine and on
 * the real system. In the table tests a FakeSystem writes process folders and lock files to a
 * temporary directory, and sources() hands them to doctor::advice() together with callbacks for
 * the device, group and user, so the result does not depend on the computer running the tests.
 * Each row prepares the fake first and then compares the whole text. The last two tests go through
 * SystemSerialPort::open() instead, one with a pseudo-terminal this process already holds, one
 * with a link whose target was deleted.
 */
#include "port/portdoctor.h"

#include "port/errortext.h"
#include "port/portnames.h"
#include "port/systemserialport.h"
#include "sim/pseudoterminal.h"

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

using namespace telvora;

namespace {

// A fake machine for the doctor: a proc tree, a lock folder, a group database, a user.
class FakeSystem {
public:
    // Makes both folders up front, since writeFile() creates files but no folders.
    FakeSystem()
    {
        QDir().mkpath(m_dir.filePath("proc"));
        QDir().mkpath(m_dir.filePath("lock"));
    }

    // proc/<pid>/comm, and proc/<pid>/fd/3.. linked to `openFiles`.
    void addProcess(int pid, const QString& comm, const QStringList& openFiles = {})
    {
        const QString dir = m_dir.filePath(QStringLiteral("proc/%1").arg(pid));
        QDir().mkpath(dir + "/fd");
        // The kernel ends comm with a newline, so the fake does too and the doctor has to trim it.
        writeFile(dir + "/comm", comm + "\n");
        // Numbers 0 to 2 are the standard streams, so opened files start at 3. The links are
        // symbolic and may point to devices this computer does not have.
        int fd = 3;
        for (const QString& file : openFiles)
            QFile::link(file, QStringLiteral("%1/fd/%2").arg(dir).arg(fd++));
    }
    void addLockFile(const QString& name, const QString& content)
    {
        writeFile(m_dir.filePath("lock/" + name), content);
    }

    // The callbacks hold a pointer to this object, so the result must not outlive it. They read
    // the fields when called, while the folder paths are fixed here.
    doctor::Sources sources() const
    {
        doctor::Sources s;
        s.procDir = m_dir.filePath("proc");
        // The first folder is never created, so the doctor has to pass over a missing lock folder
        // and go on to the next.
        s.lockDirs = {m_dir.filePath("no-such-lock-folder"), m_dir.filePath("lock")};
        // Gives the same answer for every path; a test describes one device at a time.
        s.statDevice = [this](const QString&) { return device; };
        s.group = [this](quint32 gid) -> std::optional<doctor::GroupEntry> {
            // Any other number has no entry, as with a group missing from the database. The doctor
            // then shows the number itself, as in the row with group 31.
            if (gid != groupId)
                return std::nullopt;
            return doctor::GroupEntry{QStringLiteral("dialout"), groupMembers};
        };
        s.user = [this] { return user; };
        s.processGroups = [this] { return processGroups; };
        return s;
    }

    // Group number and access mode; the mode is octal, so 0660 lets owner and group read and
    // write.
    std::optional<doctor::DeviceStat> device = doctor::DeviceStat{20, 0660};
    quint32 groupId = 20; // "dialout" in the group database
    QStringList groupMembers;
    // Name and primary group number. That group counts as a membership even when the member list
    // does not name the user.
    doctor::UserEntry user{QStringLiteral("ann"), 1000};
    // The groups the running process really has. They are kept apart from the database because a
    // login keeps its old groups after a change; 20 is absent here.
    QList<quint32> processGroups{1000, 24, 27};

private:
    static void writeFile(const QString& path, const QString& text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toLocal8Bit());
    }

    // Deletes the whole tree when the fake goes out of scope, so each row starts with an empty
    // machine.
    QTemporaryDir m_dir;
};

} // namespace

// Compares three sources: the device's mode, the group database and the groups of the process.
// Which of them disagree decides the advice.
TEST(PortDoctor, PermissionSaysWhatTheUserLacks)
{
    struct Case {
        const char* what;
        doctor::DeviceStat device;
        QStringList members;
        quint32 primaryGid;
        QList<quint32> processGroups;
        QString advice;
    };
    // The group's share of the mode is its middle digit: 6 is read and write, 4 only read, 0
    // nothing. With 0640 the user is not in the group, but the mode is what gets reported, as
    // joining would still not allow writing. When database and mode both allow access and only the
    // process lacks the group, a new login is advised.
    const Case cases[] = {
        {"not in the group",
         {20, 0660},
         {"bob"},
         1000,
         {1000},
         "\n/dev/ttyUSB0 belongs to the group \"dialout\", and your user ann is not in it. "
         "Add it (sudo usermod -aG dialout $USER) and log in again."},
        {"in the group's member list since this login",
         {20, 0660},
         {"bob", "ann"},
         1000,
         {1000},
         "\nYour user ann is in the group \"dialout\" of /dev/ttyUSB0, but this login is older than that "
         "membership. Log out and in again (or start the program from \"newgrp dialout\")."},
        {"the primary group, changed since this login",
         {20, 0660},
         {},
         20,
         {1000},
         "\nYour user ann is in the group \"dialout\" of /dev/ttyUSB0, but this login is older than that "
         "membership. Log out and in again (or start the program from \"newgrp dialout\")."},
        {"the process has the group, the mode keeps it out",
         {20, 0600},
         {"ann"},
         1000,
         {1000, 20},
         "\n/dev/ttyUSB0 has mode 0600: its group \"dialout\" may not read and write it. Have the device "
         "made readable and writable for the group (mode 0660), for example by a udev rule."},
        {"joining would not help either",
         {20, 0640},
         {},
         1000,
         {1000},
         "\n/dev/ttyUSB0 has mode 0640: its group \"dialout\" may not read and write it. Have the device "
         "made readable and writable for the group (mode 0660), for example by a udev rule."},
        {"the process has the group and the mode lets it in",
         {20, 0660},
         {"ann"},
         1000,
         {20},
         "\n/dev/ttyUSB0 has mode 0660 and this program has its group \"dialout\", yet access was refused: "
         "an access control list or a security module may forbid it."},
        {"a group without a name",
         {31, 0660},
         {},
         1000,
         {1000},
         "\n/dev/ttyUSB0 belongs to the group \"31\", and your user ann is not in it. "
         "Add it (sudo usermod -aG 31 $USER) and log in again."},
    };
    for (const Case& c : cases) {
        // Built anew for each row and filled before sources() is called for the advice.
        FakeSystem system;
        system.device = c.device;
        system.groupMembers = c.members;
        system.user.primaryGid = c.primaryGid;
        system.processGroups = c.processGroups;
        EXPECT_EQ(doctor::advice(EACCES, "ttyUSB0", "/dev/ttyUSB0", system.sources()), c.advice) << c.what;
    }
}

// Tries both ways to find the holder, the lock file and the files each process has open, and
// checks the general text for when neither leads to a process.
TEST(PortDoctor, BusyNamesTheProgramThatHoldsThePort)
{
    struct Case {
        const char* what;
        QString device;
        QString lockName; // empty: no lock file
        QString lockContent;
        QString advice;
    };
    // The lock file of /dev/pts/5 is named LCK..pts_5, with the slash turned into an underscore,
    // and its number may have spaces in front. Process 999 has no folder in the fake proc, so its
    // lock file counts for nothing.
    const Case cases[] = {
        {"from the lock file", "/dev/ttyUSB0", "LCK..ttyUSB0", "1234\nminicom\nhost\n",
         "\n/dev/ttyUSB0 is held by minicom (process 1234). Close that program and try again."},
        {"a pty's lock file", "/dev/pts/5", "LCK..pts_5", "     1234\n",
         "\n/dev/pts/5 is held by minicom (process 1234). Close that program and try again."},
        {"no lock file: the open files tell", "/dev/ttyACM0", "", "",
         "\n/dev/ttyACM0 is held by screen (process 77). Close that program and try again."},
        {"a lock file of an ended process", "/dev/ttyS1", "LCK..ttyS1", "999\n",
         "\nAnother program holds /dev/ttyS1. Close it and try again."},
        {"nothing to tell", "/dev/ttyS1", "", "",
         "\nAnother program holds /dev/ttyS1. Close it and try again."},
    };
    for (const Case& c : cases) {
        FakeSystem system;
        system.addProcess(1, "systemd", {"/dev/null"});
        // Does not have the device open, so only the number in a lock file can lead to it. Where
        // that file holds just the number, the name has to come from comm.
        system.addProcess(1234, "minicom", {"/dev/null"}); // known by its lock files only
        // The reverse case: it has /dev/ttyACM0 open but no lock file names it.
        system.addProcess(77, "screen", {"/dev/null", "/dev/ttyACM0"});
        if (!c.lockName.isEmpty())
            system.addLockFile(c.lockName, c.lockContent);
        EXPECT_EQ(doctor::advice(EBUSY, "port", c.device, system.sources()), c.advice) << c.what;
    }
}

// ENOENT gives the text about a vanished port, and USB adapters get a hint about services known to
// grab them. One advice may hold both parts.
TEST(PortDoctor, VanishedPortAndUsbHints)
{
    const QString vanished = "was there when the list was made and is gone now: it was unplugged, or its "
                             "simulator ended. Plug it in again (or restart the simulator) and pick it again "
                             "from the list.";
    const QString modemManager =
        "\nModemManager is running; it is known to grab new USB serial adapters. Stop it "
        "(sudo systemctl stop ModemManager) or keep it off (sudo systemctl mask "
        "ModemManager).";
    const QString brltty =
        "\nbrltty is running; it is known to grab new USB serial adapters. Stop it (sudo "
        "systemctl stop brltty-udev.service brltty.service) or keep it off (sudo systemctl mask "
        "brltty-udev.service brltty.service).";
    const QString adapter = "usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0";
    struct Case {
        const char* what;
        int code;
        QString portName;
        QString device;
        QStringList running;
        QString advice;
    };
    // The item text "... (ttyUSB0)" loses its bracketed part in the advice. With no port picked
    // the advice stays empty even while ModemManager runs. The order of the hints is fixed: brltty
    // is started first in the row with both, yet ModemManager is named first. A service must match
    // by its whole name, so ModemManagerX does not count.
    const Case cases[] = {
        {"virtual port gone",
         ENOENT,
         "sim0",
         "/run/user/0/telvora/ports/sim0",
         {},
         "\nThe port sim0 " + vanished},
        {"adapter gone, by its item text",
         ENOENT,
         adapter + " (ttyUSB0)",
         "/dev/serial/by-id/" + adapter,
         {"ModemManager"},
         "\nThe port " + adapter + " " + vanished + modemManager},
        {"nothing picked", ENOENT, "", "", {"ModemManager"}, ""},
        {"an adapter's failure gets the hint",
         EIO,
         "ttyUSB0",
         "/dev/ttyUSB0",
         {"ModemManager"},
         modemManager},
        {"both services", EIO, "ttyACM0", "/dev/ttyACM0", {"brltty", "ModemManager"}, modemManager + brltty},
        {"no such services", EIO, "ttyACM0", "/dev/ttyACM0", {"bash"}, ""},
        {"not a USB adapter", EIO, "ttyS0", "/dev/ttyS0", {"ModemManager", "brltty"}, ""},
        {"a name like a service is not one", EIO, "ttyUSB0", "/dev/ttyUSB0", {"ModemManagerX"}, ""},
    };
    for (const Case& c : cases) {
        FakeSystem system;
        // Each process needs a number of its own, or the next one would overwrite its comm.
        int pid = 100;
        for (const QString& comm : c.running)
            system.addProcess(pid++, comm);
        EXPECT_EQ(doctor::advice(c.code, c.portName, c.device, system.sources()), c.advice) << c.what;
    }
}

// The holder and the second port live in the same process, so the advice has to name this test
// program and its own process number.
TEST(PortDoctorOnPty, ABusyPortNamesThisProgramThroughItsLockFile)
{
    sim::PseudoTerminal pty;
    ASSERT_TRUE(pty.open());
    QSerialPort holder;
    holder.setPortName(pty.slavePath());
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));

    SystemSerialPort port;
    QString error;
    EXPECT_FALSE(port.open(pty.slavePath(), 9600, &error));
    // The expected name is read from the kernel and not taken from the command line, because the
    // kernel cuts comm to 15 characters.
    QFile comm(QStringLiteral("/proc/self/comm"));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    const QString self = QStringLiteral("%1 (process %2)")
                             .arg(QString::fromLocal8Bit(comm.readAll()).trimmed())
                             .arg(::getpid());
    // The whole text is compared: the fixed start, the system's error text, then the advice on a
    // line of its own.
    EXPECT_EQ(error, "Unable to open com port" + systemErrorSuffix(EBUSY) + "\n" + pty.slavePath() +
                         " is held by " + self + ". Close that program and try again.");
}

// Opens a virtual port by its short name while its link points to nothing.
TEST(PortDoctorOnPty, AVirtualPortWhoseDeviceWentAwayHasVanished)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // qgetenv() gives an empty value both for a variable that is empty and for one that is not
    // set, so this has to be asked separately to restore it correctly.
    const bool hadValue = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    // Has to come before virtualPortDir(), so that the link is made in the private folder and not
    // in the user's own.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString dir = ports::virtualPortDir(true);
    ASSERT_FALSE(dir.isEmpty());
    {
        // A device node that goes, as a USB adapter's does when it is unplugged. (A closed
        // pseudo-terminal's number may be taken again at once by another test.)
        QFile device(runtime.filePath("ttyUSB9"));
        ASSERT_TRUE(device.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QFile::link(device.fileName(), dir + "/sim5"));
        // The link stays behind and now dangles: the name sim5 is still found, but opening it
        // fails with ENOENT.
        ASSERT_TRUE(device.remove());
    }
    SystemSerialPort port;
    QString error;
    EXPECT_FALSE(port.open("sim5", 9600, &error));
    EXPECT_EQ(
        error,
        "Unable to open com port" + systemErrorSuffix(ENOENT) +
            "\nThe port sim5 was there when the list was made and is gone now: it was unplugged, or its "
            "simulator ended. Plug it in again (or restart the simulator) and pick it again from the "
            "list.");
    // Puts the environment back, since later tests in this process would see the change too.
    if (hadValue)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}
