#include "safefile.h"

#include "wholefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telvora::sim::safefile {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

QString tooLarge(const QString& path, qint64 limit)
{
    return QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(limit);
}

// The reason a file of this kind and size is refused, or nothing.
QString refusal(const QString& path, const struct stat& st, qint64 limit)
{
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 is %2, not a regular file").arg(path, kindOf(st.st_mode));
    if (st.st_size > limit)
        return tooLarge(path, limit);
    return {};
}

} // namespace

DataFile inspect(const QString& path, qint64 limit)
{
    DataFile file;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        const int code = errno;
        const QString folder = QFileInfo(path).absolutePath();
        struct stat dir {};
        if (code != ENOENT) {
            file.error = QStringLiteral("%1: %2").arg(path, systemError(code));
        } else if (::stat(QFile::encodeName(folder).constData(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
            file.error = QStringLiteral("%1: the folder %2 does not exist").arg(path, folder);
        } else {
            file.usable = true;
            file.target = path;
        }
        return file;
    }
    file.target = path;
    if (S_ISLNK(st.st_mode)) {
        // The link stays; the file it names is read and replaced. A link to nothing is
        // refused rather than followed to create a file somewhere else.
        char real[PATH_MAX];
        if (!::realpath(name.constData(), real)) {
            const int code = errno;
            file.error = code == ENOENT ? QStringLiteral("%1 is a link to %2, which does not exist")
                                              .arg(path, QFile::symLinkTarget(path))
                         : code == ELOOP ? QStringLiteral("%1 is a loop of links").arg(path)
                                         : QStringLiteral("%1: %2").arg(path, systemError(code));
            return file;
        }
        file.target = QFile::decodeName(real);
        if (::stat(real, &st) != 0) {
            file.error = QStringLiteral("%1: %2").arg(path, systemError(errno));
            return file;
        }
    }
    file.error = refusal(path, st, limit);
    file.usable = file.exists = file.error.isEmpty();
    return file;
}

bool readRegularFile(const QString& path, qint64 limit, QByteArray* data, QString* error)
{
    RegularFileRead file = telvora::readRegularFile(path, limit);
    QString why;
    switch (file.outcome) {
    case RegularFileRead::Outcome::Read:
        *data = std::move(file.data);
        return true;
    case RegularFileRead::Outcome::NotRegular:
        why = QStringLiteral("%1 is %2, not a regular file").arg(path, kindOf(file.mode));
        break;
    case RegularFileRead::Outcome::TooLarge:
        why = tooLarge(path, limit);
        break;
    case RegularFileRead::Outcome::Missing:
    case RegularFileRead::Outcome::Failed:
        why = QStringLiteral("%1: %2").arg(path, file.systemError);
        break;
    }
    if (error)
        *error = why;
    return false;
}

LogSink::~LogSink()
{
    close();
}

bool LogSink::openPath(const QString& path, QString* error)
{
    close();
    if (path == QLatin1String("-")) {
        openDescriptor(STDOUT_FILENO, QStringLiteral("standard output"));
        return true;
    }
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("cannot use the log %1").arg(why);
        return false;
    };
    // Look before opening: opening a FIFO waits for a reader, opening a device may act on it.
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(QStringLiteral("%1: it is %2, not a regular file (\"-\" is standard output)")
                        .arg(path, kindOf(st.st_mode)));
    const int fd =
        ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(QStringLiteral("%1: %2").arg(path, systemError(errno)));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("%1: it is not a regular file").arg(path));
    }
    openDescriptor(fd, path);
    m_ownsFd = true;
    return true;
}

void LogSink::openDescriptor(int fd, const QString& name)
{
    close();
    m_fd = fd;
    m_ownsFd = false;
    m_failed = false;
    m_name = name;
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void LogSink::close()
{
    if (m_ownsFd && m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_ownsFd = false;
    if (isOpen())
        QIODevice::close();
}

qint64 LogSink::writeData(const char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : EIO;
            if (!m_failed && onFirstFailure)
                onFirstFailure(QStringLiteral("cannot write the log %1: %2; later failures are not reported")
                                   .arg(m_name, systemError(code)));
            m_failed = true;
            return -1;
        }
        done += n;
    }
    return done;
}

} // namespace telvora::sim::safefile
