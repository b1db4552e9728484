#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace telvora {

/// What a file that is not a regular one is, for a message: "a FIFO", "a folder", ...
QString fileKindText(unsigned int mode);
/// The system's text for an errno value.
QString systemErrorText(int code);

/// A log of whole lines: a regular file appended to, or standard output for "-". It never
/// blocks and never leaves half a line:
/// - a file that cannot take a line (full disk, file-size limit) is cut back to its last whole
///   line, and logging stops;
/// - standard output that is a pipe or terminal nobody reads drops (and counts) the lines it
///   cannot take now, and takes lines again once it drains.
/// Each of the two is reported once through `onProblem`.
class LineLog {
public:
    LineLog() = default;
    ~LineLog();
    LineLog(const LineLog&) = delete;
    LineLog& operator=(const LineLog&) = delete;

    /// "-" is standard output; any other path must be a regular file or none yet. It is opened
    /// without blocking and then looked at, so a FIFO, a device or a folder is refused and
    /// nothing waits. False with the reason (the path in it) in `error`.
    bool open(const QString& path, QString* error);
    /// Writes to `fd`, which stays the caller's; `name` is for the messages.
    void openDescriptor(int fd, const QString& name);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    QString name() const { return m_name; }
    /// How the messages call it ("standard output"); "the log ..." when not set.
    void setDescription(const QString& what) { m_description = what; }

    enum class Outcome { Written, Dropped, Failed };
    /// Writes `line` (its newline included) whole, or not at all.
    Outcome writeLine(const QByteArray& line);

    /// A write failed: nothing more is written.
    bool failed() const { return m_failed; }
    /// The errno of the write that failed; 0 while none did.
    int errorCode() const { return m_errorCode; }
    /// Lines an output that was not taking them lost.
    qint64 droppedLines() const { return m_dropped; }

    std::function<void(const QString&)> onProblem;

private:
    bool flushPending();
    QString what() const; ///< "the log PATH", "the log on standard output"
    Outcome fail(int code);

    int m_fd = -1;
    bool m_ownsFd = false;
    bool m_regular = false;
    bool m_failed = false;
    int m_errorCode = 0;
    qint64 m_dropped = 0;
    QByteArray m_pending; ///< the rest of a line a pipe took only in part
    QString m_name;
    QString m_description;
};

} // namespace telvora
