// `telvora config read` and `config write --verify` against the simulator program with its wire
// paced at 9600 bit/s, as a ratio to the line time of the frames they exchanged (counted from the
// simulator's log), side by side with the plain Python script a user would otherwise write.
#include "bench/selftest/simprocess.h"
#include "cli/configcommand.h"
#include "files/configfile.h"
#include "port/systemserialport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace telvora;

namespace {

constexpr qint32 kBaud = 9600;
constexpr int kRuns = 5;
constexpr double kTarget = 1.05;

struct Run {
    double wall = 0; ///< seconds
    double line = 0; ///< seconds the frames take on the wire
    int frames = 0;
    bool ok = false;
};

/// Line time of the frames the simulator logged after `offset`: commands with their CR,
/// replies with CR LF, noise as sent.
Run lineTimeFrom(const QString& logPath, qint64 offset)
{
    Run r;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return r;
    qint64 bytes = 0;
    while (!log.atEnd()) {
        const QJsonObject frame = QJsonDocument::fromJson(log.readLine()).object();
        const QString dir = frame.value(QStringLiteral("dir")).toString();
        const qint64 text = frame.value(QStringLiteral("text")).toString().size();
        if (dir == QLatin1String("rx"))
            bytes += text + 1, ++r.frames;
        else if (dir == QLatin1String("tx"))
            bytes += text + 2;
        else if (dir == QLatin1String("noise"))
            bytes += text;
    }
    r.line = double(bytes) * 10.0 / kBaud;
    return r;
}

/// Runs `job` (which gives its own wall time, or < 0 on failure) and counts its frames.
Run measure(const QString& logPath, const std::function<double()>& job)
{
    const qint64 offset = QFileInfo(logPath).size();
    const double wall = job();
    // The simulator logs a reply once its last byte is out; let that line reach the file.
    QThread::msleep(100);
    Run r = lineTimeFrom(logPath, offset);
    r.wall = wall;
    r.ok = wall >= 0;
    return r;
}

double runTelvora(const QStringList& arguments, const QString& port)
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    cli::ConfigContext context;
    context.portName = port;
    context.makePort = [] { return std::make_unique<SystemSerialPort>(); };
    cli::Output io(outStream, errStream, false);
    context.io = &io;
    QElapsedTimer clock;
    clock.start();
    const int status = cli::runConfigCommand(arguments, context);
    const double wall = clock.nsecsElapsed() / 1e9;
    if (status != cli::kDone) {
        errStream.flush();
        std::fprintf(stderr, "telvora config %s: status %d: %s\n", qPrintable(arguments.join(' ')), status,
                     qPrintable(err));
        return -1;
    }
    return wall;
}

/// The script's own time from opening the port to closing it; the interpreter's start is left out.
double runScript(const QStringList& arguments)
{
    QProcess python;
    python.start(QStringLiteral(TELVORA_SYSTEM_PYTHON), QStringList{QStringLiteral(TELVORA_READ_CONFIG_SCRIPT)} + arguments);
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        std::fprintf(stderr, "read_config.py %s: %s%s\n", qPrintable(arguments.join(' ')),
                     python.readAllStandardOutput().constData(), python.readAllStandardError().constData());
        return -1;
    }
    const QList<QByteArray> lines = python.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> last = lines.last().split(' ');
    return last.size() == 2 && last[0] == "elapsed_s" ? last[1].toDouble() : -1;
}

/// Median ratio of wall to line time over the runs that completed; prints the row. A failed
/// run (no answer) counts as missing the target.
double report(const char* what, std::vector<Run> runs)
{
    const auto failed = std::count_if(runs.begin(), runs.end(), [](const Run& r) { return !r.ok || r.line <= 0; });
    if (failed > 0) {
        std::printf("  %-36s FAILED in %d of %d runs (%d frames on the line in the last)\n", what, int(failed),
                    int(runs.size()), runs.back().frames);
        return 1e9;
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall / a.line < b.wall / b.line; });
    const Run& median = runs[runs.size() / 2];
    std::printf("  %-36s %2d frames, line time %.3f s; wall median %.3f s; ratio min %.3f / median %.3f / max %.3f\n",
                what, median.frames, median.line, median.wall, runs.front().wall / runs.front().line,
                median.wall / median.line, runs.back().wall / runs.back().line);
    return median.wall / median.line;
}

/// Without pacing the wire takes no time: what is left is the program's own time per frame.
void reportOverhead(const char* what, std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
    const Run& median = runs[runs.size() / 2];
    const bool ok = std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.ok && r.frames > 0; });
    std::printf("  %-36s %2d frames; wall median %.4f s = %.3f ms per frame (max %.4f s)%s\n", what, median.frames,
                median.wall, ok ? 1000.0 * median.wall / median.frames : 0.0, runs.back().wall,
                ok ? "" : " (SOME RUNS FAILED)");
}

struct Rows {
    std::vector<Run> reads, writes, scriptReads, scriptWrites;
};

/// The four jobs, kRuns times each, against one simulator started with `simExtra`.
bool measureAll(const QString& folder, const QStringList& simExtra, const QString& file, Rows* rows)
{
    const QString logPath = folder + QStringLiteral("/frames-%1.jsonl").arg(simExtra.join(QString()));
    bench::SimProcess sim;
    if (!sim.start(logPath, QStringList{QStringLiteral("--mode"), QStringLiteral("setup")} + simExtra)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return false;
    }
    const QString port = sim.slavePath();
    for (int i = 0; i < kRuns; ++i) {
        rows->reads.push_back(measure(logPath, [&] { return runTelvora({QStringLiteral("read")}, port); }));
        rows->writes.push_back(measure(logPath, [&] {
            return runTelvora({QStringLiteral("write"), file, QStringLiteral("--verify")}, port);
        }));
        rows->scriptReads.push_back(measure(logPath, [&] { return runScript({port, QStringLiteral("read")}); }));
        rows->scriptWrites.push_back(
            measure(logPath, [&] { return runScript({port, QStringLiteral("write"), file}); }));
    }
    sim.stop();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The simulator's virtual port name goes to a runtime folder of this run alone.
    QTemporaryDir runtime;
    QTemporaryDir work;
    if (!runtime.isValid() || !work.isValid())
        return 1;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    module::Configuration config;
    config.idCode = 0x2B;
    config.direction = {0x00, 0x11, 0x22, 0x33, 0x44};
    config.powerOnDefault = {0x55, 0x66, 0x77, 0x88, 0x99};
    const QString file = work.filePath(QStringLiteral("config.json"));
    QString error;
    if (!config::writeConfigFile(file, config, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    Rows paced, unpaced;
    if (!measureAll(work.path(), {QStringLiteral("--pace"), QString::number(kBaud)}, file, &paced) ||
        !measureAll(work.path(), {}, file, &unpaced))
        return 1;

    std::printf("telvora-sim --mode setup --pace %d: wire paced at %d bit/s; %d runs each\n", kBaud, kBaud, kRuns);
    const double read = report("telvora config read", paced.reads);
    const double write = report("telvora config write --verify", paced.writes);
    report("read_config.py read", paced.scriptReads);
    report("read_config.py write (and read back)", paced.scriptWrites);
    std::printf("telvora-sim --mode setup, no pacing: the program's own time; %d runs each\n", kRuns);
    reportOverhead("telvora config read", unpaced.reads);
    reportOverhead("telvora config write --verify", unpaced.writes);
    reportOverhead("read_config.py read", unpaced.scriptReads);
    reportOverhead("read_config.py write (and read back)", unpaced.scriptWrites);
    const bool met = read <= kTarget && write <= kTarget;
    std::printf("target median ratio <= %.2f for telvora: %s\n", kTarget, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
