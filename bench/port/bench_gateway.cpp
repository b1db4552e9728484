// One poll's round trip through a serial device server (ser2net) on localhost, raw TCP and
// RFC 2217, against the same poll on the simulator's port directly: median and p99 over
// 1,000 polls each, in one run. Needs ser2net (scripts/deps.sh).
#include "port/portfactory.h"
#include "protocol/frame.h"
#include "windowcore/devicelink.h"
#include "windowcore/replywait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace telvora;

namespace {

constexpr int kPolls = 1000;

quint16 freeLocalPort()
{
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost) ? s.serverPort() : 0;
}

/// Round trips in microseconds, or empty when the port would not answer.
std::vector<double> roundTrips(const QString& portName)
{
    WaitControl control;
    DeviceLink link(makeSerialPort());
    quint8 done = 0;
    link.setDispatcher([&](const QString& text) {
        if (isMonitorReply(text, QStringLiteral("01")))
            done = 1;
    });
    QString error;
    if (!link.open(portName, 9600, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(portName), qPrintable(error));
        return {};
    }
    const QString frame = BuildCommandFrame(QStringLiteral("01"), QStringLiteral("2"), QStringLiteral("99"),
                                            QStringLiteral("00"));
    std::vector<double> out;
    QElapsedTimer t;
    for (int i = 0; i < kPolls + 20; ++i) {
        done = 0;
        t.start();
        if (!link.SendFrame(frame, &error))
            break;
        ReplyWait wait(control, 2500);
        wait.run(done);
        if (!done) {
            std::fprintf(stderr, "%s: no reply to poll %d\n", qPrintable(portName), i);
            return {};
        }
        if (i >= 20) // the first ones warm up the connection and caches
            out.push_back(t.nsecsElapsed() / 1000.0);
    }
    link.close();
    QThread::msleep(300); // ser2net lets the device go a moment after a client left
    return out;
}

void report(const char* label, std::vector<double> v)
{
    if (v.empty()) {
        std::printf("%-28s no figures\n", label);
        return;
    }
    std::sort(v.begin(), v.end());
    std::printf("%-28s median %7.3f ms   p99 %7.3f ms   (%zu polls)\n", label, v[v.size() / 2] / 1000.0,
                v[std::min(v.size() - 1, v.size() * 99 / 100)] / 1000.0, v.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString ser2net = QStandardPaths::findExecutable("ser2net", {"/usr/sbin", "/usr/bin"});
    if (ser2net.isEmpty()) {
        std::fprintf(stderr, "ser2net is not installed\n");
        return 1;
    }
    QTemporaryDir runtime;
    QProcess sim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    sim.setProcessEnvironment(env);
    sim.start(QStringLiteral(TELVORA_SIM_PATH), {"--name", "bench0"});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000))
        return 1;
    const QString pts = QFile::symLinkTarget(runtime.path() + "/telvora/ports/bench0");
    const quint16 rawPort = freeLocalPort();
    const quint16 telnetPort = freeLocalPort();
    const quint16 nodelayPort = freeLocalPort();
    QFile config(runtime.filePath("ser2net.yaml"));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    // Both as ser2net ships them, and raw once more without its character delay (it gathers
    // line bytes for a few character times before sending them on, as gateways' packing does).
    config.write(QStringLiteral("connection: &raw\n  accepter: tcp,127.0.0.1,%1\n"
                                "  connector: serialdev,%3,9600n81,local\n"
                                "connection: &telnet\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n"
                                "  connector: serialdev,%3,9600n81,local\n"
                                "connection: &nodelay\n  accepter: tcp,127.0.0.1,%4\n"
                                "  connector: serialdev,%3,9600n81,local\n"
                                "  options:\n    chardelay: false\n")
                     .arg(rawPort)
                     .arg(telnetPort)
                     .arg(pts)
                     .arg(nodelayPort)
                     .toUtf8());
    config.close();
    QProcess gateway;
    gateway.start(ser2net, {"-n", "-c", config.fileName(), "-P", runtime.filePath("ser2net.pid")});
    if (!gateway.waitForStarted(5000))
        return 1;
    QThread::msleep(500);

    // The simulator's virtual port folder, so the direct name resolves to its pty.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    report("direct (pty)", roundTrips(QStringLiteral("bench0")));
    report("ser2net raw TCP", roundTrips(QStringLiteral("tcp://127.0.0.1:%1").arg(rawPort)));
    report("ser2net RFC 2217", roundTrips(QStringLiteral("rfc2217://127.0.0.1:%1").arg(telnetPort)));
    report("ser2net raw, chardelay off", roundTrips(QStringLiteral("tcp://127.0.0.1:%1").arg(nodelayPort)));
    gateway.kill();
    gateway.waitForFinished(2000);
    sim.kill();
    sim.waitForFinished(2000);
    return 0;
}
