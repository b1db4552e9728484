#include "bridge/bridge.h"

#include "bridge/listenaddress.h"
#include "bridge/modbusserver.h"

#include "protocol/outsidetext.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <limits>

namespace telvora::bridge {

namespace {

struct BridgeText {
    Q_DECLARE_TR_FUNCTIONS(BridgeText)
};

/// An ignored command is reported once a minute per topic and reason.
constexpr qint64 kReportPeriodMs = 60 * 1000;
/// Distinct reports within one minute: a flood of distinct bad topics is reported this far,
/// then once as a flood, and the memory stays a few hundred kilobytes.
constexpr int kMaxReportsPerPeriod = 1000;
const QString kFloodKey = QStringLiteral("\nflood");

/// A note of the poller as one log line. The port's messages are the program's own words,
/// written for a window with '\n' between their paragraphs and outside text (a port name)
/// escaped where it was put in: the paragraphs are joined with a space. A control character
/// still left came from outside (an error text of the system's) and is escaped.
QString logLine(const QString& note)
{
    QStringList paragraphs = note.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& paragraph : paragraphs)
        paragraph = outsideText(paragraph, std::numeric_limits<qsizetype>::max());
    return paragraphs.join(QLatin1Char(' '));
}

} // namespace

Bridge::Bridge(const BridgeConfig& config, std::unique_ptr<SerialPort> device, MqttClient& client,
               PollerIntervals intervals, Log log, QObject* parent)
    : QObject(parent), m_topics(config), m_client(client),
      m_poller(config.port, config.modules, intervals, std::move(device)),
      m_publisher(client, m_topics, int(config.modules.size())), m_log(std::move(log))
{
    connect(&m_poller, &BusPoller::moduleChanged, this,
            [this](int index) { m_publisher.setModule(index, m_poller.state(index)); });
    connect(&m_poller, &BusPoller::note, this, [this](const QString& text) { m_log(logLine(text)); });
    connect(&m_publisher, &RetainedPublisher::refused, this, [this](const QString& text) { m_log(text); });
    connect(&m_client, &MqttClient::connected, this,
            [this] { m_log(BridgeText::tr("connected to the broker")); });
    connect(&m_client, &MqttClient::disconnected, this,
            [this](const QString& reason) { m_log(BridgeText::tr("broker: %1").arg(reason)); });
    connect(&m_client, &MqttClient::warning, this,
            [this](const QString& text) { m_log(BridgeText::tr("broker: %1").arg(text)); });
    connect(&m_client, &MqttClient::message, this, &Bridge::onMessage);
    m_clock = [] {
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    };
    connect(&m_client, &MqttClient::stopped, this, &Bridge::finished);
    if (config.modbus) {
        ModbusSettings settings;
        QString why;
        if (const auto listen = parseListenAddress(config.modbus->listen, &why)) {
            settings.address = listen->first;
            settings.port = listen->second;
        }
        settings.maxClients = config.modbus->maxClients;
        settings.idleMs = config.modbus->idleSeconds * 1000;
        m_modbus = std::make_unique<ModbusServer>(m_poller, settings, m_log);
    }
}

Bridge::~Bridge() = default;

bool Bridge::listen(QString* error)
{
    return !m_modbus || m_modbus->listen(error);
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
    if (m_modbus)
        m_modbus->close();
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
               BridgeText::tr("%1: a retained command is ignored").arg(outsideText(topic)));
        return;
    }
    QString why;
    const std::optional<LineCommand> command = m_topics.parseCommand(topic, payload, &why);
    if (!command) {
        ignore(topic + QLatin1Char('\n') + why,
               BridgeText::tr("%1: ignored, %2").arg(outsideText(topic), why));
        return;
    }
    Wording refused;
    if (!m_poller.request(*command, &refused)) {
        why = refused.translated();
        ignore(topic + QLatin1Char('\n') + why,
               BridgeText::tr("%1: ignored, %2").arg(outsideText(topic), why));
    }
}

void Bridge::ignore(const QString& key, const QString& text)
{
    const qint64 now = m_clock();
    // What was reported a minute ago is forgotten: a sender of endless distinct topics grows
    // the memory by one minute's worth at most.
    while (!m_reportOrder.empty() && now - m_reportOrder.front().first >= kReportPeriodMs) {
        const auto& [at, oldKey] = m_reportOrder.front();
        if (m_reported.value(oldKey, -1) == at)
            m_reported.remove(oldKey);
        m_reportOrder.pop_front();
    }
    if (m_reported.contains(key))
        return;
    if (m_reported.size() >= kMaxReportsPerPeriod) {
        if (m_reported.contains(kFloodKey))
            return;
        m_reported.insert(kFloodKey, now);
        m_reportOrder.emplace_back(now, kFloodKey);
        m_log(BridgeText::tr("more than %1 distinct commands ignored within a minute; the rest of them "
                             "are not reported")
                  .arg(kMaxReportsPerPeriod));
        return;
    }
    m_reported.insert(key, now);
    m_reportOrder.emplace_back(now, key);
    m_log(text);
}

} // namespace telvora::bridge
