#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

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
    struct Queue {
        QList<RecordedAnswer> turns;
        qint64 taken = 0;
    };
    QHash<QByteArray, Queue> m_queues;
    QList<QByteArray> m_order;
};

/// Reads a traffic log written by the programs, one JSON object per line, seen from the
/// program: {"dir":"tx"|"rx","t_us":N,"text":"...","kind":"frame"|"timeout"|"dropped",
/// "latency_us":N,...}. A tx frame is a command; the rx frame after it is its reply (latency
/// from "latency_us", else the two times); a "timeout" entry or the next command first makes
/// the turn a silent one. "dropped" entries (noise) and rx frames that follow no command are
/// left aside. Blank lines are skipped.
/// Nothing, with "NAME:LINE: reason" in `error`, for a line that is not such an object or a
/// log without any command.
std::optional<AnswerBook> parseTrafficLog(const QByteArray& data, const QString& name, QString* error);

/// The traffic log at `path`: a regular file (a FIFO or a device is refused without blocking).
std::optional<AnswerBook> readTrafficLog(const QString& path, QString* error);

} // namespace telvora::sim
