// Bus scan benchmarks against the simulator program with wire pacing ("--pace 9600" and
// "--pace auto", paced at whatever rate the scanner set), with the scanner's default patience:
//  (1) 32 addresses at 9600 bit/s and the setup-mode read, one module (05) on the line.
//      Goal: under 4 s, the module found.
//  (2) all eight rates, 32 addresses, a line of three modules (05@19200, 17@38400, one in
//      setup mode). Goal: under 35 s, all three found.
//  (3) 32 addresses at 9600 bit/s, module 05 answering 47 ms late (a slow adapter or gateway).
//      Goal: found at the first ask.
//  (4) the same, 150 ms late: beyond the patience. Goal: found, by asking 05 again.
// Each rate's time is printed beside its floor: every planned probe on the wire and the
// patience after it, as an address that does not answer costs.
// Run: build/bench/selftest/bench_scan [--patience MS]; exit status 3 when a goal is missed.
#include "bench/selftest/simprocess.h"
#include "engine/busscanner.h"
#include "port/systemserialport.h"
#include "protocol/modulefacts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

using namespace telvora;
using namespace telvora::engine;
using telvora::bench::SimProcess;

namespace {

struct Figure {
    double measuredMs = 0;
    int hits = 0;
    int lateAsks = 0;
    bool completed = false;
    std::map<qint32, double> measuredPerRate; // ms from the rate's open to the next one
};

Figure runScan(const QStringList& simArgs, const QList<qint32>& rates, int patienceMs)
{
    Figure f;
    QTemporaryDir dir;
    SimProcess sim;
    if (!sim.start(dir.filePath(QStringLiteral("frames.jsonl")), simArgs)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return f;
    }
    BusScanner scanner([] { return std::make_unique<SystemSerialPort>(); });
    scanner.setPatienceMs(patienceMs);
    ScanOptions options;
    options.portName = sim.slavePath();
    options.rates = rates;

    QElapsedTimer clock;
    qint32 rateNow = 0;
    qint64 rateFrom = 0;
    const auto closeRate = [&] {
        if (rateNow)
            f.measuredPerRate[rateNow] = double(clock.nsecsElapsed() - rateFrom) / 1e6;
    };
    QObject::connect(&scanner, &BusScanner::rateStarted, [&](qint32 rate) {
        closeRate();
        rateNow = rate;
        rateFrom = clock.nsecsElapsed();
    });
    QSignalSpy done(&scanner, &BusScanner::finished);
    clock.start();
    scanner.start(options);
    done.wait(120000);
    f.measuredMs = double(clock.nsecsElapsed()) / 1e6;
    closeRate();
    f.completed = !done.isEmpty() && done.first().at(0).value<BusScanner::Outcome>() == BusScanner::Outcome::Completed;
    f.hits = int(scanner.hits().size());
    f.lateAsks = scanner.lateAsks();
    for (const ScanHit& h : scanner.hits())
        std::printf("    hit: %s at %d bit/s: %s %s\n",
                    h.setupMode ? "a module in setup mode" : qPrintable(QStringLiteral("address ") + h.address),
                    h.rate, qPrintable(h.biosName), qPrintable(h.version));
    sim.stop();
    return f;
}

void printPerRate(const Figure& f, int patienceMs)
{
    for (const auto& [rate, ms] : f.measuredPerRate) {
        const int probes = 32 + (rate == module::kSetupLineRate ? 1 : 0);
        const double floorMs = probes * double(BusScanner::silentProbeUs(rate, patienceMs)) / 1000.0;
        std::printf("    %6d bit/s: %7.1f ms measured, floor %7.1f ms (%d probes), %+.2f ms a probe\n", rate, ms,
                    floorMs, probes, (ms - floorMs) / probes);
    }
}

QStringList simArgs(QStringList modules, const char* pace)
{
    QStringList args;
    for (const QString& m : modules)
        args << QStringLiteral("--module") << m;
    return args << QStringLiteral("--pace") << QString::fromLatin1(pace);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int patienceMs = BusScanner::kDefaultPatienceMs;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--patience"));
    if (at > 0 && at + 1 < args.size())
        patienceMs = args[at + 1].toInt();
    std::printf("bus scan, patience %d ms\n", patienceMs);
    bool ok = true;

    for (const char* pace : {"9600", "auto"}) {
        std::printf("(1) one module (05 at 9600), 32 addresses at 9600 bit/s, --pace %s\n", pace);
        const Figure one = runScan(simArgs({QStringLiteral("05")}, pace), {9600}, patienceMs);
        const bool met = one.completed && one.hits == 1 && one.measuredMs < 4000;
        std::printf("    %.2f s measured (goal < 4 s, 1 found) %s\n", one.measuredMs / 1000, met ? "met" : "MISSED");
        printPerRate(one, patienceMs);
        ok &= met;

        std::printf("(2) three modules (05@19200, 17@38400, one in setup mode), 8 rates x 32 addresses, --pace %s\n",
                    pace);
        const Figure all = runScan(
            simArgs({QStringLiteral("09"), QStringLiteral("05@19200"), QStringLiteral("17@38400")}, pace)
                << QStringLiteral("--mode") << QStringLiteral("setup"),
            BusScanner::ratesCurrentFirst(9600), patienceMs);
        const bool metAll = all.completed && all.hits == 3 && all.measuredMs < 35000;
        std::printf("    %.2f s measured (goal < 35 s, 3 found) %s\n", all.measuredMs / 1000,
                    metAll ? "met" : "MISSED");
        printPerRate(all, patienceMs);
        ok &= metAll;
    }

    struct Late {
        const char* name;
        const char* delayMs;
        bool firstAsk; // found without asking again
    };
    const Late lates[] = {{"(3) module 05 answering 47 ms late", "47", true},
                          {"(4) module 05 answering 150 ms late", "150", false}};
    for (const Late& l : lates) {
        std::printf("%s, 32 addresses at 9600 bit/s, --pace auto\n", l.name);
        const Figure late =
            runScan(simArgs({QStringLiteral("05")}, "auto")
                        << QStringLiteral("--delay") << QString::fromLatin1(l.delayMs),
                    {9600}, patienceMs);
        const bool met = late.completed && late.hits == 1 && (late.lateAsks == 0) == l.firstAsk;
        std::printf("    %.2f s measured, %d found, %d asked again (goal: found%s) %s\n", late.measuredMs / 1000,
                    late.hits, late.lateAsks, l.firstAsk ? " at the first ask" : " by asking again",
                    met ? "met" : "MISSED");
        ok &= met;
    }
    return ok ? 0 : 3;
}
