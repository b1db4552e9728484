#include "engine/engine.h"

#include "port/errortext.h"
#include "protocol/modulefacts.h"

#include <QCoreApplication>

namespace telvora::engine {

namespace {
// A reply whose last bytes the driver counts is looked at again this much after its CR is due
// (half a millisecond more or less as timers go): the most a reply that ends short waits.
constexpr qint64 kGatherSlackUs = 500;
// A module starts its reply this long after the command's last byte, or a little later: the
// first look at a reply held from its command on comes then, so that it finds it whole. A line
// whose replies end later (a slow module, a loaded machine) moves the look later, with as much
// again to spare, up to the most.
constexpr qint64 kTurnaroundUs = 300;
constexpr qint64 kMostTurnaroundUs = 5000;
} // namespace

ReplyFields Result::fields() const
{
    // The setup protocol's replies carry a two-digit operation: "*??:E05,00=F0".
    const bool setup = reply.size() > 4 && reply.mid(1, 2) == QLatin1String("??");
    return SplitReplyFrame(reply, setup ? kSetupOpWidth : kMonitorOpWidth);
}

Engine::Engine(std::unique_ptr<SerialPort> port, QObject* parent) : QObject(parent), m_port(std::move(port))
{
    m_clock.start();
    m_turnaroundUs = kTurnaroundUs;
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Engine::onTimer);
    m_gatherTimer.setSingleShot(true);
    m_gatherTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_gatherTimer, &QTimer::timeout, this, &Engine::onGatherBound);
    m_guardTimer.setSingleShot(true);
    m_guardTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_guardTimer, &QTimer::timeout, this, &Engine::pump);
    connect(m_port.get(), &SerialPort::received, this, &Engine::receive);
    connect(m_port.get(), &SerialPort::ready, this, &Engine::onPortReady);
    connect(m_port.get(), &SerialPort::overflowed, this, &Engine::onOverflow);
    connect(m_port.get(), &SerialPort::lost, this, [this](const QString& error) {
        const QString text = portLostText(m_portName, error, m_port->lostBeforeReady());
        failAll(text);
        emit lost(text);
    });
    m_assembler.setDropHandler([this](const QByteArray& bytes) {
        if (m_recorder)
            m_recorder->recordDropped(bytes);
    });
}

Engine::~Engine()
{
    m_port->disconnect(this);
    m_port->close();
}

bool Engine::open(const QString& portName, qint32 rate, QString* error)
{
    if (portName != m_portName) {
        m_holdReplies = false; // another line: how it hands replies over is found anew
        m_echoNamed = false;
        m_echoMissingNamed = false;
    }
    const LineSettings& line = m_port->lineSettings();
    m_echo = line.echo;
    m_guardUs = qint64(line.guardMs) * 1000;
    m_echoAwaited.clear();
    m_portName = portName;
    m_rate = rate;
    m_overflowBytes = 0;
    return m_port->open(portName, rate, error);
}

void Engine::close()
{
    cancelAll();
    m_timer.stop();
    m_guardTimer.stop();
    stopGathering();
    m_phase = Phase::Idle;
    m_port->close();
}

quint64 Engine::submit(const Request& request, Callback done)
{
    const quint64 id = m_nextId++;
    Pending pending;
    pending.id = id;
    pending.request = request;
    pending.done = std::move(done);
    m_queue.push_back(std::move(pending));
    // From the event loop, so that a callback never runs inside the call that asked.
    schedulePump();
    return id;
}

void Engine::schedulePump()
{
    // A request that a read ended lets the next one go out once the rest of that read is
    // dealt with, in the same pass of the event loop.
    if (m_receiving > 0) {
        m_pumpAfterRead = true;
        return;
    }
    if (!std::exchange(m_pumpQueued, true))
        QTimer::singleShot(0, this, [this] {
            m_pumpQueued = false;
            pump();
        });
}

void Engine::cancel(quint64 id)
{
    if (m_current && m_current->id == id && m_phase == Phase::Connecting) {
        // Nothing went out: the line is free at once.
        m_phase = Phase::Idle;
        const std::unique_ptr<Pending> done = std::move(m_current);
        done->done(Result{});
        schedulePump();
        return;
    }
    if (m_current && m_current->id == id && m_phase == Phase::Waiting) {
        // The line stays ours until the cancelled request's time is over: its reply is a drop.
        m_phase = Phase::Draining;
        const std::unique_ptr<Pending> done = std::move(m_current);
        Result r;
        r.outcome = Outcome::Cancelled;
        r.sent = done->request.frame.trimmed();
        done->done(r);
        return;
    }
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->id == id) {
            const Pending p = std::move(*it);
            m_queue.erase(it);
            p.done(Result{});
            return;
        }
    }
}

void Engine::cancelAll()
{
    if (m_current)
        cancel(m_current->id);
    while (!m_queue.empty())
        cancel(m_queue.front().id);
}

void Engine::pump()
{
    if (m_phase != Phase::Idle || m_current || m_queue.empty())
        return;
    // The guard: modules (or a repeater) that need the line quiet a while after a reply. It
    // counts from the last byte of the request before, so a wait that passed anyway (the rest
    // margin, a time-out) counts too.
    if (const qint64 left = m_lineQuietSinceUs + m_guardUs - nowUs(); m_guardUs > 0 && left > 0) {
        m_guardTimer.start(int((left + 999) / 1000));
        return;
    }
    sendNext();
}

qint64 Engine::lineTimeUs(int bytes) const
{
    return module::lineTimeUs(bytes, m_rate);
}

void Engine::sendNext()
{
    m_current = std::make_unique<Pending>(std::move(m_queue.front()));
    m_queue.pop_front();
    // Opening, reading and writing may find the port lost: failAll() has then ended this
    // request and freed it before the call returns, so nothing of it is held across them.
    const quint64 id = m_current->id;
    const qint32 rate = m_current->request.rate;
    QString error;
    if (rate > 0 && (rate != m_rate || !m_port->isOpen())) {
        if (!open(m_portName, rate, &error)) {
            if (!ended(id))
                finishCurrent(Outcome::PortFailed, {}, error);
            return;
        }
    }
    if (ended(id))
        return;
    if (!m_port->isOpen()) {
        finishCurrent(Outcome::PortFailed, {},
                      QCoreApplication::translate("Engine", "The port is not open."));
        return;
    }
    if (!m_port->isReady()) {
        // A gateway still connecting: the request's time starts when its command leaves, and
        // the port's own connect time bounds the wait (it reports a failure as lost).
        m_phase = Phase::Connecting;
        return;
    }
    writeCurrent();
}

void Engine::onPortReady()
{
    if (m_phase == Phase::Connecting && m_current)
        writeCurrent();
}

void Engine::writeCurrent()
{
    const quint64 id = m_current->id;
    // Whatever came while nothing was asked is no answer to this request.
    receive();
    if (ended(id))
        return;
    const QString frame = m_current->request.frame;
    const int replyChars = m_current->request.expect.length;
    const int patienceMs = m_current->request.patienceMs;
    QString error;
    if (!m_port->write(frame.toLatin1(), &error)) {
        if (!ended(id))
            finishCurrent(Outcome::PortFailed, {}, error);
        return;
    }
    if (ended(id))
        return;
    const qint64 sentUs = nowUs();
    if (m_recorder)
        m_recorder->recordSent(frame);
    m_echoAwaited = m_echo == EchoMode::Off ? QString() : frame.trimmed();
    m_lineQuietSinceUs = sentUs + lineTimeUs(int(frame.size()));
    m_phase = Phase::Waiting;
    m_heard = false;
    const qint64 replyUs = lineTimeUs(replyChars + module::kFrameEndBytes) + m_restMarginUs;
    m_firstByteDeadlineUs = sentUs + lineTimeUs(int(frame.size())) + qint64(patienceMs) * 1000;
    m_capUs = m_firstByteDeadlineUs + 4 * replyUs;
    armUntil(m_firstByteDeadlineUs);
    m_frameBytes = 0;
    m_replyDueUs = sentUs + lineTimeUs(int(frame.size())) + lineTimeUs(replyChars + module::kFrameEndBytes);
    m_replyLooked = false;
    if (m_holdReplies) {
        // On a line that hands replies over a byte at a time, no reply is whole before the
        // command and the reply itself have crossed it: the port is left alone until then, and
        // one look usually takes the reply whole. Nothing there by then: its first byte is
        // awaited as it comes.
        m_gathering = Gathering::Reply;
        m_port->pauseReceiving(true);
        startGatherTimer(m_replyDueUs + m_turnaroundUs);
    }
}

void Engine::onOverflow(qint64 bytes)
{
    if (m_recorder)
        m_recorder->recordOverflow(bytes);
    if (std::exchange(m_overflowBytes, m_overflowBytes + bytes) > 0)
        return;
    emit flooded(QCoreApplication::translate(
                     "Engine", "%1 sends more than can be read: received bytes past %2 KiB waiting are "
                               "thrown away (noise, or a gateway that floods the line).")
                     .arg(m_portName)
                     .arg(SerialPort::kMaxWaiting / 1024));
}

bool Engine::receive()
{
    ++m_receiving;
    const bool got = onReceived();
    if (--m_receiving == 0 && std::exchange(m_pumpAfterRead, false)) {
        if (m_phase == Phase::Idle && !m_current)
            pump();
        else
            schedulePump();
    }
    return got;
}

bool Engine::onReceived()
{
    const QByteArray bytes = m_port->read(1 << 16);
    if (bytes.isEmpty())
        return false;
    // Only a request's own traffic moves the guard: noise while nothing is asked cannot hold
    // the next command back for ever.
    if (m_phase == Phase::Waiting || m_phase == Phase::Draining)
        m_lineQuietSinceUs = nowUs();
    for (const char c : bytes) {
        if (c == '*')
            m_frameBytes = 1;
        else if (c == '\r')
            m_frameBytes = 0;
        else if (m_frameBytes > 0)
            ++m_frameBytes;
    }
    if (m_phase == Phase::Waiting && !m_heard) {
        m_heard = true;
        const qint64 restUs =
            lineTimeUs(m_current->request.expect.length + module::kFrameEndBytes) + m_restMarginUs;
        const qint64 until = qMin(m_capUs, qMax(m_firstByteDeadlineUs, nowUs() + restUs));
        if (until > m_deadlineUs)
            armUntil(until);
    }
    m_assembler.feed(bytes, [this](const QString& text) { onFrame(text); });
    if (m_phase == Phase::Waiting)
        awaitRest();
    return true;
}

void Engine::awaitRest()
{
    const int replyChars = m_current->request.expect.length;
    if (m_frameBytes <= 0 || m_frameBytes >= replyChars) {
        // No reply under way, or one that is no answer: every byte as it comes.
        stopGathering();
        return;
    }
    const int rest = replyChars - m_frameBytes + module::kFrameEndBytes;
    const qint64 crDueUs = nowUs() + lineTimeUs(rest - 1);
    if (m_gathering == Gathering::Off || m_gathering == Gathering::Reply) {
        // A paced line hands the reply over a byte at a time: leave the port alone until the
        // rest is due, its LF too, so that the LF does not wake us on its own. The bytes in now
        // tell where the reply stands, however late this look; if the line is slower than its
        // rate, the driver counts the last ones.
        const qint64 endUs = crDueUs + lineTimeUs(1);
        m_holdReplies = true; // replies come in pieces here
        if (!std::exchange(m_replyLooked, true))
            m_turnaroundUs = qBound(kTurnaroundUs, endUs - m_replyDueUs + kTurnaroundUs, kMostTurnaroundUs);
        m_gathering = Gathering::Held;
        m_port->pauseReceiving(true);
        startGatherTimer(endUs);
    } else {
        // Not all in yet: the driver gathers what is missing and reports it at once; the
        // bound ends the wait for a reply that ends short (a CR without its LF).
        m_gathering = Gathering::Counted;
        m_port->pauseReceiving(false);
        m_port->setReadGathering(rest);
        startGatherTimer(crDueUs + kGatherSlackUs);
    }
}

void Engine::startGatherTimer(qint64 atUs)
{
    // Rounded up: a look that comes early finds the reply short and costs another wake-up.
    const qint64 left = atUs - nowUs();
    m_gatherTimer.start(left <= 0 ? 0 : int((left + 999) / 1000));
}

void Engine::stopGathering()
{
    if (m_gathering == Gathering::Off)
        return;
    m_gathering = Gathering::Off;
    m_gatherTimer.stop();
    m_port->setReadGathering(1);
    m_port->pauseReceiving(false);
}

void Engine::onGatherBound()
{
    if (receive() || m_phase != Phase::Waiting)
        return;
    // Nothing new: a held reply is late, so gather it; a counted one paused or ended short;
    // of one held from its command nothing came yet, so its first byte is awaited.
    if (m_gathering == Gathering::Held)
        awaitRest();
    else
        stopGathering();
}

bool Engine::takeEcho(const QString& text)
{
    if (m_echoAwaited.isEmpty() || text != m_echoAwaited)
        return false;
    m_echoAwaited.clear();
    if (m_recorder)
        m_recorder->recordEcho(text);
    if (m_echo == EchoMode::Auto && !std::exchange(m_echoNamed, true))
        emit noticed(
            QCoreApplication::translate("Engine", "%1: the adapter echoes what is sent").arg(m_portName));
    // The reply's first byte starts the rest's time, not the echo's.
    m_heard = false;
    return true;
}

void Engine::onFrame(const QString& text)
{
    if (takeEcho(text))
        return;
    if (m_phase == Phase::Waiting && m_current && m_current->request.expect.matches(text)) {
        if (m_echo == EchoMode::On && !m_echoAwaited.isEmpty() && !std::exchange(m_echoMissingNamed, true))
            emit noticed(QCoreApplication::translate(
                             "Engine",
                             "%1: a reply came without the echo of its command, but echo is on: this "
                             "adapter does not echo; set echo auto or off")
                             .arg(m_portName));
        m_echoAwaited.clear(); // an echo after its reply is no echo
        // Whole at the first look: the next look may come a little sooner. Whole in the first
        // bytes that came on their own: the line hands replies over in one piece (a pseudo-
        // terminal, an adapter's batches), and the next reply is awaited as it comes.
        if (!m_replyLooked && m_gathering == Gathering::Reply)
            m_turnaroundUs = qMax(kTurnaroundUs, m_turnaroundUs - m_turnaroundUs / 8);
        else if (m_gathering == Gathering::Off)
            m_holdReplies = false;
        if (m_confirmReplies && confirm(text))
            return;
        if (m_recorder)
            m_recorder->recordReceived(text);
        finishCurrent(Outcome::Answered, text);
        return;
    }
    if (m_recorder)
        m_recorder->recordDropped(text.toLatin1());
    if (m_phase == Phase::Waiting && m_current)
        ++m_current->thrownAway;
    // Another frame may still be the answer: its first byte starts the rest's time again.
    m_heard = false;
    emit dropped(text);
}

bool Engine::confirm(const QString& text)
{
    Pending& p = *m_current;
    if (m_recorder)
        m_recorder->recordReceived(text);
    if (p.held.isEmpty()) {
        // Taken once the margin passes without a second reply to the same command.
        p.held = text;
        stopGathering();
        armUntil(nowUs() + m_restMarginUs);
        return true;
    }
    if (text == p.held)
        return true; // the same answer twice
    if (!p.doubted.isEmpty()) {
        p.doubted << p.held << text;
        p.doubted.removeDuplicates();
        p.held.clear();
        finishHeld();
        return true;
    }
    // Two different answers to one command: asked once more once the line is quiet.
    p.doubted = {p.held, text};
    p.held.clear();
    m_timer.stop();
    stopGathering();
    m_queue.push_front(std::move(p));
    m_current.reset();
    m_phase = Phase::Draining;
    armUntil(nowUs() + m_restMarginUs);
    return true;
}

void Engine::finishHeld()
{
    const QString reply = m_current->held;
    if (!reply.isEmpty() && (m_current->doubted.isEmpty() || m_current->doubted.contains(reply))) {
        finishCurrent(Outcome::Answered, reply);
        return;
    }
    QStringList replies = m_current->doubted;
    if (!reply.isEmpty() && !replies.contains(reply))
        replies << reply;
    m_timer.stop();
    stopGathering();
    m_phase = Phase::Idle;
    const std::unique_ptr<Pending> done = std::move(m_current);
    Result r;
    r.outcome = Outcome::TimedOut;
    r.sent = done->request.frame.trimmed();
    r.thrownAway = done->thrownAway;
    r.disagreeing = replies;
    done->done(r);
    schedulePump();
}

void Engine::armUntil(qint64 deadlineUs)
{
    m_deadlineUs = deadlineUs;
    const qint64 left = deadlineUs - nowUs();
    m_timer.start(left <= 0 ? 0 : int((left + 999) / 1000));
}

void Engine::onTimer()
{
    if (m_phase == Phase::Idle)
        return;
    if (nowUs() < m_deadlineUs) {
        armUntil(m_deadlineUs); // a timer may wake a little early
        return;
    }
    if (m_phase == Phase::Draining) {
        stopGathering();
        m_phase = Phase::Idle;
        schedulePump();
        return;
    }
    // Bytes the event loop has not handed over yet still count; a first byte among them
    // gives the rest its time.
    receive();
    if (m_phase != Phase::Waiting || nowUs() < m_deadlineUs)
        return;
    if (!m_current->held.isEmpty() || !m_current->doubted.isEmpty()) {
        finishHeld(); // the margin passed: the held reply stands, or nothing settled the doubt
        return;
    }
    if (m_recorder)
        m_recorder->recordTimeout();
    finishCurrent(Outcome::TimedOut);
}

void Engine::finishCurrent(Outcome outcome, const QString& reply, const QString& error)
{
    m_timer.stop();
    stopGathering();
    m_phase = Phase::Idle;
    const std::unique_ptr<Pending> done = std::move(m_current);
    Result r;
    r.outcome = outcome;
    if (outcome == Outcome::Answered || outcome == Outcome::TimedOut)
        r.sent = done->request.frame.trimmed();
    r.reply = reply;
    r.error = error;
    r.thrownAway = done->thrownAway;
    done->done(r);
    // Not from here: bytes of the same read that follow the reply came before the next command.
    schedulePump();
}

void Engine::failAll(const QString& error)
{
    m_timer.stop();
    stopGathering();
    m_phase = Phase::Idle;
    Result r;
    r.outcome = Outcome::PortFailed;
    r.error = error;
    if (const std::unique_ptr<Pending> current = std::move(m_current))
        current->done(r);
    while (!m_queue.empty()) {
        const Pending p = std::move(m_queue.front());
        m_queue.pop_front();
        p.done(r);
    }
}

} // namespace telvora::engine
