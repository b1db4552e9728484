#pragma once

#include "sim/bus.h"
#include "sim/pseudoterminal.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

class QIODevice;
class QSocketNotifier;

namespace telvora::sim {

/// Serves the modules of one line on a pseudo-terminal from the Qt event loop: a socket
/// notifier reads the master, one timer sends the replies at their time. No threads, no blocking.
class PtyServer : public QObject {
    Q_OBJECT
public:
    /// Bytes read from the line per pass of the event loop, so a flood of commands cannot
    /// starve the other notifiers (standard input, signals).
    static constexpr int kReadChunk = 1024;
    /// The longest frame kept while it is being received; far above the 13 bytes of a command.
    static constexpr int kMaxFrame = 64;

    /// One module on the line.
    explicit PtyServer(Module& module, QObject* parent = nullptr);
    /// Several modules on one line, in bus order; not owned.
    explicit PtyServer(const QList<Module*>& modules, QObject* parent = nullptr);
    ~PtyServer() override;

    /// Creates the pseudo-terminal and starts serving. False with the reason in `error`.
    bool start(QString* error = nullptr);
    /// "/dev/pts/N": open this with SystemSerialPort.
    QString slavePath() const;

    Bus& bus() { return m_bus; }
    const Bus& bus() const { return m_bus; }
    int moduleCount() const { return m_bus.size(); }
    Module& module(int station = 0) { return *m_bus.station(station).module; }
    Faults& faults(int station = 0) { return m_bus.station(station).faults; }
    const Faults& faults(int station = 0) const { return m_bus.station(station).faults; }

    /// The bit rate the program set on its side of the line; 0 before the pty exists or for
    /// a rate without a termios constant. Modules answer only at their own rate.
    qint32 lineRate() const { return m_pty.lineRate(); }

    /// 0 = off; else a command counts as received one line time after its first byte and
    /// each reply goes out at 10 bit times per character.
    void setWirePacing(qint32 baudRate)
    {
        m_pacingBaud = qMax(0, baudRate);
        m_paceFollowsLine = false;
    }
    /// Hands every byte the program sends straight back, as a 2-wire adapter without echo
    /// suppression does; logged as "echo".
    void setEcho(bool on) { m_echo = on; }
    bool echo() const { return m_echo; }
    /// Paces at whatever rate the program set on the line.
    void setWirePacingFollowsLine()
    {
        m_pacingBaud = 0;
        m_paceFollowsLine = true;
    }
    bool wirePacingFollowsLine() const { return m_paceFollowsLine; }
    /// The pacing rate in force now (0 = off).
    qint32 wirePacing() const { return m_paceFollowsLine ? lineRate() : m_pacingBaud; }

    /// One JSON line per frame: {"t_us":..., "dir":"rx"|"tx"|"noise"|"echo", "text":"..."}; t_us is
    /// the monotonic clock (CLOCK_MONOTONIC) in microseconds; rx lines carry the line's
    /// "rate", tx and noise lines the "module" (its ID code) that sent them. Not owned.
    void setLog(QIODevice* log) { m_log = log; }

    /// A reply in place of the modules': the bytes with their CR LF (empty = silence), sent
    /// `delayUs` after the command was heard.
    struct Answer {
        QByteArray reply;
        qint64 delayUs = 0;
    };
    using Answerer = std::function<Answer(const QByteArray& frame)>;
    /// With an answerer the modules hear nothing: it answers every frame, at any line rate, as
    /// the first module of the line; that module still takes no command while its reply is due.
    void setAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }

    /// Monotonic time in microseconds, the clock of the log.
    static qint64 monotonicUs();

    /// True while some program has the port open. Replies written while none has are
    /// lost, as on a wire with nobody listening, and never reach the next program.
    bool hasListener() const { return m_openers > 0; }

    /// Writes waiting for their time; at most one reply's worth per module.
    qsizetype queuedSteps() const { return qsizetype(m_queue.size()); }
    /// Replies waiting in the queue for `station` (0 or 1).
    int queuedReplies(int station) const;
    /// Bytes of the frame being received.
    qsizetype receiveBufferSize() const { return m_rx.size(); }

signals:
    /// A complete command frame, without its terminator.
    void frameReceived(const QByteArray& frame);
    /// A reply frame as it went on the wire, CR LF included, once its last byte is written.
    void replySent(const QByteArray& reply);
    /// A register write changed the stored configuration of the module at `station`.
    void configurationChanged(int station);

private:
    struct Pending {
        qint64 atNs = 0;
        int station = 0;
        TxStep step;
        QByteArray reply;      // the whole frame, on the step that ends it
        QString module;        // the sender's ID code, for the log
        bool lastStep = false; // the module can take commands again once this is out
    };

    void onReadable();
    void onOpenOrClose();
    void onFrame(const QByteArray& frame, qint64 readyNs, qint32 lineRate);
    void dropQueue();
    void onTimer();
    void scheduleNext();
    void armSendTimer(qint64 atNs);
    void writeToLine(const QByteArray& bytes);
    void log(const char* dir, const QByteArray& text, const QString& module = {}, qint32 rate = -1);

    Bus m_bus;
    PseudoTerminal m_pty;
    int m_slaveFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    int m_watchFd = -1;
    QSocketNotifier* m_watchNotifier = nullptr;
    int m_openers = 0; // programs that have the slave open, besides us
    // Replies leave at their time to the microsecond: a QTimer rounds up to whole milliseconds,
    // which on a paced line would add up to a character time to every reply.
    int m_sendFd = -1;
    QSocketNotifier* m_sendNotifier = nullptr;
    QTimer m_retryTimer;
    QByteArray m_rx;
    qint64 m_rxStartNs = 0;
    std::deque<Pending> m_queue;
    qint64 m_busyUntilNs = 0;
    qint32 m_pacingBaud = 0;
    bool m_paceFollowsLine = false;
    bool m_echo = false;
    QIODevice* m_log = nullptr;
    Answerer m_answerer;
};

} // namespace telvora::sim
