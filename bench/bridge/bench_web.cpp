// bench_web: the bridge's web face against the paced simulator. Prints the bridge's CPU and the
// polls each module keeps (1) with no page viewer, (2) with 100 viewers on the WebSocket, (3) with
// those and a flood of page loads, (4) with a flood of switch requests from the web.
// Run: bench_web [SECONDS] (each window, default 10). Exits 3 when a goal is missed.
#include "bench/bridge/processcpu.h"
#include "bench/bridge/simlog.h"
#include "tests/bridge/brokerprocess.h"
#include "tests/support/waitfor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWebSocket>

#include <memory>
#include <vector>

using telvora::testing::waitFor;

namespace {

// The stream buffers, so report() flushes after each window to show its row at once; what is
// written later goes out when the stream is destroyed.
QTextStream out(stdout);
const QByteArray kToken = "bench-web-token";

// The condition is never true, so the wait lasts its full time. The sockets and replies live on
// this thread and need its event loop meanwhile: a plain thread sleep would stall the viewers and
// both floods.
void sleepMs(int ms)
{
    waitFor([] { return false; }, ms);
}

const char* const kUsage =
    "bench_web [SECONDS]\n"
    "The bridge program with its web face (no broker) against the paced simulator, modules 05 and\n"
    "06 at 9600 bit/s polled every 250 ms. For each window of SECONDS (default 10): the bridge's\n"
    "CPU (user + system from /proc/PID/stat, in % of one core) and the polls of each module the\n"
    "simulator logged, against the window without viewers. Goal: every module keeps at least 90%\n"
    "of its polls in every window, as under a flood of MQTT switch requests.\n"
    "Exit status: 0 every goal met, 3 a goal missed, 1 a run failed.\n";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--help"))) {
        out << kUsage;
        return 0;
    }
    const int seconds = args.isEmpty() ? 10 : args.first().toInt();
    // Declared before the two processes, so it is destroyed after them and they don't lose their
    // files while running. On an early return the QProcess destructors kill what still runs.
    QTemporaryDir folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Simulator and bridge get the same private runtime folder, so the bridge can find the port by
    // its name "bus" without meeting other runs.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    const QString log = folder.filePath(QStringLiteral("bus.sim.log"));
    QProcess sim;
    sim.setProcessEnvironment(env);
    sim.setStandardOutputFile(folder.filePath(QStringLiteral("sim.out")));
    sim.start(QStringLiteral(TELVORA_SIM_PROGRAM),
              {"--name", "bus", "--pace", "auto", "--log", log, "--module", "05@9600", "--module", "06@9600"});
    if (!waitFor([&] { return QFile::exists(folder.path() + "/telvora/ports/bus"); })) {
        out << "bench_web: the simulator did not start\n";
        return 1;
    }
    QFile token(folder.filePath(QStringLiteral("token")));
    token.open(QIODevice::WriteOnly);
    token.write(kToken + '\n');
    token.close();
    token.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const int port = telvora::bridge::testing::freeLocalPort();
    QFile config(folder.filePath(QStringLiteral("bus.json")));
    config.open(QIODevice::WriteOnly);
    // maxClients has to exceed the 100 viewers, since the page loads and switch requests need
    // connections next to them.
    config.write(QStringLiteral(R"({"format": "telvora-bridge-config", "version": 1, "port": "bus",
        "modules": [{"id": "05"}, {"id": "06"}], "pollMs": 250,
        "http": {"listen": "127.0.0.1:%1", "tokenFile": "%2", "maxClients": 200}})")
                     .arg(port)
                     .arg(token.fileName())
                     .toUtf8());
    config.close();
    QProcess bridge;
    bridge.setProcessEnvironment(env);
    bridge.setStandardErrorFile(folder.filePath(QStringLiteral("bridge.err")));
    bridge.start(QStringLiteral(TELVORA_BRIDGE_PROGRAM), {"--config", config.fileName()});
    QNetworkAccessManager http;
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // A reply that takes over 2 s yields whatever has arrived, and the caller's wait simply asks
    // again. Reading after deleteLater() works because the deletion waits for the event loop.
    const auto busJson = [&] {
        QNetworkReply* reply = http.get(QNetworkRequest(QUrl(base + "/api/bus")));
        waitFor([reply] { return reply->isFinished(); }, 2000);
        reply->deleteLater();
        return reply->readAll();
    };
    if (!waitFor([&] { return busJson().count("\"online\":true") == 2; }, 15000)) {
        QFile err(folder.filePath(QStringLiteral("bridge.err")));
        err.open(QIODevice::ReadOnly);
        out << "bench_web: the modules did not come online\n" << err.readAll();
        return 1;
    }
    sleepMs(1000);

    struct Window {
        double cpuPercent;
        int polls05;
        int polls06;
    };
    // Takes the log's size first, so only frames logged during the window count. The CPU is
    // divided by the measured time, not by `seconds`, as the wait may overrun: 0.05 s of CPU in 10
    // s gives 0.5%. At one poll per 250 ms, a 10 s window holds at most about 40 polls of a
    // module.
    const auto measure = [&] {
        const qint64 from = QFileInfo(log).size();
        const double cpuStart = cpuSecondsOf(bridge.processId());
        QElapsedTimer wall;
        wall.start();
        sleepMs(seconds * 1000);
        const double cpu = cpuSecondsOf(bridge.processId()) - cpuStart;
        return Window{100 * cpu / (double(wall.elapsed()) / 1000), heardInLog(log, from, "*05:2,99"),
                      heardInLog(log, from, "*06:2,99")};
    };
    bool goalsMet = true;
    Window quiet{};
    // Compares with `quiet` by reference, so that must be assigned before the first call; the
    // first row then compares with itself. With 40 quiet polls, 36 give 0.9 and pass, 35 give
    // 0.875 and miss. A module with no quiet polls counts as 0 kept, which misses the goal too.
    const auto report = [&](const QString& what, const Window& w, const QString& more = {}) {
        const double kept05 = quiet.polls05 > 0 ? double(w.polls05) / quiet.polls05 : 0;
        const double kept06 = quiet.polls06 > 0 ? double(w.polls06) / quiet.polls06 : 0;
        // Once false it stays false, so a later good window can't hide a missed one.
        goalsMet = goalsMet && kept05 >= 0.9 && kept06 >= 0.9;
        out << QStringLiteral("%1, %2 s: bridge CPU %3% of a core; polls of 05 %4 (%5%), of 06 %6 (%7%)%8\n")
                   .arg(what)
                   .arg(seconds)
                   .arg(w.cpuPercent, 0, 'f', 2)
                   .arg(w.polls05)
                   .arg(100 * kept05, 0, 'f', 0)
                   .arg(w.polls06)
                   .arg(100 * kept06, 0, 'f', 0)
                   .arg(more);
        out.flush();
    };
    out << "bench_web: paced simulator (--pace auto), web face on 127.0.0.1:" << port
        << "; a shared machine, figures as measured\n";
    quiet = measure();
    report(QStringLiteral("no viewer"), quiet);

    // (2) 100 viewers that read every update.
    std::vector<std::unique_ptr<QWebSocket>> viewers;
    qint64 updates = 0;
    qint64 updateBytes = 0;
    for (int i = 0; i < 100; ++i) {
        auto viewer = std::make_unique<QWebSocket>();
        // The counters are shared by the viewers, hence the later division by 100: 4000 updates in
        // 10 s are 4.0 a second to each.
        QObject::connect(viewer.get(), &QWebSocket::textMessageReceived, [&](const QString& text) {
            ++updates;
            updateBytes += text.size();
        });
        viewer->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        viewers.push_back(std::move(viewer));
    }
    if (!waitFor([&] { return updates >= 100; }, 10000)) {
        out << "bench_web: the viewers got no update\n";
        return 1;
    }
    // Leaves out what arrived while the viewers were connecting.
    const qint64 updatesBefore = updates;
    const qint64 bytesBefore = updateBytes;
    const Window watched = measure();
    report(QStringLiteral("100 viewers"), watched,
           QStringLiteral("; %1 updates a second to each viewer, %2 KiB/s in all")
               .arg(double(updates - updatesBefore) / 100 / seconds, 0, 'f', 1)
               .arg(double(updateBytes - bytesBefore) / 1024 / seconds, 0, 'f', 0));

    // (3) and a flood of page loads: six at a time, each the page, its files and the JSON.
    qint64 loads = 0;
    bool flooding = true;
    // The four replies of a load share `left`; the last to finish counts the load and starts the
    // next, so each of the six chains keeps one load under way. A failed reply also emits
    // finished, so an error doesn't stop its chain.
    std::function<void()> load = [&] {
        if (!flooding)
            return;
        auto left = std::make_shared<int>(4);
        for (const char* path : {"/", "/app.js", "/style.css", "/api/bus"}) {
            QNetworkReply* reply = http.get(QNetworkRequest(QUrl(base + path)));
            QObject::connect(reply, &QNetworkReply::finished, [&, reply, left] {
                reply->deleteLater();
                if (--*left == 0) {
                    ++loads;
                    load();
                }
            });
        }
    };
    for (int i = 0; i < 6; ++i)
        load();
    const Window loaded = measure();
    flooding = false;
    report(QStringLiteral("100 viewers and a flood of page loads"), loaded,
           QStringLiteral("; %1 page loads a second").arg(double(loads) / seconds, 0, 'f', 0));
    // Lets the remaining page replies finish while `flooding` is false. One that completed its
    // load after the flag is set again would restart the page flood inside the switch window.
    sleepMs(500);

    // (4) and a flood of switch requests from the web, four at a time on a line of each module.
    qint64 switches = 0;
    qint64 refused = 0;
    flooding = true;
    // The lowest bit of n picks the module, the next one the level: 0 is 05 to 0, 1 is 06 to 0, 2
    // is 05 to 1, 3 is 06 to 1. Adding 4 changes neither, so each chain repeats its request and
    // two chains pull each module's line opposite ways.
    std::function<void(int)> flip = [&](int n) {
        if (!flooding)
            return;
        QNetworkRequest request(QUrl(base + "/api/switch"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", "Bearer " + kToken);
        const QByteArray body = QStringLiteral(R"({"module":"%1","line":3,"level":%2})")
                                    .arg(n % 2 ? "06" : "05")
                                    .arg(n / 2 % 2)
                                    .toUtf8();
        QNetworkReply* reply = http.post(request, body);
        // Any error counts as refused, a failed connection included, and the chain goes on either
        // way.
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, n] {
            reply->deleteLater();
            (reply->error() == QNetworkReply::NoError ? switches : refused)++;
            flip(n + 4);
        });
    };
    for (int i = 0; i < 4; ++i)
        flip(i);
    // measure() keeps its own offset to itself, so the switch commands need this one.
    const qint64 logBefore = QFileInfo(log).size();
    const Window switched = measure();
    flooding = false;
    report(QStringLiteral("100 viewers and a flood of switch requests from the web"), switched,
           QStringLiteral("; %1 confirmed a second, %2 not; %3 switch commands went out")
               .arg(double(switches) / seconds, 0, 'f', 0)
               .arg(refused)
               .arg(heardInLog(log, logBefore, "*05:4,03") + heardInLog(log, logBefore, "*06:4,03")));
    // Closes the viewers while the bridge still runs and the counters their callbacks use still
    // exist.
    viewers.clear();
    // The bridge stops before the simulator, so its port doesn't vanish under it.
    bridge.terminate();
    bridge.waitForFinished(3000);
    sim.terminate();
    sim.waitForFinished(3000);
    out << (goalsMet ? "bench_web: every goal met\n" : "bench_web: a goal was missed\n");
    return goalsMet ? 0 : 3;
}
