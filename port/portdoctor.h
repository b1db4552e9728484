#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace telvora::doctor {

/// Owner group and permission bits of a device.
struct DeviceStat {
    quint32 gid = 0;
    quint32 mode = 0; ///< the permission bits, 0660
};

/// An entry of the group database.
struct GroupEntry {
    QString name;
    QStringList members; ///< users who have it as a supplementary group
};

/// The user running the program.
struct UserEntry {
    QString name;
    quint32 primaryGid = 0;
};

/// What the doctor reads of the machine; tests give fake folders and functions.
struct Sources {
    QString procDir = QStringLiteral("/proc");
    /// Where QSerialPort puts its lock files, the first that exists wins.
    QStringList lockDirs = {QStringLiteral("/var/lock"), QStringLiteral("/run/lock")};
    std::function<std::optional<DeviceStat>(const QString& path)> statDevice;
    std::function<std::optional<GroupEntry>(quint32 gid)> group;
    std::function<UserEntry()> user;
    /// The groups the running process has (supplementary and effective).
    std::function<QList<quint32>()> processGroups;
    /// Whether a port was listed at some time (it is gone now) rather than never there; unset:
    /// every port was.
    std::function<bool(const QString& portName, const QString& devicePath)> wasListed;
    /// The ports there are now, named for a port that never was.
    std::function<QStringList()> portList;

    /// The real machine.
    static Sources system();
};

/// What to do about a failed open of `portName` (a port name or item text), whose device
/// `devicePath` gave the system error `code`: lines to put after "Unable to open com port"
/// and its code, each starting with a line break. Empty when there is nothing to add.
QString advice(int code, const QString& portName, const QString& devicePath,
               const Sources& sources = Sources::system());

/// The program and process that hold `devicePath`, as "minicom (process 1234)": from
/// QSerialPort's lock file, else from the open files in the proc folder. Empty when none is found.
QString holderOf(const QString& devicePath, const Sources& sources = Sources::system());

/// Why a connection to an Ethernet gateway failed or ended.
enum class NetFailure {
    Refused,        ///< nothing listens on the port
    Unreachable,    ///< no route to the host, or the network is down
    TimedOut,       ///< no answer within the connect time-out
    NameNotFound,   ///< the host name does not resolve
    NameTimedOut,   ///< the name server gave no answer within the connect time-out
    ClosedAtOnce,   ///< accepted, then closed before any use
    RateRefused,    ///< RFC 2217: the gateway answered another rate
    NoConfirmation, ///< RFC 2217: the gateway never confirmed the line settings
    Dropped,        ///< the connection ended while in use
};

/// The user's text for a network port's failure: names `host`:`port` and says what to check.
/// `rate` is the refused rate, `timeoutMs` the connect time-out.
QString networkAdvice(NetFailure failure, const QString& host, quint16 port, qint32 rate = 0,
                      int timeoutMs = 3000);

} // namespace telvora::doctor
