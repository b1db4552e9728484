#pragma once

#include "engine/engine.h"
#include "protocol/modulefacts.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace telvora::engine {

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

/// A rate the scan could not look at: the far end (a gateway) refused it.
struct SkippedRate {
    qint32 rate = 0;
    QString reason; ///< the user's text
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

/// Finds the modules on a line: for each rate, opens its own port through the factory and
/// sends the BIOS read (operation 0) to every address, one request at a time through the
/// engine; a valid BIOS reply from that address, read the same a second time, is a hit. At
/// 9600 bit/s it also reads the BIOS register with the setup protocol (`*00:0,00=00`), which
/// finds a module in setup mode. Only reads are ever sent: a module in setup mode takes every
/// frame as a register command.
///
/// An address is given the patience for the first byte of its reply after the probe has left
/// (a USB adapter hands bytes over in batches, firmware and gateways take their time), then the
/// reply's line time and the margin. A BIOS reply that comes later, while another address is
/// asked or after the last one as long as another probe would take, still names its sender:
/// that address is asked again, once, with a long wait. A rate the gateway refuses is skipped
/// and named; the others are scanned. Asynchronous and without widgets or nested event loops.
class BusScanner final : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Completed, Cancelled, OpenFailed, WriteFailed, PortLost };
    Q_ENUM(Outcome)

    /// Up to this long after a probe's last byte the first byte of its reply finds the module.
    static constexpr int kDefaultPatienceMs = 100;
    static constexpr int kDefaultMarginMs = engine::Engine::kDefaultRestMarginMs;
    /// The least patience for an address asked again because its reply came late.
    static constexpr int kLatePatienceMs = 1000;

    explicit BusScanner(SerialPortFactory factory, QObject* parent = nullptr);
    ~BusScanner() override;

    /// How long a reply's first byte may take after the probe has left; for the next scan.
    void setPatienceMs(int ms) { m_patienceMs = qMax(0, ms); }
    int patienceMs() const { return m_patienceMs; }
    /// Allowance over a reply's line time once its first byte is in; for the next scan.
    void setMarginMs(int ms) { m_marginMs = qMax(0, ms); }
    int marginMs() const { return m_marginMs; }
    /// How long an address asked again after a late reply may take: four times the patience,
    /// at least kLatePatienceMs.
    int latePatienceMs() const { return qMax(kLatePatienceMs, 4 * m_patienceMs); }
    /// Given to the engine of every rate's port; null records nothing. It must outlive the scan.
    void setRecorder(traffic::Recorder* recorder) { m_recorder = recorder; }

    /// Starts a scan; the first command goes out from the event loop. A rate named twice is
    /// scanned once. False, with nothing started, while a scan runs or when the options name
    /// no port, no rate, a rate the module does not know or an address range outside 1..32.
    bool start(const ScanOptions& options);
    /// Stops at once: the port is closed and finished(Cancelled) emitted before this returns.
    void cancel();
    bool isRunning() const { return m_running; }

    /// The hits of the last or running scan, in the order found.
    const QList<ScanHit>& hits() const { return m_hits; }
    /// Planned probes of the running or last scan; a confirmation or a second ask is not counted.
    int total() const { return m_total; }
    /// Addresses asked again in the running or last scan because their reply came late.
    int lateAsks() const { return m_lateAsks; }
    /// Rates of the running or last scan that were not scanned, in order.
    const QList<SkippedRate>& skipped() const { return m_skipped; }

    /// How long an address that does not answer holds the line at `rate`, from the probe
    /// handed to the port: the probe's line time and the patience.
    static qint64 silentProbeUs(qint32 rate, int patienceMs);
    /// The module's rates with `current` first, then the others from slowest to fastest.
    static QList<qint32> ratesCurrentFirst(qint32 current);

signals:
    void progress(int done, int total);
    /// The port is open at `rate` and its probes begin.
    void rateStarted(qint32 rate);
    void found(const telvora::engine::ScanHit& hit);
    /// The port threw bytes away (a line that floods); said once per rate's port.
    void flooded(const QString& text);
    /// A rate is not scanned: the gateway refused it.
    void rateSkipped(const telvora::engine::SkippedRate& skipped);
    /// The scan is over; `error` is the user's text for OpenFailed, WriteFailed and PortLost.
    void finished(telvora::engine::BusScanner::Outcome outcome, const QString& error);

private:
    struct Probe {
        int address = 0; // 0: the setup protocol's BIOS register read
        bool setupMode = false;
        bool late = false; // asked again after a late reply: long wait, not counted
    };
    struct Session {
        qint32 rate = 0;
        QList<Probe> probes;
    };

    void openSession();
    void sendProbe();
    void onResult(const engine::Result& result);
    void onDropped(const QString& text);
    void probeDone();
    void endSession();
    void portFailed(const QString& text, bool lost);
    void finish(Outcome outcome, const QString& error = {});
    void retireEngine();

    SerialPortFactory m_factory;
    int m_patienceMs = kDefaultPatienceMs;
    int m_marginMs = kDefaultMarginMs;
    traffic::Recorder* m_recorder = nullptr;
    std::unique_ptr<engine::Engine> m_engine;
    QTimer m_openTimer;
    QTimer m_tailTimer; // after a rate's last probe: its late reply may still come

    QString m_portName;
    int m_firstAddress = 1;
    int m_lastAddress = 32;
    std::vector<Session> m_plan;
    size_t m_session = 0;
    std::deque<Probe> m_probes; // of the current rate; the front is on the line
    std::set<int> m_asked;      // addresses of the current rate already probed (0: setup read)
    std::set<int> m_askedLate;  // ... and asked again after a late reply
    bool m_running = false;
    bool m_sessionFailed = false;
    bool m_confirming = false;
    ScanHit m_candidate;
    QList<ScanHit> m_hits;
    QList<SkippedRate> m_skipped;
    int m_done = 0;
    int m_total = 0;
    int m_lateAsks = 0;
};

} // namespace telvora::engine

Q_DECLARE_METATYPE(telvora::engine::ScanHit)
