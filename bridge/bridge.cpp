#include "bridge.h"

#include "outsidetext.h"

namespace telvora::bridge {

namespace {

/// A sender of endless distinct bad topics must not grow the memory of what was reported.
constexpr int kMaxReported = 256;

} // namespace

Bridge::Bridge(const BridgeConfig& config, std::unique_ptr<SerialPort> device, MqttClient& client,
               PollerIntervals intervals, Log log, QObject* parent)
    : QObject(parent), m_topics(config), m_client(client),
      m_poller(config.port, config.modules, intervals, std::move(device)),
      m_publisher(client, m_topics, int(config.modules.size())), m_log(std::move(log))
{
    connect(&m_poller, &BusPoller::moduleChanged, this,
            [this](int index) { m_publisher.setModule(index, m_poller.state(index)); });
    connect(&m_poller, &BusPoller::note, this, [this](const QString& text) { m_log(text); });
    connect(&m_publisher, &RetainedPublisher::refused, this, [this](const QString& text) { m_log(text); });
    connect(&m_client, &MqttClient::connected, this,
            [this] { m_log(QStringLiteral("connected to the broker")); });
    connect(&m_client, &MqttClient::disconnected, this,
            [this](const QString& reason) { m_log(QStringLiteral("broker: %1").arg(reason)); });
    connect(&m_client, &MqttClient::message, this, &Bridge::onMessage);
    connect(&m_client, &MqttClient::stopped, this, &Bridge::finished);
}

void Bridge::start()
{
    m_poller.start();
    m_client.start();
}

void Bridge::stop()
{
    if (std::exchange(m_stopping, true))
        return;
    m_poller.stop();
    if (m_client.isConnected())
        m_publisher.goOffline();
    m_client.stop();
}

void Bridge::onMessage(const QString& topic, const QByteArray& payload, bool retained)
{
    if (m_stopping)
        return;
    if (topic == m_topics.discoveryStatus()) {
        if (payload == "online")
            m_publisher.republishDiscovery();
        return;
    }
    if (retained) {
        // A kept command would switch again at every restart of the bridge.
        ignore(QStringLiteral("retained ") + topic,
               QStringLiteral("%1: a retained command is ignored").arg(outsideText(topic)));
        return;
    }
    QString why;
    const std::optional<LineCommand> command = m_topics.parseCommand(topic, payload, &why);
    if (!command) {
        ignore(topic + QLatin1Char('\n') + why,
               QStringLiteral("%1: ignored, %2").arg(outsideText(topic), why));
        return;
    }
    if (!m_poller.request(*command, &why))
        ignore(topic + QLatin1Char('\n') + why,
               QStringLiteral("%1: ignored, %2").arg(outsideText(topic), why));
}

void Bridge::ignore(const QString& key, const QString& text)
{
    if (m_reported.contains(key))
        return;
    if (m_reported.size() == kMaxReported) {
        m_log(QStringLiteral("further ignored commands are not reported"));
        m_reported.insert(key);
        return;
    }
    if (m_reported.size() > kMaxReported)
        return;
    m_reported.insert(key);
    m_log(text);
}

} // namespace telvora::bridge
