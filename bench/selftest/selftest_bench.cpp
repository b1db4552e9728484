// Monitor benchmarks against the simulator program (a separate process on a pseudo-terminal):
// CPU share while polling, the poll period from the simulator's frame log, the open sequence's
// time against the line time of its frames at 9600 bit/s with wire pacing, the poll period on
// paced lines at 1200, 2400 and 9600 bit/s ("selftest_bench pace" runs only that), and peak memory.
#include "cputime.h"
#include "mainform.h"
#include "modulefacts.h"
#include "monitor.h"
#include "systemserialport.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace telvora;
using namespace telvora::selftest;

using telvora::testing::processCpuSeconds;

namespace {

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// The simulator program on its own pseudo-terminal, logging every frame.
class SimProcess {
public:
    bool start(const QString& logPath, const QStringList& extra)
    {
        m_process.setProgram(QStringLiteral(TELVORA_SIM_PROGRAM));
        m_process.setArguments(
            QStringList{QStringLiteral("--name"),
                        QStringLiteral("selftest-bench-%1").arg(QCoreApplication::applicationPid()),
                        QStringLiteral("--log"), logPath} +
            extra);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        // "telvora-sim: port NAME -> /dev/pts/N"
        const QRegularExpression re(QStringLiteral("-> (\\S+)"));
        QByteArray out;
        for (int i = 0; i < 50 && m_slave.isEmpty(); ++i) {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
            const auto m = re.match(QString::fromLocal8Bit(out));
            if (m.hasMatch())
                m_slave = m.captured(1);
        }
        return !m_slave.isEmpty();
    }
    QString slavePath() const { return m_slave; }
    void stop()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QString m_slave;
};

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
    const double wall0 = wallSeconds();
    const qint64 from = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    runEventLoop(kRunMs);
    const double cpu = processCpuSeconds() - cpu0;
    const double wall = wallSeconds() - wall0;
    const qint64 to = from + static_cast<qint64>(wall * 1e6);
    monitor->ClosePortClick();
    sim.stop();

    std::vector<double> periods;
    qint64 last = -1;
    int polls = 0;
    for (const LogLine& l : readLog(logPath)) {
        if (l.dir != QLatin1String("rx") || !l.text.startsWith(QLatin1String("*01:2,99=00")) ||
            l.tUs < from || l.tUs > to)
            continue;
        ++polls;
        if (last >= 0)
            periods.push_back(static_cast<double>(l.tUs - last) / 1000.0);
        last = l.tUs;
    }
    std::printf(
        "polling %s, %.1f s: CPU %.3f s = %.2f%% of one core (the monitor process only; the simulator "
        "runs in its own process)\n",
        withWindow ? "with the window (offscreen)" : "monitor logic without window", wall, cpu,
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
        const double t0 = wallSeconds();
        openAt(monitor, sim.slavePath());
        const double ms = (wallSeconds() - t0) * 1000.0;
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

} // namespace

int main(int argc, char** argv)
{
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
