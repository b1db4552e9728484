#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace telvora::sim {

/// What a recorded module did at one turn of a command: its reply, or silence.
struct RecordedAnswer {
    QByteArray reply;     // the reply text without CR LF; empty = no reply came
    qint64 latencyUs = 0; // from the command to its reply, as the program saw it
};

/// Command text -> the answers a module gave to it, in the order they came. Plain logic; the
/// pty server asks it once for each command frame it hears.
class AnswerBook {
public:
    /// Appends the answer to the next turn of `command` (its text without CR LF).
    void record(const QByteArray& command, const RecordedAnswer& answer);

    /// The answer for this turn of `command`: the n-th time a command comes it gets the n-th
    /// recorded answer. Once they are used up it keeps getting the last reply it was given, so a
    /// polling program keeps showing the last recorded state. Silence for a command never recorded.
    RecordedAnswer next(const QByteArray& command);

    bool isEmpty() const { return m_queues.isEmpty(); }
    /// The recorded commands, in the order they first came.
    QList<QByteArray> commands() const { return m_order; }
    /// Every recorded turn of `command`.
    QList<RecordedAnswer> turns(const QByteArray& command) const;
    /// Turns of `command` handed out so far, the used-up repeats included.
    qint64 turnsTaken(const QByteArray& command) const;

    /// One line per command: its turns taken of those recorded.
    QString statusText() const;

private:
    // A long log repeats a few replies many times: each turn is an index into the command's
    // distinct replies and its latency, 8 bytes, whatever the reply's length.
    struct Turn {
        quint32 reply = 0; // 0: silence; else replies[reply - 1]
        qint32 latencyUs = 0;
    };
    struct Queue {
        QList<QByteArray> replies;
        QHash<QByteArray, quint32> replyNumbers; // reply -> its Turn::reply
        std::vector<Turn> turns;
        qint64 taken = 0;
    };
    static RecordedAnswer answer(const Queue& q, const Turn& t);
    QHash<QByteArray, Queue> m_queues;
    QList<QByteArray> m_order;
};

/// Reads a traffic log written by the programs, one JSON object per line, seen from the
/// program: {"dir":"tx"|"rx","t_us":N,"text":"...","kind":"frame"|"timeout"|"dropped"|"echo",
/// "latency_us":N,...}. A tx frame is a command; the rx frame after it is its reply (latency
/// from "latency_us", else the two times); a "timeout" entry or the next command first makes
/// the turn a silent one. "dropped" entries (noise), "echo" entries and rx frames that follow no command are
/// left aside. Blank lines are skipped.
/// Nothing, with "NAME:LINE: reason" in `error`, for a line that is not such an object or a
/// log without any command. A last line cut in the middle (no line end, not JSON) after whole
/// lines is left aside, with "NAME:LINE: ..." in `note`: a program stopped while writing it.
std::optional<AnswerBook> parseTrafficLog(const QByteArray& data, const QString& name, QString* error,
                                          QString* note = nullptr);

/// A log larger than this is refused before it is read.
constexpr qint64 kTrafficLogLimit = qint64(256) << 20;

/// A traffic log opened and looked at, not yet read: a regular file within the limit (a FIFO or
/// a device is refused without blocking), so a bad path fails at once, before the port exists.
class TrafficLogFile {
public:
    TrafficLogFile() = default;
    ~TrafficLogFile();
    TrafficLogFile(TrafficLogFile&& other) noexcept;
    TrafficLogFile& operator=(TrafficLogFile&& other) noexcept;
    TrafficLogFile(const TrafficLogFile&) = delete;

    static std::optional<TrafficLogFile> open(const QString& path, QString* error);
    qint64 size() const { return m_size; }
    /// Reads it line by line: memory grows with the commands and turns learned, never with the
    /// file. Errors and notes as parseTrafficLog's, after "cannot replay: " for a read error.
    std::optional<AnswerBook> read(QString* error, QString* note = nullptr);

private:
    int m_fd = -1;
    qint64 m_size = 0;
    QString m_path;
};

/// The traffic log at `path`, opened and read.
std::optional<AnswerBook> readTrafficLog(const QString& path, QString* error, QString* note = nullptr);

} // namespace telvora::sim
