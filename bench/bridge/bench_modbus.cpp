// bench_modbus: the bridge's Modbus TCP face against the paced simulator, asked by libmodbus
// masters in this process. Prints (1) a read of 40 discrete inputs, median and p99 round trip
// (goal: median under 2 ms, it is served from the state); (2) a coil write to its confirmed
// reply against the line time of the switch command and its reply (goal: median within 1.1
// times, the bus idle between polls of 1 s); (3) the polls of the bus, quiet and while ten
// masters read as fast as they can (goal: at least 90% kept).
// Usage: bench_modbus [SECONDS]. Exits 3 when a goal is missed.
#include "bench/bridge/simlog.h"
#include "protocol/modulefacts.h"
#include "tests/support/waitfor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <modbus/modbus.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using telvora::testing::waitFor;

namespace {

// Times Modbus requests at the client while the simulator's log tells what happened on the serial
// line behind the bridge. startBus brings up a simulator and a bridge with a Modbus listener,
// connectMaster and online wait until module 05 can be read, and main then measures. Reads are
// timed first, then the polls without and with competing masters, and last the writes on a second
// bus with slower polling. A Bus stops its processes when it goes out of scope, which also covers
// the early returns after a failed request.
QTextStream out(stdout);

void sleepMs(int ms)
{
    // The predicate is never true, so the wait lasts for the full timeout.
    waitFor([] { return false; }, ms);
}

// Rounded rank on a sorted copy; needs at least one value. With 40 values p = 0.5 picks index 20,
// and p = 0.99 gives 38.61 + 0.5, so index 39, the largest.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

int freePort()
{
    // The system's choice for a moment; the bridge binds it right after.
    QProcess p;
    // Binding to port 0 lets the system pick a free one, which is released when the script ends.
    // If nothing is printed within 5 s the result is 0.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import socket; s=socket.socket(); s.bind(('127.0.0.1',0)); "
                                                  "print(s.getsockname()[1])")});
    p.waitForFinished(5000);
    return p.readAllStandardOutput().trimmed().toInt();
}

// Owns the two processes and ends them in its destructor. With that destructor and the unique_ptr
// members it can be neither moved nor copied, so startBus hands it out through a unique_ptr.
struct Bus {
    std::unique_ptr<QProcess> sim;
    std::unique_ptr<QProcess> bridge;
    QString log;
    int port = 0;

    ~Bus()
    {
        // The bridge ends before the simulator that holds its line. The null check covers a Bus
        // that was only partly set up.
        for (auto* p : {bridge.get(), sim.get()}) {
            if (p) {
                p->terminate();
                p->waitForFinished(3000);
            }
        }
    }
};

std::unique_ptr<Bus> startBus(const QString& folder, const QString& name, int pollMs,
                              const QProcessEnvironment& env)
{
    auto bus = std::make_unique<Bus>();
    bus->log = folder + "/" + name + ".sim.log";
    bus->port = freePort();
    bus->sim = std::make_unique<QProcess>();
    bus->sim->setProcessEnvironment(env);
    bus->sim->start(QStringLiteral(TELVORA_SIM_PROGRAM),
                    {QStringLiteral("--name"), name, QStringLiteral("--pace"), QStringLiteral("auto"),
                     QStringLiteral("--log"), bus->log, QStringLiteral("--module"), QStringLiteral("05"),
                     QStringLiteral("--module"), QStringLiteral("06")});
    // The bridge opens the simulator's port by name, so that port has to exist before the bridge
    // starts.
    waitFor([&] { return QFile::exists(env.value("XDG_RUNTIME_DIR") + "/telvora/ports/" + name); });
    const QString config = folder + "/" + name + ".json";
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    // Room for 16 clients leaves some to spare for the ten masters that read at the same time in
    // (3).
    file.write(QStringLiteral(R"({"format": "telvora-bridge-config", "version": 1, "port": "%1",
        "modules": [{"id": "05"}, {"id": "06"}], "pollMs": %2,
        "modbus": {"listen": "127.0.0.1:%3", "maxClients": 16}})")
                   .arg(name)
                   .arg(pollMs)
                   .arg(bus->port)
                   .toUtf8());
    // Flushes the configuration before the bridge reads it.
    file.close();
    bus->bridge = std::make_unique<QProcess>();
    bus->bridge->setProcessEnvironment(env);
    bus->bridge->setStandardErrorFile(folder + "/" + name + ".bridge.err");
    bus->bridge->start(QStringLiteral(TELVORA_BRIDGE_PROGRAM), {QStringLiteral("--config"), config});
    return bus;
}

// Returns a connected context that the caller closes and frees, or null, in which case the context
// is already freed. The unit number selects the module, 5 for 05. It also runs on the plain
// threads of (3), so it pauses with msleep and not with sleepMs.
modbus_t* connectMaster(int port, int unit)
{
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_set_slave(ctx, unit);
    modbus_set_response_timeout(ctx, 3, 0);
    // startBus doesn't wait for the listener, so a refused connection is tried again, 100 times
    // with 50 ms between, about 5 s in all.
    for (int i = 0; i < 100; ++i) {
        if (modbus_connect(ctx) == 0)
            return ctx;
        QThread::msleep(50);
    }
    modbus_free(ctx);
    return nullptr;
}

/// Waits until unit 5 answers a read (it is online).
bool online(modbus_t* ctx)
{
    uint8_t bits[40];
    // An accepted connection doesn't yet mean that the module has been polled. A failed read
    // returns -1 and is repeated for up to 10 s.
    return waitFor([&] { return modbus_read_input_bits(ctx, 0, 40, bits) == 40; }, 10000);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 10;
    // Declared before the buses, so the folder with their logs and configurations outlives them.
    QTemporaryDir folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    out << "bench_modbus: paced simulator (--pace auto), two modules at 9600 bit/s, libmodbus masters on "
           "localhost; a shared machine, figures as measured\n";
    bool goalsMet = true;

    // (1) and (3): polls every 250 ms.
    {
        auto bus = startBus(folder.path(), QStringLiteral("reads"), 250, env);
        modbus_t* master = connectMaster(bus->port, 5);
        // The order of the test keeps online from being called with a null context.
        if (!master || !online(master)) {
            out << "bench_modbus: the bridge did not serve\n";
            return 1;
        }
        std::vector<double> rtt;
        uint8_t bits[40];
        QElapsedTimer total;
        total.start();
        // Each read begins when the one before has returned, so one master never has two requests
        // under way and the number of reads depends on the round trip.
        while (total.elapsed() < seconds * 1000) {
            QElapsedTimer t;
            t.start();
            if (modbus_read_input_bits(master, 0, 40, bits) != 40) {
                out << "bench_modbus: a read failed: " << modbus_strerror(errno) << "\n";
                return 1;
            }
            rtt.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const double median = percentile(rtt, 0.5);
        goalsMet = goalsMet && median < 2.0;
        out << QStringLiteral("read of 40 discrete inputs, %1 reads one after another: median %2 ms, p99 %3 ms "
                              "(goal: median < 2 ms)\n")
                   .arg(rtt.size())
                   .arg(median, 0, 'f', 3)
                   .arg(percentile(rtt, 0.99), 0, 'f', 3);
        out.flush();
        // This master leaves before the quiet window, so the baseline is free of Modbus requests.
        modbus_close(master);
        modbus_free(master);

        // Adds up the polls of both modules logged during the wait. Two modules every 250 ms make
        // 80 in 10 s.
        const auto pollsOver = [&](int ms) {
            const qint64 from = QFileInfo(bus->log).size();
            sleepMs(ms);
            return heardInLog(bus->log, from, "*05:2,99") + heardInLog(bus->log, from, "*06:2,99");
        };
        const int quiet = pollsOver(seconds * 1000);
        // Shared between the main thread and the ten masters, hence atomic.
        std::atomic<bool> stop{false};
        std::atomic<long> reads{0};
        std::vector<std::thread> masters;
        for (int i = 0; i < 10; ++i) {
            // unit is captured by value, as i changes with the loop: five masters read unit 5 and
            // five read unit 6. The rest is captured by reference, so the threads must be joined
            // before this block ends.
            masters.emplace_back([&, unit = 5 + i % 2] {
                modbus_t* ctx = connectMaster(bus->port, unit);
                if (!ctx)
                    return;
                uint8_t levels[40];
                // A failed read ends this master alone; the others go on, and the read rate
                // printed below drops.
                while (!stop && modbus_read_input_bits(ctx, 0, 40, levels) == 40)
                    ++reads;
                modbus_close(ctx);
                modbus_free(ctx);
            });
        }
        QElapsedTimer window;
        window.start();
        const int busy = pollsOver(seconds * 1000);
        const double readSeconds = double(window.elapsed()) / 1000;
        // Must be set before the joins, or they would wait for masters that keep reading. A master
        // finishes the read it is in first.
        stop = true;
        for (std::thread& t : masters)
            t.join();
        // With 80 quiet polls at least 72 must be left. A quiet count of 0 gives 0 and misses the
        // goal.
        const double kept = quiet > 0 ? double(busy) / quiet : 0;
        goalsMet = goalsMet && kept >= 0.9;
        out << QStringLiteral("polls of the bus over %1 s: %2 quiet, %3 while ten masters read %4 times a second "
                              "(%5% kept; goal: >= 90%)\n")
                   .arg(seconds)
                   .arg(quiet)
                   .arg(busy)
                   .arg(double(reads) / readSeconds, 0, 'f', 0)
                   .arg(100 * kept, 0, 'f', 1);
        out.flush();
    }

    // (2) writes on a bus polled once a second, so that the line is mostly free.
    {
        auto bus = startBus(folder.path(), QStringLiteral("writes"), 1000, env);
        modbus_t* master = connectMaster(bus->port, 5);
        if (!master || !online(master)) {
            out << "bench_modbus: the bridge did not serve\n";
            return 1;
        }
        std::vector<double> rtt;
        // Four writes per second of the argument but no fewer than 20: 10 gives 40, and 3 still
        // gives 20.
        const int writes = std::max(20, seconds * 4);
        for (int i = 0; i < writes; ++i) {
            // 50 to 249 ms between writes, so they fall at varying points of the 1 s poll period.
            sleepMs(50 + int(QRandomGenerator::global()->bounded(200)));
            QElapsedTimer t;
            t.start();
            // The value alternates from write to write, starting with 0, so each one switches the
            // coil. libmodbus returns 1 after the bridge's reply, so the time covers the whole
            // round trip.
            if (modbus_write_bit(master, 2, i % 2) != 1) {
                out << "bench_modbus: a write failed: " << modbus_strerror(errno) << "\n";
                return 1;
            }
            rtt.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        // The rate here has to match the one the modules run at, or the goal is measured against
        // the wrong line time.
        const double lineMs =
            double(telvora::module::lineTimeUs(telvora::module::kCommandBytes + 12 + 2, 9600)) / 1000;
        const double median = percentile(rtt, 0.5);
        // Judged by the median alone, as a few writes have to wait for a poll already on the line.
        goalsMet = goalsMet && median <= 1.1 * lineMs;
        out << QStringLiteral("coil write to its confirmed reply, %1 writes at 9600 bit/s, polls every 1 s: median %2 "
                              "ms, p99 %3 ms; the switch command and its reply take %4 ms on the line (goal: "
                              "median <= %5 ms; p99 includes waits for a poll on the line)\n")
                   .arg(writes)
                   .arg(median, 0, 'f', 2)
                   .arg(percentile(rtt, 0.99), 0, 'f', 2)
                   .arg(lineMs, 0, 'f', 2)
                   .arg(1.1 * lineMs, 0, 'f', 2);
        modbus_close(master);
        modbus_free(master);
    }
    out << (goalsMet ? "bench_modbus: every goal met\n" : "bench_modbus: a goal was missed\n");
    return goalsMet ? 0 : 3;
}
