#pragma once

#include "devicelink.h"
#include "modulefacts.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace telvora::selftest {

/// Makes a fresh, closed port for each bit rate the scanner visits.
using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;

/// A module that answered, twice, with its BIOS.
struct ScanHit {
    QString address; ///< "01".."32"; empty for a module in setup mode
    qint32 rate = 0;
    QString biosName;
    QString version;
    bool setupMode = false;

    bool operator==(const ScanHit& o) const
    {
        return address == o.address && rate == o.rate && biosName == o.biosName && version == o.version &&
               setupMode == o.setupMode;
    }
};

/// What to look for.
struct ScanOptions {
    QString portName;
    /// In probe order; each one of module::kBitRates.
    QList<qint32> rates{module::kBitRates.begin(), module::kBitRates.end()};
    int firstAddress = 1;
    int lastAddress = 32;
    /// Also ask for a module in setup mode, with the register protocol, when 9600 is among the rates.
    bool probeSetupMode = true;
};

/// When a probe gives up, in microseconds after its command was handed to the port.
/// With b = the line time of one byte (10 bits / rate) and m = the margin:
///   - no byte yet:   13 b (the command) + 2 b (the module's turnaround) + m
///   - once the first byte of an answer is in: from that byte, the whole reply
///     (31 b for a monitor BIOS reply, 32 b for the setup one, CR LF included) + m
///   - while the bytes of an answer keep coming (an adapter that hands them over in bursts, a
///     module slower than its rate), until a gap of 2 b + m, at most 4 whole replies from the
///     first byte
///   - after a reply was taken, the next command waits 1 b (its LF) + m/2, so it never
///     meets a module that is still talking (a module misses a command while it sends).
/// The second phase is what keeps slow rates fast: a silent address costs 15 b + m,
/// not twice a round trip.
struct ProbeTiming {
    qint64 firstByteUs = 0;
    qint64 runReplyUs = 0;
    qint64 setupReplyUs = 0;
    qint64 quietUs = 0;
    qint64 gapUs = 0;

    static ProbeTiming at(qint32 rate, int marginMs);
};

/// Finds the modules on a line: for each rate, opens its own port through the factory and
/// sends the BIOS read (operation 0) to every address; a valid BIOS reply from that address,
/// read the same a second time, is a hit. At 9600 bit/s it also reads the BIOS register with
/// the setup protocol (`*00:0,00=00`), which finds a module in setup mode. Only reads are ever
/// sent: a module in setup mode takes every frame as a register command.
/// Asynchronous and without widgets or nested event loops.
class BusScanner final : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Completed, Cancelled, OpenFailed, WriteFailed, PortLost };
    Q_ENUM(Outcome)

    static constexpr int kDefaultMarginMs = 20;

    explicit BusScanner(SerialPortFactory factory, QObject* parent = nullptr);
    ~BusScanner() override;

    void setMarginMs(int ms) { m_marginMs = qMax(0, ms); }
    /// How long a reply's first byte may take after the probe has left.
    void setPatienceMs(int ms) { setMarginMs(ms); }
    int marginMs() const { return m_marginMs; }
    /// Given to the link of every rate's port; null records nothing. It must outlive the scan.
    void setRecorder(traffic::Recorder* recorder) { m_recorder = recorder; }

    /// Starts a scan; the first command goes out from the event loop. False, with nothing
    /// started, while a scan runs or when the options name no port, no rate, a rate the
    /// module does not know or an address range outside 1..32.
    bool start(const ScanOptions& options);
    /// Stops at once: the port is closed and finished(Cancelled) emitted before this returns.
    void cancel();
    bool isRunning() const { return m_running; }

    /// The hits of the last or running scan, in the order found.
    const QList<ScanHit>& hits() const { return m_hits; }
    /// Planned probes of the running or last scan; a confirmation is not counted.
    int total() const { return m_total; }

    /// The module's rates with `current` first, then the others from slowest to fastest.
    static QList<qint32> ratesCurrentFirst(qint32 current);

signals:
    void progress(int done, int total);
    /// The port is open at `rate` and its probes begin.
    void rateStarted(qint32 rate);
    void found(const telvora::selftest::ScanHit& hit);
    /// The scan is over; `error` is the user's text for OpenFailed, WriteFailed and PortLost.
    void finished(telvora::selftest::BusScanner::Outcome outcome, const QString& error);

private:
    struct Probe {
        int address = 0; // 0: the setup protocol's BIOS register read
        bool setupMode = false;
    };
    struct Session {
        qint32 rate = 0;
        QList<Probe> probes;
    };
    enum class Phase { Idle, Opening, AwaitFirstByte, AwaitRest, Quiet };

    void onTimer();
    void openSession();
    void sendProbe();
    void onBytes();
    void onFrame(const QString& text);
    void probeDone(bool afterReply);
    void finish(Outcome outcome, const QString& error = {});
    void retireLink();
    void armUntil(qint64 deadlineUs);
    qint64 nowUs() const { return m_clock.nsecsElapsed() / 1000; }
    const Session& session() const { return m_plan[m_session]; }
    const Probe& probe() const { return session().probes[m_probe]; }

    SerialPortFactory m_factory;
    int m_marginMs = kDefaultMarginMs;
    traffic::Recorder* m_recorder = nullptr;
    std::unique_ptr<DeviceLink> m_link;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_deadlineUs = 0;
    qint64 m_replyLimitUs = 0;
    ProbeTiming m_timing;

    QString m_portName;
    std::vector<Session> m_plan;
    size_t m_session = 0;
    int m_probe = 0;
    Phase m_phase = Phase::Idle;
    bool m_running = false;
    bool m_confirming = false;
    ScanHit m_candidate;
    QList<ScanHit> m_hits;
    int m_done = 0;
    int m_total = 0;
};

} // namespace telvora::selftest

Q_DECLARE_METATYPE(telvora::selftest::ScanHit)
