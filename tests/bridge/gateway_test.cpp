// The bridge's line poller through a real serial device server (ser2net) on localhost: a
// gateway that goes away takes every module offline, is tried again less and less often,
// and the modules come back when it does.
#include "bridge/buspoller.h"
#include "port/portfactory.h"
#include "tests/sim/gatewayfixture.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::bridge;
using telvora::testing::Ser2netGateway;
using telvora::testing::waitFor;

namespace {

using PollerThroughGateway = telvora::testing::SimThroughGateway;

TEST(BridgeConfigGateway, PortTakesEitherFormAndAMalformedOneIsRefused)
{
    const auto json = [](const char* port) {
        return QStringLiteral(R"({"format":"telvora-bridge-config","version":1,"port":"%1",)"
                              R"("modules":[{"id":"01"}],"broker":{"host":"h"}})")
            .arg(QLatin1String(port))
            .toUtf8();
    };
    QString error;
    const auto raw = configFromJson(json("tcp://gw1:4001"), "hall", &error);
    ASSERT_TRUE(raw) << error.toStdString();
    EXPECT_EQ(raw->port, "tcp://gw1:4001");
    ASSERT_TRUE(configFromJson(json("rfc2217://10.0.0.5:2217"), "hall", &error)) << error.toStdString();
    EXPECT_FALSE(configFromJson(json("tcp://gw1:99999"), "hall", &error));
    EXPECT_TRUE(error.contains("1 to 65535")) << error.toStdString();
}

TEST_F(PollerThroughGateway, LostGatewayTakesEveryModuleOfflineAndIsRetriedWithBackOff)
{
    start(sim, {"--name", "sim0", "--module", "01", "--module", "02@19200"});
    ASSERT_TRUE(outputUntil(sim, "-> /dev/pts/").contains("-> /dev/pts/")) << out.toStdString();
    ASSERT_TRUE(m_gateway.configure(runtime.path(), QFile::symLinkTarget(portPath("sim0"))));
    ASSERT_TRUE(m_gateway.start()) << m_gateway.output().toStdString();

    PollerIntervals intervals;
    intervals.pollMs = 50;
    intervals.replyMs = 800;
    intervals.silentRetryMs = 500;
    intervals.reopenRetryMs = 100;
    intervals.reopenRetryMaxMs = 800;
    ModuleEntry one;
    one.address = 1;
    ModuleEntry two;
    two.address = 2;
    two.rate = 19200; // set through the gateway at each turn
    const QString port = m_gateway.telnet();
    BusPoller poller(port, {one, two}, intervals, makeSerialPort());
    QStringList notes;
    QObject::connect(&poller, &BusPoller::note, [&](const QString& text) { notes << text; });
    poller.start();
    const auto allOnline = [&] { return poller.state(0).online && poller.state(1).online; };
    ASSERT_TRUE(waitFor(allOnline, 10000)) << qPrintable(notes.join('\n'));

    QTest::qWait(1100); // in use longer than a turned-away client
    m_gateway.stop();
    ASSERT_TRUE(waitFor([&] { return !poller.state(0).online && !poller.state(1).online; }, 5000));
    EXPECT_TRUE(poller.portDown());
    ASSERT_TRUE(waitFor([&] { return poller.reopenDelayMs() >= 400; }, 5000)) << "backing off";
    EXPECT_LE(poller.reopenDelayMs(), intervals.reopenRetryMaxMs);
    // The drop once, and why the gateway cannot be had once, however often it is tried.
    const QStringList lost = notes.filter("lost");
    ASSERT_FALSE(lost.isEmpty());
    EXPECT_TRUE(lost.first().contains("dropped")) << qPrintable(notes.join('\n'));
    EXPECT_LE(lost.size(), 2) << qPrintable(notes.join('\n'));

    ASSERT_TRUE(m_gateway.start()) << m_gateway.output().toStdString();
    EXPECT_TRUE(waitFor(allOnline, 10000)) << qPrintable(notes.join('\n'));
    EXPECT_EQ(poller.reopenDelayMs(), intervals.reopenRetryMs) << "the pace starts over";
    poller.stop();
}

} // namespace
