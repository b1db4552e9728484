#pragma once

#include "faults.h"
#include "module.h"
#include "pseudoterminal.h"

#include <QObject>
#include <QTimer>

#include <deque>

class QIODevice;
class QSocketNotifier;

namespace telvora::sim {

/// Serves a Module on a pseudo-terminal from the Qt event loop: a socket notifier reads
/// the master, one timer sends the replies at their time. No threads, no blocking.
class PtyServer : public QObject {
    Q_OBJECT
public:
    explicit PtyServer(Module& module, QObject* parent = nullptr);
    ~PtyServer() override;

    /// Creates the pseudo-terminal and starts serving. False with the reason in `error`.
    bool start(QString* error = nullptr);
    /// "/dev/pts/N": open this with SystemSerialPort.
    QString slavePath() const;

    Faults& faults() { return m_faults; }
    const Faults& faults() const { return m_faults; }
    Module& module() { return m_module; }

    /// 0 = off; else a command counts as received one line time after its first byte and
    /// each reply goes out at 10 bit times per character.
    void setWirePacing(qint32 baudRate) { m_pacingBaud = qMax(0, baudRate); }
    qint32 wirePacing() const { return m_pacingBaud; }

    /// One JSON line per frame: {"t_us":..., "dir":"rx"|"tx"|"noise", "text":"..."}; t_us is
    /// the monotonic clock (CLOCK_MONOTONIC) in microseconds. The device is not owned.
    void setLog(QIODevice* log) { m_log = log; }

    /// Monotonic time in microseconds, the clock of the log.
    static qint64 monotonicUs();

    /// True while some program has the port open. Replies written while none has are
    /// lost, as on a wire with nobody listening, and never reach the next program.
    bool hasListener() const { return m_openers > 0; }

signals:
    /// A complete command frame, without its terminator.
    void frameReceived(const QByteArray& frame);
    /// A reply frame as it went on the wire, CR LF included, once its last byte is written.
    void replySent(const QByteArray& reply);
    /// A register write changed the stored configuration.
    void configurationChanged();

private:
    struct Pending {
        qint64 atNs = 0;
        TxStep step;
        QByteArray reply; // the whole frame, on the step that ends it
    };

    void onReadable();
    void onOpenOrClose();
    void onFrame(const QByteArray& frame, qint64 readyNs);
    void onTimer();
    void scheduleNext();
    void writeToLine(const QByteArray& bytes);
    void log(const char* dir, const QByteArray& text);

    Module& m_module;
    PseudoTerminal m_pty;
    int m_slaveFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    int m_watchFd = -1;
    QSocketNotifier* m_watchNotifier = nullptr;
    int m_openers = 0; // programs that have the slave open, besides us
    QTimer m_sendTimer;
    QTimer m_retryTimer;
    QByteArray m_rx;
    qint64 m_rxStartNs = 0;
    std::deque<Pending> m_queue;
    qint64 m_busyUntilNs = 0;
    ReplyShaper m_shaper;
    Faults m_faults;
    qint32 m_pacingBaud = 0;
    QIODevice* m_log = nullptr;
};

} // namespace telvora::sim
