/*
 * Replaces whole files through QSaveFile and reads whole regular files under a size limit. On the
 * reading side readRegularFile makes the system calls and reports an outcome with its details, and
 * readSmallFile turns that into either the bytes or a sentence for the user. Messages leave out
 * the path, so the caller has to add it. The functions share no state.
 */
#include "files/wholefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telvora {

bool writeWholeFile(const QString& path, const QByteArray& data, QString* problem)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // Flushed here: commit() ignores a failing flush of its buffer and would put a
        // truncated file in place of the old one.
        errno = 0;
        // The chain stops at the first step that fails, so no later step can run over the errno
        // that is read below.
        if (file.write(data) == data.size() && file.flush() && file.commit())
            return true;
        // Taken before the cancel, which puts its own words in errorString().
        const int code = errno;
        const QString reason = file.errorString();
        file.cancelWriting();
        // Only a full disk, a file-size limit or a quota is worded from errno; with any other
        // code, zero included, Qt's own reason stands.
        if (problem)
            *problem = code == ENOSPC || code == EFBIG || code == EDQUOT
                           ? QString::fromLocal8Bit(std::strerror(code))
                           : reason;
        return false;
    }
    if (problem)
        *problem = file.errorString();
    return false;
}

RegularFileRead readRegularFile(const QString& path, qint64 limit)
{
    RegularFileRead file;
    // O_NOCTTY keeps a terminal at this path from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.outcome = errno == ENOENT ? RegularFileRead::Outcome::Missing : RegularFileRead::Outcome::Failed;
        file.systemError = QString::fromLocal8Bit(std::strerror(errno));
        return file;
    }
    struct stat st {};
    // When fstat fails the outcome keeps its default, Failed, so the read loop is skipped and only
    // the close is left to do.
    if (::fstat(fd, &st) != 0) {
        file.systemError = QString::fromLocal8Bit(std::strerror(errno));
    } else if (!S_ISREG(st.st_mode)) {
        file.outcome = RegularFileRead::Outcome::NotRegular;
        file.mode = st.st_mode;
    } else if (st.st_size > limit) {
        file.outcome = RegularFileRead::Outcome::TooLarge;
        file.size = st.st_size;
    } else {
        file.outcome = RegularFileRead::Outcome::Read;
    }
    // Ends at end of file or as soon as the outcome changes. With a limit of 10, a file that had
    // 10 bytes at fstat and has 12 now is read as 12 bytes and becomes TooLarge; size is then what
    // was read so far, which may be less than the whole file.
    while (file.outcome == RegularFileRead::Outcome::Read) {
        // One byte beyond the limit tells a file that grew since.
        char buf[65536];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            break;
        if (n < 0) {
            file.outcome = RegularFileRead::Outcome::Failed;
            file.systemError = QString::fromLocal8Bit(std::strerror(errno));
        } else if (file.data.append(buf, qsizetype(n)).size() > limit) {
            file.outcome = RegularFileRead::Outcome::TooLarge;
            file.size = file.data.size();
        }
    }
    ::close(fd);
    // Drops a partial read, so callers find bytes only with the outcome Read.
    if (file.outcome != RegularFileRead::Outcome::Read)
        file.data.clear();
    return file;
}

std::optional<QByteArray> readSmallFile(const QString& path, qint64 maxBytes, const QString& kind, QString* problem)
{
    RegularFileRead file = readRegularFile(path, maxBytes);
    QString why;
    switch (file.outcome) {
    case RegularFileRead::Outcome::Read:
        // An empty file gives an empty array here, which is not the same as nullopt.
        return std::move(file.data);
    case RegularFileRead::Outcome::Missing:
        why = QCoreApplication::translate("FileErrors", "no such file");
        break;
    case RegularFileRead::Outcome::NotRegular:
        why = S_ISDIR(file.mode) ? QCoreApplication::translate("FileErrors", "is a folder, not %1").arg(kind)
                                 : QCoreApplication::translate("FileErrors", "is not a regular file");
        break;
    case RegularFileRead::Outcome::TooLarge:
        why = QCoreApplication::translate("FileErrors", "is too large to be %1 (%2 bytes)")
                  .arg(kind)
                  .arg(file.size);
        break;
    case RegularFileRead::Outcome::Failed:
        why = file.systemError;
        break;
    }
    if (problem)
        *problem = why;
    return std::nullopt;
}

} // namespace telvora
