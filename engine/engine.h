#pragma once

#include "engine/request.h"
#include "port/serialport.h"
#include "protocol/packetassembler.h"
#include "traffic/traffic.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace telvora::engine {

enum class Outcome {
    Answered,  ///< the expected reply came
    TimedOut,  ///< no expected reply within the request's time
    Cancelled, ///< cancelled before it was answered
    PortFailed ///< the port could not be written or reopened, or was lost
};

/// How a request ended.
struct Result {
    Outcome outcome = Outcome::Cancelled;
    QString sent;  ///< the frame without CR LF; empty when it never went out
    QString reply; ///< the expected reply; empty unless answered
    QString error; ///< the user's text for PortFailed
    /// Whole frames that came while it waited and were thrown away as no answer to it.
    int thrownAway = 0;
    /// With confirmReplies: the different replies that matched it and that asking once more
    /// did not settle (the outcome is then TimedOut: no answer that can be trusted).
    QStringList disagreeing;
    /// Fields of the reply, cut for its protocol.
    ReplyFields fields() const;
    bool answered() const { return outcome == Outcome::Answered; }
};

/// One line, one request on it at a time: requests queue in front and each completes once, by
/// its callback, with its result. Only the reply a request expects answers it: bytes waiting
/// while nothing is asked, replies that do not match and late replies to given-up requests are
/// thrown away and recorded as drops. A request waits `patienceMs` for the first byte after
/// its command has left, then the line time of its reply plus a margin for the rest.
/// No nested event loops: everything happens in the caller's event loop.
class Engine final : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const Result&)>;
    /// Allowance over the reply's line time once its first byte is in: an adapter hands bytes
    /// over in batches (a 16 ms latency timer is common), a gateway adds its own delay.
    static constexpr int kDefaultRestMarginMs = 50;

    /// Takes ownership of `port`.
    explicit Engine(std::unique_ptr<SerialPort> port, QObject* parent = nullptr);
    ~Engine() override;

    /// Records frames sent, replies taken, drops and time-outs; null records nothing. It must
    /// outlive the engine or be taken away first.
    void setRecorder(traffic::Recorder* recorder) { m_recorder = recorder; }
    void setRestMarginMs(int ms) { m_restMarginUs = qint64(qMax(0, ms)) * 1000; }
    /// A reply is taken only once the rest margin has passed without a second, different reply
    /// to the same command (an earlier one that came late, through a repeater or a slow
    /// gateway). Two that differ are doubtful: the request is asked once more and the reply
    /// that agrees with one of them is taken; if none does, the request ends without an answer
    /// and its result names the replies. Off by default: it costs each request the margin.
    void setConfirmReplies(bool on) { m_confirmReplies = on; }

    bool open(const QString& portName, qint32 rate, QString* error);
    /// Closes the port; every request still queued or on the line ends as Cancelled.
    void close();
    bool isOpen() const { return m_port->isOpen(); }
    qint32 rate() const { return m_rate; }
    const QString& portName() const { return m_portName; }
    SerialPort& port() { return *m_port; }

    /// Queues `request`; `done` runs once, from the event loop or from a later call, never
    /// from inside submit(). Returns the request's id for cancel().
    quint64 submit(const Request& request, Callback done);
    /// Ends the request as Cancelled, queued or on the line. A reply to it that comes later is
    /// a drop; the next request goes out once the cancelled one's time is over.
    void cancel(quint64 id);
    /// Cancels every request.
    void cancelAll();
    /// Nothing queued or on the line.
    bool idle() const { return !m_current && m_queue.empty(); }

signals:
    /// The port failed while open and was closed; every request ended as PortFailed.
    /// `text` is the user's message: "Connection to <port> lost: <reason>", or "Could not
    /// connect to <port>: <reason>" when the port never became ready.
    void lost(const QString& text);
    /// The port threw received bytes away because too many were waiting (a line or gateway
    /// that floods); said once per open. `text` names the port and what was lost.
    void flooded(const QString& text);
    /// A whole frame was thrown away: stray, stale, wrong or too late for its request. It
    /// still names its sender, so a caller may ask that module again.
    void dropped(const QString& frameText);
    /// Something about the line worth telling once per port: with echo auto, that the adapter
    /// echoes what is sent; with echo on, that a reply came without the echo before it.
    void noticed(const QString& text);

private:
    struct Pending {
        quint64 id = 0;
        Request request;
        Callback done;
        int thrownAway = 0;
        QString held;        // a matching reply waiting out the margin (confirmReplies)
        QStringList doubted; // two different replies of an earlier try
    };
    /// Connecting: a request is current but its port is not ready; it goes out once it is.
    enum class Phase { Idle, Connecting, Waiting, Draining };
    /// How a reply is awaited: byte by byte; with the port left alone until the whole reply
    /// is due (Reply, from its command on) or its rest is (Held); or counted by the driver.
    enum class Gathering { Off, Reply, Held, Counted };

    void pump();
    void schedulePump();
    /// Reads what is waiting and, once the read is dealt with, sends the next request.
    bool receive();
    void sendNext();
    void writeCurrent();
    /// The request `id` is no longer the one on the line: a lost port ended it meanwhile.
    bool ended(quint64 id) const { return !m_current || m_current->id != id; }
    void onPortReady();
    void onOverflow(qint64 bytes);
    bool onReceived();
    void onFrame(const QString& text);
    /// confirmReplies: holds a matching reply, or doubts it; true when the request goes on.
    bool confirm(const QString& text);
    void finishHeld();
    void onTimer();
    /// The adapter's echo of the frame on the line, with echo on or auto: taken off, not dropped.
    bool takeEcho(const QString& text);
    void finishCurrent(Outcome outcome, const QString& reply = {}, const QString& error = {});
    void failAll(const QString& error);
    void armUntil(qint64 deadlineUs);
    void awaitRest();
    void startGatherTimer(qint64 atUs);
    void stopGathering();
    void onGatherBound();
    qint64 nowUs() const { return m_clock.nsecsElapsed() / 1000; }
    qint64 lineTimeUs(int bytes) const;

    std::unique_ptr<SerialPort> m_port;
    PacketAssembler m_assembler;
    traffic::Recorder* m_recorder = nullptr;
    QString m_portName;
    qint32 m_rate = 0;
    qint64 m_restMarginUs = qint64(kDefaultRestMarginMs) * 1000;
    bool m_confirmReplies = false;
    EchoMode m_echo = EchoMode::Auto;
    qint64 m_guardUs = 0;
    qint64 m_lineQuietSinceUs = 0; // the last byte of the request before, sent or received
    QString m_echoAwaited;     // the last frame sent, until its echo came or the next one went out
    bool m_echoNamed = false;  // told once per port
    bool m_echoMissingNamed = false;

    std::deque<Pending> m_queue;
    std::unique_ptr<Pending> m_current;
    quint64 m_nextId = 1;
    Phase m_phase = Phase::Idle;
    bool m_heard = false; // a byte came since the request went out or its last drop
    qint64 m_firstByteDeadlineUs = 0;
    qint64 m_deadlineUs = 0;
    qint64 m_capUs = 0; // however much keeps coming, the request ends here
    qint64 m_replyDueUs = 0;     // when the whole reply can be in at the earliest
    qint64 m_turnaroundUs = 0;   // how long after that the first look at it comes
    bool m_replyLooked = false;  // the first look at the reply under way was taken
    bool m_holdReplies = false;  // replies came in pieces: each is held from its command on
    bool m_pumpQueued = false;
    int m_receiving = 0;           // reads under way: a request they end sends the next after them
    bool m_pumpAfterRead = false;
    int m_frameBytes = 0; // characters of the frame coming in so far; 0: none under way
    qint64 m_overflowBytes = 0; // thrown away by the port since the last open
    Gathering m_gathering = Gathering::Off;
    QTimer m_timer;
    QTimer m_gatherTimer; // reads what is there when a gathered reply falls short
    QTimer m_guardTimer;  // sends the next request once the guard time is over
    QElapsedTimer m_clock;
};

} // namespace telvora::engine
