/*
 * Writes log lines to one descriptor and reports lines that are dropped or fail. open() picks the
 * descriptor and hands it to openDescriptor(), which notes whether it is a regular file;
 * writeLine() chooses its path by that flag. An output that is not a regular file may take a line
 * in part, and flushPending() sends the rest ahead of the next line. Write errors end in fail(),
 * after which writeLine() refuses every line until close() resets the state; open() and
 * openDescriptor() both begin with that reset.
 */
#include "files/linelog.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telvora {

QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString fileKindText(unsigned int mode)
{
    if (S_ISDIR(mode))
        return QCoreApplication::translate("LineLog", "a folder");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("LineLog", "a FIFO");
    if (S_ISCHR(mode))
        return QCoreApplication::translate("LineLog", "a character device");
    if (S_ISBLK(mode))
        return QCoreApplication::translate("LineLog", "a block device");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("LineLog", "a socket");
    return QCoreApplication::translate("LineLog", "not a regular file");
}

namespace {

// While it lives a write to a pipe whose reader went away fails with EPIPE, which is
// reported, instead of raising a SIGPIPE that would end the program without a word.
class NoBrokenPipeSignal {
public:
    NoBrokenPipeSignal()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE that was pending before belongs to someone else; noting it here keeps the
        // destructor from swallowing it.
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~NoBrokenPipeSignal()
    {
        sigset_t pending;
        sigpending(&pending);
        // A write that fails with EPIPE leaves its SIGPIPE pending while the signal is blocked. It
        // must be taken before the old mask returns, or it would be delivered at that moment. The
        // zero timeout keeps sigtimedwait() from waiting.
        if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            sigtimedwait(&m_pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    NoBrokenPipeSignal(const NoBrokenPipeSignal&) = delete;
    NoBrokenPipeSignal& operator=(const NoBrokenPipeSignal&) = delete;

private:
    sigset_t m_pipe{};
    sigset_t m_old{};
    bool m_wasPending = false;
};

} // namespace

LineLog::~LineLog()
{
    close();
}

bool LineLog::open(const QString& path, QString* error)
{
    close();
    if (path == QLatin1String("-")) {
        struct stat st {};
        // A regular file keeps descriptor 1 itself and so the offset shared with other writers.
        // Opened anew through /proc it would start at offset 0 and write over what is there.
        if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
            openDescriptor(STDOUT_FILENO, QStringLiteral("standard output"));
            return true;
        }
        // A pipe or terminal: a description of its own, so that not blocking on it changes
        // nothing for whoever else writes there.
        const int fd = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            openDescriptor(fd, QStringLiteral("standard output"));
            m_ownsFd = true;
        } else {
            // Some outputs, a socket for one, cannot be opened through /proc. Descriptor 1 is then
            // used as it is, and m_ownsFd stays false, which makes writeLine() poll before it
            // writes a line.
            openDescriptor(STDOUT_FILENO, QStringLiteral("standard output"));
        }
        return true;
    }
    const auto refuse = [&](const QString& why) {
        if (error)
            *error = QCoreApplication::translate("LineLog", "cannot open log file %1: %2").arg(path, why);
        return false;
    };
    const auto notRegular = [&](mode_t mode) {
        return refuse(
            QCoreApplication::translate("LineLog", "it is %1, not a regular file (\"-\" is standard output)")
                .arg(fileKindText(mode)));
    };
    // Look before opening (opening a device may act on it), then look at what was opened.
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // A failing stat() is not an error yet: the file may not exist, and open() below either
    // creates it or gives the errno to report.
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return notRegular(st.st_mode);
    const int fd =
        ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return refuse(systemErrorText(errno));
    // The name may lead to something else by now than when stat() looked, so the descriptor that
    // was opened decides.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular(st.st_mode);
    }
    openDescriptor(fd, path);
    // Set after openDescriptor(), because the close() in there clears it.
    m_ownsFd = true;
    return true;
}

// The fd must not be one this object owns already, since close() runs first and would close it.
void LineLog::openDescriptor(int fd, const QString& name)
{
    close();
    struct stat st {};
    m_fd = fd;
    m_regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    m_name = name;
}

// The name, the description and onProblem outlive a close. Clearing m_failed and m_dropped lets
// both problems be reported again for the next output, and m_fd = -1 makes a second call harmless.
void LineLog::close()
{
    if (m_ownsFd && m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_ownsFd = false;
    m_regular = false;
    m_failed = false;
    m_errorCode = 0;
    m_dropped = 0;
    m_pending.clear();
}

QString LineLog::what() const
{
    if (!m_description.isEmpty())
        return m_description;
    return m_name == QLatin1String("standard output")
               ? QCoreApplication::translate("LineLog", "the log on standard output")
               : QCoreApplication::translate("LineLog", "the log %1").arg(m_name);
}

// Only the first failure stores its code and calls onProblem; the code is stored before the call,
// so the callback can already read errorCode().
LineLog::Outcome LineLog::fail(int code)
{
    if (!m_failed) {
        m_errorCode = code;
        if (onProblem)
            onProblem(QCoreApplication::translate("LineLog", "cannot write %1: %2; logging stopped")
                          .arg(what(), systemErrorText(code)));
    }
    m_failed = true;
    return Outcome::Failed;
}

// True once nothing is left over. False has two meanings, which writeLine() tells apart by
// m_failed: the output is full for now, or the write failed.
bool LineLog::flushPending()
{
    while (!m_pending.isEmpty()) {
        const ssize_t n = ::write(m_fd, m_pending.constData(), size_t(m_pending.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        // A write of 0 bytes sets no errno, so EIO stands in for it; going round again could loop
        // forever.
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            return false;
        }
        m_pending.remove(0, n);
    }
    return true;
}

LineLog::Outcome LineLog::writeLine(const QByteArray& line)
{
    if (m_fd < 0 || m_failed)
        return Outcome::Failed;
    const auto dropped = [this] {
        // The old count is compared, so only the first drop is reported. The count is not reset
        // when the output drains, and a later full spell adds to it silently.
        if (m_dropped++ == 0 && onProblem)
            onProblem(QCoreApplication::translate(
                          "LineLog",
                          "%1 is not being read (a full pipe?): lines are dropped and counted while "
                          "it stays full")
                          .arg(what()));
        return Outcome::Dropped;
    };
    if (!m_regular) {
        const NoBrokenPipeSignal quiet;
        if (!flushPending())
            return m_failed ? Outcome::Failed : dropped();
        // Without a description of its own the output is asked first, so the write cannot wait.
        pollfd p{m_fd, POLLOUT, 0};
        // An error or hang-up without POLLOUT means the reader is gone and stops logging. No event
        // at all only means a full output, and costs just this line.
        if (!m_ownsFd && (::poll(&p, 1, 0) != 1 || !(p.revents & POLLOUT)))
            return (p.revents & (POLLERR | POLLHUP)) ? fail(EPIPE) : dropped();
        ssize_t n;
        do
            n = ::write(m_fd, line.constData(), size_t(line.size()));
        while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return dropped();
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        // A pipe took part of a long line: the rest goes first next time, never a cut line.
        m_pending = line.mid(n);
        // A line taken in part counts as written too: of 70000 bytes with n = 65536, the last 4464
        // wait in m_pending.
        return Outcome::Written;
    }
    const int flags = ::fcntl(m_fd, F_GETFL);
    // With O_APPEND writes land at the end whatever the offset says, so the end is where this line
    // starts; otherwise it is the current offset. If lseek() fails, before is -1 and nothing is
    // cut back.
    const off_t before = ::lseek(m_fd, 0, (flags >= 0 && (flags & O_APPEND)) ? SEEK_END : SEEK_CUR);
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(m_fd, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved first, as ftruncate() and lseek() may change errno. With before = 1000 and 30
            // of 80 bytes written, the file shrinks from 1030 to 1000; the offset has to be moved
            // back as well, since ftruncate() leaves it at 1030 and a later write there would
            // leave a gap of zero bytes.
            const int code = n < 0 ? errno : EIO;
            // The part that fitted goes again: the log ends with a whole line.
            if (before >= 0 && done > 0 && ::ftruncate(m_fd, before) == 0)
                ::lseek(m_fd, before, SEEK_SET);
            return fail(code);
        }
        done += n;
    }
    return Outcome::Written;
}

} // namespace telvora
