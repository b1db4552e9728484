// What the traffic window costs: the monitor polling the simulator with the traffic window
// closed and open in turns; --help says how it is measured.
// Run: build/bench/selftest/bench_traffic [--seconds N] [--turns]
#include "bench/selftest/processusage.h"
#include "bench/selftest/simprocess.h"
#include "port/systemserialport.h"
#include "selftest/mainform.h"
#include "selftest/monitor.h"
#include "widgets/desktopidentity.h"
#include "widgets/programwindow.h"
#include "widgets/trafficwindow.h"
#include "widgets/windowparts.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace telvora;
using namespace telvora::selftest;
using telvora::bench::SimProcess;

namespace {

// Compares the CPU cost of a polling monitor with its traffic window hidden and shown. main
// prepares the environment and the QApplication, then runBench starts the simulator, opens the
// port through the form's own controls and alternates the two states in short turns. Usage
// readings around each turn are summed into one State per window state, and the difference of
// their shares decides the result. Status 0 means the target was met, 3 that it was missed, and 1
// that the run itself failed.
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Keeps the first three fields, the 1, 5 and 15 minute averages: "0.42 0.36 0.30 1/512 9876"
// becomes "0.42 0.36 0.30". A question mark stands in when the file cannot be opened.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

// Running totals for one window state over its turns, so share() weights each turn by its length.
struct State {
    double cpu = 0;
    double user = 0;
    double system = 0;
    double wall = 0;
    long wakeUps = 0;

    // Takes readings from the start and end of a turn and adds only what lies between them.
    void add(const Usage& from, const Usage& to, double seconds)
    {
        user += to.user - from.user;
        system += to.system - from.system;
        cpu += (to.user - from.user) + (to.system - from.system);
        wakeUps += to.wakeUps - from.wakeUps;
        wall += seconds;
    }
    // A fraction, not a percentage: 0.9 s of CPU in 60 s gives 0.015, printed as 1.500%. It is 0
    // before the first turn.
    double share() const { return wall > 0 ? cpu / wall : 0; }
    void print(const char* name) const
    {
        std::printf("  %-28s %.1f s: CPU %.3f s (user %.3f, system %.3f, %ld wake-ups) = %.3f%% of one core\n", name,
                    wall, cpu, user, system, wakeUps, 100.0 * share());
    }
};

// Short turns spread a slow change in the machine's load over both states.
constexpr int kTurnSeconds = 10;

} // namespace

int runBench(int seconds, bool printTurns)
{
    QTemporaryDir dir;
    SimProcess sim;
    if (!sim.start(dir.filePath(QStringLiteral("sim.log")), {})) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return 1;
    }
    auto* form = new TMainForm(std::make_unique<SystemSerialPort>());
    Monitor& monitor = form->monitor();
    QStringList errors;
    // Collected instead of shown: a modal box would hold up an unattended run. Any text in the
    // list fails the run at the end.
    monitor.setErrorBox([&](const QString& text) { errors << text; });
    // Offers the simulator's terminal as the only port, so index 0 below can be no other device.
    monitor.setPortDiscovery([&](QStringList& list) { list = QStringList{sim.slavePath()}; });
    widgets::ProgramWindow window(form);
    window.attachTraffic(monitor.recorder(), QStringLiteral("Demo Selftest"));
    window.show();

    traffic::Recorder& recorder = monitor.recorder();
    form->portCombo().showPopup();
    form->portCombo().hidePopup();
    form->portCombo().setCurrentIndex(0);
    form->findChild<QComboBox*>(QStringLiteral("ComboBaud"))->setCurrentIndex(3);
    form->findChild<QPushButton*>(QStringLiteral("OpenPort"))->click();
    // This control being enabled is taken as the sign that the open sequence went through; without
    // it there would be no polling to measure.
    if (!monitor.form().SetAllOutput().enabled()) {
        std::fprintf(stderr, "open sequence incomplete: %s\n", qPrintable(errors.join(QLatin1Char(' '))));
        return 1;
    }
    // Made once and shown for a moment, so that both states start from the same window.
    window.showTraffic();
    runEventLoop(1000);
    // Fetched after the first showTraffic() and used for the rest of the run; the turns hide and
    // show this same window.
    widgets::TrafficWindow* traffic = window.trafficWindow();

    State closed;
    State open;
    const qsizetype entriesBefore = recorder.size();
    for (int done = 0; done < seconds; done += kTurnSeconds) {
        // The last turn is cut to fit: 25 s gives turns of 10, 10 and 5 s in each state.
        const int turn = qMin(kTurnSeconds, seconds - done);
        // Closed comes first and open last, so the window is showing when the check after the loop
        // asks whether it followed.
        for (const bool shown : {false, true}) {
            if (shown)
                window.showTraffic();
            else
                traffic->hide();
            runEventLoop(500); // the change itself is not measured
            const Usage before = processUsage();
            const double startedAt = monotonicSeconds();
            runEventLoop(turn * 1000);
            const Usage after = processUsage();
            const double endedAt = monotonicSeconds();
            const double elapsed = endedAt - startedAt;
            (shown ? open : closed).add(before, after, elapsed);
            // Printed after the closing readings, so this output falls in neither state's figure.
            if (printTurns) {
                std::printf("  turn %d, %-9s %.3f%% of one core, %ld wake-ups (monotonic %.3f to %.3f s)\n",
                            done / kTurnSeconds + 1, shown ? "following" : "closed",
                            100.0 * (after.cpu() - before.cpu()) / elapsed, after.wakeUps - before.wakeUps, startedAt,
                            endedAt);
                // Lets each line out as its turn ends, even into a pipe or file.
                std::fflush(stdout);
            }
        }
    }
    // Also counts entries made during the pauses between turns; it only has to show that traffic
    // was recorded.
    const qsizetype entries = recorder.size() - entriesBefore;
    // Comes before the row count, which is compared with the recorder's full size, including
    // entries from before the first turn.
    traffic->model().catchUp();
    const int rows = traffic->view().model()->rowCount();
    const bool followed = traffic->following() && rows == int(recorder.size());
    // The port is closed while the simulator still runs, so the monitor is not left polling a
    // terminal whose other end has gone.
    monitor.ClosePortClick();
    window.close();
    sim.stop();

    closed.print("traffic window closed,");
    open.print("traffic window following,");
    std::printf("  %lld entries recorded, %d rows in the window\n", static_cast<long long>(entries), rows);
    if (!errors.isEmpty())
        std::fprintf(stderr, "  errors: %s\n", qPrintable(errors.join(QLatin1Char(' '))));
    // A low difference means nothing if the monitor reported errors, no traffic flowed or the
    // window fell behind, so these give status 1 before the target is looked at.
    if (!errors.isEmpty() || entries <= 0 || !followed) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    // In percentage points of one core: shares of 0.0060 closed and 0.0065 open differ by 0.05,
    // which meets the target. Noise can make it negative, and that passes too.
    const double difference = 100.0 * (open.share() - closed.share());
    const bool met = difference < 0.1;
    std::printf("  difference %+.3f%% of one core (target under 0.1%%) %s; load average after %s\n", difference,
                met ? "met" : "MISSED", loadAverage().constData());
    return met ? 0 : 3;
}

namespace {

constexpr const char* kUsage =
    "Usage: bench_traffic [--seconds N] [--turns]\n"
    "The monitor (its model and its real window, offscreen unless QT_QPA_PLATFORM says otherwise)\n"
    "polls the simulator program every 250 ms, with the traffic window closed and then open and\n"
    "following, in turns of 10 s, N seconds in each state (default 60), on one port and one\n"
    "simulator. The figure is this process's CPU time (getrusage, user + system) per second of\n"
    "wall time in each state, and their difference as % of one core; target under 0.1%, exit\n"
    "status 3 when missed. --turns prints each turn as it ends, with its CLOCK_MONOTONIC times for\n"
    "`perf record -k CLOCK_MONOTONIC` and `perf report --time`. Compare builds in alternating\n"
    "runs on the same machine; give the median and the spread.\n";

} // namespace

int main(int argc, char** argv)
{
    if (std::find_if(argv + 1, argv + argc, [](const char* arg) { return std::strcmp(arg, "--help") == 0; }) !=
        argv + argc) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Qt picks its platform when the QApplication is made, so this has to come first. A value set
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Accessibility events would be measured too; the figure is without them.
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    widgets::preferPlainImageTransfer(); // as the program's main() sets it up
    QApplication app(argc, argv);
    int seconds = 60;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--seconds"));
    // A bad number or zero becomes 1 s; --seconds as the last argument leaves the default.
    if (at > 0 && at + 1 < args.size())
        seconds = qMax(1, args[at + 1].toInt());

    // Gives the load average before the run; runBench prints it again at the end, so a busy
    // machine shows in the output.
    std::printf("traffic window cost, the monitor polling the simulator every 250 ms, %d s in each state in "
                "turns of %d s (%s), load average %s\n",
                seconds, kTurnSeconds, qPrintable(QGuiApplication::platformName()), loadAverage().constData());
    return runBench(seconds, args.contains(QStringLiteral("--turns")));
}
