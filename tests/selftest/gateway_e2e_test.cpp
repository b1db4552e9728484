// The monitor and the command line through a real serial device server (ser2net) on localhost,
// serving the simulator's pseudo-terminal once as raw TCP and once with RFC 2217.
#include "engine/busscanner.h"
#include "port/portfactory.h"
#include "port/portlist.h"
#include "selftest/monitor.h"
#include "tests/selftest/monitorsimprogram.h"
#include "tests/support/ser2netgateway.h"
#include "tests/support/waitfor.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::selftest;
using telvora::engine::BusScanner;
using telvora::engine::ScanHit;
using telvora::engine::ScanOptions;
using telvora::testing::Ser2netGateway;
using telvora::testing::waitFor;

namespace {

// Puts ser2net between the monitor or the bus scanner and the simulator, so frames pass over TCP
// before they reach the pseudo-terminal. The fixture starts the simulator, points the gateway at
// its terminal and offers it on a raw port and on an RFC 2217 port. Only the second can change the
// line's rate, and several tests rest on that difference. Both ports share one line, so a test
// closes its monitor and lets the gateway settle before it opens the next connection.
constexpr MonitorIntervals kIntervals{50, 1500, 1500, 200};

class GatewayEndToEnd : public telvora::selftest::testing::MonitorSimProgramTest {
protected:
    // The base fixture is set up before the skip, because TearDown runs even for a skipped test
    // and then has a complete base to take down.
    void SetUp() override
    {
        MonitorSimProgramTest::SetUp();
        if (Ser2netGateway::program().isEmpty())
            GTEST_SKIP() << "ser2net is not installed (scripts/deps.sh)";
    }
    // The gateway is stopped before the base ends, while the terminal it serves is still there.
    void TearDown() override
    {
        m_gateway.stop();
        MonitorSimProgramTest::TearDown();
    }

    /// Starts the simulator with `args` and ser2net serving its pty on both ports.
    void startLine(const QStringList& args)
    {
        MonitorSimProgramTest::startSim(sim, args);
        // The simulator's port is a symbolic link. The gateway gets the real terminal behind it;
        // if the link is missing the target is empty and the check below fails.
        const QString pts = QFile::symLinkTarget(portPath("sim0"));
        ASSERT_TRUE(pts.startsWith("/dev/pts/")) << pts.toStdString();
        ASSERT_TRUE(m_gateway.configure(runtime.path(), pts));
        startGateway();
    }

    // Separate from startLine so that a test can start the gateway again with the simulator still
    // running and the settings unchanged.
    void startGateway() { ASSERT_TRUE(m_gateway.start()) << m_gateway.output().toStdString(); }
    static void settle() { Ser2netGateway::settle(); }
    QString raw() const { return m_gateway.raw(); }
    QString telnet() const { return m_gateway.telnet(); }

    /// The monitor on the port factory's port with a box that only records.
    std::unique_ptr<Monitor> makeMonitor()
    {
        auto monitor = std::make_unique<Monitor>(makeSerialPort(), kIntervals);
        // No ports are discovered; openOn names the port itself. The callbacks are set before
        // FormCreate so that they are in place when it runs.
        monitor->setPortDiscovery([](PortList&) {});
        // All monitors of a test write to the same list, so a count of boxes covers them together.
        monitor->setErrorBox([this](const QString& text) { boxes << text; });
        monitor->FormCreate();
        return monitor;
    }

    // True means the module has answered and polling has begun; a port that opens while the module
    // stays silent gives false.
    bool openOn(Monitor& monitor, const QString& port, qint32 rate, int address)
    {
        EXPECT_TRUE(monitor.selectPort(port, true));
        monitor.selectBitRate(rate);
        monitor.selectAddress(address);
        monitor.OpenPortClick();
        return monitor.pollRunning();
    }

    Ser2netGateway m_gateway;
    QStringList boxes;
};

TEST_F(GatewayEndToEnd, MonitorOpensAndPollsThroughBothKinds)
{
    startLine({});
    for (const QString& port : {raw(), telnet()}) {
        SCOPED_TRACE(port.toStdString());
        auto monitor = makeMonitor();
        ASSERT_TRUE(openOn(*monitor, port, 9600, 1)) << qPrintable(boxes.join('\n'));
        EXPECT_EQ(monitor->form().BiosNameDisplay().text(), "TELVORA RIO40");
        const int polls = monitor->HeartbeatIndex();
        ASSERT_TRUE(waitFor([&] { return monitor->HeartbeatIndex() >= polls + 5; }));
        EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));
        // Raw TCP carries only data, so there is no way to set a rate; RFC 2217 adds commands for
        // it.
        EXPECT_EQ(monitor->link().port().canSetRate(), port == telnet());
        monitor->ClosePortClick();
        settle();
    }
}

TEST_F(GatewayEndToEnd, RateSetThroughRfc2217DecidesWhichModuleAnswers)
{
    // Module 01 listens at the default 9600 and module 17 at 19200, so which of them answers shows
    // the rate the line really has.
    startLine({"--module", "01", "--module", "17@19200"});
    auto monitor = makeMonitor();
    // Through RFC 2217 the line goes to 19200 and module 17 answers.
    ASSERT_TRUE(openOn(*monitor, telnet(), 19200, 17)) << qPrintable(boxes.join('\n'));
    monitor->ClosePortClick();
    settle();
    // Raw TCP keeps the gateway's 9600: module 17 stays silent whatever the monitor chose.
    EXPECT_FALSE(openOn(*monitor, raw(), 19200, 17));
    // The TCP connection is there but nothing answers at 9600, so the open ends in a timeout.
    EXPECT_TRUE(monitor->CommandTimedOut());
    monitor->ClosePortClick();
    settle();
    // And back through RFC 2217 at 9600: module 01.
    ASSERT_TRUE(openOn(*monitor, telnet(), 9600, 1)) << qPrintable(boxes.join('\n'));
}

TEST_F(GatewayEndToEnd, GatewayStoppedAndStartedAgainIsReportedOnceAndPolledAgain)
{
    startLine({});
    for (const QString& port : {raw(), telnet()}) {
        SCOPED_TRACE(port.toStdString());
        // The rounds share the list and the checks below expect exactly one box, so it starts
        // empty for each port.
        boxes.clear();
        auto monitor = makeMonitor();
        ASSERT_TRUE(openOn(*monitor, port, 9600, 1)) << qPrintable(boxes.join('\n'));
        // In use for longer than a turned-away client would be.
        QTest::qWait(1100);
        // Listens before the gateway stops, so the reconnect cannot be missed.
        QSignalSpy back(monitor.get(), &Monitor::reconnected);
        m_gateway.stop();
        ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }));
        EXPECT_TRUE(boxes.first().contains("Connection to " + port + " lost")) << qPrintable(boxes.first());
        EXPECT_TRUE(
            boxes.first().contains(QStringLiteral("127.0.0.1:%1")
                                       .arg(port == raw() ? m_gateway.rawPort() : m_gateway.telnetPort())));
        // Tried again while the gateway is down: refused each time, no new box.
        QTest::qWait(700);
        EXPECT_EQ(boxes.size(), 1) << qPrintable(boxes.join('\n'));
        EXPECT_TRUE(monitor->reconnectPending());
        // The retry wait starts at 200 ms and must have grown after the refused attempts.
        EXPECT_GT(monitor->reconnectRetryTimer().interval(), kIntervals.reconnectRetryMs) << "backing off";
        startGateway();
        // Allows up to 10 seconds, since the next attempt may only come after the longer wait.
        ASSERT_TRUE(waitFor([&] { return !back.isEmpty(); }, 10000)) << qPrintable(boxes.join('\n'));
        EXPECT_TRUE(monitor->pollRunning());
        EXPECT_EQ(boxes.size(), 1) << qPrintable(boxes.join('\n'));
        monitor->ClosePortClick();
        settle();
    }
}

TEST_F(GatewayEndToEnd, SecondClientOfABusyGatewayIsToldWhy)
{
    startLine({});
    auto first = makeMonitor();
    ASSERT_TRUE(openOn(*first, raw(), 9600, 1));
    auto second = makeMonitor();
    // With reconnecting off, the second monitor makes one attempt and does not keep calling at the
    // busy port.
    second->setAutoReconnect(false);
    // The result is left unread: what counts is the box that explains the refusal, and that the
    // first monitor goes on polling.
    openOn(*second, raw(), 9600, 1);
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }, 4000));
    EXPECT_TRUE(boxes.first().contains("another client may hold the gateway")) << qPrintable(boxes.first());
    EXPECT_TRUE(first->pollRunning());
}

TEST_F(GatewayEndToEnd, ScanThroughRfc2217FindsModulesAtEveryRate)
{
    startLine({"--module", "03", "--module", "11@19200", "--module", "27@38400"});
    // The scanner as it is, on the port factory: each rate is set through the gateway.
    BusScanner scanner{[] { return makeSerialPort(); }};
    ScanOptions o;
    o.portName = telnet();
    // Three rates with 30 addresses each make 90 combinations, hence the long wait for the end of
    // the scan.
    o.rates = {9600, 19200, 38400};
    o.firstAddress = 1;
    o.lastAddress = 30;
    o.probeSetupMode = false;
    QSignalSpy done(&scanner, &BusScanner::finished);
    ASSERT_TRUE(scanner.start(o));
    ASSERT_TRUE(done.wait(120000));
    EXPECT_EQ(done.first().at(0).value<BusScanner::Outcome>(), BusScanner::Outcome::Completed)
        << qPrintable(done.first().at(1).toString());
    QStringList found;
    for (const ScanHit& hit : scanner.hits())
        found << QStringLiteral("%1@%2").arg(hit.address).arg(hit.rate);
    // Each module answers at one rate only, so all three are found only if the gateway really
    // changed the rate twice. The hits come in the order of the rates scanned.
    EXPECT_EQ(found, QStringList({"03@9600", "11@19200", "27@38400"}));
}

} // namespace
