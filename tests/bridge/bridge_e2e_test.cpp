#include "tests/bridge/brokerprocess.h"
#include "tests/sim/simprogram.h"
#include "tests/support/waitfor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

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
    void writeConfig(const QString& login, const QString& host = QStringLiteral("127.0.0.1"),
                     const QString& serialPort = QStringLiteral("sim0"))
    {
        QFile config(filePath("hall.json"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral(R"({"format": "telvora-bridge-config", "version": 1, "port": "%4",
            "modules": [{"id": "05", "name": "press 1"}, {"id": "06"}], "pollMs": 50,
            "broker": {"host": "%3", "port": %1%2}})")
                         .arg(port)
                         .arg(login, host, serialPort)
                         .toUtf8());
    }

    /// The bridge, or `wrapper` running it (its arguments first, then the bridge's command line);
    /// `options` after the configuration.
    void startBridge(const QStringList& wrapper = {}, const QProcessEnvironment& extra = {},
                     QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel,
                     const QStringList& options = {})
    {
        QProcessEnvironment bridgeEnv = env;
        bridgeEnv.insert("TELVORA_TEST_WAIT_MS", "200");
        bridgeEnv.insert("TELVORA_TEST_RETRY_MS", "300");
        bridgeEnv.insert(extra);
        bridge.setProcessEnvironment(bridgeEnv);
        bridge.setProcessChannelMode(channels);
        const QStringList command =
            QStringList{QStringLiteral(TELVORA_BRIDGE_PATH), "--config", filePath("hall.json")} + options;
        if (wrapper.isEmpty())
            bridge.start(command.first(), command.mid(1));
        else
            bridge.start(wrapper.first(), wrapper.mid(1) + command);
        ASSERT_TRUE(bridge.waitForStarted(5000));
    }

    /// The bridge stopped, the broker started again taking only user "hall" with "s3cret".
    void restartWithPasswords()
    {
        stop(bridge);
        broker->stop();
        const QString passwords = filePath("passwords");
        ASSERT_EQ(QProcess::execute("mosquitto_passwd", {"-b", "-c", passwords, "hall", "s3cret"}), 0);
        broker = std::make_unique<Broker>(runtime.path(), port);
        ASSERT_TRUE(broker->start(QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(passwords)));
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
    // Both known first: a module never heard of has no availability to lose.
    ASSERT_TRUE(watcher.waitFor("telvora/hall/05/availability", "online"));
    ASSERT_TRUE(watcher.waitFor("telvora/hall/06/availability", "online"));
    stop(sim);
    EXPECT_TRUE(watcher.waitFor("telvora/hall/05/availability", "offline"));
    EXPECT_TRUE(watcher.waitFor("telvora/hall/06/availability", "offline"));
    EXPECT_EQ(watcher.latest.value("telvora/hall/bridge/state"), "online");
    start(sim, {"--module", "05", "--module", "06"});
    EXPECT_TRUE(watcher.waitFor("telvora/hall/05/availability", "online"));
    EXPECT_TRUE(watcher.waitFor("telvora/hall/06/availability", "online"));
}

// The simulator ends under the running bridge: the port's messages (the loss, then why it
// cannot be opened again, with the ports there are) are one log line each, not a "\x0A"
// where the message has its own paragraphs.
TEST_F(BridgeProgramTest, TheSimulatorStoppedUnderTheBridgeIsToldOneLineAMessage)
{
    stop(bridge);
    startBridge({}, {}, QProcess::SeparateChannels);
    Subscriber watcher(port, "telvora/hall/#");
    ASSERT_TRUE(watcher.waitFor("telvora/hall/05/availability", "online"));
    stop(sim);
    QByteArray log;
    ASSERT_TRUE(telvora::testing::waitFor([&] {
        log += bridge.readAllStandardError();
        return log.contains("No such port");
    })) << log.toStdString();
    EXPECT_FALSE(log.contains("\\x0A")) << log.toStdString();
    for (const QByteArray& line : log.split('\n'))
        EXPECT_TRUE(line.isEmpty() || line.startsWith("telvora-bridge: ")) << "a line was broken: " << line.toStdString();
    EXPECT_TRUE(log.contains("No such file or directory) No such port: sim0.")) << log.toStdString();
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
    ASSERT_NO_FATAL_FAILURE(restartWithPasswords());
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
    ASSERT_TRUE(testing::makeCertificates(runtime.path(), "server", "IP:127.0.0.1"));
    broker = std::make_unique<Broker>(runtime.path(), port);
    ASSERT_TRUE(broker->start(testing::tlsListener(runtime.path(), "server")));
    writeConfig(QStringLiteral(R"(, "caFile": "%1")").arg(filePath("server-ca.pem")));
    startBridge();
    Subscriber watcher(port, "telvora/hall/#", {"--cafile", filePath("server-ca.pem")});
    EXPECT_TRUE(watcher.waitFor("telvora/hall/05/availability", "online"))
        << broker->log().right(2000).toStdString();
}

// A retained command published while the bridge is connected comes with its flag (MQTT 5's
// retain as published) and is ignored like one kept from before; a live one goes through.
TEST_F(BridgeProgramTest, ARetainedCommandIsIgnoredEvenWhileConnected)
{
    Subscriber watcher(port, "telvora/hall/#");
    ASSERT_TRUE(watcher.waitFor("telvora/hall/05/line/03", "1"));
    ASSERT_TRUE(testing::publish(port, "telvora/hall/05/line/03/set", "0", true));
    ASSERT_TRUE(testing::publish(port, "telvora/hall/05/line/04/set", "0"));
    // Commands are served in the order they came: once the live one is done, the retained
    // one would have been too.
    ASSERT_TRUE(watcher.waitFor("telvora/hall/05/line/04", "0"));
    EXPECT_EQ(watcher.latest.value("telvora/hall/05/line/03"), "1");
    EXPECT_FALSE(simLog().contains(R"("text":"*05:4,03=00")"));
}

// A restarted bridge knows nothing of its modules until it has polled them: the retained
// `online` of its last run stays until then, never replaced by an `offline` guess.
TEST_F(BridgeProgramTest, ARestartTellsNoModuleOfflineBeforeItKnows)
{
    {
        Subscriber first(port, "telvora/hall/#");
        ASSERT_TRUE(first.waitFor("telvora/hall/06/availability", "online"));
        ASSERT_TRUE(first.waitFor("telvora/hall/05/availability", "online"));
    }
    stop(bridge);
    Subscriber watcher(port, "telvora/hall/#");
    ASSERT_TRUE(watcher.waitFor("telvora/hall/bridge/state", "offline")); // the last will
    startBridge();
    ASSERT_TRUE(watcher.waitFor("telvora/hall/bridge/state", "online"));
    // Each module's availability once more from the new run, when it has been polled.
    const auto told = [&](const QString& module) {
        return watcher.lines.filter("telvora/hall/" + module + "/availability ").size();
    };
    ASSERT_TRUE(telvora::testing::waitFor([&] { return told("05") >= 2 && told("06") >= 2; }))
        << watcher.lines.join('\n').toStdString();
    EXPECT_EQ(watcher.lines.filter(QRegularExpression("availability offline$")), QStringList())
        << watcher.lines.join('\n').toStdString();
}

// Names and values from the configuration reach the log escaped, so a line stays one line.
TEST_F(BridgeProgramTest, ConfigurationTextsAreEscapedInTheLog)
{
    stop(bridge);
    writeConfig(QString(), QStringLiteral("127.0.0.1\\u001b[2J"), QStringLiteral("sim\\u000a0"));
    startBridge({}, {}, QProcess::SeparateChannels);
    QByteArray log;
    ASSERT_TRUE(telvora::testing::waitFor([&] {
        log += bridge.readAllStandardError();
        return log.contains("topics under");
    })) << log.toStdString();
    EXPECT_TRUE(log.contains(R"(on sim\x0A0,)")) << log.toStdString();
    EXPECT_TRUE(log.contains(R"(broker 127.0.0.1\x1B[2J:)")) << log.toStdString();
    EXPECT_FALSE(log.contains('\x1b')) << log.toStdString();
    for (const QByteArray& line : log.split('\n'))
        EXPECT_TRUE(line.isEmpty() || line.startsWith("telvora-bridge: "))
            << "a line was broken: " << line.toStdString();
}

// Under systemd the password comes as a credential: a relative passwordFile is looked up in
// $CREDENTIALS_DIRECTORY.
TEST_F(BridgeProgramTest, ARelativePasswordFileIsACredential)
{
    ASSERT_NO_FATAL_FAILURE(restartWithPasswords());
    ASSERT_TRUE(QDir(runtime.path()).mkpath("credentials"));
    QFile secret(filePath("credentials/password"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("s3cret\n");
    secret.close();
    ASSERT_TRUE(secret.setPermissions(QFileDevice::ReadOwner));
    writeConfig(QStringLiteral(R"(, "user": "hall", "passwordFile": "password")"));
    QProcessEnvironment credentials;
    credentials.insert("CREDENTIALS_DIRECTORY", filePath("credentials"));
    startBridge({}, credentials);
    Subscriber watcher(port, "telvora/hall/#", {"-u", "hall", "-P", "s3cret"});
    EXPECT_TRUE(watcher.waitFor("telvora/hall/05/availability", "online"))
        << broker->log().right(2000).toStdString();
}

// A name server that never answers: the broker's name lookup hangs for half a minute. The
// bridge runs in namespaces of its own (network and mounts) whose resolv.conf points at a UDP
// socket that takes the queries and never replies; the polls must go on and SIGTERM must end
// it within a second all the same.
TEST_F(BridgeProgramTest, AHangingNameLookupStopsNeitherThePollsNorSigterm)
{
    if (::geteuid() != 0 || QProcess::execute("unshare", {"-m", "-n", "true"}) != 0)
        GTEST_SKIP() << "needs root and unshare for a private resolv.conf";
    stop(bridge);
    QFile resolv(filePath("resolv.conf"));
    ASSERT_TRUE(resolv.open(QIODevice::WriteOnly));
    resolv.write("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
    resolv.close();
    // Binds the silent name server, then runs the bridge; SIGTERM goes on to the bridge.
    QFile script(filePath("silent-dns.py"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(R"(import os, signal, socket, subprocess, sys
queries, resolv = sys.argv[1], sys.argv[2]
subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
subprocess.run(["mount", "--bind", resolv, "/etc/resolv.conf"], check=True)
dns = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
dns.bind(("127.0.0.1", 53))
child = os.fork()
if child == 0:
    dns.close()
    os.execv(sys.argv[3], sys.argv[3:])
signal.signal(signal.SIGTERM, lambda *_: os.kill(child, signal.SIGTERM))
def ended(*_):
    _, status = os.waitpid(child, 0)
    os._exit(os.waitstatus_to_exitcode(status))
signal.signal(signal.SIGCHLD, ended)
while True:
    data, _ = dns.recvfrom(4096)
    with open(queries, "ab") as f:
        f.write(data + b"\n")
)");
    script.close();
    writeConfig(QString(), QStringLiteral("broker.plant.example"));
    startBridge(
        {"unshare", "-m", "-n", "python3", script.fileName(), filePath("queries"), resolv.fileName()});
    const auto queried = [&] {
        QFile queries(filePath("queries"));
        return queries.open(QIODevice::ReadOnly) && queries.readAll().contains("plant");
    };
    ASSERT_TRUE(telvora::testing::waitFor(queried, 10000))
        << "the lookup never reached the silent name server";
    // The lookup hangs now; the polls go on.
    const qsizetype polled = loggedFrames(filePath("sim.log")).size();
    EXPECT_TRUE(telvora::testing::waitFor(
        [&] { return loggedFrames(filePath("sim.log")).size() >= polled + 20; }, 5000))
        << "polls stopped while the name lookup hangs";
    QElapsedTimer clock;
    clock.start();
    bridge.terminate();
    ASSERT_TRUE(bridge.waitForFinished(5000));
    RecordProperty("stop_ms", int(clock.elapsed()));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(bridge.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(bridge.exitCode(), 0);
}

TEST_F(BridgeProgramTest, AModbusGatewayAloneSwitchesWhatAMasterWrites)
{
    stop(bridge);
    const int modbusPort = testing::freeLocalPort();
    QFile config(filePath("hall.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(QStringLiteral(R"({"format": "telvora-bridge-config", "version": 1, "port": "sim0",
        "modules": [{"id": "05"}, {"id": "06"}], "pollMs": 50,
        "modbus": {"listen": "127.0.0.1:%1"}})")
                     .arg(modbusPort)
                     .toUtf8());
    config.close();
    startBridge({}, {}, QProcess::MergedChannels);
    const auto mbpoll = [&](const QStringList& args, const QStringList& values = {}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("mbpoll", QStringList{"-m", "tcp", "-p", QString::number(modbusPort), "-1", "-q"} + args +
                              QStringList{"127.0.0.1"} + values);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAll());
    };
    // Served once module 05 has answered.
    ASSERT_TRUE(telvora::testing::waitFor(
        [&] { return mbpoll({"-a", "5", "-t", "1", "-r", "21", "-c", "1"}).contains("[21]: \t1"); }, 10000));
    const QString written = mbpoll({"-a", "5", "-t", "0", "-r", "3"}, {"0"});
    EXPECT_TRUE(written.contains("Written 1 references")) << written.toStdString();
    EXPECT_TRUE(simLog().contains(R"("text":"*05:4,03=00")")) << "switched before the reply";
    EXPECT_TRUE(mbpoll({"-a", "5", "-t", "0", "-r", "3", "-c", "1"}).contains("[3]: \t0"));
    // No module 07 on this bus.
    EXPECT_TRUE(mbpoll({"-a", "7", "-t", "0", "-r", "1", "-c", "1"}).contains("Gateway path unavailable"));
    QString log;
    EXPECT_TRUE(telvora::testing::waitFor([&] {
        log += QString::fromUtf8(bridge.readAll());
        return log.contains("Modbus TCP on 127.0.0.1");
    })) << log.toStdString();
    EXPECT_FALSE(log.contains("broker")) << log.toStdString();
}

// ---- the technician's language --------------------------------------------------------------

/// The locale of a run: LANG (LC_ALL unset), and the option when one is given.
struct Language {
    const char* code;
    const char* lang;
    QStringList option;
};

void useLocale(QProcessEnvironment& env, const char* lang)
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(name);
    env.insert("LANG", lang);
}

/// The bridge program run to its end with `args` in a language: its status and standard error.
struct Ended {
    int status = -1;
    QString out;
    QString err;
};
Ended runBridge(QProcessEnvironment env, const Language& language, const QStringList& args)
{
    useLocale(env, language.lang);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TELVORA_BRIDGE_PATH), language.option + args);
    Ended e;
    if (!p.waitForFinished(5000))
        return e;
    e.status = p.exitCode();
    e.out = QString::fromUtf8(p.readAllStandardOutput());
    e.err = QString::fromUtf8(p.readAllStandardError());
    return e;
}

class BridgeCommandLine : public sim::testing::SimProgramTest {};

TEST_F(BridgeCommandLine, HelpIsTranslatedAndOptionsKeepTheirNames)
{
    const struct {
        Language language;
        const char* description;
        const char* usage;
    } cases[] = {
        {{"en", "C.UTF-8", {}},
         "Bridges the TELVORA modules of one RS485 bus",
         "Usage: telvora-bridge --config FILE"},
        {{"de", "de_DE.UTF-8", {}},
         "Verbindet die TELVORA-Module eines RS485-Busses",
         "Aufruf: telvora-bridge --config FILE"},
        {{"de", "C.UTF-8", {"--lang", "de"}},
         "Exit-Status: 0 beendet, 2 falscher Aufruf",
         "Aufruf: telvora-bridge"},
        {{"zh_CN", "zh_CN.UTF-8", {}},
         "将一条 RS485 总线上的 TELVORA 模块接入 MQTT 代理服务器",
         "用法：telvora-bridge --config FILE"},
        {{"zh_CN", "de_DE.UTF-8", {"--lang=zh_CN"}}, "退出状态：0 已停止", "用法："},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language.code) + " " + c.language.lang);
        const Ended e = runBridge(env, c.language, {"--help"});
        EXPECT_EQ(e.status, 0);
        EXPECT_TRUE(e.out.contains(QString::fromUtf8(c.description))) << e.out.toStdString();
        EXPECT_TRUE(e.out.startsWith(QString::fromUtf8(c.usage))) << e.out.toStdString();
        for (const char* option : {"--config <FILE>", "--lang <CODE>", "--version", "en, de, zh_CN"})
            EXPECT_TRUE(e.out.contains(option)) << option << "\n" << e.out.toStdString();
    }
}

TEST_F(BridgeCommandLine, AnUnknownLanguageIsBadUsage)
{
    for (const QStringList& args : {QStringList{"--lang", "xx", "--help"},
                                    QStringList{"--lang=zh_TW", "--help"}, QStringList{"--help", "--lang"}}) {
        const Ended e = runBridge(env, {"en", "C.UTF-8", {}}, args);
        EXPECT_EQ(e.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(e.err.startsWith("telvora-bridge: --lang")) << e.err.toStdString();
        EXPECT_TRUE(e.out.isEmpty()) << e.out.toStdString();
    }
}

// A configuration's error names its key in every language; only the words around it change,
// and the exit status stays the one of a bad configuration.
TEST_F(BridgeCommandLine, ABadConfigurationIsToldInTheLanguage)
{
    const struct {
        const char* name;
        const char* config;
        const char* english;
        const char* german;
        const char* chinese;
    } cases[] = {
        {"an address out of range", R"("modules": [{"id": "99"}], "broker": {"host": "h"})",
         R"(modules[0].id: "99" is not an address "01".."32")",
         R"(modules[0].id: "99" ist keine Adresse "01".."32")", R"(modules[0].id: "99" 不是地址 "01".."32")"},
        {"a password in the file", R"("modules": [{"id": "05"}], "broker": {"host": "h", "password": "x"})",
         "broker.password: a password is never kept in the configuration",
         "broker.password: ein Passwort steht nie in der Konfiguration", "broker.password: 配置中不保存密码"},
        {"a listen address", R"("modules": [{"id": "05"}], "http": {"listen": "nowhere:80"})",
         R"(http.listen: "nowhere:80" "nowhere" is not an IP address)",
         R"(http.listen: "nowhere:80" "nowhere" ist keine IP-Adresse)",
         R"(http.listen: "nowhere:80" "nowhere" 不是 IP 地址)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(filePath("hall.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"format": "telvora-bridge-config", "version": 1, "port": "sim0", )" +
                   QByteArray(c.config) + "}");
        file.close();
        const QStringList args{"--config", file.fileName()};
        const Ended english = runBridge(env, {"en", "C.UTF-8", {}}, args);
        const Ended german = runBridge(env, {"de", "de_DE.UTF-8", {}}, args);
        const Ended chinese = runBridge(env, {"zh_CN", "C.UTF-8", {"--lang", "zh_CN"}}, args);
        EXPECT_TRUE(english.err.contains(c.english)) << english.err.toStdString();
        EXPECT_TRUE(german.err.contains(QString::fromUtf8(c.german))) << german.err.toStdString();
        EXPECT_TRUE(chinese.err.contains(QString::fromUtf8(c.chinese))) << chinese.err.toStdString();
        EXPECT_EQ(english.status, 2);
        EXPECT_EQ(german.status, 2);
        EXPECT_EQ(chinese.status, 2);
    }
}

/// One HTTP request on a connection of its own; the whole answer, head and body.
QByteArray httpExchange(int port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

QByteArray post(int port, const QByteArray& path, const QByteArray& body, const QByteArray& token)
{
    return httpExchange(port, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                                  token + "\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

QByteArray get(int port, const QByteArray& path)
{
    return httpExchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

QByteArray bodyOf(const QByteArray& answer)
{
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : answer.mid(end + 4);
}

/// The bus's JSON without what changes from one moment to the next (times, rates, counts).
QByteArray steadyBusJson(const QByteArray& json)
{
    static const QStringList kMoving{"now",   "since",       "pollRate",      "lastReplyAt", "lastReplyMs",
                                     "polls", "missedPolls", "droppedFrames", "reconnects"};
    std::function<QJsonValue(const QJsonValue&)> steady = [&](const QJsonValue& v) -> QJsonValue {
        if (v.isObject()) {
            QJsonObject o = v.toObject();
            for (const QString& key : kMoving)
                o.remove(key);
            for (auto it = o.begin(); it != o.end(); ++it)
                *it = steady(*it);
            return o;
        }
        if (v.isArray()) {
            QJsonArray a = v.toArray();
            for (auto it = a.begin(); it != a.end(); ++it)
                *it = steady(*it);
            return a;
        }
        return v;
    };
    return QJsonDocument(steady(QJsonDocument::fromJson(json).object()).toObject())
        .toJson(QJsonDocument::Compact);
}

/// What a machine reads of one run of the bridge: the broker's retained topics when it ended,
/// the web face's answers, and the log a person reads.
struct Seen {
    QHash<QString, QString> retained;
    QByteArray refusedSwitch;
    QByteArray malformed;
    QByteArray bus;
    QByteArray metricsHead;
    QString log;
};

// Modules 05 and 06 answer, 07 is not on the line: the same run in English, German and Chinese
// gives the same topics and payloads, byte for byte, and the same JSON from the web face; only
// the log changes.
TEST_F(BridgeProgramTest, PayloadsAndJsonAreTheSameInEveryLanguage)
{
    stop(bridge);
    const int webPort = testing::freeLocalPort();
    QFile token(filePath("web.token"));
    ASSERT_TRUE(token.open(QIODevice::WriteOnly));
    token.write("t0ken\n");
    token.close();
    ASSERT_TRUE(token.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QFile config(filePath("hall.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(QStringLiteral(R"({"format": "telvora-bridge-config", "version": 1, "port": "sim0",
        "modules": [{"id": "05", "name": "press 1"}, {"id": "06"}, {"id": "07"}], "pollMs": 50,
        "broker": {"host": "127.0.0.1", "port": %1},
        "http": {"listen": "127.0.0.1:%2", "tokenFile": "%3"}})")
                     .arg(port)
                     .arg(webPort)
                     .arg(token.fileName())
                     .toUtf8());
    config.close();

    const auto runIn = [&](const Language& language) {
        Seen seen;
        // A broker of its own: nothing retained from the run before.
        broker->stop();
        broker = std::make_unique<Broker>(runtime.path(), port);
        EXPECT_TRUE(broker->start());
        Subscriber watcher(port, "#");
        useLocale(env, language.lang);
        // The option after the configuration: it counts wherever it stands.
        startBridge({}, {}, QProcess::SeparateChannels, language.option);
        EXPECT_TRUE(watcher.waitFor("telvora/hall/05/availability", "online"));
        EXPECT_TRUE(watcher.waitFor("telvora/hall/06/availability", "online"));
        EXPECT_TRUE(watcher.waitFor("telvora/hall/07/availability", "offline"));
        // A command for the silent module is refused in the log; nothing is published for it.
        EXPECT_TRUE(testing::publish(port, "telvora/hall/07/line/03/set", "1"));
        seen.refusedSwitch =
            post(webPort, "/api/switch", R"({"module": "07", "line": 3, "level": 0})", "t0ken");
        seen.malformed = httpExchange(webPort, "BOGUS\r\n\r\n");
        seen.bus = steadyBusJson(bodyOf(get(webPort, "/api/bus")));
        for (const QByteArray& line : bodyOf(get(webPort, "/metrics")).split('\n')) {
            if (line.startsWith('#'))
                seen.metricsHead += line + '\n';
        }
        EXPECT_TRUE(telvora::testing::waitFor([&] {
            seen.log += QString::fromUtf8(bridge.readAllStandardError());
            return seen.log.count('\n') >= 4 && seen.log.contains("07/line/03/set");
        })) << seen.log.toStdString();
        bridge.terminate();
        EXPECT_TRUE(bridge.waitForFinished(5000));
        EXPECT_EQ(bridge.exitCode(), 0);
        seen.log += QString::fromUtf8(bridge.readAllStandardError());
        // Offline is the last thing the bridge publishes: the watcher has everything before it.
        EXPECT_TRUE(watcher.waitFor("telvora/hall/bridge/state", "offline"));
        seen.retained = watcher.latest;
        return seen;
    };

    const Seen english = runIn({"en", "C.UTF-8", {}});
    ASSERT_FALSE(HasFailure()) << english.log.toStdString();
    // The English run as the reference: a module's state, discovery, and the web face's refusals.
    EXPECT_TRUE(english.retained.value("telvora/hall/05/state").contains(R"("name":"press 1")"));
    EXPECT_TRUE(english.retained.contains("homeassistant/switch/telvora_hall_05/line01/config"));
    EXPECT_TRUE(english.refusedSwitch.startsWith("HTTP/1.1 409 ")) << english.refusedSwitch.toStdString();
    EXPECT_EQ(bodyOf(english.refusedSwitch), R"({"error":"module 07 is offline"})");
    EXPECT_EQ(bodyOf(english.malformed), R"({"error":"not an HTTP/1.x request line"})");
    EXPECT_TRUE(english.log.contains("module 07 does not answer")) << english.log.toStdString();
    EXPECT_TRUE(english.log.contains("telvora/hall/07/line/03/set: ignored, module 07 is offline"))
        << english.log.toStdString();

    const struct {
        Language language;
        QStringList logged;
    } others[] = {
        {{"de", "de_DE.UTF-8", {}},
         {"Modul 07 antwortet nicht", "telvora/hall/07/line/03/set: ignoriert, Modul 07 ist offline",
          "Web: eine fehlerhafte Anfrage von 127.0.0.1: keine HTTP/1.x-Anfragezeile", "wird beendet"}},
        {{"zh_CN", "C.UTF-8", {"--lang", "zh_CN"}},
         {"模块 07 无应答", "telvora/hall/07/line/03/set: 已忽略，模块 07 离线", "正在停止"}},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.language.code);
        const Seen seen = runIn(other.language);
        for (const QString& text : other.logged)
            EXPECT_TRUE(seen.log.contains(text)) << text.toStdString() << "\n" << seen.log.toStdString();
        EXPECT_NE(seen.log, english.log);
        EXPECT_EQ(seen.retained.keys().size(), english.retained.keys().size());
        for (auto it = english.retained.begin(); it != english.retained.end(); ++it)
            EXPECT_EQ(seen.retained.value(it.key(), "(missing)"), it.value()) << it.key().toStdString();
        EXPECT_EQ(seen.refusedSwitch, english.refusedSwitch);
        EXPECT_EQ(seen.malformed, english.malformed);
        EXPECT_EQ(seen.bus, english.bus);
        EXPECT_EQ(seen.metricsHead, english.metricsHead);
    }
}

} // namespace
} // namespace telvora::bridge
