/*
 * Searches a serial line for modules by sending BIOS reads at a list of rates and addresses.
 * start() lays out one session per rate, each with its probes; after that a single one-shot timer
 * and the link's signals drive the phases. A probe goes from AwaitFirstByte through AwaitRest to
 * onFrame, and a matching reply must come twice, with a Quiet pause between, before it is
 * reported. probeDone() moves to the next probe or session, and finish() is the common way out for
 * success, failure and cancelling.
 */
#include "busscanner.h"

#include "frame.h"

namespace telvora::selftest {

namespace {

const QString kBiosOperation = QString::number(module::kOpBios);
const QString kZero = QStringLiteral("00");

// isMonitorReply leaves the length and the operation open, so both are checked here: 29 characters
// and operation "0".
bool isRunBios(const QString& text, const QString& address)
{
    return text.size() == module::biosReplyLength(kMonitorOpWidth) && isMonitorReply(text, address) &&
           SplitReplyFrame(text, kMonitorOpWidth).operation == kBiosOperation;
}

// isSetupReply already asks a 30-character reply for register 00 and parameter 00.
bool isSetupBios(const QString& text)
{
    return text.size() == module::biosReplyLength(kSetupOpWidth) && isSetupReply(text);
}

} // namespace

ProbeTiming ProbeTiming::at(qint32 rate, int marginMs)
{
    const qint64 margin = qint64(marginMs) * 1000;
    const auto bytes = [rate](int n) { return module::lineTimeUs(n, rate); };
    ProbeTiming t;
    // Counted from before the write, so it covers the command's own 13 characters plus two more.
    // At 9600 bit/s with a margin of 20 ms that is 15625 + 20000 = 35625 us.
    t.firstByteUs = bytes(module::kCommandBytes + 2) + margin;
    t.runReplyUs = bytes(module::biosReplyLength(kMonitorOpWidth) + module::kFrameEndBytes) + margin;
    t.setupReplyUs = bytes(module::biosReplyLength(kSetupOpWidth) + module::kFrameEndBytes) + margin;
    t.quietUs = bytes(1) + margin / 2;
    t.gapUs = bytes(2) + margin;
    return t;
}

BusScanner::BusScanner(SerialPortFactory factory, QObject* parent)
    : QObject(parent), m_factory(std::move(factory))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BusScanner::onTimer);
}

// Closes the port without emitting finished().
BusScanner::~BusScanner()
{
    if (m_link)
        m_link->close();
}

QList<qint32> BusScanner::ratesCurrentFirst(qint32 current)
{
    QList<qint32> rates;
    // A current rate the module cannot store is left out; 9600 gives 9600, 1200, 2400, 4800, 19200
    // and so on.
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
    // Built aside, so that an unknown rate further down the list returns false with the members
    // unchanged.
    std::vector<Session> plan;
    for (const qint32 rate : options.rates) {
        if (!module::bitRateIndex(rate))
            return false;
        Session s{rate, {}};
        // First, so the "??" answers that follow at 9600 are expected.
        if (options.probeSetupMode && rate == module::kSetupLineRate)
            s.probes << Probe{0, true};
        for (int a = options.firstAddress; a <= options.lastAddress; ++a)
            s.probes << Probe{a, false};
        plan.push_back(s);
    }
    m_plan = std::move(plan);
    m_portName = options.portName;
    m_total = 0;
    for (const Session& s : m_plan)
        m_total += int(s.probes.size());
    m_hits.clear();
    m_done = 0;
    m_session = 0;
    m_running = true;
    m_clock.start();
    m_phase = Phase::Opening;
    // The port is opened from the event loop, so start() returns before the scan emits its first
    // signal.
    m_timer.start(0);
    return true;
}

void BusScanner::cancel()
{
    if (m_running)
        finish(Outcome::Cancelled);
}

void BusScanner::armUntil(qint64 deadlineUs)
{
    m_deadlineUs = deadlineUs;
    const qint64 left = deadlineUs - nowUs();
    // Rounded up to whole milliseconds, so the timer does not undershoot: 1500 us left gives 2 ms.
    m_timer.start(left <= 0 ? 0 : int((left + 999) / 1000));
}

void BusScanner::onTimer()
{
    switch (m_phase) {
    case Phase::Idle:
        return;
    case Phase::Opening:
        openSession();
        return;
    case Phase::Quiet:
    case Phase::AwaitFirstByte:
    case Phase::AwaitRest:
        if (nowUs() < m_deadlineUs) {
            armUntil(m_deadlineUs); // a timer may wake a little early
            return;
        }
        // After the pause the current probe is sent, be it the next one or the repeat that
        // confirms a reply. In the two waiting phases the time is up, and a candidate still
        // unconfirmed is given up.
        if (m_phase == Phase::Quiet)
            sendProbe();
        else
            probeDone(false);
        return;
    }
}

void BusScanner::openSession()
{
    // The old port must be closed first, as the new link opens the same port name.
    retireLink();
    m_link = std::make_unique<DeviceLink>(m_factory());
    connect(m_link.get(), &DeviceLink::lost, this, [this](const QString& text) {
        if (m_running)
            finish(Outcome::PortLost, text);
    });
    // Connected after the link's own reader: frames are dispatched before this sees the bytes.
    connect(&m_link->port(), &SerialPort::received, this, &BusScanner::onBytes);
    m_link->setDispatcher([this](const QString& text) { onFrame(text); });
    m_link->setRecorder(m_recorder);
    const qint32 rate = session().rate;
    m_timing = ProbeTiming::at(rate, m_marginMs);
    QString error;
    if (!m_link->open(m_portName, rate, &error)) {
        finish(Outcome::OpenFailed, error);
        return;
    }
    m_probe = 0;
    m_confirming = false;
    emit rateStarted(rate);
    // A handler of rateStarted() may have cancelled the scan, which leaves no link to send on.
    if (m_running)
        sendProbe();
}

void BusScanner::sendProbe()
{
    const Probe& p = probe();
    const QString target = p.setupMode ? kZero : IntToStr2(p.address);
    // Address 7 gives "*07:0,00=00" and CR LF; a setup probe differs in its target alone, "00".
    const QString frame = BuildCommandFrame(target, kBiosOperation, kZero, kZero);
    QString error;
    m_phase = Phase::AwaitFirstByte;
    const qint64 sentAt = nowUs();
    if (!m_link->SendFrame(frame, &error)) {
        finish(Outcome::WriteFailed, error);
        return;
    }
    armUntil(sentAt + m_timing.firstByteUs);
}

void BusScanner::onBytes()
{
    const qint64 now = nowUs();
    if (m_phase == Phase::AwaitFirstByte) {
        m_phase = Phase::AwaitRest;
        const qint64 reply = probe().setupMode ? m_timing.setupReplyUs : m_timing.runReplyUs;
        // A fixed ceiling set at the first byte: steady noise can extend the wait up to here but
        // cannot hold the probe forever.
        m_replyLimitUs = now + 4 * reply;
        armUntil(now + reply);
    } else if (m_phase == Phase::AwaitRest) {
        // A reply that arrives slower than its line time still counts while it keeps coming.
        const qint64 until = qMin(m_replyLimitUs, now + m_timing.gapUs);
        // The deadline only moves later, so the time first granted for a full reply is not
        // shortened by the smaller gap.
        if (until > m_deadlineUs)
            armUntil(until);
    }
}

void BusScanner::onFrame(const QString& text)
{
    // Frames that arrive during the pause or after the end of the scan are ignored.
    if (m_phase != Phase::AwaitFirstByte && m_phase != Phase::AwaitRest)
        return;
    const Probe& p = probe();
    // Anything else (noise, another target, a "??" answer to a run-mode read) is no answer:
    // the probe keeps waiting until its deadline.
    if (p.setupMode ? !isSetupBios(text) : !isRunBios(text, IntToStr2(p.address)))
        return;
    const int opWidth = p.setupMode ? kSetupOpWidth : kMonitorOpWidth;
    const module::BiosFields bios = module::biosFields(text, opWidth);
    ScanHit hit{p.setupMode ? QString() : IntToStr2(p.address), session().rate, bios.name, bios.version,
                p.setupMode};
    // The first match is just a candidate. m_probe stays where it is, so the timer sends the same
    // probe again after the pause.
    if (!m_confirming) {
        m_candidate = hit;
        m_confirming = true;
        m_phase = Phase::Quiet;
        armUntil(nowUs() + m_timing.quietUs);
        return;
    }
    // A second reply that differs from the first gives no hit, and the probe ends without a third
    // try.
    if (hit == m_candidate) {
        m_hits << hit;
        emit found(hit);
        // A handler of found() may have cancelled the scan.
        if (!m_running)
            return;
    }
    probeDone(true);
}

void BusScanner::probeDone(bool afterReply)
{
    m_confirming = false;
    // Counts probes, not frames sent: a confirmed address took two reads but adds one.
    ++m_done;
    emit progress(m_done, m_total);
    if (!m_running)
        return;
    if (++m_probe < session().probes.size()) {
        // After a reply the line gets a pause before the next command; after a timeout the next
        // probe goes out at once.
        if (afterReply) {
            m_phase = Phase::Quiet;
            armUntil(nowUs() + m_timing.quietUs);
        } else {
            sendProbe();
        }
        return;
    }
    if (++m_session == m_plan.size()) {
        finish(Outcome::Completed);
        return;
    }
    // The link is replaced from the event loop, never from inside its own receive handler.
    m_phase = Phase::Opening;
    m_timer.start(0);
}

void BusScanner::finish(Outcome outcome, const QString& error)
{
    // Timer, phase and link are all settled before the signal, so a handler that calls start() is
    // not refused as still running.
    m_timer.stop();
    m_phase = Phase::Idle;
    m_running = false;
    retireLink();
    emit finished(outcome, error);
}

void BusScanner::retireLink()
{
    if (!m_link)
        return;
    m_link->close();
    // Cuts the signals to this object, so an old link that still awaits deletion cannot disturb
    // the next session.
    m_link->disconnect(this);
    m_link->port().disconnect(this);
    // This may run inside the link's own dispatcher or lost handler: the dispatcher stays (frames
    // it still hands on find the scan over) and the link goes from the event loop.
    m_link.release()->deleteLater();
}

} // namespace telvora::selftest
