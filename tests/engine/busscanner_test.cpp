// The bus scanner against simulated lines of modules on a pseudo-terminal (the real serial
// port), against a stand-in that answers late and in batches, and against the fake port for
// the failures a pty cannot show.
#include "engine/busscanner.h"

#include "port/systemserialport.h"
#include "sim/bus.h"
#include "sim/module.h"
#include "sim/ptyserver.h"
#include "tests/selftest/simline.h"
#include "tests/support/casename.h"
#include "tests/support/fakeserialport.h"
#include "tests/support/standin.h"
#include "tests/support/waitfor.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace telvora;
using namespace telvora::engine;
using telvora::testing::FakeSerialPort;
using telvora::testing::SimLine;
using telvora::testing::StandIn;
using telvora::testing::waitFor;

namespace {

// In-process simulator and scanner share one event loop and the pty does not pace: the reply
// is there within a few ms.
constexpr int kTestPatienceMs = 20;

sim::Configuration configOf(const char* option)
{
    QString error;
    const auto config = sim::parseModuleOption(QString::fromLatin1(option), &error);
    EXPECT_TRUE(config) << qPrintable(error);
    return config.value_or(sim::Configuration{});
}

ScanHit runHit(const char* address, qint32 rate)
{
    return {QString::fromLatin1(address), rate, sim::Module::biosName(), sim::Module::biosVersion(), false};
}

ScanHit setupHit()
{
    return {QString(), module::kSetupLineRate, sim::Module::biosName(), sim::Module::biosVersion(), true};
}

/// A simulated line and a scanner on the real serial port, with the frames the line heard.
class ScannedLine {
public:
    explicit ScannedLine(std::unique_ptr<SimLine> line) : m_line(std::move(line))
    {
        QString error;
        EXPECT_TRUE(m_line->start(&error)) << qPrintable(error);
        QObject::connect(&server(), &sim::PtyServer::frameReceived,
                         [this](const QByteArray& frame) { m_heard << QString::fromLatin1(frame); });
        scanner.setPatienceMs(kTestPatienceMs);
    }

    ScanOptions options(QList<qint32> rates, int first = 1, int last = 32) const
    {
        ScanOptions o;
        o.portName = m_line->path();
        o.rates = std::move(rates);
        o.firstAddress = first;
        o.lastAddress = last;
        return o;
    }

    /// Runs a scan to its end; the outcome.
    BusScanner::Outcome scan(const ScanOptions& o)
    {
        QSignalSpy done(&scanner, &BusScanner::finished);
        EXPECT_TRUE(scanner.start(o));
        EXPECT_TRUE(done.wait(60000));
        return done.isEmpty() ? BusScanner::Outcome::Cancelled : done.first().at(0).value<BusScanner::Outcome>();
    }

    sim::PtyServer& server() { return m_line->server(); }
    const QStringList& heard() const { return m_heard; }

    BusScanner scanner{[] { return std::make_unique<SystemSerialPort>(); }};

private:
    std::unique_ptr<SimLine> m_line;
    QStringList m_heard;
};

std::unique_ptr<SimLine> oneModule(const char* option)
{
    return std::make_unique<SimLine>(QStringList{QString::fromLatin1(option)});
}

// Every frame is a read: a module in setup mode would take any other operation as a register write.
void expectOnlyBiosReads(const QStringList& frames)
{
    static const QRegularExpression read(QStringLiteral("^\\*\\d\\d:0,00=00$"));
    ASSERT_FALSE(frames.isEmpty());
    for (const QString& f : frames)
        EXPECT_TRUE(read.match(f).hasMatch()) << qPrintable(f);
}

} // namespace

TEST(BusScannerLine, ThreeModulesFoundExactlyAtEveryRate)
{
    ScannedLine line(SimLine::threeModules());
    QList<ScanHit> found;
    QObject::connect(&line.scanner, &BusScanner::found, [&](const ScanHit& hit) { found << hit; });
    QList<qint32> rates;
    QObject::connect(&line.scanner, &BusScanner::rateStarted, [&](qint32 rate) { rates << rate; });

    ASSERT_EQ(line.scan(line.options(BusScanner::ratesCurrentFirst(9600))), BusScanner::Outcome::Completed);

    const QList<ScanHit> expected{setupHit(), runHit("05", 19200), runHit("17", 38400)};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(line.scanner.hits(), expected);
    EXPECT_EQ(rates, (QList<qint32>{9600, 1200, 2400, 4800, 19200, 38400, 57600, 115200}));
    expectOnlyBiosReads(line.heard());
    // Each hit was read twice; the setup-mode module answered "??" to reads of 01-13 and was not taken for them.
    EXPECT_EQ(line.heard().count(QStringLiteral("*05:0,00=00")), 8 + 1);
    EXPECT_EQ(line.heard().count(QStringLiteral("*00:0,00=00")), 2);
    EXPECT_EQ(line.server().module(2).configuration(), configOf("09")) << "setup registers untouched";
}

TEST(BusScannerLine, SilentBusFindsNothingAndEnds)
{
    ScannedLine line(oneModule("05"));
    line.server().faults().silent = true;
    QSignalSpy progress(&line.scanner, &BusScanner::progress);

    EXPECT_EQ(line.scan(line.options({9600, 115200})), BusScanner::Outcome::Completed);

    EXPECT_TRUE(line.scanner.hits().isEmpty());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), (QVariantList{65, 65})) << "every address at both rates and the setup read";
    expectOnlyBiosReads(line.heard());
}

namespace {

struct FaultCase {
    const char* name;
    void (*set)(sim::Faults&);
    bool found;
    int asks05; // reads of address 05
};

const FaultCase kFaultCases[] = {
    {"clean", [](sim::Faults&) {}, true, 2},
    {"noise before each reply", [](sim::Faults& f) { f.noise = sim::defaultNoise(); }, true, 2},
    {"reply in three pieces", [](sim::Faults& f) { f.splitPieces = 3, f.splitGapMs = 2; }, true, 2},
    {"stray CR after each reply", [](sim::Faults& f) { f.strayCr = true; }, true, 2},
    // 75 ms from first to last piece, longer than the reply's line time (32 ms), as an adapter
    // that hands bytes over in bursts delivers it: the margin (50 ms) takes it.
    {"reply trickling in", [](sim::Faults& f) { f.splitPieces = 16, f.splitGapMs = 5; }, true, 2},
    {"wrong address", [](sim::Faults& f) { f.wrongAddress = true; }, false, 1},
    // The confirming read goes unanswered: one answer alone is no hit.
    {"every second reply lost", [](sim::Faults& f) { f.dropEvery = 2; }, false, 2},
    // The reply lands in the next address's probe, which drops it; it names 05, so 05 is
    // asked again with a long wait, and read the same twice.
    {"reply later than the patience", [](sim::Faults& f) { f.delayMs = 3 * kTestPatienceMs; }, true, 3},
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class BusScannerFaults : public ::testing::TestWithParam<FaultCase> {};

} // namespace

TEST_P(BusScannerFaults, OnlyAValidTwiceReadBiosReplyIsAHit)
{
    ScannedLine line(oneModule("05"));
    GetParam().set(line.server().faults());

    ASSERT_EQ(line.scan(line.options({9600}, 1, 8)), BusScanner::Outcome::Completed);

    if (GetParam().found)
        EXPECT_EQ(line.scanner.hits(), QList<ScanHit>{runHit("05", 9600)});
    else
        EXPECT_TRUE(line.scanner.hits().isEmpty()) << line.scanner.hits().first().address.toStdString();
    EXPECT_EQ(line.heard().count(QStringLiteral("*05:0,00=00")), GetParam().asks05)
        << qPrintable(line.heard().join(' '));
    expectOnlyBiosReads(line.heard());
}

INSTANTIATE_TEST_SUITE_P(Table, BusScannerFaults, ::testing::ValuesIn(kFaultCases), telvora::testing::CaseName());

TEST(BusScannerLine, CancelStopsWithinOneProbe)
{
    ScannedLine line(oneModule("05"));
    line.server().faults().silent = true;
    QSignalSpy done(&line.scanner, &BusScanner::finished);
    ASSERT_TRUE(line.scanner.start(line.options({1200})));
    ASSERT_TRUE(waitFor([&] { return line.heard().size() >= 2; }));

    line.scanner.cancel();

    ASSERT_EQ(done.size(), 1) << "finished before cancel() returns";
    EXPECT_EQ(done.first().at(0).value<BusScanner::Outcome>(), BusScanner::Outcome::Cancelled);
    EXPECT_FALSE(line.scanner.isRunning());
    const qsizetype heard = line.heard().size();
    QTest::qWait(300); // more than two probes at 1200 bit/s
    EXPECT_EQ(line.heard().size(), heard);
    EXPECT_FALSE(line.server().hasListener()) << "the port is closed";
    EXPECT_EQ(done.size(), 1);
}

// The failures that need a fake port: an open that fails, a write that fails, an unplugged adapter.
class BusScannerPort : public ::testing::Test {
protected:
    sim::Module module;
    QString openError;
    QString writeError;
    QList<FakeSerialPort*> ports; // owned by the scanner's links; only the last one is alive
    QList<qint32> frameRates;     // the port's rate at each frame written
    BusScanner scanner{[this] {
        auto port = std::make_unique<FakeSerialPort>();
        // The module hears only at its own rate, as on a real line.
        port->setResponder([this, p = port.get()](const QByteArray& frame) {
            frameRates << p->baudRate();
            return p->baudRate() == module.listeningRate() ? module.handleFrame(frame) : QByteArray();
        });
        port->setOpenError(openError);
        if (!writeError.isEmpty())
            port->setWriteError(writeError);
        ports << port.get();
        return port;
    }};
    QSignalSpy done{&scanner, &BusScanner::finished};

    QVariantList waitForEnd()
    {
        EXPECT_TRUE(!done.isEmpty() || done.wait(5000));
        return done.isEmpty() ? QVariantList{} : done.first();
    }
};

TEST_F(BusScannerPort, OpenFailureEndsWithTheText)
{
    openError = QStringLiteral("Unable to open com port (error code: 2: No such file or directory)");
    ASSERT_TRUE(scanner.start({QStringLiteral("gone0")}));
    const QVariantList end = waitForEnd();
    ASSERT_EQ(end.size(), 2);
    EXPECT_EQ(end[0].value<BusScanner::Outcome>(), BusScanner::Outcome::OpenFailed);
    EXPECT_EQ(end[1].toString(), openError);
    EXPECT_FALSE(scanner.isRunning());
}

TEST_F(BusScannerPort, WriteFailureEndsWithTheText)
{
    writeError = QStringLiteral("WriteFile function failed (error code: 5: Input/output error)");
    ASSERT_TRUE(scanner.start({QStringLiteral("fake0")}));
    const QVariantList end = waitForEnd();
    ASSERT_EQ(end.size(), 2);
    EXPECT_EQ(end[0].value<BusScanner::Outcome>(), BusScanner::Outcome::WriteFailed);
    EXPECT_EQ(end[1].toString(), writeError);
}

TEST_F(BusScannerPort, UnpluggedAdapterEndsTheScan)
{
    ScanOptions o{QStringLiteral("fake0")};
    o.rates = {9600, 19200};
    ASSERT_TRUE(scanner.start(o));
    ASSERT_TRUE(waitFor([&] { return !ports.isEmpty() && ports.last()->frames().size() >= 3; }));
    ports.last()->unplug(QStringLiteral("device gone"));
    const QVariantList end = waitForEnd();
    ASSERT_EQ(end.size(), 2);
    EXPECT_EQ(end[0].value<BusScanner::Outcome>(), BusScanner::Outcome::PortLost);
    EXPECT_EQ(end[1].toString(), QStringLiteral("Connection to fake0 lost: device gone"));
    EXPECT_EQ(ports.size(), 1) << "no other rate was tried";
}

TEST_F(BusScannerPort, EachRateOpensItsOwnPortAtThatRate)
{
    ScanOptions o{QStringLiteral("fake0")};
    o.rates = {19200, 9600};
    o.firstAddress = o.lastAddress = 1;
    ASSERT_TRUE(scanner.start(o));
    waitForEnd();
    EXPECT_EQ(ports.size(), 2);
    // 01 at 19200; then at 9600 the setup read, 01 and its confirmation.
    EXPECT_EQ(frameRates, (QList<qint32>{19200, 9600, 9600, 9600}));
    EXPECT_EQ(scanner.hits(), (QList<ScanHit>{runHit("01", 9600)}));
}

TEST_F(BusScannerPort, ARateNamedTwiceIsScannedOnce)
{
    ScanOptions o{QStringLiteral("fake0")};
    o.rates = {9600, 19200, 9600};
    o.firstAddress = o.lastAddress = 1;
    QList<qint32> started;
    QObject::connect(&scanner, &BusScanner::rateStarted, [&](qint32 rate) { started << rate; });
    ASSERT_TRUE(scanner.start(o));
    EXPECT_EQ(scanner.total(), 3) << "the setup read and 01 at 9600, 01 at 19200";
    waitForEnd();
    EXPECT_EQ(started, (QList<qint32>{9600, 19200}));
    EXPECT_EQ(scanner.hits(), (QList<ScanHit>{runHit("01", 9600)})) << "one hit, not one per mention";
}

TEST(BusScannerOptions, RefusedWithoutStarting)
{
    struct Case {
        const char* name;
        ScanOptions options;
    };
    const QString port = QStringLiteral("fake0");
    const Case cases[] = {
        {"no port", ScanOptions{}},
        {"no rate", {port, {}}},
        {"rate the module does not know", {port, {9600, 14400}}},
        {"address 0", {port, {9600}, 0, 5}},
        {"address 33", {port, {9600}, 1, 33}},
        {"range backwards", {port, {9600}, 10, 3}},
    };
    int opened = 0;
    BusScanner scanner([&] {
        ++opened;
        return std::make_unique<FakeSerialPort>();
    });
    for (const Case& c : cases) {
        EXPECT_FALSE(scanner.start(c.options)) << c.name;
        EXPECT_FALSE(scanner.isRunning()) << c.name;
    }
    QTest::qWait(20);
    EXPECT_EQ(opened, 0);
}

TEST(BusScannerOptions, CurrentRateFirstThenSlowestToFastest)
{
    EXPECT_EQ(BusScanner::ratesCurrentFirst(19200),
              (QList<qint32>{19200, 1200, 2400, 4800, 9600, 38400, 57600, 115200}));
    EXPECT_EQ(BusScanner::ratesCurrentFirst(14400), (QList<qint32>{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}))
        << "a rate the module does not know is left out";
}

TEST(BusScannerOptions, ASilentAddressCostsItsProbeAndThePatience)
{
    // The bench's sums build on this: 13 bytes of probe on the wire, then the patience.
    EXPECT_EQ(BusScanner::silentProbeUs(9600, 100), 13541 + 100000);
    EXPECT_EQ(BusScanner::silentProbeUs(1200, 100), 108333 + 100000);
    EXPECT_EQ(BusScanner::silentProbeUs(115200, 0), 1128);
    BusScanner scanner([] { return std::make_unique<FakeSerialPort>(); });
    EXPECT_EQ(scanner.patienceMs(), 100);
    EXPECT_EQ(scanner.latePatienceMs(), 1000);
    scanner.setPatienceMs(400);
    EXPECT_EQ(scanner.latePatienceMs(), 1600) << "a second ask waits longer than the first";
}

namespace {

/// One module behind a line that is not clean, scanned with the scanner's own timing.
class StandInScan {
public:
    StandInScan(const char* module, int delayMs, int batchBytes = 0, int batchGapMs = 16)
    {
        line.module.setConfiguration(configOf(module));
        line.delayMs = delayMs;
        line.batchBytes = batchBytes;
        line.batchGapMs = batchGapMs;
        recorder.setProtocol(traffic::Protocol::Monitor);
        scanner.setRecorder(&recorder);
    }

    BusScanner::Outcome scan(qint32 rate, int first, int last)
    {
        // A module in run mode: the setup protocol's read is another test's.
        ScanOptions o{QStringLiteral("adapter0"), {rate}, first, last, false};
        QSignalSpy done(&scanner, &BusScanner::finished);
        EXPECT_TRUE(scanner.start(o));
        EXPECT_TRUE(done.wait(20000));
        return done.isEmpty() ? BusScanner::Outcome::Cancelled
                              : done.first().at(0).value<BusScanner::Outcome>();
    }

    int timeouts() const
    {
        int n = 0;
        for (qsizetype i = 0; i < recorder.size(); ++i)
            n += recorder.at(i).kind == traffic::Kind::Timeout;
        return n;
    }

    StandIn line;
    traffic::Recorder recorder;
    BusScanner scanner{[this] { return line.makePort(); }};
};

} // namespace

TEST(BusScannerStandIn, LateAndBatchedRepliesAreFoundWithTheDefaultPatience)
{
    struct Case {
        const char* name;
        qint32 rate;
        int delayMs;    // from the probe handed to the port to the reply's first byte
        int batchBytes; // 0: the reply at once
        // Found at the first ask. 100 ms after the probe left is 1 ms inside the patience at
        // 115200 bit/s, closer than a timer keeps: there a second ask may find it.
        bool firstAsk;
    };
    // A module's firmware, an adapter's 16 ms latency timer and a gateway each delay the reply.
    // clang-format off
    const Case cases[] = {
        {"9600 at once",            9600,   0,   0,  true},
        {"9600 in 16 ms batches",   9600,   16,  15, true},
        {"9600 50 ms late",         9600,   50,  0,  true},
        {"9600 100 ms late",        9600,   100, 0,  true},
        {"115200 at once",          115200, 0,   0,  true},
        {"115200 in 16 ms batches", 115200, 16,  15, true},
        {"115200 50 ms late",       115200, 50,  0,  true},
        {"115200 100 ms late",      115200, 100, 0,  false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const QByteArray module = "05@" + QByteArray::number(c.rate);
        StandInScan s(module.constData(), c.delayMs, c.batchBytes);
        ASSERT_EQ(s.scan(c.rate, 3, 7), BusScanner::Outcome::Completed) << c.name;
        EXPECT_EQ(s.scanner.hits(), QList<ScanHit>{runHit("05", c.rate)}) << c.name;
        if (c.firstAsk) {
            EXPECT_EQ(s.scanner.lateAsks(), 0) << c.name;
        }
        expectOnlyBiosReads(s.line.heard);
        EXPECT_EQ(s.line.module.configuration(), configOf(module.constData()))
            << c.name << ": nothing written";
    }
}

TEST(BusScannerStandIn, ReplyJustInsideOrJustOutsideThePatience)
{
    // The first byte may come until the probe's 13 bytes are on the wire and the patience is
    // over; 15 ms either side of that line, with a patience of 60 ms.
    constexpr int kPatienceMs = 60;
    constexpr int kSlackMs = 15;
    struct Case {
        const char* name;
        qint32 rate;
        int beyondMs; // the reply's start, after the probe's line time and the patience
        QStringList heard;
        int timeouts;
    };
    const QStringList inside{"*04:0,00=00", "*05:0,00=00", "*05:0,00=00", "*06:0,00=00"};
    // 05's reply comes while 06 is asked: 05 is asked again with a long wait and confirmed.
    const QStringList outside{"*04:0,00=00", "*05:0,00=00", "*06:0,00=00", "*05:0,00=00", "*05:0,00=00"};
    const Case cases[] = {
        {"9600 just inside", 9600, -kSlackMs, inside, 2},
        {"9600 just outside", 9600, kSlackMs, outside, 3},
        {"1200 just inside", 1200, -kSlackMs, inside, 2},
        {"1200 just outside", 1200, kSlackMs, outside, 3},
        {"115200 just inside", 115200, -kSlackMs, inside, 2},
        {"115200 just outside", 115200, kSlackMs, outside, 3},
    };
    for (const Case& c : cases) {
        const QByteArray module = "05@" + QByteArray::number(c.rate);
        const int delayMs =
            int(module::lineTimeUs(module::kCommandBytes, c.rate) / 1000) + kPatienceMs + c.beyondMs;
        StandInScan s(module.constData(), delayMs);
        s.scanner.setPatienceMs(kPatienceMs);
        ASSERT_EQ(s.scan(c.rate, 4, 6), BusScanner::Outcome::Completed) << c.name;
        EXPECT_EQ(s.scanner.hits(), QList<ScanHit>{runHit("05", c.rate)}) << c.name;
        EXPECT_EQ(s.line.heard, c.heard) << c.name;
        EXPECT_EQ(s.timeouts(), c.timeouts) << c.name << ": 04, 06 and a late 05";
        EXPECT_EQ(s.scanner.lateAsks(), c.beyondMs > 0 ? 1 : 0) << c.name;
        EXPECT_EQ(s.scanner.total(), 3) << c.name << ": a second ask is not a planned probe";
    }
}

TEST(BusScannerStandIn, TheRestOfAReplyHasItsLineTimeAndTheMargin)
{
    // From the first byte, a 31-byte BIOS reply at 9600 bit/s has 32 ms of line time and a
    // margin of 30 ms, or the patience if that ends later: with a short patience, batches 20 ms
    // apart end in time, 40 ms apart they do not.
    struct Case {
        const char* name;
        int batchGapMs;
        bool found;
    };
    // A reply that missed its time is whole later, and its address is asked again with a
    // long wait, where it is found.
    const Case cases[] = {{"batches 20 ms apart", 20, true}, {"batches 40 ms apart", 40, false}};
    for (const Case& c : cases) {
        StandInScan s("05", 10, 11, c.batchGapMs);
        s.scanner.setMarginMs(30);
        s.scanner.setPatienceMs(20);
        ASSERT_EQ(s.scan(9600, 5, 5), BusScanner::Outcome::Completed) << c.name;
        EXPECT_EQ(s.scanner.lateAsks(), c.found ? 0 : 1) << c.name << ": found at the first ask";
        EXPECT_EQ(s.scanner.hits().size(), 1) << c.name;
    }
}

TEST(BusScannerStandIn, ALateReplyToTheLastAddressOfARateIsFound)
{
    // The first byte 120 ms after the probe, past the patience of 100 ms: after the last
    // probe of a rate the line is listened to as long as a next probe would hold it.
    struct Case {
        const char* name;
        const char* module;
        QList<qint32> rates;
        int first;
        int last;
    };
    const Case cases[] = {
        {"one address", "05", {9600}, 5, 5},
        {"the last of a range", "05", {9600}, 1, 5},
        {"32, the last of all", "32", {9600}, 30, 32},
        {"the last of the first rate", "05", {9600, 19200}, 4, 5},
    };
    for (const Case& c : cases) {
        StandInScan s(c.module, 120);
        ScanOptions o{QStringLiteral("adapter0"), c.rates, c.first, c.last, false};
        QSignalSpy done(&s.scanner, &BusScanner::finished);
        ASSERT_TRUE(s.scanner.start(o)) << c.name;
        ASSERT_TRUE(done.wait(20000)) << c.name;
        EXPECT_EQ(done.first().at(0).value<BusScanner::Outcome>(), BusScanner::Outcome::Completed) << c.name;
        // The stand-in answers at every rate: each rate's last address is late once.
        QList<ScanHit> expected;
        for (const qint32 rate : c.rates)
            expected << runHit(c.module, rate);
        EXPECT_EQ(s.scanner.hits(), expected) << c.name;
        EXPECT_EQ(s.scanner.lateAsks(), c.rates.size()) << c.name;
        expectOnlyBiosReads(s.line.heard);
    }
}

TEST(BusScannerStandIn, AStaleReplyOfAnAddressNotYetAskedIsNoReasonToAskIt)
{
    // Left on the line by another program: 06 is asked in its turn, once, and not found.
    StandInScan s("05", 0);
    s.line.stale = "*06:E0,00=TELVORA RIO40 V1.00\r\n";
    ASSERT_EQ(s.scan(9600, 5, 7), BusScanner::Outcome::Completed);
    EXPECT_EQ(s.scanner.hits(), QList<ScanHit>{runHit("05", 9600)});
    EXPECT_EQ(s.line.heard.count("*06:0,00=00"), 1);
    EXPECT_EQ(s.scanner.lateAsks(), 0);
}
