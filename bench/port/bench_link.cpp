// CPU cost of the device link's waits: one reply wait that runs into its 2500 ms
// time-out, and 10 s of commands answered on a pseudo-terminal four times a second.
// Only the GUI thread's CPU time is counted; the answering module runs on a thread of its own.
#include "port/systemserialport.h"
#include "protocol/frame.h"
#include "sim/pseudoterminal.h"
#include "tests/support/cputime.h"
#include "windowcore/devicelink.h"
#include "windowcore/replywait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace telvora;

using telvora::testing::threadCpuSeconds;

namespace {

// Times two kinds of wait with a wall clock and the thread's CPU clock, and passes only if both
// stay under 1% of a core. main runs the unanswered wait first, then the polling run, whose helper
// thread plays the module on the other end of the pseudo-terminal. A poll clears commandDone,
// sends a command and waits on that flag, which the link's dispatcher sets when the reply comes.
// Set-up and thread shutdown stay outside the measured span.
struct Figure {
    double wallSeconds;
    double cpuSeconds;
    double share() const { return 100.0 * cpuSeconds / wallSeconds; }
};

Figure timeOutWait()
{
    WaitControl control;
    ReplyWait wait(control, 2500);
    quint8 done = 0;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = threadCpuSeconds();
    wait.run(done);
    return {wall.elapsed() / 1000.0, threadCpuSeconds() - cpu0};
}

Figure answeredPolling(int* answered)
{
    sim::PseudoTerminal pty;
    if (!pty.open())
        return {1, 0};
    std::atomic<bool> stop{false};
    // The module: answers every input read at once.
    std::thread module([&] {
        QByteArray pending;
        while (!stop) {
            pending += pty.read(50);
            int lf;
            // A read can end in mid-command or hold several: each LF earns one reply, and an
            // unfinished tail stays in pending.
            while ((lf = pending.indexOf('\n')) >= 0) {
                pending.remove(0, lf + 1);
                pty.write("*01:E2,99=FF00F0FFFF\r\n");
            }
        }
    });

    WaitControl control;
    DeviceLink link(std::make_unique<SystemSerialPort>());
    quint8 commandDone = 0;
    link.setDispatcher([&](const QString& t) {
        if (isMonitorReply(t, QStringLiteral("01")))
            commandDone = 1;
    });
    QString error;
    if (!link.open(pty.slavePath(), 9600, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        // A std::thread destroyed while joinable ends the program, so this early return joins too.
        // The 1 s of wall time keeps share() from dividing by zero, and main fails the run because
        // answered is still 0.
        stop = true;
        module.join();
        return {1, 0};
    }
    ReplyWait wait(control, 2500);
    QTimer poll;
    poll.setInterval(250);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Cleared before the send, so that an earlier reply cannot end this wait.
        commandDone = 0;
        link.SendFrame(BuildCommandFrame("01", "2", "99", "00"), &error);
        if (wait.run(commandDone) == ReplyWait::Outcome::Done)
            ++*answered;
    });
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = threadCpuSeconds();
    poll.start();
    QTimer::singleShot(10000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    const Figure f{wall.elapsed() / 1000.0, threadCpuSeconds() - cpu0};
    poll.stop();
    stop = true;
    module.join();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Figure wait = timeOutWait();
    std::printf("reply wait into its 2500 ms time-out: %.3f s wall, %.4f s CPU, %.3f%% of one core\n",
                wait.wallSeconds, wait.cpuSeconds, wait.share());
    int answered = 0;
    const Figure poll = answeredPolling(&answered);
    std::printf("10 s of commands answered at 4/s on a pty: %d answered, %.3f s wall, %.4f s CPU, "
                "%.3f%% of one core\n",
                answered, poll.wallSeconds, poll.cpuSeconds, poll.share());
    // 10 s at 250 ms gives about 40 polls, so 38 allows for two missing at the end or unanswered.
    const bool ok = wait.share() < 1.0 && poll.share() < 1.0 && answered >= 38;
    std::printf("target under 1%% of one core: %s\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
