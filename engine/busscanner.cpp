#include "engine/busscanner.h"

#include "protocol/frame.h"

namespace telvora::engine {

namespace {

constexpr int kSetupRead = 0; // the address slot of the setup protocol's BIOS read

engine::Request probeRequest(int address)
{
    return address == kSetupRead ? engine::setupRequest(module::kRegBios, false)
                                 : engine::monitorRequest(address, module::kOpBios);
}

} // namespace

BusScanner::BusScanner(SerialPortFactory factory, QObject* parent)
    : QObject(parent), m_factory(std::move(factory))
{
    m_openTimer.setSingleShot(true);
    connect(&m_openTimer, &QTimer::timeout, this, &BusScanner::openSession);
    m_tailTimer.setSingleShot(true);
    m_tailTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tailTimer, &QTimer::timeout, this, &BusScanner::endSession);
}

BusScanner::~BusScanner()
{
    m_running = false;
    if (m_engine) {
        m_engine->disconnect(this);
        m_engine->close();
    }
}

qint64 BusScanner::silentProbeUs(qint32 rate, int patienceMs)
{
    return module::lineTimeUs(module::kCommandBytes, rate) + qint64(patienceMs) * 1000;
}

QList<qint32> BusScanner::ratesCurrentFirst(qint32 current)
{
    QList<qint32> rates;
    if (module::bitRateIndex(current))
        rates << current;
    for (const qint32 rate : module::kBitRates) {
        if (rate != current)
            rates << rate;
    }
    return rates;
}

bool BusScanner::start(const ScanOptions& options)
{
    if (m_running || options.portName.isEmpty() || options.rates.isEmpty() || options.firstAddress < 1 ||
        options.lastAddress > 32 || options.firstAddress > options.lastAddress)
        return false;
    std::vector<Session> plan;
    QList<qint32> seen;
    for (const qint32 rate : options.rates) {
        if (!module::bitRateIndex(rate))
            return false;
        if (seen.contains(rate))
            continue;
        seen << rate;
        Session s{rate, {}};
        // First, so the "??" answers that follow at 9600 are expected.
        if (options.probeSetupMode && rate == module::kSetupLineRate)
            s.probes << Probe{kSetupRead, true};
        for (int a = options.firstAddress; a <= options.lastAddress; ++a)
            s.probes << Probe{a, false};
        plan.push_back(s);
    }
    m_plan = std::move(plan);
    m_portName = options.portName;
    m_firstAddress = options.firstAddress;
    m_lastAddress = options.lastAddress;
    m_total = 0;
    for (const Session& s : m_plan)
        m_total += int(s.probes.size());
    m_hits.clear();
    m_skipped.clear();
    m_done = 0;
    m_lateAsks = 0;
    m_session = 0;
    m_running = true;
    m_openTimer.start(0);
    return true;
}

void BusScanner::cancel()
{
    if (m_running)
        finish(Outcome::Cancelled);
}

void BusScanner::openSession()
{
    retireEngine();
    m_engine = std::make_unique<engine::Engine>(m_factory());
    m_engine->setRecorder(m_recorder);
    m_engine->setRestMarginMs(m_marginMs);
    connect(m_engine.get(), &engine::Engine::dropped, this, &BusScanner::onDropped);
    connect(m_engine.get(), &engine::Engine::flooded, this, &BusScanner::flooded);
    // Between two requests no result tells of a lost port.
    connect(m_engine.get(), &engine::Engine::lost, this,
            [this](const QString& text) { portFailed(text, true); });
    m_sessionFailed = false;
    const Session& s = m_plan[m_session];
    QString error;
    if (!m_engine->open(m_portName, s.rate, &error)) {
        finish(Outcome::OpenFailed, error);
        return;
    }
    m_probes.assign(s.probes.begin(), s.probes.end());
    m_asked.clear();
    m_askedLate.clear();
    m_confirming = false;
    emit rateStarted(s.rate);
    if (m_running)
        sendProbe();
}

void BusScanner::sendProbe()
{
    const Probe& p = m_probes.front();
    m_asked.insert(p.address);
    engine::Request r = probeRequest(p.address);
    r.patienceMs = p.late ? latePatienceMs() : m_patienceMs;
    m_engine->submit(r, [this](const engine::Result& result) { onResult(result); });
}

void BusScanner::onResult(const engine::Result& result)
{
    if (!m_running)
        return;
    switch (result.outcome) {
    case engine::Outcome::Cancelled:
        return;
    case engine::Outcome::PortFailed:
        // A lost port is closed by then; a failed write leaves it open.
        portFailed(result.error, !m_engine->isOpen());
        return;
    case engine::Outcome::TimedOut:
        probeDone();
        return;
    case engine::Outcome::Answered:
        break;
    }
    const Probe p = m_probes.front();
    const module::BiosFields bios =
        module::biosFields(result.reply, p.setupMode ? kSetupOpWidth : kMonitorOpWidth);
    const ScanHit hit{p.setupMode ? QString() : IntToStr2(p.address), m_plan[m_session].rate, bios.name,
                      bios.version, p.setupMode};
    if (!m_confirming) {
        m_candidate = hit;
        m_confirming = true;
        sendProbe();
        return;
    }
    if (hit == m_candidate) {
        m_hits << hit;
        emit found(hit);
        if (!m_running)
            return;
    }
    probeDone();
}

void BusScanner::onDropped(const QString& text)
{
    const bool listening = m_tailTimer.isActive();
    if (!m_running || (m_probes.empty() && !listening))
        return;
    // Only a BIOS reply names a module that was asked: anything else is no reason to ask again.
    int address = kSetupRead;
    if (!probeRequest(kSetupRead).expect.matches(text)) {
        bool isNumber = false;
        address = text.mid(1, 2).toInt(&isNumber);
        if (!isNumber || address < m_firstAddress || address > m_lastAddress ||
            !probeRequest(address).expect.matches(text))
            return;
    }
    const qint32 rate = m_plan[m_session].rate;
    const bool setupMode = address == kSetupRead;
    // Asked already, not on the line now, no hit yet, not asked again yet: a late reply.
    // An address still to come is asked anyway; a hit needs nothing more.
    if (!m_asked.count(address) || m_askedLate.count(address) ||
        (!m_probes.empty() && m_probes.front().address == address))
        return;
    for (const ScanHit& h : std::as_const(m_hits)) {
        if (h.rate == rate && h.setupMode == setupMode && (setupMode || h.address.toInt() == address))
            return;
    }
    m_askedLate.insert(address);
    ++m_lateAsks;
    if (listening) {
        m_tailTimer.stop();
        m_probes.push_back(Probe{address, setupMode, true});
        sendProbe();
        return;
    }
    m_probes.insert(m_probes.begin() + 1, Probe{address, setupMode, true});
}

void BusScanner::probeDone()
{
    m_confirming = false;
    const Probe p = m_probes.front();
    m_probes.pop_front();
    if (!p.late) {
        ++m_done;
        emit progress(m_done, m_total);
        if (!m_running)
            return;
    }
    if (!m_probes.empty()) {
        sendProbe();
        return;
    }
    // The last address's reply may be as late as any other's: the line is listened to for as
    // long as a next probe would have held it, and a late reply is asked again as above.
    const qint32 rate = m_plan[m_session].rate;
    const qint64 replyUs = module::lineTimeUs(probeRequest(p.address).expect.length + module::kFrameEndBytes, rate);
    m_tailTimer.start(int((silentProbeUs(rate, m_patienceMs) + replyUs + 999) / 1000) + m_marginMs);
}

void BusScanner::endSession()
{
    if (!m_running)
        return;
    if (++m_session == m_plan.size()) {
        if (m_skipped.size() == qsizetype(m_plan.size()))
            finish(Outcome::PortLost, m_skipped.constLast().reason); // no rate could be scanned
        else
            finish(Outcome::Completed);
        return;
    }
    // The engine is replaced from the event loop, never from inside its own callback.
    m_openTimer.start(0);
}

void BusScanner::portFailed(const QString& text, bool lost)
{
    if (!m_running || std::exchange(m_sessionFailed, true))
        return;
    if (lost && m_engine->port().lostOnRate()) {
        // That rate only: the gateway still carries the others.
        const SkippedRate skipped{m_plan[m_session].rate, text};
        m_skipped << skipped;
        for (const Probe& p : m_probes)
            m_done += p.late ? 0 : 1;
        m_probes.clear();
        emit rateSkipped(skipped);
        if (m_running)
            emit progress(m_done, m_total);
        if (m_running)
            endSession();
        return;
    }
    finish(lost ? Outcome::PortLost : Outcome::WriteFailed, text);
}

void BusScanner::finish(Outcome outcome, const QString& error)
{
    m_openTimer.stop();
    m_tailTimer.stop();
    m_running = false;
    retireEngine();
    emit finished(outcome, error);
}

void BusScanner::retireEngine()
{
    if (!m_engine)
        return;
    m_engine->disconnect(this);
    // Ends the request on the line as Cancelled: this scan no longer takes its result.
    m_engine->close();
    // This may run inside the engine's own callback: it goes from the event loop.
    m_engine.release()->deleteLater();
}

} // namespace telvora::engine
