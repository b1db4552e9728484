// The monitor and the command line through a real serial device server (ser2net) on localhost,
// serving the simulator's pseudo-terminal once as raw TCP and once with RFC 2217.
#include "monitor.h"
#include "monitorsimprogram.h"
#include "portfactory.h"
#include "waitfor.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::selftest;
using telvora::testing::waitFor;

namespace {

constexpr MonitorIntervals kIntervals{50, 1500, 1500, 200};

quint16 freeLocalPort()
{
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost) ? s.serverPort() : 0;
}

class GatewayEndToEnd : public telvora::selftest::testing::MonitorSimProgramTest {
protected:
    void SetUp() override
    {
        MonitorSimProgramTest::SetUp();
        m_ser2net = QStandardPaths::findExecutable("ser2net", {"/usr/sbin", "/usr/bin", "/sbin"});
        if (m_ser2net.isEmpty())
            GTEST_SKIP() << "ser2net is not installed (scripts/deps.sh)";
        m_rawPort = freeLocalPort();
        m_telnetPort = freeLocalPort();
        ASSERT_NE(m_rawPort, 0);
        ASSERT_NE(m_telnetPort, 0);
    }
    void TearDown() override
    {
        stop(m_gateway);
        MonitorSimProgramTest::TearDown();
    }

    /// Starts the simulator with `args` and ser2net serving its pty on both ports.
    void startLine(const QStringList& args)
    {
        MonitorSimProgramTest::startSim(sim, args);
        ASSERT_TRUE(outputUntil(sim, "\n").contains("/dev/pts/")) << out.toStdString();
        const QString pts = QFile::symLinkTarget(portPath("sim0"));
        ASSERT_TRUE(pts.startsWith("/dev/pts/")) << pts.toStdString();
        QFile config(filePath("ser2net.yaml"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("connection: &raw\n"
                                    "  accepter: tcp,127.0.0.1,%1\n"
                                    "  connector: serialdev,%3,9600n81,local\n"
                                    "connection: &telnet\n"
                                    "  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n"
                                    "  connector: serialdev,%3,9600n81,local\n")
                         .arg(m_rawPort)
                         .arg(m_telnetPort)
                         .arg(pts)
                         .toUtf8());
        config.close();
        startGateway();
    }

    void startGateway()
    {
        m_gateway.setProcessChannelMode(QProcess::MergedChannels);
        m_gateway.start(m_ser2net, {"-n", "-c", filePath("ser2net.yaml"), "-P", filePath("ser2net.pid")});
        ASSERT_TRUE(m_gateway.waitForStarted(5000));
        // Listening once a connection is taken; the probe closes again at once.
        const bool listening = waitFor([&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_rawPort);
            return probe.waitForConnected(100);
        });
        ASSERT_TRUE(listening) << m_gateway.readAll().toStdString();
        settle();
    }

    /// ser2net holds the device a moment after a client left; the next client waits for that.
    static void settle() { QTest::qWait(300); }

    QString raw() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_rawPort); }
    QString telnet() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_telnetPort); }

    /// The monitor on the port factory's port with a box that only records.
    std::unique_ptr<Monitor> makeMonitor()
    {
        auto monitor = std::make_unique<Monitor>(makeSerialPort(), kIntervals);
        monitor->setPortDiscovery([](PortList&) {});
        monitor->setErrorBox([this](const QString& text) { boxes << text; });
        monitor->FormCreate();
        return monitor;
    }

    bool openOn(Monitor& monitor, const QString& port, qint32 rate, int address)
    {
        EXPECT_TRUE(monitor.selectPort(port, true));
        monitor.selectBitRate(rate);
        monitor.selectAddress(address);
        monitor.OpenPortClick();
        return monitor.pollRunning();
    }

    QString m_ser2net;
    QProcess m_gateway;
    quint16 m_rawPort = 0;
    quint16 m_telnetPort = 0;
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
        EXPECT_EQ(monitor->link().port().canSetRate(), port == telnet());
        monitor->ClosePortClick();
        settle();
    }
}

TEST_F(GatewayEndToEnd, RateSetThroughRfc2217DecidesWhichModuleAnswers)
{
    startLine({"--module", "01", "--module", "17@19200"});
    auto monitor = makeMonitor();
    // Through RFC 2217 the line goes to 19200 and module 17 answers.
    ASSERT_TRUE(openOn(*monitor, telnet(), 19200, 17)) << qPrintable(boxes.join('\n'));
    monitor->ClosePortClick();
    settle();
    // Raw TCP keeps the gateway's 9600: module 17 stays silent whatever the monitor chose.
    EXPECT_FALSE(openOn(*monitor, raw(), 19200, 17));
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
        boxes.clear();
        auto monitor = makeMonitor();
        ASSERT_TRUE(openOn(*monitor, port, 9600, 1)) << qPrintable(boxes.join('\n'));
        // In use for longer than a turned-away client would be.
        QTest::qWait(1100);
        QSignalSpy back(monitor.get(), &Monitor::reconnected);
        stop(m_gateway);
        ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }));
        EXPECT_TRUE(boxes.first().contains("Connection to " + port + " lost")) << qPrintable(boxes.first());
        EXPECT_TRUE(boxes.first().contains(
            QStringLiteral("127.0.0.1:%1").arg(port == raw() ? m_rawPort : m_telnetPort)));
        // Tried again while the gateway is down: refused each time, no new box.
        QTest::qWait(700);
        EXPECT_EQ(boxes.size(), 1) << qPrintable(boxes.join('\n'));
        EXPECT_TRUE(monitor->reconnectPending());
        startGateway();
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
    second->setAutoReconnect(false);
    openOn(*second, raw(), 9600, 1);
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }, 4000));
    EXPECT_TRUE(boxes.first().contains("another client may hold the gateway")) << qPrintable(boxes.first());
    EXPECT_TRUE(first->pollRunning());
}

} // namespace
