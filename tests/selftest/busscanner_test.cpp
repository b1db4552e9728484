// The bus scanner against simulated lines of modules on a pseudo-terminal (the real serial
// port), and against the fake port for the failures a pty cannot show.
#include "busscanner.h"

#include "bus.h"
#include "casename.h"
#include "fakeserialport.h"
#include "module.h"
#include "simline.h"
#include "ptyserver.h"
#include "systemserialport.h"
#include "waitfor.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace telvora;
using namespace telvora::selftest;
using telvora::testing::FakeSerialPort;
using telvora::testing::SimLine;
using telvora::testing::waitFor;

namespace {

// In-process simulator and scanner share one event loop; 10 ms is plenty there.
constexpr int kTestMarginMs = 10;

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
        scanner.setMarginMs(kTestMarginMs);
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
    int marginMs = kTestMarginMs;
};

const FaultCase kFaultCases[] = {
    {"clean", [](sim::Faults&) {}, true},
    {"noise before each reply", [](sim::Faults& f) { f.noise = sim::defaultNoise(); }, true},
    {"reply in three pieces", [](sim::Faults& f) { f.splitPieces = 3, f.splitGapMs = 2; }, true},
    {"stray CR after each reply", [](sim::Faults& f) { f.strayCr = true; }, true},
    // 75 ms from first to last piece, longer than the reply's line time and margin (52 ms), as
    // an adapter that hands bytes over in bursts delivers it: still an answer while it keeps
    // coming. The default margin leaves a loaded machine 17 ms of slack on each gap.
    {"reply trickling in", [](sim::Faults& f) { f.splitPieces = 16, f.splitGapMs = 5; }, true,
     BusScanner::kDefaultMarginMs},
    {"wrong address", [](sim::Faults& f) { f.wrongAddress = true; }, false},
    // The confirming read goes unanswered: one answer alone is no hit.
    {"every second reply lost", [](sim::Faults& f) { f.dropEvery = 2; }, false},
    // The reply lands in the next address's probe, where it is no hit either.
    {"reply too late", [](sim::Faults& f) { f.delayMs = 30; }, false},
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
    line.scanner.setMarginMs(GetParam().marginMs);

    ASSERT_EQ(line.scan(line.options({9600}, 1, 8)), BusScanner::Outcome::Completed);

    if (GetParam().found)
        EXPECT_EQ(line.scanner.hits(), QList<ScanHit>{runHit("05", 9600)});
    else
        EXPECT_TRUE(line.scanner.hits().isEmpty()) << line.scanner.hits().first().address.toStdString();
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

TEST(BusScannerOptions, TimeOutsFollowTheLineTime)
{
    struct Case {
        qint32 rate;
        int marginMs;
        ProbeTiming expected; // first byte, run reply, setup reply, quiet, gap; µs
    };
    // 15 bytes to the first reply byte, 31 and 32 bytes of reply, 1 byte + half the margin of
    // quiet, 2 bytes of gap.
    const Case cases[] = {
        {9600, 20, {15625 + 20000, 32291 + 20000, 33333 + 20000, 1041 + 10000, 2083 + 20000}},
        {1200, 20, {125000 + 20000, 258333 + 20000, 266666 + 20000, 8333 + 10000, 16666 + 20000}},
        {115200, 0, {1302, 2690, 2777, 86, 173}},
    };
    for (const Case& c : cases) {
        const ProbeTiming t = ProbeTiming::at(c.rate, c.marginMs);
        EXPECT_EQ(t.firstByteUs, c.expected.firstByteUs) << c.rate;
        EXPECT_EQ(t.runReplyUs, c.expected.runReplyUs) << c.rate;
        EXPECT_EQ(t.setupReplyUs, c.expected.setupReplyUs) << c.rate;
        EXPECT_EQ(t.quietUs, c.expected.quietUs) << c.rate;
        EXPECT_EQ(t.gapUs, c.expected.gapUs) << c.rate;
    }
}
