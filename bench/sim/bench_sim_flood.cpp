// The simulator program with three modules under a flood of commands on its line, as fast as
// the pty takes them: how soon a control line on standard input is answered and SIGTERM ends
// the program, and how much memory it holds. Target: both served within 100 ms.
// Usage: bench_sim_flood [more telvora-sim options]
#include "bench/sim/procstatus.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kTargetMs = 100;
constexpr int kFloodSeconds = 5;
// Three commands, one for a module at another rate, and bytes without a start mark.
constexpr char kRound[] = "*01:4,07=00\r\n*05:1,00=00\r\n*17:1,00=00\r\n#noise";

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess sim;
    sim.setProcessEnvironment(env);
    // More simulator options may follow on the command line (--pace auto, --log FILE).
    sim.start(QStringLiteral(TELVORA_SIM_PROGRAM),
              QStringList{"--name", "flood", "--module", "01", "--module", "05", "--module", "17@19200",
                          "--delay", "2"} +
                  app.arguments().mid(1));
    if (!sim.waitForStarted(5000))
        return 1;
    QString out;
    const QRegularExpression portLine(QStringLiteral("-> (\\S+)"));
    while (!out.contains(QLatin1String("picks a module")) && sim.waitForReadyRead(5000))
        out += QString::fromLocal8Bit(sim.readAllStandardOutput());
    const QString slave = portLine.match(out).captured(1);
    const long idleKb = procStatusKb(sim.processId(), "VmRSS");

    const int fd = ::open(slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return 1;
    struct termios tio {};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ::tcsetattr(fd, TCSANOW, &tio);

    std::atomic<bool> stop{false};
    std::atomic<long long> written{0}, replyBytes{0};
    std::thread writer([&] {
        QByteArray block;
        while (block.size() < 4096)
            block += kRound;
        while (!stop) {
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            if (n < 0)
                return; // the simulator has gone
            written += n;
        }
    });
    std::thread reader([&] {
        char buf[4096];
        while (!stop) {
            struct pollfd p {
                fd, POLLIN, 0
            };
            if (::poll(&p, 1, 100) > 0) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0)
                    return;
                replyBytes += n;
            }
        }
    });

    // A status line every 100 ms; answered once all three module blocks are out.
    const QString blockEnd = QStringLiteral("commands dropped while busy");
    std::vector<double> latencies;
    const auto floodStart = Clock::now();
    while (msSince(floodStart) < kFloodSeconds * 1000.0) {
        const qsizetype before = out.count(blockEnd);
        const auto t0 = Clock::now();
        sim.write("status\n");
        while (out.count(blockEnd) < before + 3 && msSince(t0) < 5000) {
            sim.waitForReadyRead(5000);
            out += QString::fromLocal8Bit(sim.readAllStandardOutput());
        }
        latencies.push_back(msSince(t0));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double floodSeconds = msSince(floodStart) / 1000.0;
    const long peakKb = procStatusKb(sim.processId(), "VmHWM");
    const long floodKb = procStatusKb(sim.processId(), "VmRSS");

    // SIGTERM while the flood goes on.
    const auto t0 = Clock::now();
    ::kill(pid_t(sim.processId()), SIGTERM);
    const bool ended = sim.waitForFinished(5000);
    const double termMs = msSince(t0);
    stop = true;
    ::close(fd); // wakes a writer blocked on a full line
    writer.join();
    reader.join();

    // The last status: each module's address and its count.
    QStringList addresses, counts;
    const QRegularExpression addressRe(QStringLiteral("module \\d of 3: mode \\w+, address (\\d\\d)"));
    const QRegularExpression countRe(QStringLiteral("commands dropped while busy (\\d+)"));
    for (auto it = addressRe.globalMatch(out); it.hasNext();)
        addresses << it.next().captured(1);
    for (auto it = countRe.globalMatch(out); it.hasNext();)
        counts << it.next().captured(1);
    QStringList drops;
    for (qsizetype i = qMax<qsizetype>(0, counts.size() - 3); i < counts.size() && i < addresses.size(); ++i)
        drops << QStringLiteral("%1: %2").arg(addresses[i], counts[i]);
    std::printf("flood: %.1f MB of commands in %.1f s (%.0f frames/s), %.1f kB of replies back\n",
                double(written) / 1e6, floodSeconds,
                double(written) * 3 / double(sizeof kRound - 1) / floodSeconds, double(replyBytes) / 1e3);
    std::printf("commands dropped while busy (last status) %s\n",
                qPrintable(drops.join(QStringLiteral(", "))));
    std::printf(
        "status control line: %zu samples, median %.1f ms, 95%% %.1f ms, max %.1f ms (target %.0f ms) %s\n",
        latencies.size(), percentile(latencies, 0.5), percentile(latencies, 0.95), percentile(latencies, 1.0),
        kTargetMs, percentile(latencies, 1.0) <= kTargetMs ? "OK" : "OVER");
    std::printf("SIGTERM to exit: %.1f ms (target %.0f ms) %s\n", termMs, kTargetMs,
                ended && termMs <= kTargetMs ? "OK" : "OVER");
    std::printf("memory: %ld kB idle, %ld kB under the flood, peak %ld kB\n", idleKb, floodKb, peakKb);
    return 0;
}
