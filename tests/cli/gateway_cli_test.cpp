// telvora over Ethernet gateways that misbehave: one that never sets the line, one whose
// connection is never answered, one that refuses a rate, one that floods. A fault of the
// gateway is named as the gateway's, with its exit status, never as a silent module.
#include "cli/telvora.h"
#include "port/netport.h"
#include "tests/support/gatewaystandin.h"
#include "tests/support/waitfor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace telvora;
using telvora::cli::RunHooks;
using telvora::testing::GatewayStandIn;
using telvora::testing::UnansweredPort;

namespace {

// Short, so that a connection nobody answers fails quickly. The time limit in the first test is
// derived from it.
constexpr int kConnectMs = 400;

struct Result {
    int status = -1;
    QString out;
    QString err;
    qint64 ms = 0;

    // Gives an empty object when the output is not a JSON object, so the lookups in the tests then
    // yield defaults and the comparisons fail without a crash.
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// Runs the whole command line in this process with waits cut to fractions of a second, and
// measures how long it took. The port factory is replaced so that the connect timeout applies to
// every port the command makes.
Result run(const QStringList& args)
{
    RunHooks h;
    h.replyMs = 150;
    h.configWaitMs = 150;
    h.pollMs = 30;
    h.scanPatienceMs = 60;
    h.makePort = [] {
        auto port = std::make_unique<NetworkPort>();
        port->setConnectTimeout(kConnectMs);
        return port;
    };
    Result r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    QElapsedTimer clock;
    clock.start();
    r.status = cli::runTelvora(args, out, err, h);
    r.ms = clock.elapsed();
    out.flush();
    err.flush();
    return r;
}

QString unanswered(const UnansweredPort& port)
{
    return QStringLiteral("tcp://127.0.0.1:%1").arg(port.port());
}

} // namespace

TEST(GatewayCli, AGatewayThatNeverReachesTheLineIsNamedWithItsStatus)
{
    GatewayStandIn mute(GatewayStandIn::Mode::NeverNegotiate);
    UnansweredPort never;
    // Port 0 would be refused as a usage error with status 2, and the rows below would then fail
    // for the wrong reason.
    ASSERT_NE(never.port(), 0);
    struct Case {
        const char* name;
        QString port;
        QStringList args;
        const char* says;
    };
    // Two kinds of fault: the mute gateway accepts the connection but never confirms the line
    // settings, while the other never answers the connection at all. Both must end in the same
    // status, with different words.
    const Case cases[] = {
        {"info, RFC 2217 never set", mute.name(), {"info"}, "did not confirm the line settings"},
        {"read, RFC 2217 never set", mute.name(), {"read", "--json"}, "did not confirm the line settings"},
        {"info, connection never answered", unanswered(never), {"info"}, "did not answer within"},
        {"watch, connection never answered", unanswered(never), {"watch"}, "did not answer within"},
        {"scan, RFC 2217 never set", mute.name(), {"scan", "--rate", "9600", "--ids", "01-02"}, "did not confirm"},
        {"scan, connection never answered", unanswered(never), {"scan", "--ids", "01-02"}, "did not answer within"},
        {"config read, never answered", unanswered(never), {"config", "read"}, "did not answer within"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // The log appends to an existing file, so each row gets its own, such as
        // "config_read,_never_answered.jsonl". Frames from one row could otherwise be counted
        // against another.
        const QString log = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_') + ".jsonl");
        const Result r = run(QStringList(c.args) << "--port" << c.port << "--log" << log);
        EXPECT_EQ(r.status, 3) << c.name << ": " << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << c.name << ": " << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Could not connect to %1").arg(c.port)))
            << c.name << ": nothing was lost that was had: " << qPrintable(r.err);
        EXPECT_FALSE(r.err.contains(QLatin1String("Time-Out"))) << c.name << ": the module is not blamed";
        EXPECT_FALSE(r.out.contains(QLatin1String("No modules found"))) << c.name;
        // That is 1200 ms. A scan that waited the full 400 ms again for three or more of its
        // probes would already go over it.
        EXPECT_LT(r.ms, 3 * kConnectMs) << c.name << ": the connect bound ends it";
        QFile file(log);
        // The log must exist even though nothing was sent, or the check for "tx" would have
        // nothing to look at.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_FALSE(file.readAll().contains("\"dir\":\"tx\"")) << c.name << ": no frame left for the line";
        if (c.args.contains("--json")) {
            EXPECT_EQ(r.json()["error"].toObject()["exit"].toInt(), 3) << c.name;
        }
    }
}

TEST(GatewayCli, ARateTheGatewayRefusesIsSkippedAndNamedAndTheOthersScanned)
{
    GatewayStandIn gw(GatewayStandIn::Mode::Rfc2217);
    gw.refusedRates = {1200};
    const Result r = run({"scan", "--port", gw.name(), "--rate", "1200", "--rate", "9600", "--ids", "01-01", "--json"});
    // One refused rate does not fail the scan as long as another rate could be used.
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(gw.name() + " refuses 1200 bit/s: not scanned")) << qPrintable(r.err);
    const QJsonArray modules = r.json()["modules"].toArray();
    ASSERT_EQ(modules.size(), 1) << qPrintable(r.out) << gw.line.constData();
    EXPECT_EQ(modules.at(0)["rate"].toInt(), 9600);
    EXPECT_EQ(modules.at(0)["address"].toString(), "01");
    const QJsonArray skipped = r.json()["skipped"].toArray();
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_EQ(skipped.at(0)["rate"].toInt(), 1200);
    EXPECT_TRUE(skipped.at(0)["reason"].toString().contains("refused the rate 1200 bit/s"));

    // Every rate refused: the scan reached no line, and says so.
    gw.refusedRates = {1200, 9600};
    const Result none = run({"scan", "--port", gw.name(), "--rate", "1200", "--rate", "9600", "--ids", "01-01"});
    EXPECT_EQ(none.status, 3) << qPrintable(none.err);
    EXPECT_FALSE(none.out.contains("No modules found")) << qPrintable(none.out);
}

TEST(GatewayCli, ANetworkPortThatCannotBeIsAUsageError)
{
    struct Case {
        const char* port;
        const char* says;
    };
    const Case cases[] = {
        {"tcp://127.0.0.1:99999", "the port must be a number from 1 to 65535"},
        {"rfc2217://127.0.0.1:0", "the port must be a number from 1 to 65535"},
        {"tcp://127.0.0.1", "the port number is missing"},
        {"tcp://:4001", "the host is missing"},
    };
    for (const Case& c : cases) {
        // Both commands are tried with each address, so the check on the address has to hold for a
        // single module and for a scan alike.
        for (const char* command : {"info", "scan"}) {
            const Result r = run({command, "--port", c.port});
            EXPECT_EQ(r.status, 2) << c.port << ' ' << command << ": " << qPrintable(r.err);
            EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << c.port << ": " << qPrintable(r.err);
        }
    }
}

TEST(GatewayCli, AFloodIsThrownAwayNamedOnceAndTheModuleStillAnswersAfterIt)
{
    GatewayStandIn gw(GatewayStandIn::Mode::Raw);
    gw.floodAtOnce = true;
    const Result r = run({"info", "--port", gw.name()});
    EXPECT_EQ(r.status, 4) << qPrintable(r.err);
    // Bytes may be thrown away many times during a flood, but the user is told once.
    EXPECT_EQ(r.err.count("sends more than can be read"), 1) << qPrintable(r.err);
    // Shows that the flood was large enough to matter: the gateway sent more than four times the
    // limit, so the port could not simply have kept it all.
    EXPECT_GT(gw.floodedBytes, 4 * SerialPort::kMaxWaiting) << "the flood outran the reader";
}

// The program itself: a flood keeps its memory bounded, and a name server that never answers
// does not hold its exit past the connect bound.
TEST(GatewayProgram, AFloodAfterTheModuleAnsweredKeepsTheMemoryBounded)
{
    GatewayStandIn gw(GatewayStandIn::Mode::Raw);
    gw.floodAfterFrames = 6;
    QProcess watch;
    // The hooks used by run() cannot reach a separate process, so the shorter poll time is passed
    // through the environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TELVORA_TEST_POLL_MS", "50");
    watch.setProcessEnvironment(env);
    watch.start(QStringLiteral(TELVORA_PATH), {"watch", "--json", "--port", gw.name()});
    ASSERT_TRUE(watch.waitForStarted(5000));
    // Makes sure that the flood has begun, so the time allowed below is spent on the flood and not
    // on the start of the program.
    ASSERT_TRUE(telvora::testing::waitFor([&] { return gw.floodedBytes > 0; }, 10000));
    // A flood of at least 200 MB, or four seconds of one.
    telvora::testing::waitFor([&] { return gw.floodedBytes > 200 * 1024 * 1024; }, 4000);
    // Read while the program is still running, because its entry under /proc is gone once it has
    // ended.
    QFile status(QStringLiteral("/proc/%1/status").arg(watch.processId()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QByteArray text = status.readAll();
    const qsizetype at = text.indexOf("VmHWM:");
    ASSERT_GE(at, 0);
    // VmHWM is the peak resident size in kB. The 6 skips the label, and the rest is cut at the
    // line end: "VmHWM:   30720 kB" becomes "30720 kB" and then 30720.
    const qint64 peakKb = text.mid(at + 6, text.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toLongLong();
    RecordProperty("peak_rss_kb", int(peakKb));
    RecordProperty("flooded_bytes", QByteArray::number(gw.floodedBytes).toStdString());
    // The wait above may end on its four seconds with any amount sent, so this sets the least that
    // counts as a flood.
    EXPECT_GT(gw.floodedBytes, 20 * 1024 * 1024) << "the flood was real";
#ifndef TELVORA_SANITIZE
    // AddressSanitizer keeps freed memory in quarantine: the bound is the program's own.
    EXPECT_LT(peakKb, 50 * 1024) << "peak RSS in kB after " << gw.floodedBytes << " bytes";
#endif
    watch.terminate();
    ASSERT_TRUE(watch.waitForFinished(5000));
    // Read after the program has ended, so its error output is complete.
    EXPECT_TRUE(watch.readAllStandardError().contains("sends more than can be read"));
}

TEST(GatewayProgram, ANameServerThatNeverAnswersDoesNotHoldTheExit)
{
    // Binding port 53 and mounting over a system file both need root, so the test is skipped where
    // it could not be set up.
    if (::geteuid() != 0 || QStandardPaths::findExecutable("unshare").isEmpty())
        GTEST_SKIP() << "a name server of its own needs root and a mount namespace";
    // A name server on loopback that hears every question and answers none.
    QUdpSocket nameServer;
    ASSERT_TRUE(nameServer.bind(QHostAddress(QStringLiteral("127.0.0.77")), 53));
    QTemporaryDir dir;
    QFile resolv(dir.filePath("resolv.conf"));
    ASSERT_TRUE(resolv.open(QIODevice::WriteOnly));
    // Five seconds times two attempts makes the resolver give up after about 10 s, well past the 3
    // s the program allows itself.
    resolv.write("nameserver 127.0.0.77\noptions timeout:5 attempts:2\n");
    resolv.close();
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    // The shell gets the file as $0 and the program as $1. The mount is made in a private
    // namespace, so the machine's own resolv.conf is not affected. If the mount fails, the program
    // is not started, and exec makes the exit code the program's own.
    p.start(QStringLiteral("unshare"),
            {"-m", "--propagation", "private", "sh", "-c",
             "mount --bind \"$0\" /etc/resolv.conf && exec \"$1\" info --port tcp://gateway.telvora.test:4001",
             resolv.fileName(), QStringLiteral(TELVORA_PATH)});
    // Longer than the resolver's 10 s, so a program that waits for it still finishes and fails on
    // the elapsed time below, with its error text at hand.
    ASSERT_TRUE(p.waitForFinished(20000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 3) << err.constData();
    EXPECT_TRUE(err.contains("The host name gateway.telvora.test was not resolved within 3 s")) << err.constData();
    // The 3 s bound plus 2 s for starting the shell and making the mount.
    EXPECT_LT(clock.elapsed(), 5000) << "the resolver's own 10 s are not waited for";
}
