// The floors under the monitor's CPU figure on this machine: the same line traffic with
// nothing else, and with the least window that shows it. --help says how they are measured.
// Run: build/bench/selftest/bench_poll_floor [--seconds N]
//      xvfb-run -a -s "-screen 0 1024x768x24" build/bench/selftest/bench_poll_floor --window
#include "bench/selftest/processusage.h"
#include "bench/selftest/simprocess.h"
#include "engine/request.h"
#include "tests/support/cputime.h"
#include "widgets/desktopidentity.h"
#include "widgets/ledshape.h"

#include <QApplication>
#include <QGridLayout>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

using telvora::bench::SimProcess;

namespace {

// Measures the CPU time and wake-ups of sending one poll every 250 ms and waiting for its reply,
// either in a bare poll(2) loop or with a small Qt window of LEDs. main starts the simulator,
// opens its terminal raw and non-blocking, and makes one trial poll before it measures. Both ways
// run inside measure(), which takes readings before and after the work and lets the work count its
// own polls and time-outs. A run with a time-out ends with status 1.
constexpr const char* kUsage =
    "Usage: bench_poll_floor [--seconds N] [--window]\n"
    "What the monitor's polling costs at the least on this machine: the simulator program (demo\n"
    "pattern) on its pseudo-terminal, and a loop in this process that wakes every 250 ms, sends\n"
    "the monitor's poll (read all input lines of module 01) one byte per write(2) as the\n"
    "monitor does, and sleeps in poll(2) until the whole reply is in. No event loop, no window,\n"
    "no parsing. The figure is this process's CPU time (user + system) over N seconds of wall\n"
    "time (default 30), with the wake-ups (voluntary context switches) per poll. The monitor's\n"
    "own figure (selftest_bench --cpu) can come no lower than this on the same machine.\n"
    "\n"
    "--window: the same traffic with the least window that shows it as the monitor must, on the\n"
    "X display the bench runs under: ten heartbeat LEDs and forty input LEDs, nothing else.\n"
    "Each 250 ms tick of a Qt timer turns the heartbeat red, sends the poll one byte per write,\n"
    "and processes events until the reply is in; a socket notifier reads the reply, which lights\n"
    "the next heartbeat LED and sets the input LEDs from its levels. So each poll has the\n"
    "monitor's two wake-ups and its two repaints sent to X: the heartbeat's red during the wait\n"
    "and the reply's LEDs after it. Accessibility is off and images go to X as the programs\n"
    "send them. The figure is taken after 1 s of settling. Run it on a virtual X display:\n"
    "  xvfb-run -a -s \"-screen 0 1024x768x24\" bench_poll_floor --window\n";

// Sets the period in both modes; print() reports it too.
constexpr int kPollMs = 250;

/// Raw, non-blocking, as the serial port is opened.
int openRaw(const QByteArray& path)
{
    // Non-blocking matters to both readers: they read until nothing is left, and a blocking read
    // would hang there. The caller owns the descriptor.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return -1;
    }
    // Raw mode turns off echo, line editing and CR/LF translation, so the reply's closing CR LF
    // arrives as sent.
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
    // Fixed once, so a reply that trickles in does not stretch the patience.
    const double deadline = monotonicSeconds() + patienceMs / 1000.0;
    // Kept across reads: a CR at the end of one chunk still pairs with an LF at the start of the
    // next.
    char last = 0;
    for (;;) {
        // Rounded down to whole milliseconds, so less than 1 ms left counts as a time-out.
        const int left = int((deadline - monotonicSeconds()) * 1000);
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        // An interrupted poll(2) is no failure: the read below finds what there is, and the loop
        // works out the time left again.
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

/// Ten heartbeat LEDs over forty input LEDs, of the monitor's sizes.
class LedWindow final : public QWidget {
public:
    LedWindow()
    {
        auto* grid = new QGridLayout(this);
        grid->setSpacing(4);
        const auto add = [&](int row, int column, QSize size) {
            // The window is the Qt parent and deletes the LEDs; the arrays below only point to
            // them.
            auto* led = new telvora::widgets::LedShape(this);
            led->setFixedSize(size);
            grid->addWidget(led, row, column);
            return led;
        };
        for (int i = 0; i < int(heartbeat.size()); ++i)
            heartbeat[i] = add(0, i, QSize(20, 10));
        // Ten to a row under the heartbeat: input 37 goes to row 1 + 3 = 4, column 7.
        for (int i = 0; i < int(inputs.size()); ++i)
            inputs[i] = add(1 + i / 10, i % 10, QSize(24, 9));
    }
    std::array<telvora::widgets::LedShape*, 10> heartbeat{};
    std::array<telvora::widgets::LedShape*, 40> inputs{};
};

/// The reply's levels ("*01:E2,99=FFFFEFFFFF"), one LED per bit.
void showLevels(const QByteArray& reply, LedWindow& window)
{
    // Without an equals sign, or with no valid hex after it, the LEDs keep their colours.
    const qsizetype at = reply.indexOf('=');
    if (at < 0)
        return;
    bool ok = false;
    // Ten hex digits are 40 bits, one for each input LED.
    const quint64 bits = reply.mid(at + 1, 10).toULongLong(&ok, 16);
    if (!ok)
        return;
    // The lowest bit is input 0, so the digits read from right to left. In FFFFEFFFFF the E has
    // five digits to its right and covers bits 20 to 23; its lowest bit is 0, so only LED 20 goes
    // black.
    for (int i = 0; i < int(window.inputs.size()); ++i)
        window.inputs[i]->setColour(bits >> i & 1 ? telvora::LedColour::Lime : telvora::LedColour::Black);
}

struct Figure {
    double wall = 0;
    double cpu = 0;
    // Differences over the measured span, not totals since the process began.
    Usage usage;
    // Includes the polls that timed out.
    int polls = 0;
    int timeouts = 0;
};

void print(const Figure& f, const char* what)
{
    std::printf("the monitor's line traffic %s, a poll every %d ms for %.1f s:\n", what, kPollMs, f.wall);
    // The divisor is at least 1, so a run without polls prints a figure instead of dividing by
    // zero.
    std::printf("  %.3f s CPU = %.3f%% of one core (user %.3f s, system %.3f s), %.2f wake-ups per poll; "
                "%d polls, %d time-outs\n",
                f.cpu, 100.0 * f.cpu / f.wall, f.usage.user, f.usage.system,
                double(f.usage.wakeUps) / std::max(1, f.polls), f.polls, f.timeouts);
}

/// Runs `work`, which counts the polls, and takes the CPU time, wall time and wake-ups it cost.
template <typename Work>
Figure measure(Work work)
{
    const Usage usage0 = processUsage();
    const double cpu0 = telvora::testing::processCpuSeconds();
    const double start = monotonicSeconds();
    Figure f;
    // The work gets the Figure by reference and fills in the polls and time-outs; the times are
    // added once it has returned.
    work(f);
    f.wall = monotonicSeconds() - start;
    f.cpu = telvora::testing::processCpuSeconds() - cpu0;
    const Usage usage1 = processUsage();
    f.usage = {usage1.user - usage0.user, usage1.system - usage0.system, usage1.wakeUps - usage0.wakeUps};
    return f;
}

// Needs a QApplication and a non-blocking fd. The tick handler sends and waits, the notifier's
// handler reads and repaints, and they meet in the local flags captured by reference.
Figure measureWindow(int fd, const QByteArray& frame, int seconds)
{
    using telvora::LedColour;
    LedWindow window;
    window.show();

    QByteArray reply;
    bool replied = false;
    bool timedOut = false;
    int lit = 0;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &window, [&] {
        char chunk[256];
        ssize_t n;
        // Drains the descriptor; one activation may bring only part of a reply, which stays in the
        // buffer until CR LF ends it.
        while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
            reply.append(chunk, n);
        if (!reply.endsWith("\r\n"))
            return;
        showLevels(reply, window);
        // Only this LED leaves red, so the green one moves on by one place with each answered
        // poll.
        window.heartbeat[lit]->setColour(LedColour::Lime);
        reply.clear();
        replied = true;
    });
    QTimer patience;
    patience.setSingleShot(true);
    patience.setTimerType(Qt::PreciseTimer);
    QObject::connect(&patience, &QTimer::timeout, &window, [&] { timedOut = true; });

    // Null while the window settles, so those ticks do the same work but are not counted.
    Figure* counting = nullptr;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &window, [&] {
        // Steps through the ten LEDs and wraps: after 9 comes 0.
        lit = (lit + 1) % int(window.heartbeat.size());
        for (auto* led : window.heartbeat)
            led->setColour(LedColour::Red);
        for (const char byte : frame) {
            if (::write(fd, &byte, 1) != 1)
                break;
        }
        // Cleared before events are processed again. The notifier's handler runs only from there,
        // so a quick reply to this poll cannot be wiped out here.
        replied = false;
        timedOut = false;
        patience.start(2500);
        // The wait of the monitor: events, the heartbeat's repaint among them, until the reply.
        while (!replied && !timedOut)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Stopped after each wait, so that a leftover time-out cannot fire into the next poll.
        patience.stop();
        if (counting) {
            ++counting->polls;
            counting->timeouts += timedOut ? 1 : 0;
        }
    });
    tick.start(kPollMs);

    // Runs a nested event loop for the given time; the tick and notifier handlers do their work
    // inside it.
    const auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(1000);
    return measure([&](Figure& f) {
        // Points into measure()'s Figure and is reset before that goes away. A tick still waiting
        // when the time is up finishes first and is counted.
        counting = &f;
        runFor(seconds * 1000);
        counting = nullptr;
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Looks through the raw arguments, because --window decides which application object to make
    // and --help needs none.
    const auto given = [&](const char* option) {
        return std::any_of(argv + 1, argv + argc, [option](const char* a) { return !std::strcmp(a, option); });
    };
    if (given("--help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const bool window = given("--window");
    // Only the window mode needs a display, so the bare loop makes do with a QCoreApplication.
    std::unique_ptr<QCoreApplication> app;
    if (window) {
        // As the monitor's figure is taken: accessibility off, images sent as the programs send them.
        qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        telvora::widgets::preferPlainImageTransfer();
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const QStringList args = QCoreApplication::arguments();
    int seconds = 30;
    // A number that cannot be read converts to 0 and becomes 1 s; --seconds without a value leaves
    // the 30 s.
    if (const qsizetype at = args.indexOf(QStringLiteral("--seconds")); at > 0 && at + 1 < args.size())
        seconds = std::max(1, args[at + 1].toInt());

    // Declared before sim and so destroyed after it: the log's directory outlasts the simulator
    // object.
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
    // A failed write gives false just as a missing reply does, so the loop below counts both as
    // time-outs.
    const auto pollOnce = [&] {
        for (const char byte : frame) {
            if (::write(fd, &byte, 1) != 1)
                return false;
        }
        return readReply(fd, 2500);
    };
    // Shows that the simulator answers, and keeps the first exchange out of the figure.
    if (!pollOnce()) {
        std::fprintf(stderr, "the simulator did not answer %s\n", frame.trimmed().constData());
        return 1;
    }
    if (window) {
        const Figure f = measureWindow(fd, frame, seconds);
        ::close(fd);
        sim.stop();
        print(f, qPrintable(QStringLiteral("with the least window on ") + QGuiApplication::platformName()));
        return f.timeouts == 0 ? 0 : 1;
    }

    const Figure f = measure([&](Figure& f) {
        const double start = monotonicSeconds();
        // Due times are stepped from the start, not from the end of the last poll, so reply times
        // do not add up to a drift. After an overrun the wait is zero or less and the next poll
        // goes out at once.
        for (double next = start; next < start + seconds; next += kPollMs / 1000.0) {
            // The timer's wake-up: nothing else to wait for until then.
            if (const int wait = int((next - monotonicSeconds()) * 1000); wait > 0)
                ::poll(nullptr, 0, wait);
            ++f.polls;
            if (!pollOnce())
                ++f.timeouts;
        }
    });
    ::close(fd);
    sim.stop();
    print(f, "alone");
    return f.timeouts == 0 ? 0 : 1;
}
