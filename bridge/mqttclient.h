#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>

struct mosquitto;
struct mosquitto_message;
typedef struct mqtt5__property mosquitto_property;
class QSocketNotifier;

namespace telvora::bridge {

/// Why libmosquitto would refuse `topic` for a publish, as the rest of a sentence ("has a
/// control character at 5"); empty when it takes it. Topics of at most `maxBytes` (UTF-8).
QString topicRefusal(const QString& topic, int maxBytes = 65535);
/// The same for a client id.
QString clientIdRefusal(const QString& id);

/// A client id for a bus that is its own on every machine: "telvora" and 16 hex digits of a
/// hash of `busKey` and the machine's id, 23 letters and digits as every broker takes them.
QString defaultClientId(const QString& busKey, const QByteArray& machineId);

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
    /// Something the broker refused that does not end the connection (a publish, a
    /// subscription), for the log; once per kind and connection.
    void warning(const QString& text);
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
    /// Only a connection that lasted this long starts the pause over: one the broker drops at
    /// once (another client with our id, a refusal) keeps backing off, and the second of those
    /// in a row is told as a takeover. A broker restarted twice within a minute gets the first
    /// pause again, not a grown one: the bridge is back within seconds.
    int stableMs = 10000;
};

/// The broker connection through libmosquitto (MQTT 5), driven by the Qt event loop: its socket
/// through socket notifiers, its keep-alive through a timer. Only the connect call, whose name
/// lookup may block for seconds, runs in a short-lived thread of its own.
/// The client of a bridge without a broker: never connected, takes nothing.
class NoBrokerClient final : public MqttClient {
    Q_OBJECT
public:
    using MqttClient::MqttClient;
    void start() override {}
    void stop() override { QMetaObject::invokeMethod(this, &MqttClient::stopped, Qt::QueuedConnection); }
    bool isConnected() const override { return false; }
    bool canPublish() const override { return false; }
    bool publish(const QString&, const QByteArray&, bool) override { return false; }
    bool subscribe(const QString&) override { return false; }
};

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

    /// A connect call (name lookup included) is running in its thread.
    bool isConnecting() const { return m_connecting; }

    struct Shared;

private:
    static void onConnect(mosquitto*, void* obj, int rc, int flags, const mosquitto_property* props);
    static void onDisconnect(mosquitto*, void* obj, int rc, const mosquitto_property* props);
    static void onPublish(mosquitto*, void* obj, int mid, int rc, const mosquitto_property* props);
    static void onSubscribe(mosquitto*, void* obj, int mid, int count, const int* granted,
                            const mosquitto_property* props);
    static void onMessage(mosquitto*, void* obj, const mosquitto_message* message,
                          const mosquitto_property* props);
    static void onLog(mosquitto*, void* obj, int level, const char* text);
    static MosquittoClient* owner(void* obj);

    void attempt();
    void connectDone(int rc, int error);
    /// libmosquitto's error `rc` with what it logged about it (OpenSSL's reason for a TLS error).
    QString failureText(int rc, int error = 0);
    /// Why an established connection ended, from the library's error.
    QString lossText(int rc, int error);
    void warnOnce(const QString& kind, const QString& text);
    void watchSocket();
    void unwatchSocket();
    void lostConnection(const QString& reason);
    void finishStop();
    void disconnectNow();
    void updateWriteNotifier();
    void afterIo(int rc);

    MqttSettings m_settings;
    /// The library handle, shared with a connect thread that may outlive this client.
    std::shared_ptr<Shared> m_shared;
    mosquitto* m_mosq = nullptr;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QTimer m_miscTimer;
    QTimer m_retryTimer;
    int m_retryMs;
    QElapsedTimer m_connectedFor;
    /// Why libmosquitto's disconnect callback says the connection ended, for the read error after it.
    QString m_disconnectReason;
    QSet<QString> m_warned;
    /// Connections in a row the broker closed before they lasted `stableMs`.
    int m_quickCloses = 0;
    bool m_connected = false;
    bool m_connecting = false;
    bool m_running = false;
    bool m_stopping = false;
    /// Message ids published and not yet acknowledged, on this connection or an earlier one:
    /// libmosquitto keeps those in flight over a reconnect and sends them again.
    QSet<int> m_unacknowledged;
};

} // namespace telvora::bridge
