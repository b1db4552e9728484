/*
 * Turns the error of opening a serial port, or the failure of a network connection, into advice
 * for the user. advice() goes by the errno value: refused access leads to permissionAdvice(), a
 * busy port to holderOf(), and the other cases have texts of their own; a USB adapter also gets
 * hints about services that take such ports. What these functions learn about the system comes
 * through a Sources object, which system() fills with the real lookups and a caller can fill
 * differently. networkAdvice() stands apart and works from its arguments alone.
 */
#include "port/portdoctor.h"

#include "port/portlist.h"
#include "port/portnames.h"
#include "protocol/outsidetext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <vector>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace telvora::doctor {

namespace {

// An unreadable file gives an empty text, which callers take as "not known": a process may end
// between being listed and being read.
QString readFirstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readLine(256)).trimmed();
}

// Numbered entries of the proc folder: the processes.
QStringList processIds(const QString& procDir)
{
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    QStringList out;
    const QStringList entries = QDir(procDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (number.match(entry).hasMatch())
            out << entry;
    }
    return out;
}

// An empty result means the process is gone or cannot be read; that is also how a stale lock file
// is recognized.
QString processText(const QString& procDir, const QString& pid)
{
    const QString comm = readFirstLine(procDir + QLatin1Char('/') + pid + QStringLiteral("/comm"));
    if (comm.isEmpty())
        return {};
    return QCoreApplication::translate("PortDoctor", "%1 (process %2)").arg(comm, pid);
}

// QSerialPort names its lock file after the device below /dev: "/dev/pts/3" -> "LCK..pts_3".
QString lockFileName(const QString& devicePath)
{
    QString name = devicePath;
    // A path outside /dev keeps all its parts: "/tmp/tty1" gives "LCK.._tmp_tty1".
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    return QStringLiteral("LCK..") + name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

// The first lock folder that exists decides. Without a usable lock in it the result is empty, and
// the later folders are not looked at.
QString holderFromLockFile(const QString& devicePath, const Sources& sources)
{
    for (const QString& dir : sources.lockDirs) {
        if (!QFileInfo(dir).isDir())
            continue;
        // The pid comes first; a lock whose process is gone names nobody.
        const QString pid = readFirstLine(dir + QLatin1Char('/') + lockFileName(devicePath));
        bool isNumber = false;
        pid.toLongLong(&isNumber);
        return isNumber ? processText(sources.procDir, pid) : QString();
    }
    return {};
}

// Finds a holder that left no lock file, by comparing the link targets in each process's fd folder
// with the device path. The path must therefore be the device itself, not a link to it. Processes
// whose fd folder this user may not read are passed over.
QString holderFromOpenFiles(const QString& devicePath, const Sources& sources)
{
    for (const QString& pid : processIds(sources.procDir)) {
        const QDir fds(sources.procDir + QLatin1Char('/') + pid + QStringLiteral("/fd"));
        // QDir::System is needed because entries that lead to device files are left out of the
        // listing without it.
        const QStringList entries = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& fd : entries) {
            if (QFile::symLinkTarget(fds.filePath(fd)) == devicePath) {
                const QString text = processText(sources.procDir, pid);
                if (!text.isEmpty())
                    return text;
            }
        }
    }
    return {};
}

QString groupText(quint32 gid, const Sources& sources)
{
    const std::optional<GroupEntry> entry = sources.group ? sources.group(gid) : std::nullopt;
    return entry && !entry->name.isEmpty() ? entry->name : QString::number(gid);
}

// The order of the tests matters, as each rules out a cause the next one takes for granted: first
// whether the mode lets the group in at all, then whether this process has the group, then whether
// the user has it in the group database. Only when all three fail to explain the refusal is
// joining the group the right advice.
QString permissionAdvice(const QString& devicePath, const Sources& sources)
{
    const std::optional<DeviceStat> st = sources.statDevice ? sources.statDevice(devicePath) : std::nullopt;
    if (!st)
        return {};
    const QString group = groupText(st->gid, sources);
    const QString mode = QStringLiteral("%1").arg(st->mode & 07777, 4, 8, QLatin1Char('0'));
    // Both bits are needed: 0640 & 0060 is 0040, so a group that may only read does not count.
    const bool groupMayUse = (st->mode & 0060) == 0060;
    if (!groupMayUse) {
        // Joining the group would not help: the mode keeps it out.
        return QCoreApplication::translate(
                   "PortDoctor", "\n%1 has mode %2: its group \"%3\" may not read and write it. "
                                 "Have the device made readable and writable for the group (mode 0660), "
                                 "for example by a udev rule.")
            .arg(devicePath, mode, group);
    }
    // A process keeps the groups it was given at login, while the database read below may have
    // changed since. A user found there but not here needs a new login.
    const QList<quint32> processGroups = sources.processGroups ? sources.processGroups() : QList<quint32>();
    if (processGroups.contains(st->gid)) {
        return QCoreApplication::translate(
                   "PortDoctor",
                   "\n%1 has mode %2 and this program has its group \"%3\", yet access was refused: "
                   "an access control list or a security module may forbid it.")
            .arg(devicePath, mode, group);
    }
    const UserEntry user = sources.user ? sources.user() : UserEntry();
    const std::optional<GroupEntry> entry = sources.group ? sources.group(st->gid) : std::nullopt;
    // The primary group is compared by number because a group's member list usually leaves out the
    // users who have it as their primary one.
    const bool member = user.primaryGid == st->gid || (entry && entry->members.contains(user.name));
    if (member) {
        return QCoreApplication::translate(
                   "PortDoctor",
                   "\nYour user %1 is in the group \"%2\" of %3, but this login is older than that "
                   "membership. Log out and in again (or start the program from \"newgrp %2\").")
            .arg(user.name, group, devicePath);
    }
    return QCoreApplication::translate(
               "PortDoctor", "\n%1 belongs to the group \"%2\", and your user %3 is not in it. Add it "
                             "(sudo usermod -aG %2 $USER) and log in again.")
        .arg(devicePath, group, user.name);
}

// Either name is enough: a port name starting with "usb-", or a kernel name such as ttyUSB0 or
// ttyACM1. ttyS0 matches neither.
bool isUsbAdapter(const QString& portName, const QString& devicePath)
{
    static const QRegularExpression usbKernelName(QStringLiteral("^tty(USB|ACM)[0-9]+$"));
    return ports::portNameOf(portName).startsWith(QLatin1String("usb-")) ||
           usbKernelName.match(QFileInfo(devicePath).fileName()).hasMatch();
}

// Services known to take hold of a USB serial adapter as it is plugged in.
QString grabberHints(const Sources& sources)
{
    struct Grabber {
        // Compared whole with the process's comm, which Linux cuts to 15 characters; a longer
        // program name would have to be entered in its cut form.
        const char* comm;
        // Goes into the systemctl commands as it stands, so several units are separated by spaces.
        const char* units;
    };
    static const Grabber grabbers[] = {
        {"ModemManager", "ModemManager"},
        {"brltty", "brltty-udev.service brltty.service"},
    };
    QStringList running;
    for (const QString& pid : processIds(sources.procDir))
        running << readFirstLine(sources.procDir + QLatin1Char('/') + pid + QStringLiteral("/comm"));
    QString text;
    for (const Grabber& g : grabbers) {
        if (!running.contains(QLatin1String(g.comm)))
            continue;
        text += QCoreApplication::translate(
                    "PortDoctor", "\n%1 is running; it is known to grab new USB serial adapters. Stop it "
                                  "(sudo systemctl stop %2) or keep it off (sudo systemctl mask %2).")
                    .arg(QLatin1String(g.comm), QLatin1String(g.units));
    }
    return text;
}

} // namespace

// On systems other than Unix the functions stay empty, which is why the users of Sources test each
// one before calling it.
Sources Sources::system()
{
    Sources s;
#ifdef Q_OS_UNIX
    s.statDevice = [](const QString& path) -> std::optional<DeviceStat> {
        struct stat st {};
        // stat() follows links, so a by-id name yields the group and mode of the device behind it.
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return std::nullopt;
        return DeviceStat{st.st_gid, st.st_mode & 07777};
    };
    s.group = [](quint32 gid) -> std::optional<GroupEntry> {
        // getgrgid() returns storage that the next call may overwrite, so the name and members are
        // copied out at once.
        const struct group* g = ::getgrgid(gid);
        if (!g)
            return std::nullopt;
        GroupEntry entry{QString::fromLocal8Bit(g->gr_name), {}};
        for (char** m = g->gr_mem; m && *m; ++m)
            entry.members << QString::fromLocal8Bit(*m);
        return entry;
    };
    s.user = [] {
        const struct passwd* pw = ::getpwuid(::getuid());
        // A user id without an entry in the user database, as can happen in a container, falls
        // back to the environment and the process's own group.
        return pw ? UserEntry{QString::fromLocal8Bit(pw->pw_name), pw->pw_gid}
                  : UserEntry{QString::fromLocal8Bit(qgetenv("USER")), ::getgid()};
    };
    s.processGroups = [] {
        // getgroups() need not include the effective group, so it is added by itself; a duplicate
        // does no harm to the contains() test.
        QList<quint32> out{::getegid()};
        const int count = ::getgroups(0, nullptr);
        if (count > 0) {
            std::vector<gid_t> ids(static_cast<size_t>(count));
            // The first call only asks for the count. If this one fails, it returns -1 and the
            // loop does not run.
            const int got = ::getgroups(count, ids.data());
            for (int i = 0; i < got; ++i)
                out << ids[static_cast<size_t>(i)];
        }
        return out;
    };
    // A link left behind (a simulator that ended, a by-id name) was a port too.
    s.wasListed = [](const QString& portName, const QString& devicePath) {
        return ports::wasListed(portName) || QFileInfo(devicePath).isSymLink();
    };
    s.portList = [] {
        QStringList names;
        for (const QString& text : ports::candidatePortNames())
            names << ports::portNameOf(text);
        names.sort();
        return names;
    };
#endif
    return s;
}

// The lock file is tried first because it takes a single read, while the search through open files
// visits every process.
QString holderOf(const QString& devicePath, const Sources& sources)
{
    const QString fromLock = holderFromLockFile(devicePath, sources);
    return fromLock.isEmpty() ? holderFromOpenFiles(devicePath, sources) : fromLock;
}

// The texts start with a line break, so they can be put straight after an error message. A code
// without advice of its own gives an empty text, apart from the USB hints.
QString advice(int code, const QString& portName, const QString& devicePath, const Sources& sources)
{
#ifdef Q_OS_LINUX
    if (portName.isEmpty())
        return {}; // nothing was picked: nothing to mend
    QString text;
    if (code == EACCES) {
        text = permissionAdvice(devicePath, sources);
    } else if (code == EBUSY) {
        const QString holder = holderOf(devicePath, sources);
        text = holder.isEmpty()
                   ? QCoreApplication::translate("PortDoctor",
                                                 "\nAnother program holds %1. Close it and try again.")
                         .arg(devicePath)
                   : QCoreApplication::translate("PortDoctor",
                                                 "\n%1 is held by %2. Close that program and try again.")
                         .arg(devicePath, holder);
    } else if (code == EMFILE || code == ENFILE) {
        text = QCoreApplication::translate(
                   "PortDoctor", "\nToo many open files: %1 (ulimit -n). Close other ports, windows or "
                                 "programs, or raise the limit, and try again.")
                   .arg(code == EMFILE ? QCoreApplication::translate(
                                             "PortDoctor", "this program has used up its limit of open files")
                                       : QCoreApplication::translate(
                                             "PortDoctor", "the system has used up its open files"));
    } else if (code == ENOENT && sources.wasListed && !sources.wasListed(portName, devicePath)) {
        // Reached only for a name that was not listed before, most likely mistyped, so the ports
        // that do exist are offered. Of 15 names the first 12 are shown, followed by "…".
        QStringList there = sources.portList ? sources.portList() : QStringList();
        if (there.size() > 12)
            there = there.mid(0, 12) << QStringLiteral("…");
        text = QCoreApplication::translate("PortDoctor", "\nNo such port: %1. %2")
                   .arg(outsideText(ports::portNameOf(portName)),
                        there.isEmpty()
                            ? QCoreApplication::translate("PortDoctor", "No port is there now.")
                            : QCoreApplication::translate("PortDoctor", "The ports there are now: %1.")
                                  .arg(there.join(QStringLiteral(", "))));
    } else if (code == ENOENT) {
        // Also taken when the source cannot tell whether the port was listed, because wasListed is
        // not set.
        text = QCoreApplication::translate(
                   "PortDoctor",
                   "\nThe port %1 was there when the list was made and is gone now: it was unplugged, "
                   "or its simulator ended. Plug it in again (or restart the simulator) and pick it "
                   "again from the list.")
                   .arg(ports::portNameOf(portName));
    }
    // Added whatever the error code was, since a service that grabs the adapter can show up as
    // more than one kind of failure.
    if (isUsbAdapter(portName, devicePath))
        text += grabberHints(sources);
    return text;
#else
    Q_UNUSED(code);
    Q_UNUSED(portName);
    Q_UNUSED(devicePath);
    Q_UNUSED(sources);
    return {};
#endif
}

} // namespace telvora::doctor

namespace telvora::doctor {

// Only some texts use the last two arguments: the rate appears when it was refused, the time-out
// in the three cases that waited for an answer. Unlike the texts of advice(), these stand as whole
// messages and do not start with a line break.
QString networkAdvice(NetFailure failure, const QString& host, quint16 port, qint32 rate, int timeoutMs)
{
    // An IPv6 literal keeps its brackets, so the port stays readable.
    const QString where =
        (host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2"))
            .arg(host)
            .arg(port);
    // There is no default case, so a compiler that checks switches over enums can point out a new
    // failure without a text.
    switch (failure) {
    case NetFailure::Refused:
        return QCoreApplication::translate(
                   "NetworkAdvice",
                   "Nothing listens on %1 (connection refused).\nCheck the port number and that the "
                   "gateway serves this port as a TCP server (raw) or with RFC 2217.")
            .arg(where);
    // onSocketError() also picks this for any connect error it has no closer match for.
    case NetFailure::Unreachable:
        return QCoreApplication::translate(
                   "NetworkAdvice",
                   "%1 cannot be reached (no route to the host).\nCheck the address, that the gateway "
                   "is on and in this network, and the firewall.")
            .arg(where);
    // The division by 1000.0 keeps fractions: 3000 ms reads "3 s" and 2500 ms "2.5 s".
    case NetFailure::TimedOut:
        return QCoreApplication::translate(
                   "NetworkAdvice",
                   "%1 did not answer within %2 s.\nCheck that the gateway is on, that the address is "
                   "right and that no firewall drops the connection.")
            .arg(where)
            .arg(timeoutMs / 1000.0);
    case NetFailure::NameNotFound:
        return QCoreApplication::translate(
                   "NetworkAdvice",
                   "The host name %1 does not resolve (%2).\nCheck the name, or use the gateway's IP "
                   "address.")
            .arg(host, where);
    case NetFailure::NameTimedOut:
        return QCoreApplication::translate(
                   "NetworkAdvice",
                   "The host name %1 was not resolved within %2 s (%3): the name server does not "
                   "answer.\nCheck the network's name server, or use the gateway's IP address.")
            .arg(host)
            .arg(timeoutMs / 1000.0)
            .arg(where);
    case NetFailure::ClosedAtOnce:
        return QCoreApplication::translate(
                   "NetworkAdvice",
                   "%1 closed the connection at once: another client may hold the gateway.\nMany "
                   "gateways take one client at a time: close the other program or session, or "
                   "check the gateway's connection settings.")
            .arg(where);
    case NetFailure::RateRefused:
        return QCoreApplication::translate(
                   "NetworkAdvice",
                   "The gateway at %1 refused the rate %2 bit/s.\nCheck the rates the gateway "
                   "supports, or choose another rate.")
            .arg(where)
            .arg(rate);
    case NetFailure::NoConfirmation:
        return QCoreApplication::translate(
                   "NetworkAdvice",
                   "The gateway at %1 did not confirm the line settings within %2 s.\nCheck that "
                   "the port is in RFC 2217 (Telnet COM port control) mode, or use tcp:// for a "
                   "raw TCP port.")
            .arg(where)
            .arg(timeoutMs / 1000.0);
    case NetFailure::Dropped:
        return QCoreApplication::translate(
                   "NetworkAdvice",
                   "The connection to %1 dropped.\nCheck the network cable, the gateway's power and "
                   "whether another client took it over.")
            .arg(where);
    }
    return {};
}

} // namespace telvora::doctor
