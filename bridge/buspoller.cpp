#include "bridge/buspoller.h"

#include "engine/backoff.h"
#include "port/errortext.h"
#include "port/netport.h"
#include "protocol/frame.h"
#include "protocol/outsidetext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <algorithm>
#include <limits>

namespace telvora::bridge {

namespace {

struct PollerText {
    Q_DECLARE_TR_FUNCTIONS(PollerText)
};

using engine::Outcome;
using engine::Result;

constexpr qint64 kNever = std::numeric_limits<qint64>::max();

/// Why a switch request is refused: the log and a web client's answer both say it.
Wording refusal(const char* source, QStringList args = {})
{
    return Wording("PollerText", source, std::move(args));
}

/// A port's own message that already names the port ("Connection to sim0 lost: ..."), in
/// whichever language the port layer worded it.
bool namesPortLoss(const QString& text, const QString& portName)
{
    const QString mark = QStringLiteral("\x01");
    for (const bool neverReady : {false, true}) {
        const QString pattern = portLostText(portName, mark, neverReady);
        const qsizetype at = pattern.indexOf(mark);
        if (at >= 0 && text.startsWith(pattern.left(at)) && text.endsWith(pattern.mid(at + mark.size())))
            return true;
    }
    return false;
}

} // namespace

BusPoller::BusPoller(const QString& portName, const QList<ModuleEntry>& modules, PollerIntervals intervals,
                     std::unique_ptr<SerialPort> device, QObject* parent)
    : QObject(parent), m_portName(portName), m_intervals(intervals), m_engine(std::move(device))
{
    for (const ModuleEntry& entry : modules) {
        auto m = std::make_unique<Module>();
        m->entry = entry;
        m_modules.push_back(std::move(m));
    }
    // A request on the line has already reported the loss through its result.
    connect(&m_engine, &engine::Engine::lost, this, [this](const QString& text) {
        if (!m_portDown)
            onPortLost(text);
    });
    connect(&m_engine, &engine::Engine::dropped, this, &BusPoller::onDropped);
    // The adapter's echo, said once: it is no fault, but worth knowing on a new line.
    connect(&m_engine, &engine::Engine::noticed, this, &BusPoller::note);
    m_tick.setSingleShot(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &BusPoller::step);
    m_yield.setSingleShot(true);
    connect(&m_yield, &QTimer::timeout, this, [this] {
        if (m_sequence && m_sequence->running()) {
            m_yielding = true;
            m_sequence->stopAfterCurrent();
        }
    });
    m_clock = [] {
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    };
}

BusPoller::~BusPoller()
{
    stop();
}

void BusPoller::start()
{
    m_running = true;
    const qint64 now = m_clock();
    for (auto& m : m_modules)
        m->dueAt = now;
    if (!reopen())
        onPortLost(QString());
    schedule();
}

void BusPoller::stop()
{
    m_running = false;
    m_tick.stop();
    m_yield.stop();
    dropCommands([](const LineCommand&) { return true; });
    m_sequence.reset();
    m_engine.close();
    m_busy = false;
}

void BusPoller::devicesChanged()
{
    if (!m_running || !m_portDown || m_busy)
        return;
    m_tick.start(0);
}

ModuleState BusPoller::state(int index) const
{
    return m_modules.at(size_t(index))->state;
}

bool BusPoller::request(const LineCommand& command, Wording* why, Confirmation done)
{
    if (command.moduleIndex < 0 || command.moduleIndex >= moduleCount()) {
        *why = refusal(QT_TRANSLATE_NOOP("PollerText", "no such module"));
        return false;
    }
    const Module& m = *m_modules.at(size_t(command.moduleIndex));
    if (!m.open || !m.state.online) {
        *why = refusal(QT_TRANSLATE_NOOP("PollerText", "module %1 is offline"), {m.entry.id()});
        countCommand(command.moduleIndex, QStringLiteral("refused"));
        return false;
    }
    if (command.line != module::kAllLines && !m.read.isOutput(command.line)) {
        *why = refusal(QT_TRANSLATE_NOOP("PollerText", "line %1 of module %2 is an input"),
                       {QString::number(command.line), m.entry.id()});
        countCommand(command.moduleIndex, QStringLiteral("refused"));
        return false;
    }
    // One request per line waits: a newer one replaces it, so a flood never grows the queue.
    // It goes to the end, after any "all" request that came between them.
    Queued queued{command, {}};
    const auto same = std::find_if(m_commands.begin(), m_commands.end(), [&](const Queued& q) {
        return q.command.moduleIndex == command.moduleIndex && q.command.line == command.line;
    });
    if (same != m_commands.end()) {
        queued.waiters = std::move(same->waiters);
        m_commands.erase(same);
        countCommand(command.moduleIndex, QStringLiteral("replaced"));
    } else if (m_commands.empty()) {
        m_lastCommandAt = m_clock(); // its wait for a turn starts now
    }
    if (done)
        queued.waiters.push_back(std::move(done));
    m_commands.push_back(std::move(queued));
    schedule();
    return true;
}

void BusPoller::dropCommands(const std::function<bool(const LineCommand&)>& which)
{
    std::vector<Confirmation> waiters;
    for (auto it = m_commands.begin(); it != m_commands.end();) {
        if (!which(it->command)) {
            ++it;
            continue;
        }
        for (Confirmation& w : it->waiters)
            waiters.push_back(std::move(w));
        countCommand(it->command.moduleIndex, QStringLiteral("dropped"));
        it = m_commands.erase(it);
    }
    // From the event loop: a waiter may ask again, and this may run inside request().
    if (!waiters.empty())
        QTimer::singleShot(0, this, [waiters = std::move(waiters)] {
            for (const Confirmation& w : waiters)
                w(SwitchOutcome{});
        });
}

int BusPoller::reopenDelayMs() const
{
    // No device watcher sees a gateway come back: back off from the first pace instead.
    if (!net::isNetworkPortName(m_portName))
        return m_intervals.reopenRetryMs;
    return backOffMs(m_intervals.reopenRetryMs, m_intervals.reopenRetryMaxMs, m_portFailures);
}

int BusPoller::silentDelayMs(int index) const
{
    const Module& m = *m_modules.at(size_t(index));
    return backOffMs(m_intervals.silentRetryMs, m_intervals.silentRetryMaxMs, m.silentTries);
}

void BusPoller::schedule()
{
    if (!m_running || m_busy)
        return;
    if (m_portDown) {
        m_tick.start(reopenDelayMs());
        return;
    }
    const qint64 next = nextDueAt();
    if (next == kNever)
        return;
    m_tick.start(int(std::clamp<qint64>(next - m_clock(), 0, std::numeric_limits<int>::max())));
}

qint64 BusPoller::nextDueAt() const
{
    qint64 next = m_commands.empty() ? kNever : m_clock();
    for (const auto& m : m_modules) {
        next = std::min(next, m->dueAt);
        if (m->open)
            next = std::min(next, m->latchDueAt);
    }
    return next;
}

void BusPoller::step()
{
    if (!m_running || m_busy)
        return;
    if (m_portDown) {
        if (!reopen()) {
            onPortLost(QString());
            return;
        }
        const qint64 now = m_clock();
        for (auto& m : m_modules)
            m->dueAt = now;
    }
    const qint64 now = m_clock();
    int due = -1;
    int latch = -1;
    for (size_t i = 0; i < m_modules.size(); ++i) {
        const Module& m = *m_modules[i];
        if (m.dueAt <= now && (due < 0 || m.dueAt < m_modules[size_t(due)]->dueAt))
            due = int(i);
        if (m.open && m.latchDueAt <= now &&
            (latch < 0 || m.latchDueAt < m_modules[size_t(latch)]->latchDueAt))
            latch = int(i);
    }
    // Polls go first; switch requests and latch reads fill the time between them, and one of
    // each still goes out per poll period when the polls leave no time.
    const qint64 period = m_intervals.pollMs;
    if (!m_commands.empty() && (due < 0 || now - m_lastCommandAt >= period)) {
        Queued queued = std::move(m_commands.front());
        m_commands.pop_front();
        runCommand(std::move(queued));
    } else if (latch >= 0 && (due < 0 || now - m_modules[size_t(latch)]->latchDueAt >= period)) {
        startTurn(Turn::Latches, latch);
    } else if (due >= 0) {
        startTurn(m_modules[size_t(due)]->open ? Turn::Poll : Turn::Open, due);
    }
    schedule();
}

engine::Request BusPoller::requestFor(const Module& m, engine::Request r) const
{
    r.patienceMs = m_intervals.replyMs;
    r.rate = m.entry.rate;
    return r;
}

void BusPoller::startTurn(Turn turn, int index)
{
    Module& m = *m_modules.at(size_t(index));
    const int address = m.entry.address;
    m_busy = true;
    if (turn == Turn::Open) {
        // A module that does not answer stops its open sequence at the first request, so a
        // silent one costs one patience. One that answers gives the line back between its
        // requests when another module's poll falls due, and goes on from there next turn.
        if (m.openStep == 0) {
            m.read = engine::ModuleState{};
            ++m.stats.polls;
        }
        m_sequence = std::make_unique<engine::Sequence>(m_engine);
        // Every request at the module's rate: the line may have another module's rate now.
        engine::addOpenSequence(*m_sequence, address, m_intervals.replyMs, m.read, m.entry.rate);
        engine::addInputRead(*m_sequence, address, m_intervals.replyMs, m.read, m.entry.rate);
        m_sequence->skip(m.openStep);
        qint64 nextPoll = kNever;
        for (const auto& other : m_modules) {
            if (other->open)
                nextPoll = std::min(nextPoll, other->dueAt);
        }
        m_yielding = false;
        if (nextPoll != kNever)
            m_yield.start(int(std::clamp<qint64>(nextPoll - m_clock(), 0, std::numeric_limits<int>::max())));
        m_sequence->start([this, index](const Result* stoppedBy) {
            m_yield.stop();
            Module& m = *m_modules.at(size_t(index));
            const QString problem = m_sequence->problem();
            if (!m_running)
                return;
            if (!stoppedBy) {
                m.open = true;
                m.openStep = 0;
                // The port works: its next trouble is news. (A gateway's open only starts.)
                m_portFailures = 0;
                m_lastPortNote.clear();
                const qint64 now = m_clock();
                m.dueAt = now + m_intervals.pollMs;
                m.latchDueAt = now + m_intervals.latchReadMs;
                answered(index);
            } else if (stoppedBy->outcome == Outcome::PortFailed) {
                onPortLost(stoppedBy->error);
                return;
            } else if (stoppedBy->outcome == Outcome::Cancelled && m_yielding) {
                // The poll that fell due goes first; this module's turn comes right after.
                m.openStep += m_sequence->passed();
                m.dueAt = m_clock() + 1;
            } else if (stoppedBy->outcome != Outcome::Cancelled) {
                m.openStep = 0;
                ++m.stats.missedPolls;
                missed(index, problem);
            }
            // From the event loop: the next turn may be an open sequence, which replaces this one.
            m_busy = false;
            schedule();
        });
        return;
    }
    const qint64 started = m_clock();
    const bool latches = turn == Turn::Latches;
    if (!latches)
        ++m.stats.polls;
    QElapsedTimer took;
    took.start();
    const engine::Request r = requestFor(
        m, engine::monitorRequest(address, latches ? module::kOpReadOutput : module::kOpReadInput, module::kAllLines));
    m_engine.submit(r, [this, index, started, latches, took](const Result& result) {
        if (!m_running)
            return;
        Module& m = *m_modules.at(size_t(index));
        if (latches) {
            m.latchDueAt = m_clock() + m_intervals.latchReadMs;
        } else {
            // On the period's grid; a poll held up for longer than a period starts a new one.
            m.dueAt += m_intervals.pollMs;
            if (m.dueAt < started)
                m.dueAt = started + m_intervals.pollMs;
        }
        if (result.outcome == Outcome::PortFailed) {
            onPortLost(result.error);
            return;
        }
        if (result.answered()) {
            auto& bytes = latches ? m.read.outputs : m.read.inputs;
            if (engine::ModuleState::takeLevels(result, bytes)) {
                m.read.inputsRead = m.read.inputsRead || !latches;
                if (!latches)
                    m.stats.addReply(double(took.nsecsElapsed()) / 1e9, m_clock(),
                                     QDateTime::currentMSecsSinceEpoch());
                answered(index);
            } else {
                ++m.stats.droppedFrames[QStringLiteral("malformed")];
                if (!latches)
                    ++m.stats.missedPolls;
                missed(index, PollerText::tr("module %1 sent levels that mean nothing: %2")
                                  .arg(m.entry.id(), outsideText(result.reply)));
            }
        } else if (result.outcome == Outcome::TimedOut) {
            if (!latches)
                ++m.stats.missedPolls;
            missed(index, QString());
        }
        turnEnded();
    });
}

void BusPoller::runCommand(Queued queued)
{
    const LineCommand command = queued.command;
    Module& m = *m_modules.at(size_t(command.moduleIndex));
    if (!m.open) {
        for (const Confirmation& w : queued.waiters)
            w(SwitchOutcome{});
        return;
    }
    m_busy = true;
    const int index = command.moduleIndex;
    const engine::Request r = requestFor(
        m, engine::monitorRequest(m.entry.address, module::kOpWriteOutput, command.line, command.high ? 1 : 0));
    m_engine.submit(r, [this, index, command, waiters = std::move(queued.waiters)](const Result& result) {
        SwitchOutcome outcome;
        // However the request ended, its waiters hear of it, after the state is published.
        const auto confirm = qScopeGuard([&] {
            for (const Confirmation& w : waiters)
                w(outcome);
        });
        if (!m_running)
            return;
        m_lastCommandAt = m_clock();
        Module& m = *m_modules.at(size_t(index));
        if (result.outcome == Outcome::PortFailed) {
            onPortLost(result.error);
            return;
        }
        if (result.answered() && engine::ModuleState::takeLevels(result, m.read.outputs)) {
            outcome.answered = true;
            countCommand(index, QStringLiteral("confirmed"));
            if (command.line != module::kAllLines)
                outcome.level = m.read.level(command.line);
            // The level is the one the module reports, whatever was asked.
            const int asked = command.high ? 1 : 0;
            for (int k = 1; k <= module::kLineCount; ++k) {
                if ((command.line == module::kAllLines ? m.read.isOutput(k) : k == command.line) &&
                    m.read.level(k) != asked) {
                    report(PollerText::tr("module %1 kept line %2 at %3 when asked for %4")
                               .arg(m.entry.id())
                               .arg(k, 2, 10, QLatin1Char('0'))
                               .arg(m.read.level(k))
                               .arg(asked));
                    break;
                }
            }
            answered(index);
        } else if (result.outcome != Outcome::Cancelled) {
            countCommand(index, QStringLiteral("unanswered"));
            report(PollerText::tr("module %1 did not answer a switch request").arg(m.entry.id()));
            missed(index, QString());
        }
        turnEnded();
    });
}

void BusPoller::turnEnded()
{
    m_busy = false;
    // The next turn that is due goes now, in the pass of the event loop that ended this one:
    // the engine sends it once it has dealt with the rest of the reply's read.
    if (m_running && !m_portDown && nextDueAt() <= m_clock())
        step();
    else
        schedule();
}

void BusPoller::answered(int index)
{
    Module& m = *m_modules.at(size_t(index));
    m.misses = 0;
    m.silentTries = 0;
    if (std::exchange(m.saidSilent, false))
        report(PollerText::tr("module %1 answers again").arg(m.entry.id()));
    publish(index);
}

void BusPoller::missed(int index, const QString& what)
{
    Module& m = *m_modules.at(size_t(index));
    if (!what.isEmpty())
        report(what);
    const bool wasOnline = m.state.online;
    if (m.misses < m_intervals.missesOffline)
        ++m.misses;
    if (m.misses < m_intervals.missesOffline) {
        // Not yet given up: asked again at the next poll.
        if (!m.open)
            m.dueAt = m_clock() + m_intervals.pollMs;
        return;
    }
    if (!m.saidSilent) {
        m.saidSilent = true;
        report(PollerText::tr("module %1 does not answer").arg(m.entry.id()));
    }
    m.open = false;
    ++m.silentTries;
    m.dueAt = m_clock() + silentDelayMs(index);
    // Switch requests for it are void: nobody would see them confirmed.
    dropCommands([index](const LineCommand& c) { return c.moduleIndex == index; });
    if (wasOnline || !m.reported)
        publish(index);
}

void BusPoller::publish(int index)
{
    Module& m = *m_modules.at(size_t(index));
    ModuleState next = m.state;
    next.online = m.open;
    if (m.open) {
        next.known = true;
        next.biosName = m.read.biosName;
        next.version = m.read.biosVersion;
        next.status = m.read.status;
        for (int k = 1; k <= module::kLineCount; ++k)
            next.lines.at(size_t(k - 1)) = LineState{m.read.isOutput(k), m.read.level(k)};
    }
    if (m.reported && next == m.state)
        return;
    if (!m.reported || next.online != m.state.online)
        m.stats.sinceMs = QDateTime::currentMSecsSinceEpoch();
    m.state = next;
    m.reported = true;
    emit moduleChanged(index);
}

bool BusPoller::reopen()
{
    QString error;
    const qint32 rate = m_modules.empty() ? 9600 : m_modules.front()->entry.rate;
    if (m_engine.open(m_portName, rate, &error)) {
        m_portDown = false;
        return true;
    }
    if (error != m_lastPortNote) {
        m_lastPortNote = error;
        report(error);
    }
    return false;
}

void BusPoller::onPortLost(const QString& text)
{
    m_portDown = true;
    ++m_portFailures;
    if (!text.isEmpty() && text != m_lastPortNote) {
        m_lastPortNote = text;
        report(namesPortLoss(text, m_portName) ? text : portLostText(outsideText(m_portName), text, false));
    }
    dropCommands([](const LineCommand&) { return true; });
    // Not destroyed here: this may run inside the open sequence's own callback.
    m_yield.stop();
    m_yielding = false;
    if (m_sequence)
        m_sequence->cancel();
    m_engine.close();
    m_busy = false;
    for (size_t i = 0; i < m_modules.size(); ++i) {
        Module& m = *m_modules[i];
        m.open = false;
        m.openStep = 0;
        m.misses = 0;
        m.silentTries = 0;
        publish(int(i));
    }
    schedule();
}

void BusPoller::report(const QString& text)
{
    emit note(text);
}

void BusPoller::countCommand(int index, const QString& outcome)
{
    if (index >= 0 && index < moduleCount())
        ++m_modules[size_t(index)]->stats.commands[outcome];
}

void BusPoller::onDropped(const QString& frameText)
{
    // A frame still names its sender; one that names no module here is a stranger's.
    const std::optional<int> address = decimalField(SplitReplyFrame(frameText, kMonitorOpWidth).target);
    for (auto& m : m_modules) {
        if (address && m->entry.address == *address) {
            ++m->stats.droppedFrames[QStringLiteral("unexpected")];
            return;
        }
    }
    ++m_strangerFrames;
}

} // namespace telvora::bridge
