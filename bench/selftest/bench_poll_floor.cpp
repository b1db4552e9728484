// The floor under the monitor's CPU figure on this machine: the same line traffic with
// nothing else. --help says how it is measured.
// Run: build/bench/selftest/bench_poll_floor [--seconds N]
#include "cputime.h"
#include "processusage.h"
#include "request.h"
#include "simprocess.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

using telvora::bench::SimProcess;

namespace {

constexpr const char* kUsage =
    "Usage: bench_poll_floor [--seconds N]\n"
    "What the monitor's polling costs at the least on this machine: the simulator program (demo\n"
    "pattern) on its pseudo-terminal, and a loop in this process that wakes every 250 ms, sends\n"
    "the monitor's poll (read all input lines of module 01) one byte per write(2) as the\n"
    "monitor does, and sleeps in poll(2) until the whole reply is in. No event loop, no window,\n"
    "no parsing. The figure is this process's CPU time (user + system) over N seconds of wall\n"
    "time (default 30), with the wake-ups (voluntary context switches) per poll. The monitor's\n"
    "own figure (selftest_bench --cpu) can come no lower than this on the same machine.\n";

constexpr int kPollMs = 250;

/// Raw, non-blocking, as the serial port is opened.
int openRaw(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return -1;
    }
    cfmakeraw(&tio);
    cfsetspeed(&tio, B9600);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Waits in poll(2) until the reply's CR LF is in or `patienceMs` pass; false on a time-out.
bool readReply(int fd, int patienceMs)
{
    const double deadline = monotonicSeconds() + patienceMs / 1000.0;
    char last = 0;
    for (;;) {
        const int left = int((deadline - monotonicSeconds()) * 1000);
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, left) < 0 && errno != EINTR)
            return false;
        char chunk[256];
        ssize_t n;
        while ((n = ::read(fd, chunk, sizeof chunk)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (last == '\r' && chunk[i] == '\n')
                    return true;
                last = chunk[i];
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    int seconds = 30;
    if (const qsizetype at = args.indexOf(QStringLiteral("--seconds")); at > 0 && at + 1 < args.size())
        seconds = std::max(1, args[at + 1].toInt());

    QTemporaryDir dir;
    SimProcess sim;
    if (!sim.start(dir.filePath(QStringLiteral("sim.log")), {QStringLiteral("--demo")})) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return 1;
    }
    const int fd = openRaw(sim.slavePath().toLocal8Bit());
    if (fd < 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(sim.slavePath()), std::strerror(errno));
        return 1;
    }
    const QByteArray frame = telvora::engine::monitorRequest(1, 2, 99, 0).frame.toLatin1();
    const auto pollOnce = [&] {
        for (const char byte : frame) {
            if (::write(fd, &byte, 1) != 1)
                return false;
        }
        return readReply(fd, 2500);
    };
    if (!pollOnce()) {
        std::fprintf(stderr, "the simulator did not answer %s\n", frame.trimmed().constData());
        return 1;
    }

    const Usage usage0 = processUsage();
    const double cpu0 = telvora::testing::processCpuSeconds();
    const double start = monotonicSeconds();
    int polls = 0;
    int timeouts = 0;
    for (double next = start; next < start + seconds; next += kPollMs / 1000.0) {
        // The timer's wake-up: nothing else to wait for until then.
        if (const int wait = int((next - monotonicSeconds()) * 1000); wait > 0)
            ::poll(nullptr, 0, wait);
        ++polls;
        if (!pollOnce())
            ++timeouts;
    }
    const double wall = monotonicSeconds() - start;
    const double cpu = telvora::testing::processCpuSeconds() - cpu0;
    const Usage usage1 = processUsage();
    ::close(fd);
    sim.stop();

    std::printf("the monitor's line traffic alone, a poll every %d ms for %.1f s:\n", kPollMs, wall);
    std::printf("  %.3f s CPU = %.3f%% of one core (user %.3f s, system %.3f s), %.2f wake-ups per poll; "
                "%d polls, %d time-outs\n",
                cpu, 100.0 * cpu / wall, usage1.user - usage0.user, usage1.system - usage0.system,
                double(usage1.wakeUps - usage0.wakeUps) / std::max(1, polls), polls, timeouts);
    return timeouts == 0 ? 0 : 1;
}
