#include "bridge/mqttclient.h"
#include "bridge/topics.h"
#include "tests/bridge/brokerprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace telvora::bridge {
namespace {

TEST(MosquittoClient, ReconnectsWithAGrowingPauseUpToItsLimit)
{
    MqttSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = testing::freeLocalPort(); // nobody listens
    settings.clientId = QStringLiteral("backoff-test");
    settings.firstRetryMs = 10;
    settings.lastRetryMs = 40;
    MosquittoClient client(settings);
    QString error;
    ASSERT_TRUE(client.setUp(&error)) << error.toStdString();
    QList<int> pauses;
    QObject::connect(&client, &MqttClient::disconnected, [&] { pauses << client.retryMs(); });
    client.start();
    ASSERT_TRUE(telvora::testing::waitFor([&] { return pauses.size() >= 5; }));
    // The pause after each failed attempt, doubled from the first up to the limit.
    EXPECT_EQ(pauses.mid(0, 5), (QList<int>{10, 20, 40, 40, 40}));
    client.stop();
}

TEST(MosquittoClient, PublishesRetainedAndHearsItsSubscriptions)
{
    QTemporaryDir folder;
    testing::Broker broker(folder.path(), testing::freeLocalPort());
    ASSERT_TRUE(broker.start());
    MqttSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = broker.port();
    settings.clientId = QStringLiteral("client-test");
    MosquittoClient client(settings);
    QString error;
    ASSERT_TRUE(client.setUp(&error)) << error.toStdString();
    QSignalSpy connected(&client, &MqttClient::connected);
    client.start();
    ASSERT_TRUE(connected.wait(5000));
    ASSERT_TRUE(client.canPublish());
    QList<QPair<QString, QByteArray>> heard;
    QObject::connect(&client, &MqttClient::message,
                     [&](const QString& topic, const QByteArray& payload, bool) {
                         heard.append({topic, payload});
                     });
    ASSERT_TRUE(client.subscribe(QStringLiteral("t/#")));
    ASSERT_TRUE(client.publish(QStringLiteral("t/a"), "1", true));
    EXPECT_TRUE(telvora::testing::waitFor([&] {
        return heard.contains({QStringLiteral("t/a"), QByteArray("1")});
    }));

    testing::Subscriber late(broker.port(), QStringLiteral("t/#"));
    EXPECT_TRUE(late.waitFor(QStringLiteral("t/a"), QStringLiteral("1"))); // kept by the broker
    QSignalSpy stopped(&client, &MqttClient::stopped);
    client.stop();
    EXPECT_TRUE(stopped.count() == 1 || stopped.wait(2000));
    EXPECT_FALSE(client.isConnected());
}

MqttSettings localSettings(int port, const QString& clientId)
{
    MqttSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.clientId = clientId;
    return settings;
}

// MQTT 3.1.1 hands a retained message published while we are subscribed on without its flag:
// a retained /set would be executed once and again at every restart. MQTT 5's retain as
// published keeps the flag.
TEST(MosquittoClient, RetainedMessagesKeepTheirFlagEvenWhileConnected)
{
    QTemporaryDir folder;
    testing::Broker broker(folder.path(), testing::freeLocalPort());
    ASSERT_TRUE(broker.start());
    MosquittoClient client(localSettings(broker.port(), QStringLiteral("retain-test")));
    QString error;
    ASSERT_TRUE(client.setUp(&error)) << error.toStdString();
    QSignalSpy connected(&client, &MqttClient::connected);
    client.start();
    ASSERT_TRUE(connected.wait(5000));
    QHash<QString, bool> heard;
    QObject::connect(
        &client, &MqttClient::message,
        [&](const QString& topic, const QByteArray&, bool retained) { heard.insert(topic, retained); });
    ASSERT_TRUE(client.subscribe(QStringLiteral("t/+/set")));
    // The subscription is in place once a message on it comes back.
    ASSERT_TRUE(telvora::testing::waitFor([&] {
        testing::publish(broker.port(), "t/probe/set", "1");
        return heard.contains("t/probe/set");
    }));
    ASSERT_TRUE(testing::publish(broker.port(), "t/kept/set", "1", true));
    ASSERT_TRUE(testing::publish(broker.port(), "t/live/set", "1"));
    ASSERT_TRUE(telvora::testing::waitFor(
        [&] { return heard.contains("t/kept/set") && heard.contains("t/live/set"); }));
    EXPECT_TRUE(heard.value("t/kept/set"));
    EXPECT_FALSE(heard.value("t/live/set"));
    client.stop();
}

// Two clients with one id take the session from each other in turn. A connection that ends at
// once must not start the pause over, or both would hammer the broker for ever.
TEST(MosquittoClient, ASessionTakenOverIsToldAsSuchAndBacksOff)
{
    struct Case {
        int stableMs;
        QList<int> pauses;
        bool takeOverTold; ///< a short connection is told as one taken over
    };
    const Case cases[] = {
        {60000, {40, 80, 160, 320}, true}, // every connection ends at once: the pause grows
        {0, {40, 40, 40, 40}, false},      // each one counts as lasting: it starts over each time
    };
    QTemporaryDir folder;
    testing::Broker broker(folder.path(), testing::freeLocalPort());
    ASSERT_TRUE(broker.start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stableMs);
        MqttSettings settings = localSettings(broker.port(), QStringLiteral("dup-id"));
        settings.firstRetryMs = 40;
        settings.lastRetryMs = 320;
        settings.stableMs = c.stableMs;
        MosquittoClient first(settings);
        MosquittoClient second(settings);
        QString error;
        ASSERT_TRUE(first.setUp(&error) && second.setUp(&error)) << error.toStdString();
        QSignalSpy connected(&first, &MqttClient::connected);
        QList<int> pauses;
        QStringList reasons;
        QObject::connect(&first, &MqttClient::disconnected, [&](const QString& reason) {
            pauses << first.retryMs(); // the pause that has just started
            reasons << reason;
        });
        first.start();
        ASSERT_TRUE(connected.wait(5000));
        second.start();
        ASSERT_TRUE(telvora::testing::waitFor([&] { return pauses.size() >= 5; }, 15000))
            << reasons.join('\n').toStdString();
        first.stop();
        second.stop();
        EXPECT_EQ(pauses.mid(0, 3), c.pauses.mid(0, 3)) << reasons.join('\n').toStdString();
        // mosquitto 2.0 closes the older connection without a reason code, newer brokers send
        // "Session taken over": either way the takeover is told once, with the client id.
        const QStringList told = reasons.filter(QRegularExpression("(taking|took) the session over"));
        EXPECT_EQ(told.size(), c.takeOverTold ? 1 : 0) << reasons.join('\n').toStdString();
        EXPECT_EQ(reasons.filter("\"dup-id\"").size(), c.takeOverTold ? 1 : 0);
        // One report per loss: every connection but maybe the last ended in exactly one.
        EXPECT_GE(reasons.size(), connected.size() - 1);
        EXPECT_LE(reasons.size(), connected.size());
    }
}

// A broker restarted twice within a minute closes two connections in a row that each held for
// a while: that is no takeover by another client, and the log must not say so.
TEST(MosquittoClient, ABrokerRestartedTwiceIsNotToldAsATakeover)
{
    QTemporaryDir folder;
    auto broker = std::make_unique<testing::Broker>(folder.path(), testing::freeLocalPort());
    ASSERT_TRUE(broker->start());
    MqttSettings settings = localSettings(broker->port(), QStringLiteral("restart-test"));
    settings.firstRetryMs = 50;
    settings.stableMs = 300; // a connection that lasted longer was not closed at once
    MosquittoClient client(settings);
    QString error;
    ASSERT_TRUE(client.setUp(&error)) << error.toStdString();
    QSignalSpy connected(&client, &MqttClient::connected);
    QStringList reasons;
    QObject::connect(&client, &MqttClient::disconnected, [&](const QString& reason) { reasons << reason; });
    client.start();
    for (int restart = 1; restart <= 3; ++restart) {
        ASSERT_TRUE(telvora::testing::waitFor([&] { return connected.size() == restart; }, 5000));
        QTest::qWait(600);
        broker->stop();
        broker = std::make_unique<testing::Broker>(folder.path(), broker->port());
        ASSERT_TRUE(broker->start());
    }
    ASSERT_TRUE(telvora::testing::waitFor([&] { return connected.size() == 4; }, 5000));
    EXPECT_EQ(reasons.filter("session").size(), 0) << reasons.join('\n').toStdString();
    EXPECT_EQ(reasons.filter("connection lost").size(), 3) << reasons.join('\n').toStdString();
    client.stop();
}

// The broker's reason code and OpenSSL's reason, never "Unknown error" or "A TLS error occurred".
TEST(MosquittoClient, ARefusedConnectionIsLoggedWithItsReason)
{
    QTemporaryDir folder;
    const QString dir = folder.path();
    ASSERT_TRUE(testing::makeCertificates(dir, "ip", "IP:127.0.0.1"));
    ASSERT_TRUE(testing::makeCertificates(dir, "named", "DNS:broker.example"));
    const QString passwords = QDir(dir).filePath("passwords");
    ASSERT_EQ(QProcess::execute("mosquitto_passwd", {"-b", "-c", passwords, "hall", "s3cret"}), 0);
    struct Case {
        const char* name;
        QString broker; ///< the broker's configuration
        QString caFile; ///< the client's
        QByteArray password;
        const char* reason;
    };
    const Case cases[] = {
        {"wrong password",
         QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(passwords),
         {},
         "wrong",
         "refused: Not authorized (reason code 135)"},
        {"another authority",
         testing::tlsListener(dir, "ip"),
         QDir(dir).filePath("named-ca.pem"),
         {},
         "TLS: OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed"},
        {"another host name",
         testing::tlsListener(dir, "named"),
         QDir(dir).filePath("named-ca.pem"),
         {},
         "TLS: OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Broker broker(dir, testing::freeLocalPort());
        ASSERT_TRUE(broker.start(c.broker));
        MqttSettings settings = localSettings(broker.port(), QStringLiteral("refused-test"));
        settings.caFile = c.caFile;
        if (!c.password.isEmpty()) {
            settings.user = QStringLiteral("hall");
            settings.password = c.password;
        }
        MosquittoClient client(settings);
        QString error;
        ASSERT_TRUE(client.setUp(&error)) << error.toStdString();
        QSignalSpy lost(&client, &MqttClient::disconnected);
        QSignalSpy connected(&client, &MqttClient::connected);
        client.start();
        ASSERT_TRUE(lost.wait(5000));
        const QString reason = lost.first().first().toString();
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
        EXPECT_FALSE(reason.contains("Unknown error")) << reason.toStdString();
        EXPECT_FALSE(reason.contains("A TLS error occurred")) << reason.toStdString();
        EXPECT_TRUE(connected.isEmpty());
        client.stop();
    }
}

// The broker stalls with a publish of ours in flight (its PUBACK never comes), the keep-alive
// ends the connection, and the broker is killed and started again or goes on: libmosquitto
// sends the message in flight again by itself on the new connection. Whatever it does with it,
// every retained topic is there again with its latest payload within 2 s of the new connection.
TEST(MosquittoClient, AfterAStallWithAPublishInFlightEveryTopicComesBack)
{
    struct Case {
        const char* name;
        bool restart; ///< killed and started again; else it goes on after the stall
    };
    const Case cases[] = {{"killed and restarted", true}, {"stalled past the keep-alive, then goes on", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        auto broker = std::make_unique<testing::Broker>(folder.path(), testing::freeLocalPort());
        ASSERT_TRUE(broker->start());
        MqttSettings settings = localSettings(broker->port(), QStringLiteral("stall-test"));
        settings.keepAliveS = 5; // libmosquitto's least
        settings.firstRetryMs = 100;
        settings.lastRetryMs = 400;
        settings.willTopic = QStringLiteral("t/bridge/state");
        settings.willPayload = "offline";
        MosquittoClient client(settings);
        QString error;
        ASSERT_TRUE(client.setUp(&error)) << error.toStdString();
        BridgeConfig config;
        config.port = QStringLiteral("sim0");
        config.modules = {{5, 9600, {}}, {6, 9600, {}}};
        config.topicPrefix = QStringLiteral("t");
        const TopicTree topics(config);
        RetainedPublisher publisher(client, topics, 2);
        ModuleState state;
        state.known = state.online = true;
        state.status = QStringLiteral("Ready");
        publisher.setModule(0, state);
        publisher.setModule(1, state);
        QSignalSpy connected(&client, &MqttClient::connected);
        QSignalSpy lost(&client, &MqttClient::disconnected);
        client.start();
        {
            testing::Subscriber first(broker->port(), QStringLiteral("t/#"));
            ASSERT_TRUE(first.waitFor(QStringLiteral("t/06/line/40"), QStringLiteral("1")));
        }
        broker->pause();
        // Changes while the broker stalls: written to the socket, never acknowledged.
        for (int k = 1; k <= 20; ++k) {
            state.lines.at(size_t(k - 1)).level = 0;
            publisher.setModule(0, state);
        }
        ASSERT_TRUE(telvora::testing::waitFor([&] { return !lost.isEmpty(); }, 20000))
            << "the keep-alive never ended the stalled connection";
        // And while the connection is down.
        state.lines.at(39).level = 0;
        publisher.setModule(0, state);
        ModuleState gone = state;
        gone.online = false;
        publisher.setModule(1, gone);
        if (c.restart) {
            broker->stop();
            broker = std::make_unique<testing::Broker>(folder.path(), broker->port());
            ASSERT_TRUE(broker->start());
        } else {
            broker->resume();
        }
        const int before = int(connected.size());
        ASSERT_TRUE(telvora::testing::waitFor([&] { return connected.size() > before; }, 10000))
            << broker->log().right(2000).toStdString();
        QElapsedTimer clock;
        clock.start();
        testing::Subscriber watcher(broker->port(), QStringLiteral("t/#"));
        const auto upToDate = [&] {
            if (watcher.latest.value("t/bridge/state") != "online" ||
                watcher.latest.value("t/06/availability") != "offline" ||
                watcher.latest.value("t/05/availability") != "online")
                return false;
            for (int k = 1; k <= 40; ++k) {
                const QString expected = k <= 20 || k == 40 ? "0" : "1";
                if (watcher.latest.value(QStringLiteral("t/05/line/%1").arg(k, 2, 10, QLatin1Char('0'))) !=
                    expected)
                    return false;
            }
            return true;
        };
        // Nothing changes after the reconnect: a publisher that waits for the next change stays
        // stale however long it is given. How fast it is back is the chaos run's figure.
        EXPECT_TRUE(telvora::testing::waitFor(upToDate, 8000))
            << "stale " << clock.elapsed() << " ms after the reconnect: " << watcher.lines.join('\n').toStdString()
            << "\n"
            << broker->log().right(30000).toStdString();
        QSignalSpy stopped(&client, &MqttClient::stopped);
        client.stop();
        EXPECT_TRUE(stopped.count() == 1 || stopped.wait(3000));
    }
}

} // namespace
} // namespace telvora::bridge
