#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

struct mosquitto;
struct mosquitto_message;
class QSocketNotifier;

namespace telvora::bridge {

/// Why libmosquitto would refuse `topic` for a publish, as the rest of a sentence ("has a
/// control character at 5"); empty when it takes it. Topics of at most `maxBytes` (UTF-8).
QString topicRefusal(const QString& topic, int maxBytes = 65535);
/// The same for a client id.
QString clientIdRefusal(const QString& id);

/// What the bridge needs of an MQTT connection. Implementations keep themselves connected
/// and never queue without bound: `canPublish()` is false while the connection is down or its
/// output has not drained, and `writable()` says when to try again.
class MqttClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MqttClient() override = default;

    /// Connects, and reconnects after every loss until stop().
    virtual void start() = 0;
    /// Disconnects cleanly once what was published is acknowledged (the last will is not
    /// sent); `stopped()` follows.
    virtual void stop() = 0;
    virtual bool isConnected() const = 0;
    virtual bool canPublish() const = 0;
    /// At-least-once; false when the message was not taken.
    virtual bool publish(const QString& topic, const QByteArray& payload, bool retain) = 0;
    virtual bool subscribe(const QString& filter) = 0;

signals:
    void connected();
    /// The connection is down; `reason` for the log.
    void disconnected(const QString& reason);
    /// Output drained: publishing may go on.
    void writable();
    void message(const QString& topic, const QByteArray& payload, bool retained);
    /// stop() has finished.
    void stopped();
};

struct MqttSettings {
    QString host;
    int port = 1883;
    QString clientId;
    QString caFile;
    QString user;
    QByteArray password;
    QString willTopic;
    QByteArray willPayload;
    int keepAliveS = 30;
    int firstRetryMs = 1000;
    int lastRetryMs = 30000;
};

/// The broker connection through libmosquitto, driven by the Qt event loop: its socket through
/// socket notifiers, its keep-alive through a timer; no thread of its own.
class MosquittoClient final : public MqttClient {
    Q_OBJECT
public:
    explicit MosquittoClient(MqttSettings settings, QObject* parent = nullptr);
    ~MosquittoClient() override;

    /// False with `error` when the settings cannot be used (TLS files, library).
    bool setUp(QString* error);

    void start() override;
    void stop() override;
    bool isConnected() const override { return m_connected; }
    bool canPublish() const override;
    bool publish(const QString& topic, const QByteArray& payload, bool retain) override;
    bool subscribe(const QString& filter) override;

    /// The pause before the next connection attempt, as set when the last one failed.
    int retryMs() const { return m_retryTimer.interval(); }

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);

    void attempt();
    void watchSocket();
    void unwatchSocket();
    void lostConnection(const QString& reason);
    void finishStop();
    void disconnectNow();
    void updateWriteNotifier();
    void afterIo(int rc);

    MqttSettings m_settings;
    mosquitto* m_mosq = nullptr;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QTimer m_miscTimer;
    QTimer m_retryTimer;
    int m_retryMs;
    bool m_connected = false;
    bool m_running = false;
    bool m_stopping = false;
    /// Messages published on this connection and not yet acknowledged.
    int m_unacknowledged = 0;
};

} // namespace telvora::bridge
