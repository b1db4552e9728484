// --replay of a large traffic log: the simulator's peak memory while it reads the file, how
// soon its port line comes and how long the reading takes. Target: peak memory below a quarter
// of the file (it grows with the commands and turns learned, not with the file's bytes), and
// the port line before the reading.
// Usage: bench_replay_memory [MB, default 100]
#include "bench/sim/procstatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A monitor's polling as telvora writes it: three commands in turn, replies that change now and
// then, latencies that vary, a time-out now and then.
qint64 writeLog(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    static const char* const commands[] = {"*01:2,99=00", "*01:1,00=00", "*01:4,05=01"};
    qint64 t = 0;
    QByteArray chunk;
    for (qint64 i = 0; file.size() + chunk.size() < bytes; ++i) {
        const char* command = commands[i % 3];
        t += 5000;
        chunk += R"({"dir":"tx","t_us":)" + QByteArray::number(t) + R"(,"text":")" + command +
                 R"(\r\n","kind":"frame","decoded":"read all input lines"})" + '\n';
        if (i % 97 == 0) {
            chunk += R"({"kind":"timeout","t_us":)" + QByteArray::number(t + 100000) + "}\n";
            continue;
        }
        const qint64 latency = 180 + (i * 7919) % 400;
        const QByteArray reply = QByteArray(command).replace(":", ":E").left(9) + "=" +
                                 QByteArray::number(0xFFFFFFF000LL + (i / 50) % 16, 16).toUpper();
        chunk += R"({"dir":"rx","t_us":)" + QByteArray::number(t + latency) + R"(,"text":")" + reply +
                 R"(","kind":"frame","decoded":"P0 FF","latency_us":)" + QByteArray::number(latency) + "}\n";
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return file.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QTemporaryDir runtime;
    const QString log = runtime.filePath("poll.jsonl");
    const qint64 size = writeLog(log, megabytes << 20);
    if (size <= 0)
        return 1;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess sim;
    sim.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    sim.start(QStringLiteral(TELVORA_SIM_PROGRAM), {"--name", "replaybench", "--replay", log, "--fast"});
    if (!sim.waitForStarted(5000))
        return 1;
    QString out;
    qint64 portMs = -1;
    long peakKb = 0;
    while (!out.contains(QLatin1String("\"help\"")) && sim.state() == QProcess::Running) {
        sim.waitForReadyRead(50);
        peakKb = std::max(peakKb, procStatusKb(sim.processId(), "VmHWM"));
        out += QString::fromLocal8Bit(sim.readAllStandardOutput());
        if (portMs < 0 && out.contains(QLatin1String("-> /dev/")))
            portMs = clock.elapsed();
    }
    const qint64 readyMs = clock.elapsed();
    peakKb = std::max(peakKb, procStatusKb(sim.processId(), "VmHWM"));
    sim.terminate();
    sim.waitForFinished(5000);
    std::printf("replay file: %.1f MB\n", double(size) / (1 << 20));
    std::printf("port line after: %lld ms\n", static_cast<long long>(portMs));
    std::printf("log read, replaying after: %lld ms\n", static_cast<long long>(readyMs));
    std::printf("peak resident memory: %.1f MB (%.2f of the file; target below 0.25)\n", peakKb / 1024.0,
                double(peakKb) * 1024.0 / double(size));
    std::printf("%s", qPrintable(out));
    std::fputs(sim.readAllStandardError().constData(), stdout);
    return 0;
}
