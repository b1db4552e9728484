// What the engine costs per module on a paced line: engine::Engine on the real serial port
// polls the simulator program (--pace auto, so every byte takes its line time) the way the
// bridge does, each module on a 250 ms grid and one request on the line at a time.
//   bus: eight modules (01..08) at 9600 bit/s; the line is busy all the time.
//   one: one module at 9600 bit/s whose inputs change once a second (the simulator's demo walk).
// The figure is this process's CPU time (getrusage, user + system) over the run (--seconds,
// default 30, at least 30 for the figure) after two seconds of settling, per module, as % of one
// core. Target: under 0.1% of one core per module in every case; exit status 3 when it is missed.
// Run: build/bench/engine/bench_engine_cpu [--seconds N] [--case bus|one|both]
#include "bench/selftest/processusage.h"
#include "bench/selftest/simprocess.h"
#include "engine/engine.h"
#include "engine/request.h"
#include "port/systemserialport.h"
#include "protocol/modulefacts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace telvora;
using telvora::bench::SimProcess;

namespace {

constexpr int kPollMs = 250;
constexpr qint32 kRate = 9600;
constexpr double kTargetPercent = 0.1;

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

/// Polls every module on its own 250 ms grid, as the bridge's poller does: the module due
/// first goes next; one that is late goes as soon as the line is free.
class Poller {
public:
    Poller(engine::Engine& engine, int modules) : m_engine(engine), m_due(size_t(modules), 0)
    {
        m_clock.start();
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { next(); });
    }

    void start() { next(); }
    void stop() { m_stopped = true; m_timer.stop(); }

    void resetCounts()
    {
        answered = 0;
        failed = 0;
        replyUs.clear();
    }

    qint64 answered = 0;
    qint64 failed = 0;
    std::vector<double> replyUs; // submit to callback

private:
    void next()
    {
        if (m_stopped)
            return;
        const auto first = std::min_element(m_due.begin(), m_due.end());
        const qint64 now = m_clock.elapsed();
        if (*first > now) {
            m_timer.start(int(*first - now));
            return;
        }
        const int index = int(first - m_due.begin());
        const qint64 sentAt = m_clock.nsecsElapsed();
        engine::Request r = engine::monitorRequest(index + 1, module::kOpReadInput, module::kAllLines);
        r.patienceMs = 100;
        m_engine.submit(r, [this, index, sentAt](const engine::Result& result) {
            if (result.outcome == engine::Outcome::Cancelled)
                return; // the run is over
            replyUs.push_back(double(m_clock.nsecsElapsed() - sentAt) / 1000);
            (result.answered() ? answered : failed) += 1;
            if (!result.answered())
                std::fprintf(stderr, "  module %02d: %s after %.1f ms %s\n", index + 1,
                             result.outcome == engine::Outcome::TimedOut ? "no reply" : "failed",
                             double(m_clock.nsecsElapsed() - sentAt) / 1e6, qPrintable(result.error));
            qint64& due = m_due[size_t(index)];
            due += kPollMs;
            if (due < m_clock.elapsed())
                due = m_clock.elapsed() + kPollMs;
            next();
        });
    }

    engine::Engine& m_engine;
    std::vector<qint64> m_due;
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_stopped = false;
};

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// Returns the CPU per module in % of one core, or a negative value when the run failed.
double runCase(const QTemporaryDir& dir, const char* name, int modules, bool changes, int seconds)
{
    QStringList args{QStringLiteral("--pace"), QStringLiteral("auto")};
    for (int m = 1; m <= modules; ++m)
        args << QStringLiteral("--module") << QStringLiteral("%1@%2").arg(m, 2, 10, QLatin1Char('0')).arg(kRate);
    if (changes)
        args << QStringLiteral("--demo") << QStringLiteral("--demo-interval") << QStringLiteral("1000");
    SimProcess sim;
    if (!sim.start(dir.filePath(QString::fromLatin1(name) + QStringLiteral(".log")), args)) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return -1;
    }
    engine::Engine engine(std::make_unique<SystemSerialPort>());
    QString error;
    if (!engine.open(sim.slavePath(), kRate, &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(sim.slavePath()), qPrintable(error));
        return -1;
    }
    Poller poller(engine, modules);
    poller.start();
    runEventLoop(2000); // settle
    poller.resetCounts();
    const Usage u0 = processUsage();
    QElapsedTimer wall;
    wall.start();
    runEventLoop(seconds * 1000);
    const Usage u1 = processUsage();
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    poller.stop();
    engine.close();
    sim.stop();

    const double cpu = u1.cpu() - u0.cpu();
    const double perModule = 100.0 * cpu / wallSeconds / modules;
    const qint64 replies = poller.answered;
    std::printf("  %-4s %d module(s) at %d bit/s%s, %.1f s: CPU %.3f s = %.3f%% of one core, %.4f%% per module; "
                "%lld replies, %lld failed, %.2f wake-ups per reply, median reply %.2f ms\n",
                name, modules, kRate, changes ? ", inputs changing every second" : "", wallSeconds, cpu,
                100.0 * cpu / wallSeconds, perModule, static_cast<long long>(replies),
                static_cast<long long>(poller.failed),
                replies > 0 ? double(u1.wakeUps - u0.wakeUps) / double(replies) : 0.0, median(poller.replyUs) / 1000);
    std::fflush(stdout);
    // A loaded machine may make a rare request miss its 100 ms; a broken line misses many.
    if (replies == 0 || poller.failed * 100 > replies) {
        std::fprintf(stderr, "  more than 1%% of the requests failed: the figure does not count\n");
        return -1;
    }
    return perModule;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help"))) {
        std::printf("bench_engine_cpu [--seconds N] [--case bus|one|both]\n"
                    "The engine polling the paced simulator program every 250 ms per module, as the bridge\n"
                    "does: eight modules at 9600 bit/s (bus) and one module whose inputs change every\n"
                    "second (one). Method: this process's CPU time (getrusage, user + system) over N s\n"
                    "(default 30; at least 30 for the figure) after 2 s of settling, divided by the wall\n"
                    "time and the number of modules. Target: under %.1f%% of one core per module; exits 3\n"
                    "when a case misses it, 1 when a run fails.\n",
                    kTargetPercent);
        return 0;
    }
    int seconds = 30;
    QString which = QStringLiteral("both");
    if (const qsizetype at = args.indexOf(QStringLiteral("--seconds")); at > 0 && at + 1 < args.size())
        seconds = qMax(1, args[at + 1].toInt());
    if (const qsizetype at = args.indexOf(QStringLiteral("--case")); at > 0 && at + 1 < args.size())
        which = args[at + 1];

    QTemporaryDir dir;
    std::printf("engine CPU on the paced simulator, poll 250 ms per module, %d s per case, load average %s\n",
                seconds, loadAverage().constData());
    bool met = true;
    for (const auto& [name, modules, changes] :
         {std::tuple{"bus", 8, false}, std::tuple{"one", 1, true}}) {
        if (which != QLatin1String("both") && which != QLatin1String(name))
            continue;
        const double perModule = runCase(dir, name, modules, changes, seconds);
        if (perModule < 0)
            return 1;
        met = met && perModule < kTargetPercent;
    }
    std::printf("  target under %.1f%% of one core per module: %s; load average after %s\n", kTargetPercent,
                met ? "met" : "MISSED", loadAverage().constData());
    return met ? 0 : 3;
}
