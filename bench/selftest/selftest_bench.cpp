// Monitor benchmarks against the simulator program (a separate process on a pseudo-terminal):
// CPU share while polling, the poll period from the simulator's frame log, the open sequence's
// time against the line time of its frames at 9600 bit/s with wire pacing, the poll period on
// paced lines at 1200, 2400 and 9600 bit/s ("selftest_bench pace" runs only that), and peak memory.
//
// CPU soak (--cpu [SECONDS], at least 30): the monitor window shown on the X display the bench
// runs under, polling every 250 ms while the simulator's demo pattern moves the inputs. The
// figure is this process's CPU time (CLOCK_PROCESS_CPUTIME_ID: every thread of the monitor,
// Qt's X event thread included; the simulator is another process) over the wall time, after
// the port is open and 1 s of settling. Target: under 0.25% of one core. Accessibility is
// switched off for the figure (QT_LINUX_ACCESSIBILITY_ALWAYS_ON unset) unless --accessibility.
// Exit status 3 when the figure misses the target. Run it on a virtual X display:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench/selftest/selftest_bench --cpu 30
// Without --cpu the bench runs its short figures offscreen (or on QT_QPA_PLATFORM if set).
#include "bench/selftest/processusage.h"
#include "bench/selftest/simprocess.h"
#include "port/systemserialport.h"
#include "protocol/modulefacts.h"
#include "selftest/mainform.h"
#include "selftest/monitor.h"
#include "tests/support/cputime.h"
#include "widgets/desktopidentity.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace telvora;
using namespace telvora::selftest;

using telvora::bench::SimProcess;
using telvora::testing::processCpuSeconds;

namespace {

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

void runEventLoop(int ms)
{
    QEventLoop loop;
    // A coarse timer may end the run up to 5% early.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

struct LogLine {
    qint64 tUs;
    QString dir;
    QString text;
};

std::vector<LogLine> readLog(const QString& path)
{
    std::vector<LogLine> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(raw).object();
        if (!o.isEmpty())
            out.push_back({static_cast<qint64>(o.value(QStringLiteral("t_us")).toDouble()),
                           o.value(QStringLiteral("dir")).toString(),
                           o.value(QStringLiteral("text")).toString()});
    }
    return out;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

/// Poll commands the simulator heard between `from` and `to` (steady clock, µs) and their periods in ms.
std::vector<double> pollPeriods(const QString& logPath, qint64 from, qint64 to, int* polls)
{
    std::vector<double> periods;
    qint64 last = -1;
    *polls = 0;
    for (const LogLine& l : readLog(logPath)) {
        if (l.dir != QLatin1String("rx") || !l.text.startsWith(QLatin1String("*01:2,99=00")) || l.tUs < from ||
            l.tUs > to)
            continue;
        ++*polls;
        if (last >= 0)
            periods.push_back(static_cast<double>(l.tUs - last) / 1000.0);
        last = l.tUs;
    }
    return periods;
}

qint64 steadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// CPU seconds (user + system) of another process so far, from /proc; -1 when unreadable.
double otherProcessCpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // Fields after the command name, which ends with the last ')': state is field 3, utime 14, stime 15.
    const QList<QByteArray> f = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return -1;
    return static_cast<double>(f.at(11).toLongLong() + f.at(12).toLongLong()) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

void openAt(Monitor& monitor, const QString& port)
{
    monitor.FormCreate();
    monitor.setPortDiscovery([port](QStringList& list) { list = QStringList{port}; });
    monitor.ComboPortDropDown();
    monitor.ComboPortChange(0);
    monitor.ComboBaudChange(3, QStringLiteral("9600"));
    monitor.OpenPortClick();
}

/// 10 s of polling; returns false when the set-up failed.
bool benchPolling(const QTemporaryDir& dir, bool withWindow)
{
    const QString logPath =
        dir.filePath(withWindow ? QStringLiteral("poll-window.log") : QStringLiteral("poll.log"));
    SimProcess sim;
    if (!sim.start(logPath, {})) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return false;
    }
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<Monitor> bare;
    Monitor* monitor = nullptr;
    if (withWindow) {
        form = std::make_unique<TMainForm>(std::make_unique<SystemSerialPort>());
        form->show();
        monitor = &form->monitor();
    } else {
        bare = std::make_unique<Monitor>(std::make_unique<SystemSerialPort>());
        monitor = bare.get();
    }
    QStringList errors;
    monitor->setErrorBox([&](const QString& text) { errors << text; });
    openAt(*monitor, sim.slavePath());
    if (!monitor->form().SetAllOutput().enabled()) {
        std::fprintf(stderr, "open sequence incomplete: %s\n", qPrintable(errors.join(QLatin1Char(' '))));
        return false;
    }
    runEventLoop(500); // settle
    constexpr int kRunMs = 10000;
    const double cpu0 = processCpuSeconds();
    const double wall0 = monotonicSeconds();
    const qint64 from = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    runEventLoop(kRunMs);
    const double cpu = processCpuSeconds() - cpu0;
    const double wall = monotonicSeconds() - wall0;
    const qint64 to = from + static_cast<qint64>(wall * 1e6);
    monitor->ClosePortClick();
    sim.stop();

    int polls = 0;
    const std::vector<double> periods = pollPeriods(logPath, from, to, &polls);
    std::printf(
        "polling %s, %.1f s: CPU %.3f s = %.2f%% of one core (the monitor process only; the simulator "
        "runs in its own process)\n",
        withWindow ? qPrintable(QStringLiteral("with the window (%1)").arg(QGuiApplication::platformName()))
                   : "monitor logic without window",
        wall, cpu,
        100.0 * cpu / wall);
    std::printf("  polls %d, period median %.1f ms, 99th percentile %.1f ms, max %.1f ms (target 250 ms)\n",
                polls, percentile(periods, 0.5), percentile(periods, 0.99), percentile(periods, 1.0));
    return errors.isEmpty();
}

/// The open sequence at 9600 bit/s with the simulator's wire pacing, several times.
bool benchOpen(const QTemporaryDir& dir)
{
    const QString logPath = dir.filePath(QStringLiteral("open.log"));
    SimProcess sim;
    if (!sim.start(logPath, {QStringLiteral("--pace"), QStringLiteral("9600")})) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return false;
    }
    // Line time of the sequence's own frames: eight 13-byte commands and their replies
    // (BIOS 29, status 12, five directions 12, outputs 20 characters, each + CR LF).
    const int commandBytes = 8 * 13;
    const int replyBytes = (29 + 2) + (12 + 2) + 5 * (12 + 2) + (20 + 2);
    const double lineMs = (commandBytes + replyBytes) * 10 * 1000.0 / 9600.0;
    Monitor monitor(std::make_unique<SystemSerialPort>());
    QStringList errors;
    monitor.setErrorBox([&](const QString& text) { errors << text; });
    std::vector<double> ratios;
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
        const qint64 from = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        const double t0 = monotonicSeconds();
        openAt(monitor, sim.slavePath());
        const double ms = (monotonicSeconds() - t0) * 1000.0;
        const qint64 to = from + static_cast<qint64>(ms * 1000.0);
        if (!monitor.form().SetAllOutput().enabled()) {
            std::fprintf(stderr, "open sequence incomplete: %s\n", qPrintable(errors.join(QLatin1Char(' '))));
            return false;
        }
        monitor.ClosePortClick();
        runEventLoop(300);
        int pollsInside = 0;
        for (const LogLine& l : readLog(logPath))
            pollsInside += l.dir == QLatin1String("rx") && l.text.startsWith(QLatin1String("*01:2,")) &&
                           l.tUs >= from && l.tUs <= to;
        times.push_back(ms);
        ratios.push_back(ms / lineMs);
        std::printf("  open run %d: %.1f ms, ratio %.3f, polls inside %d\n", run + 1, ms, ms / lineMs,
                    pollsInside);
    }
    sim.stop();
    std::printf("open sequence at 9600 bit/s with wire pacing: median %.1f ms against %.1f ms of line time "
                "(%d bytes), ratio median %.3f, worst %.3f (target <= 1.1)\n",
                percentile(times, 0.5), lineMs, commandBytes + replyBytes, percentile(ratios, 0.5),
                percentile(ratios, 1.0));
    return errors.isEmpty();
}

/// The poll period on a paced line: the next poll goes out as soon as the reply is in when the
/// round trip is longer than the tick, so the period is max(250 ms, round trip) at every rate.
bool benchPollPace(const QTemporaryDir& dir)
{
    constexpr int kCommandBytes = 13;
    // "*01:E2,99=" + 10 hex digits + CR: the reply is handled at its CR, the LF follows meanwhile.
    constexpr int kReplyBytes = 21;
    constexpr int kRunMs = 10000;
    bool ok = true;
    for (const qint32 rate : {1200, 2400, 9600}) {
        const QString logPath = dir.filePath(QStringLiteral("pace-%1.log").arg(rate));
        SimProcess sim;
        if (!sim.start(logPath, {QStringLiteral("--pace"), QString::number(rate)})) {
            std::fprintf(stderr, "cannot start the simulator\n");
            return false;
        }
        Monitor monitor(std::make_unique<SystemSerialPort>());
        QStringList errors;
        monitor.setErrorBox([&](const QString& text) { errors << text; });
        monitor.FormCreate();
        const QString port = sim.slavePath();
        monitor.setPortDiscovery([port](QStringList& list) { list = QStringList{port}; });
        monitor.ComboPortDropDown();
        monitor.ComboPortChange(0);
        monitor.ComboBaudChange(*module::bitRateIndex(rate), QString::number(rate));
        monitor.OpenPortClick();
        if (!monitor.form().SetAllOutput().enabled()) {
            std::fprintf(stderr, "open sequence incomplete at %d bit/s: %s\n", rate,
                         qPrintable(errors.join(QLatin1Char(' '))));
            sim.stop();
            return false;
        }
        runEventLoop(1000); // settle
        const qint64 from = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        runEventLoop(kRunMs);
        monitor.ClosePortClick();
        sim.stop();

        std::vector<double> periods;
        qint64 lastRx = -1;
        for (const LogLine& l : readLog(logPath)) {
            if (l.tUs < from)
                continue;
            if (l.dir != QLatin1String("rx") || !l.text.startsWith(QLatin1String("*01:2,99=00")))
                continue;
            if (lastRx >= 0)
                periods.push_back(static_cast<double>(l.tUs - lastRx) / 1000.0);
            lastRx = l.tUs;
        }
        const double lineMs = (kCommandBytes + kReplyBytes) * 10 * 1000.0 / rate;
        const double target = std::max(250.0, lineMs);
        const double median = percentile(periods, 0.5);
        const double off = 100.0 * (median - target) / target;
        const bool met = std::abs(off) <= 3.0;
        ok = ok && met && errors.isEmpty();
        std::printf("poll pace at %6d bit/s: %zu polls, period median %.1f ms, 90th percentile %.1f ms; line "
                    "time of a poll and its reply %.1f ms; target max(250, line time) = %.1f ms, off by %+.1f%% "
                    "(target within 3%%) %s\n",
                    rate, periods.size() + 1, median, percentile(periods, 0.9), lineMs, target, off,
                    met ? "met" : "MISSED");
    }
    return ok;
}

constexpr double kCpuTargetPercent = 0.25;
constexpr int kCpuMinSeconds = 30;

/// The CPU soak; returns the exit status.
int benchCpuSoak(const QTemporaryDir& dir, int seconds)
{
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland")) {
        std::fprintf(stderr, "--cpu needs a real display (platform is \"%s\"); run it under xvfb-run\n",
                     qPrintable(platform));
        return 2;
    }
    const QString logPath = dir.filePath(QStringLiteral("cpu.log"));
    SimProcess sim;
    if (!sim.start(logPath, {QStringLiteral("--demo")})) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return 1;
    }
    TMainForm form(std::make_unique<SystemSerialPort>());
    form.show();
    if (!QTest::qWaitForWindowExposed(&form, 5000)) {
        std::fprintf(stderr, "the window was not exposed on the display\n");
        return 1;
    }
    Monitor& monitor = form.monitor();
    QStringList errors;
    monitor.setErrorBox([&](const QString& text) { errors << text; });
    openAt(monitor, sim.slavePath());
    if (!monitor.form().SetAllOutput().enabled()) {
        std::fprintf(stderr, "open sequence incomplete: %s\n", qPrintable(errors.join(QLatin1Char(' '))));
        return 1;
    }
    // The demo pattern must really move the inputs while we measure.
    int ledChanges = 0;
    for (int k = 1; k <= kLineCount; ++k)
        QObject::connect(&monitor.form().led(k), &Control::colourChanged, &form, [&] { ++ledChanges; });
    runEventLoop(1000); // settle
    std::printf("measuring pid %lld for %d s\n", static_cast<long long>(QCoreApplication::applicationPid()),
                seconds);
    std::fflush(stdout);
    const QByteArray load0 = loadAverage();
    const double simCpu0 = otherProcessCpuSeconds(sim.pid());
    const Usage usage0 = processUsage();
    const qint64 from = steadyMicroseconds();
    const double cpu0 = processCpuSeconds();
    const double wall0 = monotonicSeconds();
    runEventLoop(seconds * 1000);
    const double cpu = processCpuSeconds() - cpu0;
    const double wall = monotonicSeconds() - wall0;
    const qint64 to = steadyMicroseconds();
    const Usage usage1 = processUsage();
    const double simCpu = otherProcessCpuSeconds(sim.pid()) - simCpu0;
    const QByteArray load1 = loadAverage();
    const bool accessible = QAccessible::isActive();
    monitor.ClosePortClick();
    sim.stop();

    int polls = 0;
    const std::vector<double> periods = pollPeriods(logPath, from, to, &polls);
    const double share = 100.0 * cpu / wall;
    const bool valid = errors.isEmpty() && ledChanges > 0 && polls > 0 && !accessible;
    std::printf("monitor CPU while polling, window shown on %s (%s), simulator demo pattern, accessibility %s:\n",
                qPrintable(platform), qgetenv("DISPLAY").constData(), accessible ? "ON" : "off");
    std::printf("  %.3f s CPU over %.1f s = %.3f%% of one core (target < %.2f%%): %s\n", cpu, wall, share,
                kCpuTargetPercent, !valid ? "NOT VALID" : share < kCpuTargetPercent ? "met" : "MISSED");
    std::printf("  method: CLOCK_PROCESS_CPUTIME_ID of the monitor process (all its threads) over the wall time,\n"
                "  after open and 1 s of settling; the simulator is a separate process (%.3f s CPU, not counted)\n",
                simCpu);
    std::printf("  user %.3f s, system %.3f s, %.1f wake-ups per poll; load average %s at the start, %s at the end\n",
                usage1.user - usage0.user, usage1.system - usage0.system,
                polls > 0 ? static_cast<double>(usage1.wakeUps - usage0.wakeUps) / polls : 0.0, load0.constData(),
                load1.constData());
    std::printf("  polls %d, period median %.1f ms, max %.1f ms; input LED changes %d; errors: %s\n", polls,
                percentile(periods, 0.5), percentile(periods, 1.0), ledChanges,
                errors.isEmpty() ? "none" : qPrintable(errors.join(QLatin1Char(' '))));
    if (!valid)
        return 1;
    return share < kCpuTargetPercent ? 0 : 3;
}

} // namespace

namespace {

constexpr const char* kUsage =
    "Usage: selftest_bench [pace] | --cpu [SECONDS] [--accessibility]\n"
    "Without --cpu: the poll period against the simulator, the open sequence's time against the\n"
    "line time of its frames, the poll period on paced lines, peak memory (offscreen).\n"
    "--cpu: the monitor window on the X display the bench runs under, polling every 250 ms while\n"
    "the simulator's demo pattern moves the inputs, for SECONDS (at least 30). The figure is the\n"
    "CPU time of this process (every thread; the simulator is another process) over the wall\n"
    "time, after the port is open and 1 s of settling; target under 0.25% of one core, exit\n"
    "status 3 when missed. Accessibility is off unless --accessibility. Run it on a virtual X\n"
    "display: xvfb-run -a -s \"-screen 0 1024x768x24\" selftest_bench --cpu 30\n"
    "Compare builds in alternating runs on the same machine; give the median and the spread.\n";

} // namespace

int main(int argc, char** argv)
{
    const QStringList args = [&] {
        QStringList out;
        for (int i = 1; i < argc; ++i)
            out << QString::fromLocal8Bit(argv[i]);
        return out;
    }();
    if (args.contains(QStringLiteral("--help"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const qsizetype cpuAt = args.indexOf(QStringLiteral("--cpu"));
    if (cpuAt >= 0) {
        int seconds = kCpuMinSeconds;
        if (cpuAt + 1 < args.size() && !args.at(cpuAt + 1).startsWith(QLatin1Char('-')))
            seconds = args.at(cpuAt + 1).toInt();
        if (seconds < kCpuMinSeconds) {
            std::fprintf(stderr, "--cpu needs at least %d s\n", kCpuMinSeconds);
            return 2;
        }
        // Accessibility sends D-Bus events for every change: the figure is taken without it.
        if (!args.contains(QStringLiteral("--accessibility")))
            qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        // As the program's main() sets it up.
        widgets::preferPlainImageTransfer();
        QApplication app(argc, argv);
        QTemporaryDir dir;
        return benchCpuSoak(dir, seconds);
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // "pace": only the poll period on paced lines.
    if (QCoreApplication::arguments().contains(QStringLiteral("pace")))
        return benchPollPace(dir) ? 0 : 1;
    bool ok = benchPolling(dir, false);
    ok = benchPolling(dir, true) && ok;
    ok = benchOpen(dir) && ok;
    ok = benchPollPace(dir) && ok;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory (ru_maxrss) of the monitor process: %.1f MiB\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return ok ? 0 : 1;
}
