// What the traffic window costs: the monitor (its model and the real window, offscreen)
// polling the simulator program every 250 ms for --seconds (default 60), once without the
// traffic window and once with it open and following. The figure is this process's CPU time
// (getrusage, user + system) per second of run for both, and their difference as % of one
// core. Target: the difference under 0.1% of one core; exit status 3 when it is missed.
// Run: build/bench/selftest/bench_traffic [--seconds N]
#include "desktopidentity.h"
#include "mainform.h"
#include "monitor.h"
#include "programwindow.h"
#include "processusage.h"
#include "simprocess.h"
#include "systemserialport.h"
#include "trafficwindow.h"
#include "windowparts.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace telvora;
using namespace telvora::selftest;
using telvora::bench::SimProcess;

namespace {

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

struct Run {
    bool ok = false;
    double cpuPerSecond = 0; // CPU seconds per second of run
    qsizetype entries = 0;
    int rows = 0;
};

Run runMonitor(const QTemporaryDir& dir, bool withTraffic, int seconds)
{
    Run run;
    SimProcess sim;
    if (!sim.start(dir.filePath(withTraffic ? QStringLiteral("with.log") : QStringLiteral("without.log")), {})) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return run;
    }
    auto* form = new TMainForm(std::make_unique<SystemSerialPort>());
    Monitor& monitor = form->monitor();
    QStringList errors;
    monitor.setErrorBox([&](const QString& text) { errors << text; });
    monitor.setPortDiscovery([&](QStringList& list) { list = QStringList{sim.slavePath()}; });
    widgets::ProgramWindow window(form);
    window.attachTraffic(monitor.recorder(), QStringLiteral("Demo Selftest"));
    window.show();

    // The link records in both runs; the difference is the window's cost.
    traffic::Recorder& recorder = monitor.recorder();
    form->portCombo().showPopup();
    form->portCombo().hidePopup();
    form->portCombo().setCurrentIndex(0);
    form->findChild<QComboBox*>(QStringLiteral("ComboBaud"))->setCurrentIndex(3);
    form->findChild<QPushButton*>(QStringLiteral("OpenPort"))->click();
    if (!monitor.form().SetAllOutput().enabled()) {
        std::fprintf(stderr, "open sequence incomplete: %s\n", qPrintable(errors.join(QLatin1Char(' '))));
        return run;
    }
    if (withTraffic)
        window.showTraffic();
    runEventLoop(1000); // settle

    const qsizetype entriesBefore = recorder.size();
    const Usage usage0 = processUsage();
    QElapsedTimer wall;
    wall.start();
    runEventLoop(seconds * 1000);
    const Usage usage1 = processUsage();
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double user = usage1.user - usage0.user;
    const double system = usage1.system - usage0.system;
    const double cpu = user + system;
    run.entries = recorder.size() - entriesBefore;
    if (window.trafficWindow()) {
        window.trafficWindow()->model().catchUp(); // the last batch may still be due
        run.rows = window.trafficWindow()->view().model()->rowCount();
    }
    const bool followed = !withTraffic || (window.trafficWindow()->following() && run.rows == int(recorder.size()));
    monitor.ClosePortClick();
    window.close();
    sim.stop();

    run.cpuPerSecond = cpu / wallSeconds;
    run.ok = errors.isEmpty() && run.entries > 0 && followed;
    std::printf("  %-28s %.1f s: CPU %.3f s (user %.3f, system %.3f, %ld wake-ups) = %.3f%% of one core; "
                "%lld entries recorded%s\n",
                withTraffic ? "traffic window following," : "without the traffic window,", wallSeconds, cpu, user,
                system, usage1.wakeUps - usage0.wakeUps, 100.0 * run.cpuPerSecond,
                static_cast<long long>(run.entries),
                withTraffic ? qPrintable(QStringLiteral(", %1 rows in the window").arg(run.rows)) : "");
    if (!errors.isEmpty())
        std::fprintf(stderr, "  errors: %s\n", qPrintable(errors.join(QLatin1Char(' '))));
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Accessibility events would be measured too; the figure is without them.
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    widgets::preferPlainImageTransfer(); // as the program's main() sets it up
    QApplication app(argc, argv);
    int seconds = 60;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--seconds"));
    if (at > 0 && at + 1 < args.size())
        seconds = qMax(1, args[at + 1].toInt());

    QTemporaryDir dir;
    std::printf("traffic window cost, the monitor polling the simulator every 250 ms, %d s per run (%s), "
                "load average %s\n",
                seconds, qPrintable(QGuiApplication::platformName()), loadAverage().constData());
    const Run without = runMonitor(dir, false, seconds);
    const Run with = runMonitor(dir, true, seconds);
    if (!without.ok || !with.ok) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const double difference = 100.0 * (with.cpuPerSecond - without.cpuPerSecond);
    const bool met = difference < 0.1;
    std::printf("  difference %+.3f%% of one core (target under 0.1%%) %s; load average after %s\n", difference,
                met ? "met" : "MISSED", loadAverage().constData());
    return met ? 0 : 3;
}
