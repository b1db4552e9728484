#include "sim/ptyserver.h"

#include "protocol/frame.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

namespace telvora::sim {

namespace {

struct PtyText {
    Q_DECLARE_TR_FUNCTIONS(PtyText)
};

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

qint64 PtyServer::monotonicUs()
{
    return nowNs() / 1000;
}

PtyServer::PtyServer(Module& module, QObject* parent) : PtyServer(QList<Module*>{&module}, parent) {}

PtyServer::PtyServer(const QList<Module*>& modules, QObject* parent) : QObject(parent), m_bus(modules)
{
    m_sendFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_sendFd >= 0) {
        m_sendNotifier = new QSocketNotifier(m_sendFd, QSocketNotifier::Read);
        connect(m_sendNotifier, &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            while (::read(m_sendFd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
            }
            onTimer();
        });
    }
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(100);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
    });
}

PtyServer::~PtyServer()
{
    delete m_notifier;
    delete m_watchNotifier;
    delete m_sendNotifier;
    if (m_sendFd >= 0)
        ::close(m_sendFd);
    if (m_watchFd >= 0)
        ::close(m_watchFd);
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
}

bool PtyServer::start(QString* error)
{
    if (!m_pty.open(error))
        return false;
    // Holding the slave open keeps the master from hanging up while no program has the
    // port open, so programs can close and reopen it at will.
    m_slaveFd = ::open(m_pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slaveFd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        m_pty.close();
        return false;
    }
    struct termios tio {};
    if (::tcgetattr(m_slaveFd, &tio) == 0) {
        ::cfmakeraw(&tio); // no echo of replies back to us before a program sets the line up
        ::tcsetattr(m_slaveFd, TCSANOW, &tio);
    }
    // Because we hold the slave, the master never sees a program go away; the open and
    // close events of the device node tell us instead.
    m_watchFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watchFd < 0 || ::inotify_add_watch(m_watchFd, m_pty.slavePath().toLocal8Bit().constData(),
                                             IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        if (error)
            *error = PtyText::tr("cannot watch %1: %2")
                         .arg(m_pty.slavePath(), QString::fromLocal8Bit(std::strerror(errno)));
        if (m_watchFd >= 0)
            ::close(m_watchFd);
        m_watchFd = -1;
        ::close(m_slaveFd);
        m_slaveFd = -1;
        m_pty.close();
        return false;
    }
    m_watchNotifier = new QSocketNotifier(m_watchFd, QSocketNotifier::Read);
    connect(m_watchNotifier, &QSocketNotifier::activated, this, &PtyServer::onOpenOrClose);
    m_notifier = new QSocketNotifier(m_pty.masterFd(), QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyServer::onReadable);
    return true;
}

QString PtyServer::slavePath() const
{
    return m_pty.slavePath();
}

void PtyServer::onOpenOrClose()
{
    if (m_watchFd < 0)
        return;
    alignas(struct inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_watchFd, buf, sizeof buf);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n;) {
            const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + i);
            if (ev->mask & IN_OPEN) {
                ++m_openers;
            } else if (ev->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                m_openers = qMax(0, m_openers - 1);
                if (m_openers == 0) {
                    // Nobody listens any more: what was sent for the last program must not
                    // reach the next one, and exclusive use ends with the program even if it
                    // could not release it itself.
                    dropQueue();
                    m_rx.clear();
                    ::tcflush(m_slaveFd, TCIFLUSH);
                    ::ioctl(m_slaveFd, TIOCNXCL);
                }
            } else if (ev->mask & IN_Q_OVERFLOW) {
                m_openers = qMax(1, m_openers); // lost count: rather deliver than drop
            }
            i += ssize_t(sizeof(struct inotify_event)) + ssize_t(ev->len);
        }
    }
}

void PtyServer::dropQueue()
{
    m_queue.clear();
    armSendTimer(0);
    m_busyUntilNs = 0;
    for (int i = 0; i < m_bus.size(); ++i)
        m_bus.station(i).replyPending = false;
}

int PtyServer::queuedReplies(int station) const
{
    int n = 0;
    for (const Pending& p : m_queue)
        n += p.station == station && p.lastStep;
    return n;
}

void PtyServer::onReadable()
{
    onOpenOrClose(); // a program that just opened the port may already be talking
    // One chunk per pass: what is left makes the notifier fire again after the others had their turn.
    char buf[kReadChunk];
    ssize_t n;
    do {
        n = ::read(m_pty.masterFd(), buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        if (n == 0 || errno != EAGAIN) {
            // Hang-up: pause the notifier instead of spinning on it.
            m_notifier->setEnabled(false);
            m_retryTimer.start();
        }
        return;
    }
    const qint64 now = nowNs();
    if (m_echo) {
        // Back before any reply: the adapter hears its own bytes while they are sent.
        const QByteArray bytes(buf, n);
        writeToLine(bytes);
        log("echo", bytes);
    }
    const qint32 rate = lineRate(); // the rate these bytes were sent at, as near as we can tell
    const qint32 pace = m_paceFollowsLine ? rate : m_pacingBaud;
    for (ssize_t i = 0; i < n; ++i) {
        const char c = buf[i];
        if (c == '*') {
            m_rx = QByteArray(1, c);
            m_rxStartNs = now;
        } else if (c == '\r' || c == '\n') {
            if (!m_rx.isEmpty()) {
                const QByteArray frame = m_rx;
                m_rx.clear();
                qint64 ready = now;
                if (pace > 0) // CR LF included
                    ready = qMax(now, m_rxStartNs + lineTimeUs(frame.size() + 2, pace) * 1000);
                onFrame(frame, ready, rate);
            }
        } else if (!m_rx.isEmpty()) {
            if (m_rx.size() < kMaxFrame)
                m_rx.append(c);
            else
                m_rx.clear(); // no command is this long: wait for the next start mark
        }
    }
}

void PtyServer::onFrame(const QByteArray& frame, qint64 readyNs, qint32 lineRate)
{
    log("rx", frame, {}, lineRate);
    emit frameReceived(frame);
    Bus::Delivery d;
    qint64 answerDelayNs = 0;
    if (m_answerer) {
        Station& first = m_bus.station(0);
        if (first.replyPending) {
            ++first.droppedWhileBusy;
            return;
        }
        const Answer a = m_answerer(frame);
        if (a.reply.isEmpty())
            return;
        d.station = 0;
        d.reply = a.reply;
        answerDelayNs = qMax<qint64>(0, a.delayUs) * 1000;
    } else {
        d = m_bus.deliver(frame, lineRate);
    }
    for (const int station : d.configurationChanged)
        emit configurationChanged(station);
    if (d.station < 0)
        return;
    Station& s = m_bus.station(d.station);
    const qint32 pace = m_paceFollowsLine ? lineRate : m_pacingBaud;
    const QList<TxStep> steps = s.shaper.shape(d.reply, s.faults, pace);
    if (steps.isEmpty())
        return;
    // An answerer's reply is nobody's on the line: its module's ID code would mislead the log.
    const QString sender = m_answerer ? QString() : HexByteToStr2(d.idCode);
    // A reply never overtakes the one before it on the line.
    const qint64 base = qMax(readyNs + answerDelayNs, m_busyUntilNs);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const TxStep& step = steps[i];
        Pending p{base + step.atUs * 1000, d.station, step, {}, sender, i + 1 == steps.size()};
        if (step.endsReply)
            p.reply = s.faults.wrongAddress ? withOtherAddress(d.reply) : d.reply;
        else if (step.kind == TxStep::Kind::Noise &&
                 (i + 1 == steps.size() || steps[i + 1].kind != TxStep::Kind::Noise))
            p.reply = s.faults.noise; // logged once the whole burst is out
        m_queue.push_back(p);
    }
    s.replyPending = true;
    m_busyUntilNs = m_queue.back().atNs; // paced steps are timed at the end of their byte
    scheduleNext();
}

void PtyServer::scheduleNext()
{
    armSendTimer(m_queue.empty() ? 0 : m_queue.front().atNs);
}

void PtyServer::armSendTimer(qint64 atNs)
{
    // Absolute on CLOCK_MONOTONIC (the steady clock of nowNs); a time past fires at once,
    // zero disarms.
    itimerspec when {};
    if (atNs > 0) {
        const qint64 at = qMax<qint64>(atNs, 1);
        when.it_value.tv_sec = time_t(at / 1000000000);
        when.it_value.tv_nsec = long(at % 1000000000);
    }
    if (m_sendFd >= 0)
        ::timerfd_settime(m_sendFd, TFD_TIMER_ABSTIME, &when, nullptr);
}

void PtyServer::onTimer()
{
    onOpenOrClose(); // drops the queue if the program has gone meanwhile
    const qint64 now = nowNs();
    while (!m_queue.empty() && m_queue.front().atNs <= now) {
        const Pending p = m_queue.front();
        m_queue.pop_front();
        if (m_openers > 0)
            writeToLine(p.step.bytes);
        if (p.step.kind == TxStep::Kind::Noise && !p.reply.isEmpty())
            log("noise", p.reply, p.module);
        if (p.step.endsReply) {
            QByteArray text = p.reply;
            while (text.endsWith('\n') || text.endsWith('\r'))
                text.chop(1);
            log("tx", text, p.module);
            emit replySent(p.reply);
        }
        // The module listens again once its frame's CR is out: the programs send their next
        // command as soon as the CR arrives, and the LF after it is only a courtesy.
        if (p.lastStep || (p.step.kind == TxStep::Kind::Reply && p.step.bytes.contains('\r')))
            m_bus.station(p.station).replyPending = false;
    }
    scheduleNext();
}

void PtyServer::writeToLine(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_pty.masterFd(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return; // nobody drains the line (EAGAIN) or it is gone: the bytes are lost, as on a wire
    }
}

void PtyServer::log(const char* dir, const QByteArray& text, const QString& module, qint32 rate)
{
    if (!m_log)
        return;
    QJsonObject line;
    line.insert(QStringLiteral("t_us"), QJsonValue(monotonicUs()));
    line.insert(QStringLiteral("dir"), QString::fromLatin1(dir));
    line.insert(QStringLiteral("text"), QString::fromLatin1(text));
    if (!module.isEmpty())
        line.insert(QStringLiteral("module"), module);
    if (rate >= 0)
        line.insert(QStringLiteral("rate"), rate);
    m_log->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    if (auto* file = qobject_cast<QFileDevice*>(m_log))
        file->flush();
}

} // namespace telvora::sim
