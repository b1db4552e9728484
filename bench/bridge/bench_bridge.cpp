// bench_bridge: the bridge program's figures against the paced simulator and a private broker.
// Prints (1) the latency from an input change in the simulator to its line message,
// (2) CPU per polled module, (3) four bridges on four buses of eight modules into one broker,
// (4) the polls kept under a flood of switch requests, (5) the latency beside an absent module.
// Run: bench_bridge [--only cpu] [--cpu-seconds N] [CHANGES [SECONDS]]; --help says how (2) is
// measured. Exits 3 when a goal is missed.
#include "bench/bridge/processcpu.h"
#include "bench/bridge/simlog.h"
#include "protocol/modulefacts.h"
#include "tests/bridge/brokerprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace telvora::bridge::testing;
using telvora::testing::waitFor;

namespace {

// Measures a running bridge from outside, as separate processes joined by a temporary folder and a
// private broker. For each scenario startBus brings up a simulator and then a bridge on it. The
// figures come from message arrival times, /proc counters read before and after a window, and poll
// commands counted in the simulator's log. main runs the scenarios one after another and stops the
// buses of one before the next begins, so they don't share the CPU. A missed goal is remembered in
// goalsMet and the run goes on, while a failed measurement ends the program at once.
QTextStream out(stdout);

/// What a process's threads that are still there have used so far: time on a CPU to the
/// nanosecond (schedstat) and voluntary context switches, each of them a wake-up.
struct ThreadsUsage {
    double runSeconds = 0;
    qint64 wakeUps = 0;
    int threads = 0;
};

// Sums over the entries of /proc/PID/task at the moment of the call. The counters of a thread run
// from its start, so a caller takes the difference of two readings. A thread that ends between
// them takes its share out of the second sum, and one that vanishes while the list is walked is
// skipped.
ThreadsUsage threadsUsageOf(qint64 pid)
{
    ThreadsUsage u;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
        // The first field of schedstat is the time on a CPU in nanoseconds: "250000000 1200 90"
        // adds 0.25 s. An empty read adds 0.
        if (schedstat.open(QIODevice::ReadOnly))
            u.runSeconds += schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
        QFile status(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        ++u.threads;
        for (const QByteArray& line : status.readAll().split('\n')) {
            // The match is at the start of the line, so nonvoluntary_ctxt_switches, which counts
            // preemptions and not wake-ups, stays out of the sum.
            if (line.startsWith("voluntary_ctxt_switches:"))
                u.wakeUps += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return u;
}

void sleepMs(int ms)
{
    // The predicate is never true, so the wait runs to its timeout. main never enters app.exec(),
    // so the flood timer of (4) depends on events being handled inside this wait; a plain sleep
    // here would silence it.
    waitFor([] { return false; }, ms);
}

// Owns both processes of one bus. The unique_ptr members make it movable but not copyable, so it
// can be returned by value and kept in a vector while the QProcess objects stay where they are.
struct Bus {
    QString name;
    std::unique_ptr<QProcess> sim;
    std::unique_ptr<QProcess> bridge;
};

// Output goes to files and not to pipes that this program would have to drain. Standard input
// stays a pipe, through which the simulator gets its commands later. The process object is
// returned whether or not the start succeeded within 5 s.
std::unique_ptr<QProcess> startProcess(const QString& program, const QStringList& args,
                                       const QProcessEnvironment& env, const QString& errPath)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setStandardErrorFile(errPath);
    p->setStandardOutputFile(errPath + QStringLiteral(".out"));
    p->start(program, args);
    p->waitForStarted(5000);
    return p;
}

/// A bus of the modules `ids` in the bridge's configuration; the simulator plays those of them
/// not in `absent`, and logs every frame to <folder>/<name>.sim.log.
Bus startBus(const QString& folder, const QString& name, const QStringList& ids, qint32 rate, int brokerPort,
             int pollMs, const QProcessEnvironment& env, bool paced = true, const QStringList& absent = {})
{
    // The order matters: the simulator first, then the wait for its port, then the configuration
    // file, and the bridge last, since the bridge is told to open that port by name. The function
    // returns without waiting for modules to come online; callers watch the broker for that.
    Bus bus;
    bus.name = name;
    QStringList simArgs{QStringLiteral("--name"), name, QStringLiteral("--log"), folder + "/" + name + ".sim.log"};
    if (paced)
        simArgs << QStringLiteral("--pace") << QStringLiteral("auto");
    QStringList modules;
    for (const QString& id : ids) {
        // An absent id is left out here only and still reaches the configuration below: with 01 to
        // 08 and 08 absent, the simulator gets seven modules and the bridge polls for eight.
        if (!absent.contains(id))
            simArgs << QStringLiteral("--module") << QStringLiteral("%1@%2").arg(id).arg(rate);
        // Builds one JSON object per module, for example {"id": "05", "rate": 9600}; they are
        // joined with commas into the modules array.
        modules << QStringLiteral(R"({"id": "%1", "rate": %2})").arg(id).arg(rate);
    }
    bus.sim =
        startProcess(QStringLiteral(TELVORA_SIM_PROGRAM), simArgs, env, folder + "/" + name + ".sim.err");
    // The simulator's port shows up under the run's own XDG_RUNTIME_DIR, so env must hold the same
    // folder that both child processes get.
    waitFor([&] { return QFile::exists(env.value("XDG_RUNTIME_DIR") + "/telvora/ports/" + name); });
    const QString config = folder + "/" + name + ".json";
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    // The two-string form of arg fills %1 and %2 in one pass, so text put in for the name is not
    // searched again for markers. The numbers for %3 and %4 follow.
    file.write(
        QStringLiteral(R"({"format": "telvora-bridge-config", "version": 1, "port": "%1", "modules": [%2],
        "pollMs": %3, "broker": {"host": "127.0.0.1", "port": %4}})")
            .arg(name, modules.join(QStringLiteral(", ")))
            .arg(pollMs)
            .arg(brokerPort)
            .toUtf8());
    // Closing flushes the text to disk; the bridge started below must find the whole
    // configuration.
    file.close();
    // Another build of the bridge may be measured against this one's simulator.
    const QString bridge = env.value(QStringLiteral("TELVORA_BENCH_BRIDGE"), QStringLiteral(TELVORA_BRIDGE_PROGRAM));
    bus.bridge = startProcess(bridge, {QStringLiteral("--config"), config}, env, folder + "/" + name + ".bridge.err");
    return bus;
}

// The bridge goes first, so that it doesn't see its line disappear while it is still polling. Each
// process has 3 s to end after the terminate request; one that is still running is killed when its
// QProcess is destroyed.
void stopBus(Bus& bus)
{
    bus.bridge->terminate();
    bus.bridge->waitForFinished(3000);
    bus.sim->terminate();
    bus.sim->waitForFinished(3000);
}

// Picks a measured value by rounded rank, without interpolation. With 60 values, p = 0.99 gives
// 0.99 * 59 + 0.5 = 58.91, so index 58, the second largest; p = 0.5 gives index 30. The vector
// must not be empty, as size() - 1 would wrap around. It is taken by value because sorting
// reorders it.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

/// Milliseconds from `changes` input changes of line 25 of module `id` in the simulator to their
/// line messages, each at a random point of the poll period; empty when one did not arrive.
std::vector<double> inputLatencies(Bus& bus, const QString& id, int changes, int brokerPort)
{
    const QString topic = QStringLiteral("telvora/%1/%2/line/25").arg(bus.name, id);
    Subscriber line(brokerPort, topic);
    // The line has to be seen at 1 before the first change, because that change sets it to 0. It
    // also shows that the bridge is online and its messages get through.
    if (!line.waitFor(topic, QStringLiteral("1")))
        return {};
    std::vector<double> latencies;
    for (int i = 0; i < changes; ++i) {
        // Pauses for 100 to 399 ms, a spread wider than the 250 ms poll period, so the changes
        // don't lock onto one phase of the polling.
        sleepMs(100 + int(QRandomGenerator::global()->bounded(300)));
        // The level alternates, starting with 0, so each one differs from the level before it and
        // an older message can't pass for the awaited one.
        const QString level = i % 2 == 0 ? QStringLiteral("0") : QStringLiteral("1");
        QElapsedTimer t;
        // The clock starts before the command is written, so a latency also holds the way through
        // the simulator's input pipe, the broker and the subscriber.
        t.start();
        bus.sim->write(QStringLiteral("module %1 input 25 %2\n").arg(id, level).toLatin1());
        if (!line.waitFor(topic, level, 3000))
            return {};
        latencies.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return latencies;
}

qint64 sizeOf(const QString& path)
{
    // A QFileInfo caches what it has read, so a fresh one is made for each call to see a growing
    // log. A file that doesn't exist yet counts as 0 bytes.
    return QFileInfo(path).size();
}

} // namespace

// Printed for --help with exit status 0, and with status 1 when --only is followed by something
// other than cpu.
const char* const kUsage =
    "bench_bridge [--only cpu] [--cpu-seconds N] [CHANGES [SECONDS]]\n"
    "The bridge program against the paced simulator and a private mosquitto: (1) input latency,\n"
    "(2) CPU per polled module, (3) four buses, (4) polls kept under a flood of switch requests,\n"
    "(5) latency beside an absent module. CHANGES: input changes per latency figure (default 60);\n"
    "SECONDS: the windows of (3) and (4) (default 10). --only cpu runs (2) alone.\n"
    "(2): eight modules at 19200 bit/s polled every 250 ms, inputs still, on the paced line and on\n"
    "the unpaced pseudo-terminal. After the last module is online and 1 s of settling, the bridge\n"
    "process is watched for --cpu-seconds (default 30, at least 30): its CPU time (user + system\n"
    "from /proc/PID/stat, every thread, in 10 ms ticks; the time on a CPU from the threads'\n"
    "schedstat beside it) divided by the wall time and by 8, in % of one core; its wake-ups are\n"
    "the voluntary context switches of all its threads (/proc/PID/task/*/status), per poll the\n"
    "simulator logged. Target on the paced line: under 0.1% of one core per module.\n"
    "TELVORA_BENCH_BRIDGE in the environment names another bridge program to measure.\n"
    "Exit status: 0 every goal met, 3 a goal missed, 1 a run failed.\n";

// In percent of one core for one module. Over 30 s with eight modules it comes to 0.24 s of CPU
// time, or 24 ticks of 10 ms; a single tick moves the figure by about 0.004%, and a shorter window
// would make that step coarser.
constexpr double kCpuTargetPercent = 0.1;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--help"))) {
        out << kUsage;
        return 0;
    }
    bool cpuOnly = false;
    int cpuWindowSeconds = 30;
    // A missing value reads as an empty string and ends in the usage text. Option and value are
    // both taken out of args, so that the positional numbers below keep their places: "--only cpu
    // 20 5" leaves 20 and 5.
    if (const qsizetype at = args.indexOf(QStringLiteral("--only")); at >= 0) {
        if (args.value(at + 1) != QLatin1String("cpu")) {
            out << kUsage;
            return 1;
        }
        cpuOnly = true;
        args.remove(at, 2);
    }
    if (const qsizetype at = args.indexOf(QStringLiteral("--cpu-seconds")); at >= 0) {
        // A missing or non-numeric value becomes 0 and is turned down by the check for 30.
        cpuWindowSeconds = args.value(at + 1).toInt();
        // When the option is the last argument only one entry is left to remove, hence the smaller
        // of 2 and what remains.
        args.remove(at, qMin<qsizetype>(2, args.size() - at));
        if (cpuWindowSeconds < 30) {
            out << "bench_bridge: --cpu-seconds takes 30 or more\n";
            return 1;
        }
    }
    const int changes = args.size() > 0 ? args[0].toInt() : 60;
    // Despite its name this is the window of (3) and (4); the CPU window of (2) is
    // cpuWindowSeconds.
    const int cpuSeconds = args.size() > 1 ? args[1].toInt() : 10;
    // Declared before the broker and the buses, so it is destroyed after them, also on an early
    // return. Configurations, logs and port entries live in it and are deleted with it.
    QTemporaryDir folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Gives this run its own place for port names, apart from simulators already running in the
    // user's session.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    Broker broker(folder.path(), freeLocalPort());
    if (!broker.start()) {
        out << "bench_bridge: mosquitto did not start\n";
        return 1;
    }
    out << "bench_bridge: paced simulator (--pace auto), private mosquitto on 127.0.0.1:" << broker.port()
        << "; a shared machine, figures as measured\n";
    out.flush();

    // Only ever goes from true to false: each goal is combined with the value so far, so a later
    // success can't hide an earlier miss.
    bool goalsMet = true;
    // (1) latency and CPU of one module polled every 250 ms. Goal: the poll period, one poll's
    // round trip on the line (command and all-lines reply: 36.5 ms at 9600 bit/s, 3 ms at
    // 115200) and 20 ms.
    for (const qint32 rate : {9600, 115200}) {
        if (cpuOnly)
            break;
        const QString name = QStringLiteral("lat%1").arg(rate);
        Bus bus = startBus(folder.path(), name, {QStringLiteral("05")}, rate, broker.port(), 250, env);
        // lineTimeUs is divided by 1000 to get milliseconds. With the 36.5 ms named above, the
        // goal at 9600 bit/s is 250 + 36.5 + 20 = 306.5 ms; at 115200 it is about 273 ms.
        const double goal = 250 + double(telvora::module::lineTimeUs(telvora::module::kCommandBytes + 22, rate)) / 1000 + 20;
        // Leaves most of the bridge's start-up work out of the CPU reading that follows.
        sleepMs(500);
        // The CPU and wall times span the whole call of inputLatencies, with its first wait and
        // the random pauses, so the percentage is a load over time and not a cost per change.
        const double cpuStart = cpuSecondsOf(bus.bridge->processId());
        QElapsedTimer wall;
        wall.start();
        const std::vector<double> latencies = inputLatencies(bus, QStringLiteral("05"), changes, broker.port());
        // Has to come before percentile and max_element, which both need at least one value.
        if (latencies.empty()) {
            out << "bench_bridge: a change did not arrive\n";
            return 1;
        }
        const double cpu = cpuSecondsOf(bus.bridge->processId()) - cpuStart;
        const double seconds = double(wall.elapsed()) / 1000;
        const double p99 = percentile(latencies, 0.99);
        goalsMet = goalsMet && p99 <= goal;
        // QString::arg replaces the lowest marker number still left, so the arguments follow the
        // numbers and not the text: the rate stands first in the sentence as %5 but is passed
        // fifth.
        out << QStringLiteral(
                   "latency input change -> line message at %5 bit/s, %1 changes, poll 250 ms: median %2 ms, "
                   "p99 %3 ms, max %4 ms (goal: p99 <= %6 ms)\n")
                   .arg(changes)
                   .arg(percentile(latencies, 0.5), 0, 'f', 1)
                   .arg(p99, 0, 'f', 1)
                   .arg(*std::max_element(latencies.begin(), latencies.end()), 0, 'f', 1)
                   .arg(rate)
                   .arg(goal, 0, 'f', 1);
        out << QStringLiteral(
                   "CPU, one module at %4 bit/s, 250 ms, with %1 changes: %2% of a core over %3 s\n")
                   .arg(changes)
                   .arg(100 * cpu / seconds, 0, 'f', 3)
                   .arg(seconds, 0, 'f', 1)
                   .arg(rate);
        out.flush();
        stopBus(bus);
    }

    // (2) CPU per polled module, eight modules at 19200 bit/s (eight at 9600 need 292 ms), inputs
    // still; on the paced line every reply byte arrives on its own, as on a line without an
    // adapter's latency timer, and on the unpaced pseudo-terminal a reply comes in one piece.
    for (const bool paced : {true, false}) {
        QStringList ids;
        // Ids are two digits with a leading zero, 01 to 08, the form used in the topics and in the
        // simulator's log.
        for (int a = 1; a <= 8; ++a)
            ids << QStringLiteral("%1").arg(a, 2, 10, QLatin1Char('0'));
        const QString name = paced ? QStringLiteral("cpu") : QStringLiteral("cpuraw");
        Bus bus = startBus(folder.path(), name, ids, 19200, broker.port(), 250, env, paced);
        // Module 08 is the last in the configuration and stands for the others, whose availability
        // isn't checked here.
        Subscriber watch(broker.port(), QStringLiteral("telvora/%1/08/availability").arg(name));
        if (!watch.waitFor(QStringLiteral("telvora/%1/08/availability").arg(name), QStringLiteral("online"))) {
            out << "bench_bridge: module 08 did not come online\n";
            return 1;
        }
        sleepMs(1000);
        const qint64 pid = bus.bridge->processId();
        const QString log = folder.path() + QLatin1Char('/') + name + QStringLiteral(".sim.log");
        // The log's length now is the point from which polls are counted, which keeps those of the
        // start-up and the settling out.
        const qint64 logFrom = sizeOf(log);
        const double cpuStart = cpuSecondsOf(pid);
        const ThreadsUsage usageStart = threadsUsageOf(pid);
        QElapsedTimer wall;
        wall.start();
        sleepMs(cpuWindowSeconds * 1000);
        const double cpu = cpuSecondsOf(pid) - cpuStart;
        const ThreadsUsage usageEnd = threadsUsageOf(pid);
        const double seconds = double(wall.elapsed()) / 1000;
        int polls = 0;
        // Counts the poll command of each module in the part of the log written since logFrom.
        // Eight modules at four polls a second make 960 in 30 s if no period is missed.
        for (const QString& id : ids)
            polls += heardInLog(log, logFrom, QStringLiteral("*%1:2,99").arg(id).toLatin1());
        // For example, 0.12 s of CPU time in 30 s is 0.4% of a core, so 0.05% per module.
        const double perModule = 100 * cpu / seconds / 8;
        // The unpaced run is printed for comparison and can't miss the goal.
        if (paced)
            goalsMet = goalsMet && perModule < kCpuTargetPercent;
        // The tick-based time and the schedstat time are shown side by side, as two independent
        // readings of the same window. Without any polls the wake-ups per poll are given as 0 to
        // avoid a division by zero.
        out << QStringLiteral(
                   "CPU, eight modules polled every 250 ms, %1, no changes: %2% of a core, %3% per module "
                   "over %4 s (target < %5% per module on the paced line); on a CPU %6% per module; "
                   "%7 polls (%8/s), %9 wake-ups per poll, %10 threads\n")
                   .arg(paced ? QStringLiteral("paced line") : QStringLiteral("unpaced pseudo-terminal"))
                   .arg(100 * cpu / seconds, 0, 'f', 3)
                   .arg(perModule, 0, 'f', 4)
                   .arg(seconds, 0, 'f', 1)
                   .arg(kCpuTargetPercent)
                   .arg(100 * (usageEnd.runSeconds - usageStart.runSeconds) / seconds / 8, 0, 'f', 4)
                   .arg(polls)
                   .arg(double(polls) / seconds, 0, 'f', 1)
                   .arg(polls > 0 ? double(usageEnd.wakeUps - usageStart.wakeUps) / polls : 0.0, 0, 'f', 2)
                   .arg(usageEnd.threads);
        out.flush();
        stopBus(bus);
    }
    if (cpuOnly) {
        out << (goalsMet ? "bench_bridge: every goal met\n" : "bench_bridge: a goal was missed\n");
        return goalsMet ? 0 : 3;
    }

    // (3) four bridges, four buses of eight modules, one broker, one subscriber.
    {
        std::vector<Bus> buses;
        // Subscribed before the first bus starts, so that no availability message is missed while
        // the bridges come up.
        Subscriber all(broker.port(), QStringLiteral("telvora/#"));
        QElapsedTimer startUp;
        startUp.start();
        for (int b = 0; b < 4; ++b) {
            QStringList ids;
            // Numbers the modules through all the buses: the first has 01 to 08, the fourth 25 to
            // 32.
            for (int a = 1; a <= 8; ++a)
                ids << QStringLiteral("%1").arg(b * 8 + a, 2, 10, QLatin1Char('0'));
            buses.push_back(startBus(folder.path(), QStringLiteral("hall%1").arg(b + 1), ids, 19200,
                                     broker.port(), 250, env));
        }
        // Looks at the latest payload of each topic such as telvora/hall1/01/availability, so a
        // module that goes offline again drops out of the count.
        const auto onlineModules = [&] {
            int n = 0;
            for (auto it = all.latest.cbegin(); it != all.latest.cend(); ++it)
                n += it.key().startsWith(QLatin1String("telvora/hall")) &&
                     it.key().endsWith(QLatin1String("/availability")) &&
                     it.value() == QLatin1String("online");
            return n;
        };
        // A timeout doesn't end the part here: the figures are still measured and printed, and the
        // program then exits with 1 after the buses are stopped.
        const bool allOnline = waitFor([&] { return onlineModules() == 32; }, 20000);
        const double startSeconds = double(startUp.elapsed()) / 1000;
        // Every module walks a low level across its inputs, one line per 200 ms.
        for (int b = 0; b < 4; ++b)
            for (int a = 1; a <= 8; ++a)
                buses[size_t(b)].sim->write(
                    QStringLiteral("module %1 demo on\n").arg(b * 8 + a, 2, 10, QLatin1Char('0')).toLatin1());
        // Lets the walks get going before the baselines are read.
        sleepMs(1000);
        // One baseline per bridge, in the order of buses; the differences below are matched by
        // index.
        std::vector<double> cpuStart;
        for (Bus& bus : buses)
            cpuStart.push_back(cpuSecondsOf(bus.bridge->processId()));
        // The messages so far are only counted; those from this index on make up the window.
        const qsizetype before = all.lines.size();
        QElapsedTimer wall;
        wall.start();
        sleepMs(cpuSeconds * 1000);
        const double seconds = double(wall.elapsed()) / 1000;
        const QStringList window = all.lines.mid(before);
        QSet<QString> moving;
        for (const QString& line : window) {
            // The topic is the text before the first space. "telvora/hall1/05/line/12 0" splits
            // into five levels with "line" as the fourth and adds hall1/05; a topic ending in /set
            // has six and is passed over. The set counts a module once however many of its lines
            // move.
            const QStringList levels = line.section(QLatin1Char(' '), 0, 0).split(QLatin1Char('/'));
            if (levels.size() == 5 && levels[3] == QLatin1String("line"))
                moving.insert(levels[1] + QLatin1Char('/') + levels[2]);
        }
        QStringList cpu;
        for (size_t i = 0; i < buses.size(); ++i)
            cpu << QString::number(100 * (cpuSecondsOf(buses[i].bridge->processId()) - cpuStart[i]) / seconds,
                                   'f', 2);
        out << QStringLiteral(
                   "four buses x eight modules at 19200 bit/s, poll 250 ms, one subscriber on telvora/#: "
                   "%1/32 modules online after %2 s; with every module's demo walk: %3 messages/s, "
                   "line changes seen from %4/32 modules; CPU per bridge: %5 % of a core\n")
                   .arg(onlineModules())
                   .arg(startSeconds, 0, 'f', 2)
                   .arg(double(window.size()) / seconds, 0, 'f', 0)
                   .arg(moving.size())
                   .arg(cpu.join(QStringLiteral(", ")));
        out.flush();
        for (Bus& bus : buses)
            stopBus(bus);
        if (!allOnline)
            return 1;
    }

    // (4) two modules at 9600 bit/s polled every 250 ms; then 1000 switch requests a second on
    // a line of each. Goal: every module keeps at least 90% of its polls.
    {
        const QStringList ids{QStringLiteral("05"), QStringLiteral("06")};
        Bus bus = startBus(folder.path(), QStringLiteral("flood"), ids, 9600, broker.port(), 250, env);
        const QString log = folder.path() + QStringLiteral("/flood.sim.log");
        Subscriber watch(broker.port(), QStringLiteral("telvora/flood/06/availability"));
        watch.waitFor(QStringLiteral("telvora/flood/06/availability"), QStringLiteral("online"));
        // Returns the polls of 05 and 06 logged during the next ms milliseconds. The flood timer
        // runs inside its sleep, so the same function serves the quiet and the flooded window.
        const auto pollsOver = [&](int ms) {
            const qint64 from = sizeOf(log);
            sleepMs(ms);
            return std::pair<int, int>{heardInLog(log, from, "*05:2,99"), heardInLog(log, from, "*06:2,99")};
        };
        const int windowMs = cpuSeconds * 1000;
        const auto quiet = pollsOver(windowMs);
        // mosquitto_pub -l publishes each line of its input as a message.
        std::vector<std::unique_ptr<QProcess>> publishers;
        // One publisher per module, since the topic is fixed on the command line. They stay in the
        // vector because destroying a QProcess would kill its program.
        for (const QString& id : ids) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("mosquitto_pub"),
                     {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                      QString::number(broker.port()), QStringLiteral("-l"), QStringLiteral("-t"),
                      QStringLiteral("telvora/flood/%1/line/03/set").arg(id)});
            p->waitForStarted(5000);
            publishers.push_back(std::move(p));
        }
        QTimer flood;
        qint64 published = 0;
        QElapsedTimer floodClock;
        floodClock.start();
        // The lambda holds references to locals of this block, so the timer has to be stopped
        // before the publishers are closed.
        QObject::connect(&flood, &QTimer::timeout, [&] {
            // 500 a second on each line, whatever the timer's jitter.
            while (published < floodClock.elapsed()) {
                // Even numbers go to 05 and odd ones to 06, and the level changes every second
                // number: 0 and 1 send "0" to both, 2 and 3 send "1". Each line therefore gets
                // alternating levels, and no request repeats the one before it.
                publishers[size_t(published % 2)]->write(published / 2 % 2 ? "1\n" : "0\n");
                ++published;
            }
        });
        flood.start(5);
        const auto flooded = pollsOver(windowMs);
        flood.stop();
        const double floodSeconds = double(floodClock.elapsed()) / 1000;
        // A quiet window without polls gives 0 and so misses the goal. With 40 polls in a quiet
        // window of 10 s, at least 36 must remain.
        const double kept05 = quiet.first > 0 ? double(flooded.first) / quiet.first : 0;
        const double kept06 = quiet.second > 0 ? double(flooded.second) / quiet.second : 0;
        // Counted over the whole log; set against the number published, it shows how many requests
        // became commands on the line.
        const int switches = heardInLog(log, 0, "*05:4,03") + heardInLog(log, 0, "*06:4,03");
        goalsMet = goalsMet && kept05 >= 0.9 && kept06 >= 0.9;
        out << QStringLiteral(
                   "flood of %1 switch requests a second on two lines, two modules at 9600 bit/s, poll 250 ms, "
                   "%2 s each: polls of 05 %3 -> %4 (%5%), of 06 %6 -> %7 (%8%); %9 switch commands went out "
                   "(goal: >= 90% of the polls kept)\n")
                   .arg(double(published) / floodSeconds, 0, 'f', 0)
                   .arg(cpuSeconds)
                   .arg(quiet.first)
                   .arg(flooded.first)
                   .arg(100 * kept05, 0, 'f', 1)
                   .arg(quiet.second)
                   .arg(flooded.second)
                   .arg(100 * kept06, 0, 'f', 1)
                   .arg(switches);
        out.flush();
        for (auto& p : publishers) {
            // The end of its input makes mosquitto_pub -l finish by itself once the written lines
            // are sent.
            p->closeWriteChannel();
            p->waitForFinished(3000);
        }
        stopBus(bus);
    }

    // (5) eight modules at 19200 bit/s, poll 250 ms; module 08 in the configuration but not on
    // the line. Goal: module 01's input latency p99 within 10% of the bus where 08 answers.
    {
        QStringList ids;
        for (int a = 1; a <= 8; ++a)
            ids << QStringLiteral("%1").arg(a, 2, 10, QLatin1Char('0'));
        // Indexed by the bool absent: [0] is the bus where 08 answers, [1] the one where it
        // doesn't.
        double p99[2] = {0, 0};
        for (const bool absent : {false, true}) {
            const QString name = absent ? QStringLiteral("absent") : QStringLiteral("present");
            Bus bus = startBus(folder.path(), name, ids, 19200, broker.port(), 250, env, true,
                               absent ? QStringList{QStringLiteral("08")} : QStringList{});
            const std::vector<double> latencies = inputLatencies(bus, QStringLiteral("01"), changes, broker.port());
            // Stopped before the result is checked, so a failed run also shuts its bus down in
            // order.
            stopBus(bus);
            if (latencies.empty()) {
                out << "bench_bridge: a change did not arrive\n";
                return 1;
            }
            p99[absent] = percentile(latencies, 0.99);
            out << QStringLiteral("eight modules at 19200 bit/s, poll 250 ms, %1: module 01's input latency "
                                  "median %2 ms, p99 %3 ms over %4 changes\n")
                       .arg(absent ? QStringLiteral("module 08 absent") : QStringLiteral("all present"))
                       .arg(percentile(latencies, 0.5), 0, 'f', 1)
                       .arg(p99[absent], 0, 'f', 1)
                       .arg(changes);
            out.flush();
        }
        // The limit is relative to the bus just measured: a p99 of 260 ms with all present allows
        // 286 ms with 08 absent.
        const bool met = p99[1] <= 1.1 * p99[0];
        goalsMet = goalsMet && met;
        out << QStringLiteral("absent module: p99 %1 ms against %2 ms (goal: within 10%)\n")
                   .arg(p99[1], 0, 'f', 1)
                   .arg(p99[0], 0, 'f', 1);
    }
    out << (goalsMet ? "bench_bridge: every goal met\n" : "bench_bridge: a goal was missed\n");
    return goalsMet ? 0 : 3;
}
