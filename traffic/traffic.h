#pragma once

#include "traffic/framewords.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

// What went over the line, as one program saw it: the frames it sent, the replies its
// receiver handed on, the bytes the receiver threw away and the waits that ran out. The
// windows' traffic view, the status bar, the session logs and the command line's --log all
// read this one recorder; it has no widgets.
namespace telvora::traffic {

enum class Kind {
    Frame,   ///< a frame sent or a reply received
    Timeout, ///< the command before got no reply in time
    Dropped, ///< bytes the receiver threw away (noise, an over-long run, control characters)
    Echo,    ///< what the adapter handed back of a frame sent: no drop, no reply
};
constexpr int kKindCount = 4;

/// "frame", "timeout", "dropped", "echo": the log's names.
QString kindName(Kind kind);

struct Entry {
    quint64 serial = 0; ///< running number since the recorder was made; never reused, not reset by clear()
    qint64 tUs = 0;     ///< CLOCK_MONOTONIC, microseconds
    Kind kind = Kind::Frame;
    bool sent = false;     ///< the program sent it ("tx"); else it came from the line ("rx")
    QString text;          ///< one character per wire byte; sent frames keep their CR LF
    QString decoded;       ///< the frame in words, made when the entry is first read; empty when it means nothing
    qint64 latencyUs = -1; ///< a reply: time since the command it answers; -1 when not paired
    qint64 omitted = 0;    ///< bytes thrown away that were counted but not kept in `text`
    bool unworded = false; ///< a frame whose words are still to be made
    Protocol spoken = Protocol::None; ///< the protocol spoken when it was recorded
};

/// Monotonic time in microseconds, the clock of every entry (and of the simulator's log).
qint64 monotonicUs();

/// The log's JSON line for an entry, newline included:
/// {"dir":"tx"|"rx","t_us":N,"text":...,"kind":...,"decoded":...,"latency_us":N,"omitted":N};
/// decoded, latency_us and omitted only when there is one.
QByteArray jsonLine(const Entry& entry);
/// CSV with a header row, RFC 4180 quoting; control characters in texts written as \r, \n, \xHH.
QByteArray csvHeader();
QByteArray csvLine(const Entry& entry);
/// Link health since the last reset (each Open).
struct Health {
    quint64 replies = 0;
    quint64 timeouts = 0;
    quint64 droppedBytes = 0;
    qint64 medianUs = -1; ///< -1 until a reply was paired
    qint64 p99Us = -1;
};

/// A bounded ring of entries. Recording is cheap: no allocation beyond the entry's texts, one
/// signal per entry.
class Recorder : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kDefaultCapacity = 100000;

    explicit Recorder(qsizetype capacity = kDefaultCapacity, QObject* parent = nullptr);
    ~Recorder() override;

    /// The protocol the program speaks: frames are put in words by it when they are read.
    void setProtocol(Protocol protocol);
    Protocol protocol() const { return m_protocol; }
    /// Rewrites a frame's words as they are made, e.g. to add the line's name from a site
    /// file; empty keeps the words as they are.
    using Names = std::function<QString(const QString& frame, const QString& words)>;
    void setNames(Names names)
    {
        m_names = std::move(names);
        m_readerWords.clear(); // they were made with the names before
    }

    /// A frame the program wrote. It becomes the command the next reply is paired with.
    void recordSent(const QString& frame, qint64 tUs = monotonicUs());
    /// A reply the receiver handed on; paired with the command sent before it, if any.
    void recordReceived(const QString& reply, qint64 tUs = monotonicUs());
    /// Bytes the receiver threw away. All are counted; an entry keeps the first kMostDroppedText
    /// of them and says how many more there were.
    void recordDropped(const QByteArray& bytes, qint64 tUs = monotonicUs());
    /// Bytes the port threw away unread because too many were waiting: counted, none kept.
    void recordOverflow(qint64 bytes, qint64 tUs = monotonicUs());
    /// Characters of thrown-away bytes an entry keeps: a flood of noise fills the ring with
    /// short entries, not the memory with long ones.
    static constexpr qsizetype kMostDroppedText = 128;
    /// The adapter's echo of the frame sent; it is no reply and pairs with nothing.
    void recordEcho(const QString& frame, qint64 tUs = monotonicUs());
    /// The wait for the pending command ran out; the next reply is not paired with it.
    void recordTimeout(qint64 tUs = monotonicUs());

    /// Entries kept, 0 = the oldest. A frame is put in words the first time it is read here:
    /// recording a reply does only the reply's work.
    qsizetype size() const { return qsizetype(m_entries.size()); }
    const Entry& at(qsizetype index) const;
    /// An entry's words in the reader's language (the installed catalogs), for a view: `entry`
    /// as at() gave it, whose `decoded` keeps the words in English, as the logs write them. Made
    /// when asked and kept per frame, like `decoded`; empty when the entry has none.
    QString readerWords(const Entry& entry) const;
    qsizetype capacity() const { return m_capacity; }
    /// Keeps at most `capacity` entries from now on; the oldest go at once when there are more.
    void setCapacity(qsizetype capacity);
    /// Entries that fell out of the ring since the last clear().
    quint64 evicted() const { return m_evicted; }
    /// Empties the ring; the health counters stay.
    void clear();

    Health health() const;
    /// Starts the health counters again (at Open).
    void resetHealth();

signals:
    /// One entry was appended at the end; `evictedFirst` when the oldest one went for it.
    void appended(bool evictedFirst);
    void cleared();
    void healthChanged();

private:
    Entry& append(qint64 tUs, Kind kind, bool sent, QString text);
    QString wordsFor(Protocol protocol, const QString& frame) const;

    qsizetype m_capacity;
    Protocol m_protocol = Protocol::None;
    Names m_names;
    mutable std::deque<Entry> m_entries; // words are filled in as entries are read
    quint64 m_nextSerial = 0;
    quint64 m_evicted = 0;
    bool m_lastEvicted = false;
    // Pairing: the command waiting for its reply.
    bool m_pending = false;
    qint64 m_pendingUs = 0;
    Health m_health;
    // Frames already put in words for m_protocol: a poll repeats the same command and mostly
    // gets the same reply, and putting one in words costs more than the rest of its recording.
    mutable QHash<QString, QString> m_words;
    // The same in the reader's language, by protocol and frame; dropped when the language changes.
    mutable QHash<std::pair<int, QString>, QString> m_readerWords;
    mutable QString m_readerLanguage;
    // Latencies as a log-linear histogram (under 1 % error): constant memory for a run of hours.
    std::vector<quint64> m_latencyCounts;
    quint64 m_paired = 0; // their sum
};

} // namespace telvora::traffic
