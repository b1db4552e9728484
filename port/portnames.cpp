#include "port/portnames.h"

#include "port/netaddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSet>
#include <QtGlobal>

#include <algorithm>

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

PortRoots PortRoots::system()
{
    PortRoots roots;
    roots.virtualDir = virtualPortDir();
    return roots;
}

namespace {

#ifndef Q_OS_WIN
// A stable name of the by-id folder and the kernel device its link names ("ttyUSB0").
struct StableName {
    QString name;
    QString kernelName;
};

// The by-id links whose device is there, sorted by name; a kernel device with several
// links keeps the first.
QList<StableName> stableNames(const PortRoots& roots)
{
    QList<StableName> out;
    if (roots.byId.isEmpty())
        return out;
    const QFileInfoList links = QDir(roots.byId).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot,
                                                               QDir::Name);
    for (const QFileInfo& link : links) {
        if (!link.isSymLink() || !isCharDevice(link.absoluteFilePath()))
            continue; // the adapter was unplugged, and udev has not yet removed the link
        // One step only: the kernel name is the link's own target ("../../ttyUSB0").
        const QString kernelName = QFileInfo(link.symLinkTarget()).fileName();
        const bool taken = std::any_of(out.cbegin(), out.cend(),
                                       [&](const StableName& s) { return s.kernelName == kernelName; });
        if (!taken)
            out.append({link.fileName(), kernelName});
    }
    return out;
}

QString itemTextOf(const StableName& stable)
{
    return QStringLiteral("%1 (%2)").arg(stable.name, stable.kernelName);
}

// The link of a virtual port the folder offers: a link that a killed simulator left is none.
QString virtualLink(const QString& name, const PortRoots& roots)
{
    if (roots.virtualDir.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QFileInfo link(roots.virtualDir + QLatin1Char('/') + name);
    if (!link.isSymLink() || isLeftByDeadSimulator(roots.virtualDir, name))
        return {};
    return link.absoluteFilePath();
}

QString byIdLink(const QString& name, const PortRoots& roots)
{
    if (roots.byId.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QFileInfo link(roots.byId + QLatin1Char('/') + name);
    return link.isSymLink() ? link.absoluteFilePath() : QString();
}

// The kernel device behind a port name: the by-id link's target or the name itself.
QString kernelNameOf(const QString& name, const PortRoots& roots)
{
    const QString link = byIdLink(name, roots);
    return link.isEmpty() ? name : QFileInfo(QFileInfo(link).symLinkTarget()).fileName();
}
#endif

} // namespace

QStringList candidatePortNames(const PortRoots& roots)
{
    QStringList names;
#ifdef Q_OS_WIN
    Q_UNUSED(roots);
    for (int n = 1; n <= 16; ++n)
        names << QStringLiteral("COM%1").arg(n);
#else
    static const QRegularExpression serial(
        QStringLiteral("^(ttyS|ttyUSB|ttyACM|ttyAMA|ttyXRUSB|ttymxc|ttyO|ttySC|rfcomm)[0-9]+$"));
    const QList<StableName> stable = stableNames(roots);
    QStringList kernelNames;
    for (const StableName& s : stable) {
        names << itemTextOf(s);
        kernelNames << s.kernelName;
    }
    const QStringList devices = QDir(roots.dev).entryList(QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : devices) {
        if (serial.match(name).hasMatch() && !kernelNames.contains(name))
            names << name;
    }
    if (!roots.virtualDir.isEmpty()) {
        const QFileInfoList links =
            QDir(roots.virtualDir).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo& link : links) {
            if (link.isSymLink() && isCharDevice(link.absoluteFilePath()) && !names.contains(link.fileName()) &&
                !kernelNames.contains(link.fileName()) && !isLeftByDeadSimulator(roots.virtualDir, link.fileName()))
                names << link.fileName();
        }
    }
#endif
    return names;
}

QString portNameOf(const QString& itemText)
{
    // Only the by-id form carries a suffix; its names never hold blanks or brackets.
    static const QRegularExpression labelled(QStringLiteral("^([^\\s()]+) \\([^\\s()/]+\\)$"));
    const QRegularExpressionMatch m = labelled.match(itemText);
    return m.hasMatch() ? m.captured(1) : itemText;
}

int indexOfPort(const QStringList& items, const QString& portName)
{
    for (int i = 0; i < items.size(); ++i) {
        if (portNameOf(items.at(i)) == portName)
            return i;
    }
    return -1;
}

QString devicePath(const QString& portName, const PortRoots& roots)
{
#ifdef Q_OS_WIN
    Q_UNUSED(roots);
    return portName;
#else
    const QString name = portNameOf(portName);
    if (name.isEmpty())
        return {}; // no port picked: not the folder /dev
    if (net::isNetworkPortName(name))
        return name; // a gateway has no device here
    if (name.startsWith(QLatin1Char('/'))) {
        const QString real = QFileInfo(name).canonicalFilePath();
        return real.isEmpty() ? name : real;
    }
    for (const QString& link : {virtualLink(name, roots), byIdLink(name, roots)}) {
        if (link.isEmpty())
            continue;
        const QString real = QFileInfo(link).canonicalFilePath();
        return real.isEmpty() ? link : real;
    }
    const QString dev = roots.dev + QLatin1Char('/') + name;
    const QString real = QFileInfo(dev).canonicalFilePath();
    return real.isEmpty() ? dev : real;
#endif
}

namespace {

PortFacts factsOf(const QString& portName, const PortRoots& roots, const QList<QSerialPortInfo>& known)
{
    PortFacts facts;
    const QString name = portNameOf(portName);
    facts.devicePath = devicePath(name, roots);
#ifdef Q_OS_WIN
    const QString kernelName = name;
#else
    facts.isVirtual = !virtualLink(name, roots).isEmpty();
    if (facts.isVirtual)
        return facts; // a pty knows nothing more worth showing
    const QString kernelName = kernelNameOf(name, roots);
    if (!roots.sysTty.isEmpty()) {
        const QFileInfo driver(roots.sysTty + QLatin1Char('/') + kernelName + QStringLiteral("/device/driver"));
        if (driver.isSymLink())
            facts.driver = QFileInfo(driver.symLinkTarget()).fileName();
    }
#endif
    for (const QSerialPortInfo& info : known) {
        if (info.portName() != kernelName)
            continue;
        facts.manufacturer = info.manufacturer();
        facts.description = info.description();
        if (info.hasVendorIdentifier())
            facts.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            facts.productId = info.productIdentifier();
        facts.serialNumber = info.serialNumber();
        break;
    }
    return facts;
}

} // namespace

PortFacts portFacts(const QString& portName, const PortRoots& roots, const QList<QSerialPortInfo>& known)
{
    return factsOf(portName, roots, known);
}

PortFacts portFacts(const QString& portName, const PortRoots& roots)
{
    return factsOf(portName, roots, QSerialPortInfo::availablePorts());
}

QString detailsText(const PortFacts& facts)
{
    if (facts.isVirtual)
        return QCoreApplication::translate("PortDetails", "Virtual port -> %1").arg(facts.devicePath);
    QStringList lines;
    auto add = [&lines](const char* label, const QString& value) {
        if (!value.isEmpty())
            lines << QStringLiteral("%1: %2").arg(QCoreApplication::translate("PortDetails", label), value);
    };
    auto hex4 = [](quint16 id) { return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')); };
    add(QT_TRANSLATE_NOOP("PortDetails", "Device"), facts.devicePath);
    add(QT_TRANSLATE_NOOP("PortDetails", "Manufacturer"), facts.manufacturer);
    add(QT_TRANSLATE_NOOP("PortDetails", "Product"), facts.description);
    if (facts.vendorId != 0 || facts.productId != 0) {
        add(QT_TRANSLATE_NOOP("PortDetails", "USB vendor id"), hex4(facts.vendorId));
        add(QT_TRANSLATE_NOOP("PortDetails", "USB product id"), hex4(facts.productId));
    }
    add(QT_TRANSLATE_NOOP("PortDetails", "Serial number"), facts.serialNumber);
    add(QT_TRANSLATE_NOOP("PortDetails", "Driver"), facts.driver);
    return lines.join(QLatin1Char('\n'));
}

bool probePort(const QString& portName, const PortRoots& roots)
{
    // QSerialPort's open is exactly the exclusive open the programs use (lock file and
    // TIOCEXCL), so a port held by another program probes as busy.
    QSerialPort port;
    port.setPortName(devicePath(portName, roots));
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
