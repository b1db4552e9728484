#pragma once

#include "bridge/buspoller.h"
#include "bridge/mqttclient.h"
#include "bridge/topics.h"

#include <QHash>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>

namespace telvora::bridge {

class ModbusServer;

/// One bus on one broker: the poller's module states become retained topics, `/set` messages
/// become switch requests; and, when configured, the bus as a Modbus TCP server.
class Bridge final : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString& line)>;

    Bridge(const BridgeConfig& config, std::unique_ptr<SerialPort> device, MqttClient& client,
           PollerIntervals intervals, Log log, QObject* parent = nullptr);
    ~Bridge() override;

    /// Opens the Modbus server's port, when the configuration has one.
    bool listen(QString* error);

    void start();
    /// `offline` on the bridge's state, a clean disconnect, then `finished()`.
    void stop();

    /// Replaces the monotonic clock of the ignored commands' report (tests).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    BusPoller& poller() { return m_poller; }
    ModbusServer* modbus() { return m_modbus.get(); }
    RetainedPublisher& publisher() { return m_publisher; }
    const TopicTree& topics() const { return m_topics; }

signals:
    void finished();

private:
    void onMessage(const QString& topic, const QByteArray& payload, bool retained);
    void ignore(const QString& key, const QString& text);

    TopicTree m_topics;
    MqttClient& m_client;
    BusPoller m_poller;
    RetainedPublisher m_publisher;
    Log m_log;
    /// Ignored commands reported in the last minute, by topic and reason, with when; oldest first
    /// in `m_reportOrder`, so that the memory lasts a minute and no longer.
    QHash<QString, qint64> m_reported;
    std::deque<std::pair<qint64, QString>> m_reportOrder;
    std::function<qint64()> m_clock;
    /// After the poller: it goes first.
    std::unique_ptr<ModbusServer> m_modbus;
    bool m_stopping = false;
};

} // namespace telvora::bridge
