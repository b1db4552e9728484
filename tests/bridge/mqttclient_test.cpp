#include "brokerprocess.h"
#include "mqttclient.h"

#include <QSignalSpy>
#include <QTemporaryDir>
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

} // namespace
} // namespace telvora::bridge
