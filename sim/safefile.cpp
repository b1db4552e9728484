/*
 * Decides which paths the simulator may read, replace or log to, turning each refusal into a
 * translated message. Inspecting a path and reading it are separate steps: the first works from
 * file status alone and also yields the link-free target that a later write should use, the second
 * fetches the bytes under the same kind of size limit. The log sink is a thin QIODevice over a
 * LineLog, so code that writes to a device gets whole-line logging; it must be opened before
 * writing and counts the lines that did not get through.
 */
#include "sim/safefile.h"

#include "files/linelog.h"
#include "files/wholefile.h"

#include <QCoreApplication>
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

struct FileText {
    Q_DECLARE_TR_FUNCTIONS(FileText)
};

QString tooLarge(const QString& path, qint64 limit)
{
    return FileText::tr("%1 is larger than %2 bytes").arg(path).arg(limit);
}

// The reason a file of this kind and size is refused, or nothing.
QString refusal(const QString& path, const struct stat& st, qint64 limit)
{
    if (!S_ISREG(st.st_mode))
        return FileText::tr("%1 is %2, not a regular file").arg(path, fileKindText(st.st_mode));
    // The limit itself is still allowed: with 1048576, a file of 1048576 bytes passes and one of
    // 1048577 is refused.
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
        // Kept at once, because the folder check below makes system calls that can overwrite
        // errno.
        const int code = errno;
        const QString folder = QFileInfo(path).absolutePath();
        struct stat dir {};
        if (code != ENOENT) {
            file.error = QStringLiteral("%1: %2").arg(path, systemErrorText(code));
        } else if (::stat(QFile::encodeName(folder).constData(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
            file.error = FileText::tr("%1: the folder %2 does not exist").arg(path, folder);
        } else {
            // Nothing is there yet but the folder is, so the path can be used while `exists` stays
            // false.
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
            file.error = code == ENOENT ? FileText::tr("%1 is a link to %2, which does not exist")
                                              .arg(path, QFile::symLinkTarget(path))
                         : code == ELOOP ? FileText::tr("%1 is a loop of links").arg(path)
                                         : QStringLiteral("%1: %2").arg(path, systemErrorText(code));
            return file;
        }
        file.target = QFile::decodeName(real);
        // Overwrites the link's own status with that of the file it leads to, so the type and size
        // checks below judge that file.
        if (::stat(real, &st) != 0) {
            file.error = QStringLiteral("%1: %2").arg(path, systemErrorText(errno));
            return file;
        }
    }
    file.error = refusal(path, st, limit);
    file.usable = file.exists = file.error.isEmpty();
    return file;
}

bool readRegularFile(const QString& path, qint64 limit, QByteArray* data, QString* error)
{
    // The qualifier is needed: inside this namespace the plain name finds this function, not the
    // one from files/wholefile.h. `data` is assigned only on success.
    RegularFileRead file = telvora::readRegularFile(path, limit);
    QString why;
    switch (file.outcome) {
    case RegularFileRead::Outcome::Read:
        *data = std::move(file.data);
        return true;
    case RegularFileRead::Outcome::NotRegular:
        why = FileText::tr("%1 is %2, not a regular file").arg(path, fileKindText(file.mode));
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
    // Looks up `onFirstFailure` when a problem comes, not now, so it may be set or changed after
    // opening. The lambda holds `this`, which stays valid because the sink cannot be copied.
    m_log.onProblem = [this](const QString& why) {
        if (onFirstFailure)
            onFirstFailure(why);
    };
    if (!m_log.open(path, error))
        return false;
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

void LogSink::openDescriptor(int fd, const QString& name)
{
    close();
    m_log.onProblem = [this](const QString& why) {
        if (onFirstFailure)
            onFirstFailure(why);
    };
    m_log.openDescriptor(fd, name);
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void LogSink::close()
{
    m_log.close();
    if (isOpen())
        QIODevice::close();
}

qint64 LogSink::writeData(const char* data, qint64 size)
{
    // The server hands over one whole line per write.
    const LineLog::Outcome outcome = m_log.writeLine(QByteArray(data, qsizetype(size)));
    if (outcome != LineLog::Outcome::Written)
        ++m_lost;
    // A dropped line counts as lost but is reported as written, so the writer carries on; only a
    // failed log returns -1.
    return outcome == LineLog::Outcome::Failed ? -1 : size;
}

} // namespace telvora::sim::safefile
