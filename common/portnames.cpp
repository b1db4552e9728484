#include "portnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace telvora::ports {

namespace {

#ifdef Q_OS_UNIX
// A folder we may trust: ours, and nobody else may write into it.
bool isPrivateDir(const QString& path)
{
    struct stat st {};
    if (::lstat(path.toLocal8Bit().constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool makePrivateDir(const QString& path)
{
    if (!QFileInfo::exists(path))
        ::mkdir(path.toLocal8Bit().constData(), 0700);
    return isPrivateDir(path);
}

// Our folder under XDG_RUNTIME_DIR, made private if it is not; another user's folder, or a
// link, is refused and left as it is.
bool makeOwnDir(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ::mkdir(name.constData(), 0700);
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool own = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return own;
}

bool isCharDevice(const QString& path)
{
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A simulator holds the lock file beside its link while it runs. A lock file nobody holds
// was left by a killed simulator: its link may name a pty number the kernel has given to
// another program since. A shared lock for a moment tells; the simulator retries briefly.
bool isLeftByDeadSimulator(const QString& dir, const QString& name)
{
    const QByteArray lockPath =
        QFile::encodeName(dir + QStringLiteral("/.") + name + QStringLiteral(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false; // no lock file: another program's link (socat, ...)
    const bool unheld = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return unheld;
}
#endif

} // namespace

QString virtualPortDir(bool create)
{
#ifdef Q_OS_UNIX
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QString base;
    if (!runtime.isEmpty()) {
        base = QString::fromLocal8Bit(runtime) + QStringLiteral("/telvora");
    } else {
        base = QStringLiteral("/tmp/telvora-%1").arg(::getuid());
    }
    const QString ports = base + QStringLiteral("/ports");
    if (create) {
        if (runtime.isEmpty() ? !makePrivateDir(base) : !makeOwnDir(base))
            return {};
        if (!makePrivateDir(ports))
            return {};
    }
    if (!isPrivateDir(base))
        return {};
    return isPrivateDir(ports) ? ports : QString();
#else
    Q_UNUSED(create);
    return {};
#endif
}

QStringList candidatePortNames()
{
    QStringList names;
#ifdef Q_OS_WIN
    for (int n = 1; n <= 16; ++n)
        names << QStringLiteral("COM%1").arg(n);
#else
    static const QRegularExpression serial(
        QStringLiteral("^(ttyS|ttyUSB|ttyACM|ttyAMA|ttyXRUSB|ttymxc|ttyO|ttySC|rfcomm)[0-9]+$"));
    const QStringList devices = QDir(QStringLiteral("/dev")).entryList(QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : devices) {
        if (serial.match(name).hasMatch())
            names << name;
    }
    const QString dir = virtualPortDir();
    if (!dir.isEmpty()) {
        const QFileInfoList links =
            QDir(dir).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo& link : links) {
            if (link.isSymLink() && isCharDevice(link.absoluteFilePath()) &&
                !names.contains(link.fileName()) && !isLeftByDeadSimulator(dir, link.fileName()))
                names << link.fileName();
        }
    }
#endif
    return names;
}

QString devicePath(const QString& portName)
{
#ifdef Q_OS_WIN
    return portName;
#else
    if (portName.isEmpty())
        return {}; // no port picked: not the folder /dev
    if (portName.startsWith(QLatin1Char('/'))) {
        const QString real = QFileInfo(portName).canonicalFilePath();
        return real.isEmpty() ? portName : real;
    }
    const QString dir = virtualPortDir();
    if (!dir.isEmpty() && !portName.contains(QLatin1Char('/'))) {
        const QFileInfo link(dir + QLatin1Char('/') + portName);
        if (link.isSymLink() && !isLeftByDeadSimulator(dir, portName)) {
            const QString real = link.canonicalFilePath();
            if (!real.isEmpty())
                return real;
        }
    }
    const QString dev = QStringLiteral("/dev/") + portName;
    const QString real = QFileInfo(dev).canonicalFilePath();
    return real.isEmpty() ? dev : real;
#endif
}

bool probePort(const QString& portName)
{
    // QSerialPort's open is exactly the exclusive open the programs use (lock file and
    // TIOCEXCL), so a port held by another program probes as busy.
    QSerialPort port;
    port.setPortName(devicePath(portName));
    if (!port.open(QIODevice::ReadWrite))
        return false;
    port.close();
    return true;
}

int sortedInsertPosition(const QStringList& list, const QString& name)
{
    int pos = 0;
    while (pos < list.size() && QString::compare(list.at(pos), name, Qt::CaseInsensitive) <= 0)
        ++pos;
    return pos;
}

void refreshPortList(QStringList& list, const QStringList& candidates,
                     const std::function<bool(const QString&)>& probe)
{
    for (const QString& name : candidates) {
        if (!probe(name)) {
            const int at = list.indexOf(name);
            if (at >= 0)
                list.removeAt(at);
        } else if (!list.contains(name)) {
            list.insert(sortedInsertPosition(list, name), name);
        }
    }
}

} // namespace telvora::ports

namespace telvora::ports {

void discoverPorts(QStringList& list)
{
    QStringList candidates = candidatePortNames();
    for (const QString& listed : std::as_const(list)) {
        if (!candidates.contains(listed))
            candidates << listed;
    }
    refreshPortList(list, candidates, probePort);
}

} // namespace telvora::ports
