// Bus scan benchmarks against the simulator program with wire pacing, "--pace 9600" and
// "--pace auto" (paced at whatever rate the scanner set):
//  (1) 32 addresses at 9600 bit/s (and the setup-mode read) with one module, 05, on the line.
//      Target: the measured time within 1.2 x the sum of its probes' line times and time-outs.
//  (2) all eight rates, 32 addresses, a line of three modules (05@19200, 17@38400, one in
//      setup mode). Target: under 25 s.
// The sum is taken probe by probe from the simulator's frame log, with b = one byte's line
// time at the probe's rate and m = the margin:
//   no reply                 15 b + m       (the first-byte time-out)
//   a BIOS reply taken       13 b + 30 b + 1 b + m/2  (command, reply up to its CR, its LF, quiet)
//   another reply ignored    14 b + 31 b + m  (up to the first byte, then the reply time-out)
// Run: build/bench/selftest/bench_scan [--margin MS]; exit status 3 when a target is missed.
#include "busscanner.h"
#include "frame.h"
#include "modulefacts.h"
#include "simprocess.h"
#include "systemserialport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

using namespace telvora;
using namespace telvora::selftest;
using telvora::bench::SimProcess;

namespace {

struct Figure {
    double measuredMs = 0;
    double expectedMs = 0;
    int hits = 0;
    bool completed = false;
    std::map<qint32, double> measuredPerRate; // ms from the rate's open to the next one
    std::map<qint32, double> expectedPerRate;
};

/// The sum of the probes' line times and time-outs, per rate, from the frame log.
std::map<qint32, double> expectedFromLog(const QString& logPath, int marginMs)
{
    struct Frame {
        QString dir;
        QString text;
        qint32 rate;
    };
    QList<Frame> frames;
    QFile file(logPath);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(raw).object();
            if (!o.isEmpty())
                frames.append({o.value(QStringLiteral("dir")).toString(), o.value(QStringLiteral("text")).toString(),
                               o.value(QStringLiteral("rate")).toInt()});
        }
    }
    std::map<qint32, double> out;
    const double m = marginMs;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (frames[i].dir != QLatin1String("rx"))
            continue;
        const qint32 rate = frames[i].rate;
        const double b = double(module::lineTimeUs(1, rate)) / 1000.0;
        const QString target = frames[i].text.mid(1, 2);
        QString reply;
        for (qsizetype j = i + 1; j < frames.size() && frames[j].dir != QLatin1String("rx"); ++j) {
            if (frames[j].dir == QLatin1String("tx"))
                reply = frames[j].text;
        }
        const bool taken = reply.size() == module::biosReplyLength(kMonitorOpWidth)
                               ? isMonitorReply(reply, target)
                               : target == QLatin1String("00") && isSetupReply(reply);
        if (reply.isEmpty())
            out[rate] += 15 * b + m;
        else if (taken)
            out[rate] += 44 * b + m / 2;
        else
            out[rate] += 45 * b + m;
    }
    return out;
}

Figure runScan(const QStringList& simArgs, const QList<qint32>& rates, int marginMs)
{
    Figure f;
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("frames.jsonl"));
    SimProcess sim;
    if (!sim.start(logPath, simArgs)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return f;
    }
    BusScanner scanner([] { return std::make_unique<SystemSerialPort>(); });
    scanner.setMarginMs(marginMs);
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
    for (const ScanHit& h : scanner.hits())
        std::printf("    hit: %s at %d bit/s: %s %s\n",
                    h.setupMode ? "a module in setup mode" : qPrintable(QStringLiteral("address ") + h.address),
                    h.rate, qPrintable(h.biosName), qPrintable(h.version));
    sim.stop();
    f.expectedPerRate = expectedFromLog(logPath, marginMs);
    for (const auto& [rate, ms] : f.expectedPerRate)
        f.expectedMs += ms;
    return f;
}

void printPerRate(const Figure& f)
{
    for (const auto& [rate, ms] : f.measuredPerRate) {
        const auto e = f.expectedPerRate.find(rate);
        const double expected = e == f.expectedPerRate.end() ? 0 : e->second;
        std::printf("    %6d bit/s: %7.1f ms measured, %7.1f ms line times and time-outs (%+.1f ms)\n", rate, ms,
                    expected, ms - expected);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int marginMs = BusScanner::kDefaultMarginMs;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--margin"));
    if (at > 0 && at + 1 < args.size())
        marginMs = args[at + 1].toInt();
    std::printf("bus scan, margin %d ms\n", marginMs);
    bool ok = true;

    for (const char* pace : {"9600", "auto"}) {
        std::printf("(1) one module (05 at 9600), 32 addresses at 9600 bit/s, --pace %s\n", pace);
        const Figure one = runScan({QStringLiteral("--module"), QStringLiteral("05"), QStringLiteral("--pace"),
                                    QString::fromLatin1(pace)},
                                   {9600}, marginMs);
        const double ratio = one.expectedMs > 0 ? one.measuredMs / one.expectedMs : 0;
        const bool met = one.completed && one.hits == 1 && ratio > 0 && ratio <= 1.2;
        std::printf("    %.1f ms measured, %.1f ms sum of line times and time-outs: %.3f x (target <= 1.2) %s\n",
                    one.measuredMs, one.expectedMs, ratio, met ? "met" : "MISSED");
        if (!met)
            printPerRate(one);
        ok &= met;

        std::printf("(2) three modules (05@19200, 17@38400, one in setup mode), 8 rates x 32 addresses, --pace %s\n",
                    pace);
        const Figure all = runScan({QStringLiteral("--module"), QStringLiteral("09"), QStringLiteral("--module"),
                                    QStringLiteral("05@19200"), QStringLiteral("--module"),
                                    QStringLiteral("17@38400"), QStringLiteral("--mode"), QStringLiteral("setup"),
                                    QStringLiteral("--pace"), QString::fromLatin1(pace)},
                                   BusScanner::ratesCurrentFirst(9600), marginMs);
        const bool metAll = all.completed && all.hits == 3 && all.measuredMs < 25000;
        std::printf("    %.1f s measured (target < 25 s) %s; sum of line times and time-outs %.1f s (%.3f x)\n",
                    all.measuredMs / 1000, metAll ? "met" : "MISSED", all.expectedMs / 1000,
                    all.expectedMs > 0 ? all.measuredMs / all.expectedMs : 0);
        printPerRate(all);
        ok &= metAll;
    }
    return ok ? 0 : 3;
}
