#include "buspoller.h"

#include "netport.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>

#include <algorithm>
#include <limits>

namespace telvora::bridge {

namespace {

// The monitors never poll on their own: the bus takes turns. Their timer is parked this far out.
constexpr int kParkedPollMs = 24 * 3600 * 1000;
constexpr qsizetype kTrafficRingEntries = 1000;

} // namespace

BusPoller::BusPoller(const QString& portName, const QList<ModuleEntry>& modules, PollerIntervals intervals,
                     std::unique_ptr<SerialPort> device, QObject* parent)
    : QObject(parent), m_portName(portName), m_intervals(intervals), m_shared(std::move(device))
{
    selftest::MonitorIntervals monitorIntervals;
    monitorIntervals.pollMs = kParkedPollMs;
    monitorIntervals.commandMs = intervals.replyMs;
    monitorIntervals.scanMs = intervals.replyMs;
    for (const ModuleEntry& entry : modules) {
        auto m = std::make_unique<Module>();
        m->entry = entry;
        m->monitor = std::make_unique<selftest::Monitor>(m_shared.makeUser(), monitorIntervals);
        selftest::Monitor& monitor = *m->monitor;
        // Nobody looks at a module's traffic here, and the bridge runs for months: a short
        // ring, so each module's recorder stays a few hundred kilobytes at most.
        monitor.recorder().setCapacity(kTrafficRingEntries);
        monitor.setAutoReconnect(false);
        monitor.setPortDiscovery([](PortList&) {});
        monitor.setErrorBox([this](const QString& text) { report(text); });
        monitor.FormCreate();
        monitor.selectPort(portName, true);
        monitor.selectBitRate(entry.rate);
        monitor.selectAddress(entry.address);
        m_modules.push_back(std::move(m));
    }
    connect(&m_shared, &SharedPort::lost, this, &BusPoller::onPortLost);
    m_tick.setSingleShot(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &BusPoller::step);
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
    // The monitors' links use the shared port: they go first.
    m_modules.clear();
}

void BusPoller::start()
{
    m_running = true;
    const qint64 now = m_clock();
    for (auto& m : m_modules)
        m->dueAt = now;
    schedule();
}

void BusPoller::stop()
{
    m_running = false;
    m_tick.stop();
    m_commands.clear();
    for (auto& m : m_modules)
        m->monitor->shutDown();
}

void BusPoller::devicesChanged()
{
    if (!m_running || !m_portDown)
        return;
    const qint64 now = m_clock();
    for (auto& m : m_modules)
        m->dueAt = now;
    m_portDown = false;
    schedule();
}

ModuleState BusPoller::state(int index) const
{
    return m_modules.at(size_t(index))->state;
}

bool BusPoller::request(const LineCommand& command, QString* why)
{
    if (command.moduleIndex < 0 || command.moduleIndex >= moduleCount()) {
        *why = QStringLiteral("no such module");
        return false;
    }
    const Module& m = *m_modules.at(size_t(command.moduleIndex));
    if (!m.open || !m.state.online) {
        *why = QStringLiteral("module %1 is offline").arg(m.entry.id());
        return false;
    }
    if (command.line != module::kAllLines && !m.state.lines.at(size_t(command.line - 1)).output) {
        *why = QStringLiteral("line %1 of module %2 is an input").arg(command.line).arg(m.entry.id());
        return false;
    }
    // One request per line waits: a newer one replaces it, so a flood never grows the queue.
    // It goes to the end, after any "all" request that came between them.
    const auto same = std::find_if(m_commands.begin(), m_commands.end(), [&](const LineCommand& c) {
        return c.moduleIndex == command.moduleIndex && c.line == command.line;
    });
    if (same != m_commands.end())
        m_commands.erase(same);
    m_commands.push_back(command);
    schedule();
    return true;
}

void BusPoller::schedule()
{
    if (!m_running || m_busy)
        return;
    if (!m_commands.empty()) {
        m_tick.start(0);
        return;
    }
    if (m_portDown) {
        m_tick.start(reopenDelayMs());
        return;
    }
    qint64 due = std::numeric_limits<qint64>::max();
    for (const auto& m : m_modules)
        due = std::min(due, m->dueAt);
    m_tick.start(int(std::clamp<qint64>(due - m_clock(), 0, kParkedPollMs)));
}

void BusPoller::step()
{
    if (!m_running || m_busy)
        return;
    {
        const QScopedValueRollback<bool> busy(m_busy, true);
        if (m_portDown) {
            // The retry timer: try the port again through the first module's open.
            m_portDown = false;
            const qint64 now = m_clock();
            for (auto& m : m_modules)
                m->dueAt = now;
        }
        if (!m_commands.empty()) {
            const LineCommand command = m_commands.front();
            m_commands.pop_front();
            runCommand(command);
        } else {
            const auto next =
                std::min_element(m_modules.begin(), m_modules.end(),
                                 [](const auto& a, const auto& b) { return a->dueAt < b->dueAt; });
            if (next != m_modules.end() && (*next)->dueAt <= m_clock()) {
                Module& m = **next;
                const int index = int(next - m_modules.begin());
                if (m.open)
                    pollModule(m, index);
                else
                    openModule(m, index);
            }
        }
    }
    schedule();
}

void BusPoller::openModule(Module& m, int index)
{
    selftest::Monitor& monitor = *m.monitor;
    if (monitor.link().isOpen())
        monitor.ClosePortClick();
    monitor.OpenPortClick();
    if (!m_running)
        return;
    if (!monitor.link().isOpen()) {
        // The port itself cannot be had: every module waits for it.
        if (!m_portDown)
            onPortLost(QString());
        return;
    }
    if (monitor.CommandTimedOut() || !monitor.pollTimer().isActive()) {
        m.dueAt = m_clock() + m_intervals.silentRetryMs;
        setOffline(m, index);
        return;
    }
    m.open = true;
    m_portFailures = 0;
    m.dueAt = m_clock();
    if (readState(m, true))
        emit moduleChanged(index);
}

void BusPoller::pollModule(Module& m, int index)
{
    const qint64 started = m_clock();
    m.monitor->Timer1Timer();
    if (!m_running || !m.open)
        return;
    if (m.monitor->ScanTimedOut() || m.monitor->ScanDone() != 1) {
        report(QStringLiteral("module %1 does not answer").arg(m.entry.id()));
        m.open = false;
        m.dueAt = m_clock() + m_intervals.silentRetryMs;
        setOffline(m, index);
        return;
    }
    // The period runs from the start of this poll; a late one goes out at once.
    m.dueAt = started + m_intervals.pollMs;
    if (readState(m, false))
        emit moduleChanged(index);
}

void BusPoller::runCommand(const LineCommand& command)
{
    Module& m = *m_modules.at(size_t(command.moduleIndex));
    if (!m.open)
        return;
    selftest::Monitor& monitor = *m.monitor;
    const bool sent = command.high ? monitor.SetBit(command.line) : monitor.ResetBit(command.line);
    if (!sent || !m_running)
        return;
    monitor.WaitCommandExecute();
    if (!m_running || !m.open)
        return;
    if (monitor.CommandTimedOut()) {
        report(QStringLiteral("module %1 did not answer a switch request").arg(m.entry.id()));
        m.open = false;
        m.dueAt = m_clock() + m_intervals.silentRetryMs;
        setOffline(m, command.moduleIndex);
        return;
    }
    if (readState(m, false))
        emit moduleChanged(command.moduleIndex);
}

bool BusPoller::readState(Module& m, bool bios)
{
    const ModuleState before = m.state;
    const selftest::MonitorForm& form = m.monitor->form();
    if (bios) {
        m.state.biosName = form.BiosNameDisplay().text();
        m.state.version = form.BiosVersionDisplay().text();
        m.state.status = form.StatusDisplay().text();
        m.state.known = true;
    }
    m.state.online = true;
    for (int k = 1; k <= module::kLineCount; ++k) {
        LineState& line = m.state.lines.at(size_t(k - 1));
        line.output = form.panel().isOutput(k);
        line.level = m.monitor->lineLevel(k);
    }
    return m.state != before;
}

void BusPoller::setOffline(Module& m, int index)
{
    if (!m.state.online)
        return;
    m.state.online = false;
    emit moduleChanged(index);
}

int BusPoller::reopenDelayMs() const
{
    // No device watcher sees a gateway come back: back off from the first pace instead.
    qint64 delay = m_intervals.reopenRetryMs;
    if (net::isNetworkPortName(m_portName)) {
        for (int i = 1; i < m_portFailures && delay < m_intervals.reopenRetryMaxMs; ++i)
            delay *= 2;
        delay = std::min<qint64>(delay, std::max(m_intervals.reopenRetryMaxMs, m_intervals.reopenRetryMs));
    }
    return int(delay);
}

void BusPoller::onPortLost(const QString& text)
{
    m_portDown = true;
    ++m_portFailures;
    if (!text.isEmpty())
        report(QStringLiteral("Connection to %1 lost: %2").arg(m_portName, text));
    m_commands.clear();
    for (size_t i = 0; i < m_modules.size(); ++i) {
        Module& m = *m_modules[i];
        m.open = false;
        setOffline(m, int(i));
    }
    schedule();
}

void BusPoller::report(const QString& text)
{
    // A silent module or a missing port repeats its message on every try.
    if (text == m_lastNote)
        return;
    m_lastNote = text;
    emit note(text);
}

} // namespace telvora::bridge
