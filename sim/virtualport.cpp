#include "sim/virtualport.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telvora::sim {

namespace {

struct PortText {
    Q_DECLARE_TR_FUNCTIONS(PortText)
};

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The port list takes a shared lock for a moment to tell a live simulator from a dead one:
// wait that out; a running simulator holds its lock for good.
bool lockSoon(int fd)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        ::usleep(5000);
    }
    return false;
}

} // namespace

VirtualPortLink::~VirtualPortLink()
{
    remove();
}

bool VirtualPortLink::isValidName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64 || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                        (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                        c == QLatin1Char('_') || c == QLatin1Char('.');
        if (!ok)
            return false;
    }
    return true;
}

bool VirtualPortLink::create(const QString& folder, const QString& name, const QString& target,
                             QString* error)
{
    bool leftByDeadSimulator = false;
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        if (m_lockFd >= 0) {
            // A lock file we made ourselves must not look like a dead simulator's later.
            if (!m_lockPath.isEmpty() && !leftByDeadSimulator)
                ::unlink(m_lockPath.constData());
            ::close(m_lockFd);
        }
        m_lockFd = -1;
        m_lockPath.clear();
        return false;
    };
    remove();
    if (!isValidName(name))
        return fail(PortText::tr("\"%1\" is not a usable port name (letters, digits, - _ .)").arg(name));
    if (folder.isEmpty())
        return fail(PortText::tr("no private folder for virtual ports"));

    const QByteArray lockPath =
        QFile::encodeName(folder + QStringLiteral("/.") + name + QStringLiteral(".lock"));
    // A lock file without a holder is what a killed simulator leaves behind.
    leftByDeadSimulator = ::access(lockPath.constData(), F_OK) == 0;
    for (int attempt = 0;; ++attempt) {
        m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_lockFd < 0)
            return fail(PortText::tr("cannot lock %1: %2").arg(QFile::decodeName(lockPath), systemError()));
        if (!lockSoon(m_lockFd))
            return fail(PortText::tr("%1 is served by another simulator that is still running").arg(name));
        // The holder before us may have removed the file between our open and our lock.
        struct stat held {
        }, named{};
        if (::fstat(m_lockFd, &held) == 0 && ::stat(lockPath.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            break;
        ::close(m_lockFd);
        m_lockFd = -1;
        if (attempt == 5)
            return fail(PortText::tr("cannot lock %1").arg(QFile::decodeName(lockPath)));
    }
    m_lockPath = lockPath;

    const QString linkPath = folder + QLatin1Char('/') + name;
    const QByteArray link = QFile::encodeName(linkPath);
    struct stat st {};
    if (::lstat(link.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return fail(PortText::tr("%1 exists and is not a link").arg(linkPath));
        struct stat dev {};
        const bool deviceExists = ::stat(link.constData(), &dev) == 0;
        // A link whose device is gone is stale; one a dead simulator left may point to a
        // pty number that has been reused. Any other live link belongs to another program.
        if (deviceExists && !leftByDeadSimulator)
            return fail(PortText::tr("%1 already names %2").arg(name, QFile::symLinkTarget(linkPath)));
        if (::unlink(link.constData()) != 0)
            return fail(PortText::tr("cannot replace %1: %2").arg(linkPath, systemError()));
    }
    if (::symlink(QFile::encodeName(target).constData(), link.constData()) != 0)
        return fail(PortText::tr("cannot create %1: %2").arg(linkPath, systemError()));
    m_linkPath = linkPath;
    m_target = target;
    return true;
}

void VirtualPortLink::remove()
{
    if (!m_linkPath.isEmpty()) {
        // Only our own link: never one that another program put there since.
        char buf[4096];
        const QByteArray link = QFile::encodeName(m_linkPath);
        const ssize_t n = ::readlink(link.constData(), buf, sizeof buf - 1);
        if (n > 0 && QFile::decodeName(QByteArray(buf, int(n))) == m_target)
            ::unlink(link.constData());
        m_linkPath.clear();
        m_target.clear();
    }
    if (m_lockFd >= 0) {
        ::unlink(m_lockPath.constData()); // while still locked; see the check in create()
        ::close(m_lockFd);
    }
    m_lockFd = -1;
    m_lockPath.clear();
}

} // namespace telvora::sim
