#pragma once

#include "bridge/metrics.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QWebSocketServer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;

namespace telvora::bridge {

class BusPoller;
class MqttClient;
class ModbusServer;
struct BridgeConfig;
struct HttpConfig;

struct WebSettings {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8080;
    QByteArray token; ///< empty: nobody switches from the web
    std::optional<QSslConfiguration> tls;
    int maxClients = 32;
    /// An HTTP connection without a request, or a viewer without an answer to its pings, is
    /// closed after this.
    int idleMs = 60000;
    /// Viewers get the figures this often, whether or not a line changed; the page calls the
    /// bridge gone after a few periods without a word.
    int refreshMs = 1000;
    /// A viewer whose unread updates pass this is dropped.
    qint64 maxBacklogBytes = 256 * 1024;
};

/// The settings `http` names: its token and TLS files read (a relative name in
/// `credentialsDir` when there is one); nullopt with `error` naming the key otherwise.
std::optional<WebSettings> webSettings(const HttpConfig& http, const QString& credentialsDir, QString* warning,
                                       QString* error);

/// The bridge's web face: the bus as a live page (its updates through a WebSocket), as JSON
/// (/api/bus) and as Prometheus metrics (/metrics); switching from the page with the token
/// (POST /api/switch through the poller's queue). Plain HTTP/1.1 read by hand on Qt's sockets,
/// so that every byte taken from a client is bounded; the WebSocket protocol is Qt's.
class WebFace final : public QObject {
    Q_OBJECT
public:
    using Header = QPair<QByteArray, QByteArray>;
    using Headers = QList<Header>;
    using Log = std::function<void(const QString& line)>;

    WebFace(const BridgeConfig& config, BusPoller& poller, MqttClient* broker, ModbusServer* modbus,
            WebSettings settings, Log log, QObject* parent = nullptr);
    ~WebFace() override;

    bool listen(QString* error);
    /// The port listened on (the one the system chose for port 0).
    quint16 port() const;
    /// Closes every connection and stops listening.
    void close();
    int clientCount() const;

    QByteArray busJson() const;
    QByteArray metrics() const;

private:
    struct Client;
    struct Viewer;
    struct Request;

    void onNewConnection();
    void serve(quint64 id);
    void handle(Client& client, const Request& request);
    void respond(Client& client, int status, const QByteArray& type, const QByteArray& body,
                 const Headers& extra = {});
    void switchLine(Client& client, const Request& request);
    bool authorised(const Request& request) const;
    void refuse(Client& client, int status, const QString& why);
    void upgrade(quint64 id);
    void pruneUpgrading();
    void onWebSocket();
    void push();
    void pushSoon();
    void dropClient(quint64 id);
    void dropViewer(quint64 id, const QString& why);
    void heartbeat();
    /// Says so in the log at most once a minute, with how many came meanwhile.
    void logMalformed(const QString& peer, const QString& why);

    const BridgeConfig& m_config;
    BusPoller& m_poller;
    MqttClient* m_broker;
    ModbusServer* m_modbus;
    WebSettings m_settings;
    Log m_log;
    std::unique_ptr<QTcpServer> m_server;
    QWebSocketServer m_webSockets;
    quint64 m_nextId = 1;
    std::map<quint64, std::unique_ptr<Client>> m_clients;
    std::map<quint64, std::unique_ptr<Viewer>> m_viewers;
    /// Connections handed to the WebSocket server for its handshake.
    QList<QPointer<QTcpSocket>> m_upgrading;
    QTimer m_refresh;
    QTimer m_soon;
    QTimer m_heartbeat;
    QElapsedTimer m_uptime;
    qint64 m_brokerSinceMs = 0;
    bool m_brokerEverUp = false;
    quint64 m_reconnects = 0;
    quint64 m_malformed = 0;
    quint64 m_malformedUnlogged = 0;
    qint64 m_malformedLoggedAt = -1;
    quint64 m_refused = 0;
    bool m_saidFull = false;
    quint64 m_droppedViewers = 0;
};

} // namespace telvora::bridge
