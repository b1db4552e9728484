#include "brokerprocess.h"
#include "simprogram.h"
#include "waitfor.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace telvora::bridge {
namespace {

using testing::Broker;
using testing::Subscriber;

/// The real bridge program between the simulator program (modules 05 and 06 on one line) and a
/// private broker, with short waits: a silent module is given up after 200 ms, retries every 300 ms.
class BridgeProgramTest : public sim::testing::SimProgramTest {
protected:
    void SetUp() override
    {
        SimProgramTest::SetUp();
        port = testing::freeLocalPort();
        ASSERT_GT(port, 0);
        broker = std::make_unique<Broker>(runtime.path(), port);
        ASSERT_TRUE(broker->start());
        start(sim, {"--module", "05", "--module", "06", "--log", filePath("sim.log")});
        ASSERT_TRUE(outputUntil(sim, "listening").contains("sim0"));
        writeConfig(QString());
        startBridge();
    }
    void TearDown() override
    {
        stop(bridge);
        SimProgramTest::TearDown();
    }

    /// The bus's configuration; `login` is more of the broker object (user, passwordFile).
    void writeConfig(const QString& login)
    {
        QFile config(filePath("hall.json"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral(R"({"format": "telvora-bridge-config", "version": 1, "port": "sim0",
            "modules": [{"id": "05", "name": "press 1"}, {"id": "06"}], "pollMs": 50,
            "broker": {"host": "127.0.0.1", "port": %1%2}})")
                         .arg(port)
                         .arg(login)
                         .toUtf8());
    }

    void startBridge()
    {
        QProcessEnvironment bridgeEnv = env;
        bridgeEnv.insert("TELVORA_TEST_WAIT_MS", "200");
        bridgeEnv.insert("TELVORA_TEST_RETRY_MS", "300");
        bridge.setProcessEnvironment(bridgeEnv);
        bridge.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bridge.start(QStringLiteral(TELVORA_BRIDGE_PATH), {"--config", filePath("hall.json")});
        ASSERT_TRUE(bridge.waitForStarted(5000));
    }

    QString simLog() const
    {
        QFile file(filePath("sim.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    int port = 0;
    std::unique_ptr<Broker> broker;
    QProcess bridge;
};

TEST_F(BridgeProgramTest, RetainedStateReachesALateSubscriberAndASetReachesTheModule)
{
    {
        Subscriber first(port, "telvora/hall/#");
        ASSERT_TRUE(first.waitFor("telvora/hall/06/availability", "online"));
    }
    // Retained: a subscriber that comes later gets the whole tree at once.
    Subscriber late(port, "telvora/hall/#");
    ASSERT_TRUE(late.waitFor("telvora/hall/05/availability", "online"));
    EXPECT_TRUE(late.waitFor("telvora/hall/bridge/state", "online"));
    EXPECT_TRUE(late.waitFor("telvora/hall/05/line/21", "1"));
    // The retained topics come in any order.
    EXPECT_TRUE(telvora::testing::waitFor(
        [&] { return late.latest.value("telvora/hall/05/state").contains(R"("name":"press 1")"); }, 10000));

    ASSERT_TRUE(testing::publish(port, "telvora/hall/05/line/03/set", "0"));
    EXPECT_TRUE(late.waitFor("telvora/hall/05/line/03", "0"));
    // The simulator logs as it hears the frame; its file may lag behind the broker a little.
    EXPECT_TRUE(telvora::testing::waitFor([&] { return simLog().contains(R"("text":"*05:4,03=00")"); }))
        << simLog().right(400).toStdString();

    // An input change in the module reaches its line topic.
    sim.write("module 06 input 25 0\n");
    EXPECT_TRUE(late.waitFor("telvora/hall/06/line/25", "0"));
}

TEST_F(BridgeProgramTest, TheLastWillTellsOfABridgeKilledHard)
{
    Subscriber watcher(port, "telvora/hall/bridge/state");
    ASSERT_TRUE(watcher.waitFor("telvora/hall/bridge/state", "online"));
    ::kill(pid_t(bridge.processId()), SIGKILL);
    EXPECT_TRUE(watcher.waitFor("telvora/hall/bridge/state", "offline"));
}

TEST_F(BridgeProgramTest, ASilencedModuleGoesOfflineAloneAndComesBack)
{
    Subscriber watcher(port, "telvora/hall/#");
    ASSERT_TRUE(watcher.waitFor("telvora/hall/05/availability", "online"));
    sim.write("module 05 silent on\n");
    ASSERT_TRUE(watcher.waitFor("telvora/hall/05/availability", "offline"));
    sim.write("module 06 input 30 0\n");
    EXPECT_TRUE(watcher.waitFor("telvora/hall/06/line/30", "0"));
    EXPECT_EQ(watcher.latest.value("telvora/hall/06/availability"), "online");
    sim.write("module 05 silent off\n");
    EXPECT_TRUE(watcher.waitFor("telvora/hall/05/availability", "online"));
}

TEST_F(BridgeProgramTest, ARestartedBrokerGetsTheStateAgain)
{
    {
        Subscriber watcher(port, "telvora/hall/#");
        ASSERT_TRUE(watcher.waitFor("telvora/hall/06/availability", "online"));
    }
    broker->stop();
    // Without persistence the new broker knows nothing until the bridge is back.
    broker = std::make_unique<Broker>(runtime.path(), port);
    ASSERT_TRUE(broker->start());
    Subscriber watcher(port, "#");
    EXPECT_TRUE(watcher.waitFor("telvora/hall/bridge/state", "online"));
    EXPECT_TRUE(watcher.waitFor("telvora/hall/05/availability", "online"));
    EXPECT_TRUE(watcher.waitFor("telvora/hall/06/line/40", "1"));
    // Discovery too: a control room that restarted with the broker finds its devices again.
    EXPECT_TRUE(telvora::testing::waitFor([&] {
        return watcher.latest.value("homeassistant/switch/telvora_hall_05/line01/config").contains("press 1");
    }));
}

TEST_F(BridgeProgramTest, ALostPortKeepsTheBridgeOnlineAndIsReopened)
{
    Subscriber watcher(port, "telvora/hall/#");
    ASSERT_TRUE(watcher.waitFor("telvora/hall/05/availability", "online"));
    stop(sim);
    EXPECT_TRUE(watcher.waitFor("telvora/hall/05/availability", "offline"));
    EXPECT_TRUE(watcher.waitFor("telvora/hall/06/availability", "offline"));
    EXPECT_EQ(watcher.latest.value("telvora/hall/bridge/state"), "online");
    start(sim, {"--module", "05", "--module", "06"});
    EXPECT_TRUE(watcher.waitFor("telvora/hall/05/availability", "online"));
    EXPECT_TRUE(watcher.waitFor("telvora/hall/06/availability", "online"));
}

TEST_F(BridgeProgramTest, SigtermPublishesOfflineAndEndsWithinASecond)
{
    Subscriber watcher(port, "telvora/hall/bridge/state");
    ASSERT_TRUE(watcher.waitFor("telvora/hall/bridge/state", "online"));
    QElapsedTimer clock;
    clock.start();
    bridge.terminate();
    ASSERT_TRUE(bridge.waitForFinished(2000));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(bridge.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(bridge.exitCode(), 0);
    EXPECT_TRUE(watcher.waitFor("telvora/hall/bridge/state", "offline"))
        << broker->log().right(3000).toStdString();
}

TEST_F(BridgeProgramTest, ABrokerWithPasswordsGetsTheOneFromThePasswordFile)
{
    stop(bridge);
    broker->stop();
    const QString passwords = filePath("passwords");
    ASSERT_EQ(QProcess::execute("mosquitto_passwd", {"-b", "-c", passwords, "hall", "s3cret"}), 0);
    broker = std::make_unique<Broker>(runtime.path(), port);
    ASSERT_TRUE(broker->start(QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(passwords)));
    QFile secret(filePath("hall.secret"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("s3cret\n");
    secret.close();
    ASSERT_TRUE(secret.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    writeConfig(QStringLiteral(R"(, "user": "hall", "passwordFile": "%1")").arg(secret.fileName()));
    startBridge();
    Subscriber watcher(port, "telvora/hall/#", {"-u", "hall", "-P", "s3cret"});
    EXPECT_TRUE(watcher.waitFor("telvora/hall/05/availability", "online"))
        << broker->log().right(2000).toStdString();
    // Neither on the command line nor in the configuration.
    EXPECT_FALSE(bridge.arguments().join(' ').contains("s3cret"));
}

TEST_F(BridgeProgramTest, ATlsBrokerIsCheckedAgainstTheCaFile)
{
    stop(bridge);
    broker->stop();
    // A private authority and a certificate for 127.0.0.1 signed by it.
    const QString dir = runtime.path();
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("openssl", args);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                     "-days", "1", "-subj", "/CN=bridge test authority"}));
    ASSERT_TRUE(run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                     "-subj", "/CN=127.0.0.1"}));
    QFile ext(filePath("ext.cnf"));
    ASSERT_TRUE(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=IP:127.0.0.1\n");
    ext.close();
    ASSERT_TRUE(run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                     "-CAcreateserial", "-out", "server.pem", "-days", "1", "-extfile", "ext.cnf"}));
    broker = std::make_unique<Broker>(dir, port);
    ASSERT_TRUE(broker->start(QStringLiteral("allow_anonymous true\ncafile %1\ncertfile %2\nkeyfile %3\n")
                                  .arg(filePath("ca.pem"), filePath("server.pem"), filePath("server.key"))));
    writeConfig(QStringLiteral(R"(, "caFile": "%1")").arg(filePath("ca.pem")));
    startBridge();
    Subscriber watcher(port, "telvora/hall/#", {"--cafile", filePath("ca.pem")});
    EXPECT_TRUE(watcher.waitFor("telvora/hall/05/availability", "online"))
        << broker->log().right(2000).toStdString();
}

} // namespace
} // namespace telvora::bridge
