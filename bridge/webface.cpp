/*
 * Serves a web page, a JSON API, a metrics text and a WebSocket feed through one listening TCP
 * port, plain or TLS, for the modules a BusPoller polls. A connection starts as a Client whose
 * buffered bytes serve() cuts into requests; handle() answers them at once, except an accepted
 * switch, which waits for the poller's callback. A GET of /ws that asks for a WebSocket leaves the
 * clients, waits in m_upgrading during its handshake and becomes a Viewer, fed by push().
 * Callbacks hold ids from one shared counter, not pointers, and look them up again, so a late one
 * for a dropped connection finds nothing. webSettings() makes the settings the constructor takes,
 * listen() opens the port, and close() ends every connection.
 */
#include "bridge/webface.h"

#include "bridge/bridgeconfig.h"
#include "bridge/buspoller.h"
#include "bridge/listenaddress.h"
#include "bridge/modbusserver.h"
#include "bridge/mqttclient.h"
#include "protocol/outsidetext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>

namespace telvora::bridge {

namespace {

struct WebText {
    Q_DECLARE_TR_FUNCTIONS(WebText)
};

/// Why a request is refused: its client reads it in English (JSON), the log in the reader's language.
Wording refusal(const char* source, QStringList args = {})
{
    // The context name must match the one in the callers' QT_TRANSLATE_NOOP, or the translation is
    // not found.
    return Wording("WebText", source, std::move(args));
}

/// A request's line and headers; a longer head is refused.
constexpr qint64 kMaxHeadBytes = 8 * 1024;
/// A request's body: only a switch request has one, a few dozen bytes.
constexpr qint64 kMaxBodyBytes = 1024;
/// What a viewer may send: nothing but control frames is expected.
constexpr quint64 kMaxViewerMessage = 1024;
// At most one malformed request is logged in this period; the others are only counted.
constexpr int kLogPeriodMs = 60 * 1000;

// A status missing from the list still gives a well-formed status line, with "Error" as its text.
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Error";
    }
}

// Built as a JSON document rather than by joining strings, so quotes inside the reason, as in the
// 400 text of switchLine(), are escaped.
QByteArray errorJson(const QString& why)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), why}}).toJson(QJsonDocument::Compact);
}

/// The page's files, from the program's resources.
struct Asset {
    // Compared whole with the request's path, from which serve() has already cut the query:
    // "/app.js?v=2" arrives here as "/app.js".
    const char* path;
    const char* resource;
    const char* type;
};
// A request's path is only compared with this table and never becomes a file name, so a new page
// file needs an entry here to be served.
constexpr Asset kAssets[] = {
    {"/", ":/telvora-web/index.html", "text/html; charset=utf-8"},
    {"/app.js", ":/telvora-web/app.js", "text/javascript; charset=utf-8"},
    {"/style.css", ":/telvora-web/style.css", "text/css; charset=utf-8"},
};

QByteArray resource(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Equal without telling through its time how much of a guess was right.
bool sameSecret(const QByteArray& a, const QByteArray& b)
{
    // Must come first: the loop indexes both arrays by the size of a, and would read past the end
    // of a shorter b.
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of every byte and never leaves early: 'a' against 'c' gives 0x61
    // ^ 0x63 = 0x02, which stays set whatever follows.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString peerText(const QTcpSocket* socket)
{
    return socket->peerAddress().toString();
}

/// Hands over a connection at once, TLS or not: with TLS it is counted and timed from its first
/// byte, the handshake included, like any other.
class Listener final : public QTcpServer {
public:
    explicit Listener(std::optional<QSslConfiguration> tls) : m_tls(std::move(tls)) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (!m_tls)
            return QTcpServer::incomingConnection(descriptor);
        // A child of the listener until onNewConnection() takes it over, so one still queued when
        // the listener goes is deleted with it.
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The certificate and key have to be in place before the handshake starts on the next
        // line.
        socket->setSslConfiguration(*m_tls);
        socket->startServerEncryption();
        // Queued while the handshake is still running. No decrypted bytes exist yet, so the first
        // serve() finds nothing to do and readyRead brings it back later.
        addPendingConnection(socket);
    }

private:
    // Empty for plain HTTP.
    std::optional<QSslConfiguration> m_tls;
};

} // namespace

// Gives nothing at the first setting that cannot be used. An empty http.tokenFile leaves the token
// empty, which turns switching off; an empty http.certFile leaves tls unset, and the port then
// speaks plain HTTP.
std::optional<WebSettings> webSettings(const HttpConfig& http, const QString& credentialsDir, QString* warning,
                                       QString* error)
{
    WebSettings settings;
    QString why;
    const auto listen = parseListenAddress(http.listen, &why);
    if (!listen) {
        *error = WebText::tr("http.listen: %1 %2").arg(outsideText(http.listen), why);
        return std::nullopt;
    }
    settings.address = listen->first;
    settings.port = listen->second;
    settings.maxClients = http.maxClients;
    if (!http.tokenFile.isEmpty()) {
        const std::optional<QByteArray> token =
            readSecretFile(QStringLiteral("http.tokenFile"), WebText::tr("token"),
                           credentialPath(http.tokenFile, credentialsDir), warning, error);
        if (!token)
            return std::nullopt;
        settings.token = *token;
    }
    if (!http.certFile.isEmpty()) {
        const QString certPath = credentialPath(http.certFile, credentialsDir);
        // A file that is missing and one without certificates both give an empty list, hence one
        // message for both. The server's own certificate has to come first in the file, followed
        // by its issuers.
        const QList<QSslCertificate> chain = QSslCertificate::fromPath(certPath, QSsl::Pem);
        if (chain.isEmpty()) {
            *error = WebText::tr("http.certFile: %1 holds no PEM certificate").arg(outsideText(certPath));
            return std::nullopt;
        }
        const QString keyPath = credentialPath(http.keyFile, credentialsDir);
        QFile keyFile(keyPath);
        // The size limit keeps readAll() from loading some large file named by mistake.
        if (!keyFile.open(QIODevice::ReadOnly) || keyFile.size() > 64 * 1024) {
            *error = WebText::tr("http.keyFile: %1 cannot be read").arg(outsideText(keyPath));
            return std::nullopt;
        }
        const QByteArray pem = keyFile.readAll();
        QSslKey key;
        // QSslKey has to be told the algorithm, so each is tried until one parses: for an EC key
        // the RSA attempt gives a null key, the EC one succeeds and DSA is not tried. No
        // passphrase is passed, so an encrypted key stays null and is reported below.
        for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
            key = QSslKey(pem, algorithm, QSsl::Pem);
            if (!key.isNull())
                break;
        }
        if (key.isNull()) {
            *error = WebText::tr("http.keyFile: %1 holds no unencrypted PEM private key")
                         .arg(outsideText(keyPath));
            return std::nullopt;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
        // Clients are not asked for a certificate of their own; the right to switch rests on the
        // token.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        settings.tls = tls;
    }
    return settings;
}

// Lives only as long as the handle() call it is passed to, so the callback of a switch copies the
// values it needs.
struct WebFace::Request {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; ///< names in lower case
    QByteArray body;
    bool keepAlive = true;
};

// Owned by m_clients, but it does not own its socket, which has no parent: dropClient() deletes
// that, or upgrade() hands it on.
struct WebFace::Client {
    quint64 id = 0;
    QTcpSocket* socket = nullptr;
    // Restarted by each whole request and stopped while a switch is pending. Bytes of an
    // unfinished request do not extend it, so a client that sends very slowly is dropped too.
    QTimer idle;
    bool waiting = false; ///< a switch request awaits the module
    // Set when no further request is to be read; serve() stops at it, and refuse() and the switch
    // callback then announce and carry out the close.
    bool closing = false;
};

struct WebFace::Viewer {
    quint64 id = 0;
    QWebSocket* socket = nullptr;
    // Taken from m_uptime, not the wall clock, so setting the system's time drops nobody.
    qint64 lastHeardMs = 0;
};

// The WebSocket server never listens by itself; upgrade() hands it connections. NonSecureMode
// therefore holds with TLS as well, because what it reads from a QSslSocket is already decrypted.
WebFace::WebFace(const BridgeConfig& config, BusPoller& poller, MqttClient* broker, ModbusServer* modbus,
                 WebSettings settings, Log log, QObject* parent)
    : QObject(parent), m_config(config), m_poller(poller), m_broker(broker), m_modbus(modbus),
      m_settings(std::move(settings)), m_log(std::move(log)),
      m_webSockets(QStringLiteral("telvora-bridge"), QWebSocketServer::NonSecureMode)
{
    m_uptime.start();
    // A connection loses its idle timer when it is upgraded; this limit takes over until the
    // handshake is done.
    m_webSockets.setHandshakeTimeout(m_settings.idleMs);
    connect(&m_webSockets, &QWebSocketServer::newConnection, this, &WebFace::onWebSocket);
    connect(&m_poller, &BusPoller::moduleChanged, this, &WebFace::pushSoon);
    if (m_broker) {
        connect(m_broker, &MqttClient::connected, this, [this] {
            // The first connection is not a reconnect: after three connected signals m_reconnects
            // is 2.
            if (std::exchange(m_brokerEverUp, true))
                ++m_reconnects;
            m_brokerSinceMs = QDateTime::currentMSecsSinceEpoch();
            pushSoon();
        });
        connect(m_broker, &MqttClient::disconnected, this, [this] {
            // Both handlers set this, so it marks the last change in either direction; busJson()
            // sends it as the broker's "since".
            m_brokerSinceMs = QDateTime::currentMSecsSinceEpoch();
            pushSoon();
        });
    }
    m_soon.setSingleShot(true);
    connect(&m_soon, &QTimer::timeout, this, &WebFace::push);
    connect(&m_refresh, &QTimer::timeout, this, &WebFace::push);
    connect(&m_heartbeat, &QTimer::timeout, this, &WebFace::heartbeat);
}

WebFace::~WebFace()
{
    // The clients' sockets have no parent and would outlive this object otherwise.
    close();
}

bool WebFace::listen(QString* error)
{
    m_server = std::make_unique<Listener>(m_settings.tls);
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &WebFace::onNewConnection);
    if (!m_server->listen(m_settings.address, m_settings.port)) {
        *error = WebText::tr("http.listen: cannot listen on %1 port %2: %3")
                     .arg(m_settings.address.toString())
                     .arg(m_settings.port)
                     .arg(m_server->errorString());
        return false;
    }
    // Only the interval is set here; onWebSocket() starts the timer with the first viewer.
    m_refresh.setInterval(m_settings.refreshMs);
    // With idleMs at 30000 a ping goes out every 10000 ms, so one lost pong does not cost a viewer
    // its place. For idleMs below 3 the division gives 0, which would fire on every pass of the
    // event loop; max() makes it 1.
    m_heartbeat.start(std::max(1, m_settings.idleMs / 3));
    return true;
}

// The port really bound, which differs from the configured one when that is 0 and the system
// picks. It is 0 before listen().
quint16 WebFace::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

// May run more than once, since a second call finds everything empty. The listener closes before
// the connections are dropped, so no new ones come in meanwhile.
void WebFace::close()
{
    m_refresh.stop();
    m_heartbeat.stop();
    m_soon.stop();
    if (m_server)
        m_server->close();
    // Takes the first entry each time because dropClient() erases it; a plain loop over the map
    // would go on with an invalid iterator. The viewers below follow the same rule.
    while (!m_clients.empty())
        dropClient(m_clients.begin()->first);
    while (!m_viewers.empty())
        dropViewer(m_viewers.begin()->first, QString());
    // Connections in the middle of a handshake are in neither map, so they are released
    // separately.
    for (const QPointer<QTcpSocket>& socket : std::as_const(m_upgrading)) {
        if (socket)
            socket->deleteLater();
    }
    m_upgrading.clear();
}

// Everything that counts against maxClients: two clients, one viewer and one handshake under way
// make 4. An upgrade whose connection has closed no longer counts, even before pruneUpgrading()
// removes it.
int WebFace::clientCount() const
{
    int upgrading = 0;
    for (const QPointer<QTcpSocket>& socket : m_upgrading)
        upgrading += socket && socket->state() == QAbstractSocket::ConnectedState;
    return int(m_clients.size() + m_viewers.size()) + upgrading;
}

// Also runs on each heartbeat, so failed handshakes are cleared even when nobody new connects.
void WebFace::pruneUpgrading()
{
    // A handshake that failed or took too long leaves its connection closed, and ours to delete.
    m_upgrading.removeIf([](const QPointer<QTcpSocket>& socket) {
        if (!socket)
            return true;
        if (socket->state() == QAbstractSocket::ConnectedState)
            return false;
        socket->deleteLater();
        return true;
    });
}

void WebFace::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        pruneUpgrading();
        // With maxClients at 10 the tenth connection finds a count of 9 and is taken; the eleventh
        // finds 10 and is refused.
        if (clientCount() >= m_settings.maxClients) {
            ++m_refused;
            // Logged once per full spell: dropClient() and dropViewer() clear the flag when the
            // count falls below the limit again.
            if (!std::exchange(m_saidFull, true))
                m_log(WebText::tr("web: %1 connections already (http.maxClients); more are turned away until "
                                  "some close")
                          .arg(m_settings.maxClients));
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n"
                          "Retry-After: 5\r\n\r\n");
            // Closes after the pending answer is written, not at once. If the socket is closed
            // already, its disconnected signal came before the connect below, and the timer
            // deletes it.
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // One that does not take its answer goes anyway.
            QTimer::singleShot(1000, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            continue;
        }
        // Takes the socket away from the listener, which would delete it along with itself.
        socket->setParent(nullptr);
        // Caps unread input at 8192 + 1024 = 9216 bytes. serve() only peeks until a request is
        // whole and leaves later ones unread while a switch is pending; what exceeds the cap stays
        // with TCP.
        socket->setReadBufferSize(kMaxHeadBytes + kMaxBodyBytes);
        auto client = std::make_unique<Client>();
        const quint64 id = m_nextId++;
        client->id = id;
        client->socket = socket;
        client->idle.setSingleShot(true);
        client->idle.setInterval(m_settings.idleMs);
        connect(&client->idle, &QTimer::timeout, this, [this, id] { dropClient(id); });
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { serve(id); });
        // The drop waits for the next pass of the event loop, because disconnected can be emitted
        // from inside serve() or handle(), which still hold a reference to this Client.
        connect(socket, &QTcpSocket::disconnected, this, [this, id] {
            QTimer::singleShot(0, this, [this, id] { dropClient(id); });
        });
        client->idle.start();
        m_clients.emplace(id, std::move(client));
        // Bytes may have come before readyRead was connected, and no new signal would announce
        // them.
        serve(id);
    }
}

// Reads as many whole requests as the buffer holds. It runs on each readyRead, once for a new
// connection, and again after a switch is answered.
void WebFace::serve(quint64 id)
{
    const auto it = m_clients.find(id);
    if (it == m_clients.end())
        return;
    Client& c = *it->second;
    // Stops while a switch is pending, since HTTP/1.1 answers must leave in the order of their
    // requests.
    while (!c.waiting && !c.closing && c.socket->bytesAvailable() > 0) {
        // Peeked, not read: an unfinished request stays in the buffer for the next readyRead, and
        // an upgrade request must still be there for the WebSocket server.
        const QByteArray data = c.socket->peek(c.socket->bytesAvailable());
        const qsizetype end = data.indexOf("\r\n\r\n");
        const auto malformed = [&](int status, const Wording& why) {
            logMalformed(peerText(c.socket), why.translated());
            respond(c, status, "application/json", errorJson(why.english()), {{"Connection", "close"}});
            c.closing = true;
            c.socket->disconnectFromHost();
        };
        if (end < 0) {
            // No blank line yet. Below 8192 bytes the rest may still come; from there on the head
            // is too long in any case.
            if (data.size() >= kMaxHeadBytes)
                malformed(431, refusal(QT_TRANSLATE_NOOP("WebText", "a request head longer than %1 bytes"),
                                       {QString::number(kMaxHeadBytes)}));
            return;
        }
        // The buffer holds more than the largest head, so a finished head can still exceed the
        // limit, for instance one that ends at byte 8500.
        if (end > kMaxHeadBytes)
            return malformed(431, refusal(QT_TRANSLATE_NOOP("WebText", "a request head longer than %1 bytes"),
                                          {QString::number(kMaxHeadBytes)}));
        // Every line of the head ends in CR LF.
        QList<QByteArray> lines = data.left(end + 2).split('\n');
        // The text ends in a line feed, so split() leaves an empty last piece: "GET /
        // HTTP/1.1\r\nHost: a\r\n" gives two lines and "".
        lines.removeLast();
        Request request;
        const QList<QByteArray> first = lines.first().chopped(1).split(' ');
        if (!lines.first().endsWith('\r') || first.size() != 3 || !first.at(1).startsWith('/') ||
            (first.at(2) != "HTTP/1.1" && first.at(2) != "HTTP/1.0"))
            return malformed(400, refusal(QT_TRANSLATE_NOOP("WebText", "not an HTTP/1.x request line")));
        request.method = first.at(0);
        // Drops the query and keeps percent signs encoded, so "/api/bus?x=1" becomes "/api/bus"
        // while "/api%2Fbus" matches nothing.
        request.path = QUrl::fromEncoded(first.at(1)).path(QUrl::FullyEncoded).toLatin1();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray& line = lines.at(i);
            const qsizetype colon = line.indexOf(':');
            // Refuses a line without CR, one with no colon or no name, a continuation line that
            // starts with a space or tab, and a name with a space such as "Host : a".
            if (!line.endsWith('\r') || colon <= 0 || line.at(0) == ' ' || line.at(0) == '\t' ||
                line.left(colon).contains(' '))
                return malformed(400, refusal(QT_TRANSLATE_NOOP("WebText", "a malformed header line")));
            // Names are case-insensitive in HTTP and are looked up below in lower case. The split
            // is at the first colon, so "Host: a:80" keeps its port.
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const QByteArray connection = request.headers.value("connection").toLower();
        // HTTP/1.1 keeps the connection unless told to close; HTTP/1.0 closes it unless asked to
        // keep it.
        request.keepAlive = first.at(2) == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
        // Only Content-Length tells this parser where a body ends; chunks left unread would be
        // taken for the next request.
        if (request.headers.contains("transfer-encoding"))
            return malformed(501,
                             refusal(QT_TRANSLATE_NOOP("WebText", "a body in chunks (Transfer-Encoding)")));
        qint64 bodyBytes = 0;
        if (request.headers.contains("content-length")) {
            const QByteArray length = request.headers.value("content-length");
            // At most nine digits, so the largest value is 999999999 and the conversion cannot
            // overflow. Signs, inner spaces and an empty value are refused: "+5" is a 400.
            bool ok = !length.isEmpty() && length.size() <= 9;
            for (char ch : length)
                ok = ok && ch >= '0' && ch <= '9';
            if (!ok)
                return malformed(400,
                                 refusal(QT_TRANSLATE_NOOP("WebText", "a Content-Length that is no number")));
            bodyBytes = length.toLongLong();
            if (bodyBytes > kMaxBodyBytes)
                return malformed(413, refusal(QT_TRANSLATE_NOOP("WebText", "a body longer than %1 bytes"),
                                              {QString::number(kMaxBodyBytes)}));
        }
        // The 4 is the blank line's CR LF CR LF. Nothing has been consumed, so the next readyRead
        // parses the head again from its start.
        if (data.size() < end + 4 + bodyBytes)
            return; // the rest of the body is on its way
        const QByteArray upgradeTo = request.headers.value("upgrade").toLower();
        // A GET of /ws without the Upgrade header, or with a body, goes on to handle() and ends
        // there as a 404.
        if (request.method == "GET" && request.path == "/ws" && upgradeTo == "websocket" && bodyBytes == 0) {
            // A page of another site may not read the bus through the visitor's browser.
            const QByteArray origin = request.headers.value("origin");
            if (!origin.isEmpty() && QUrl::fromEncoded(origin).authority().toLatin1() != request.headers.value("host")) {
                c.socket->read(end + 4);
                respond(c, 403, "application/json", errorJson(QStringLiteral("a page of another origin")),
                        {{"Connection", "close"}});
                c.closing = true;
                c.socket->disconnectFromHost();
                return;
            }
            // The WebSocket server reads the request itself.
            return upgrade(id);
        }
        c.socket->read(end + 4);
        request.body = c.socket->read(bodyBytes);
        // Before handle(), because an accepted switch stops this timer for its wait; started
        // afterwards, it could drop the client before the module answers.
        c.idle.start();
        handle(c, request);
    }
}

void WebFace::handle(Client& c, const Request& request)
{
    const Headers close =
        request.keepAlive ? Headers{} : Headers{{"Connection", "close"}};
    // Answers and, if the request does not keep the connection, closes it once the answer is
    // written. The switch path does not use it, as its answer may come later.
    const auto answer = [&](int status, const QByteArray& type, const QByteArray& body,
                            Headers extra = {}) {
        respond(c, status, type, body, extra + close);
        if (!request.keepAlive) {
            c.closing = true;
            c.socket->disconnectFromHost();
        }
    };
    const bool get = request.method == "GET";
    for (const Asset& asset : kAssets) {
        if (request.path == asset.path) {
            if (!get)
                return answer(405, "application/json", errorJson(QStringLiteral("only GET")), {{"Allow", "GET"}});
            return answer(200, asset.type, resource(asset.resource));
        }
    }
    // The bus state and the metrics are given without a token. /api/access changes nothing; it
    // lets a caller find out whether its token is accepted.
    if (request.path == "/api/bus" || request.path == "/metrics" || request.path == "/api/access") {
        if (!get)
            return answer(405, "application/json", errorJson(QStringLiteral("only GET")), {{"Allow", "GET"}});
        if (request.path == "/api/bus")
            return answer(200, "application/json", busJson());
        if (request.path == "/metrics")
            return answer(200, "text/plain; version=0.0.4; charset=utf-8", metrics());
        if (!authorised(request))
            return answer(401, "application/json", errorJson(QStringLiteral("no valid token")),
                          {{"WWW-Authenticate", "Bearer"}});
        return answer(200, "application/json", R"({"write":true})");
    }
    if (request.path == "/api/switch") {
        if (request.method != "POST")
            return answer(405, "application/json", errorJson(QStringLiteral("only POST")), {{"Allow", "POST"}});
        // Set before switchLine(), because the request is gone when the module's outcome arrives
        // and only this flag still tells to close.
        if (!request.keepAlive)
            c.closing = true; // after its answer
        return switchLine(c, request);
    }
    answer(404, "application/json", errorJson(QStringLiteral("nothing here")));
}

bool WebFace::authorised(const Request& request) const
{
    // Without a configured token nobody may switch, whatever header is sent.
    if (m_settings.token.isEmpty())
        return false;
    // The whole header value is compared, scheme included, so "bearer" in lower case does not
    // match.
    return sameSecret(request.headers.value("authorization"), "Bearer " + m_settings.token);
}

// Goes by c.closing instead of the request, so it serves both the immediate refusals and the late
// one from the switch callback.
void WebFace::refuse(Client& c, int status, const QString& why)
{
    Headers extra;
    if (status == 401)
        extra.append(Header{"WWW-Authenticate", "Bearer"});
    if (c.closing)
        extra.append(Header{"Connection", "close"});
    respond(c, status, "application/json", errorJson(why), extra);
    if (c.closing)
        c.socket->disconnectFromHost();
}

void WebFace::switchLine(Client& c, const Request& request)
{
    if (!authorised(request))
        return refuse(c, 401,
                      m_settings.token.isEmpty() ? QStringLiteral("switching from the web is off (no http.tokenFile)")
                                                 : QStringLiteral("no valid token"));
    QJsonParseError parseError;
    // Text that does not parse gives an empty object, and the reads below then fall back to their
    // defaults.
    const QJsonObject body = QJsonDocument::fromJson(request.body, &parseError).object();
    const QString id = body.value(QStringLiteral("module")).toString();
    // A missing value, a string or a fraction such as 1.5 becomes -1, which the range check
    // refuses; so does true or false as the level.
    const int line = body.value(QStringLiteral("line")).toInt(-1);
    const int level = body.value(QStringLiteral("level")).toInt(-1);
    if (parseError.error != QJsonParseError::NoError || line < 1 || line > module::kLineCount ||
        (level != 0 && level != 1))
        return refuse(c, 400, QStringLiteral("expected {\"module\": \"05\", \"line\": 1..40, \"level\": 0 or 1}"));
    // The caller names a module by its id, while the poller's commands take its position in the
    // list.
    int index = -1;
    for (int i = 0; i < m_poller.moduleCount(); ++i) {
        if (m_poller.entry(i).id() == id)
            index = i;
    }
    if (index < 0)
        return refuse(c, 404, QStringLiteral("no module %1 on this bus").arg(outsideText(id, 8)));
    Wording why;
    const quint64 clientId = c.id;
    // The callback can come long after this method has returned, when the client or this object
    // may be gone; it therefore carries ids, copies and a guarded pointer, never c or request.
    const bool queued = m_poller.request(
        LineCommand{index, line, level == 1}, &why,
        [this, self = QPointer<WebFace>(this), clientId, id, line](const SwitchOutcome& outcome) {
            if (!self)
                return;
            const auto it = m_clients.find(clientId);
            if (it == m_clients.end())
                return; // gone before the module answered
            Client& client = *it->second;
            // Cleared before the answer, so that serve() below can go on; the idle time starts
            // afresh from here.
            client.waiting = false;
            client.idle.start();
            if (!outcome.answered) {
                refuse(client, 504, QStringLiteral("module %1 did not confirm the switch").arg(id));
            } else {
                // Reports the level from the outcome, not the one that was asked for.
                const QJsonObject reply{{QStringLiteral("module"), id},
                                        {QStringLiteral("line"), line},
                                        {QStringLiteral("level"), outcome.level}};
                Headers extra;
                if (client.closing)
                    extra.append(Header{"Connection", "close"});
                respond(client, 200, "application/json", QJsonDocument(reply).toJson(QJsonDocument::Compact), extra);
                if (client.closing)
                    client.socket->disconnectFromHost();
            }
            // Requests that arrived during the wait have already had their readyRead, which
            // serve() ignored; without this call they would stay in the buffer.
            serve(clientId);
        });
    if (!queued)
        return refuse(c, 409, why.english());
    // From here until the callback no further request is read and no idle timer runs, so the
    // module's answer time does not count as the client's silence.
    c.waiting = true;
    c.idle.stop();
}

// Writes an answer but never closes; a caller that ends the connection passes the Connection
// header and disconnects itself.
void WebFace::respond(Client& c, int status, const QByteArray& type, const QByteArray& body,
                      const Headers& extra)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    // The length is in bytes and has to be exact, since on a kept connection the client finds the
    // next answer by it.
    head += "Content-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    // no-store keeps live figures out of caches. nosniff makes browsers hold to the types given in
    // kAssets, and the content policy blocks inline scripts and styles, so the page's code has to
    // stay in its own files.
    head += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n"
            "X-Frame-Options: DENY\r\n"
            "Content-Security-Policy: default-src 'self'; connect-src 'self'; frame-ancestors 'none'\r\n";
    for (const auto& [name, value] : extra)
        head += name + ": " + value + "\r\n";
    c.socket->write(head + "\r\n" + body);
}

// The id must be in m_clients, which serve() has just checked; it is not tested again. The Client,
// with its idle timer, ends when this method returns, while its socket lives on.
void WebFace::upgrade(quint64 id)
{
    const auto it = m_clients.find(id);
    std::unique_ptr<Client> client = std::move(it->second);
    m_clients.erase(it);
    QTcpSocket* socket = client->socket;
    // Otherwise serve() would still be called on readyRead for as long as the WebSocket lives.
    disconnect(socket, nullptr, this, nullptr);
    // Recorded before the hand-over, so the connection keeps counting against maxClients and
    // onWebSocket() can find it.
    m_upgrading.append(socket);
    m_webSockets.handleConnection(socket);
}

void WebFace::onWebSocket()
{
    while (QWebSocket* socket = m_webSockets.nextPendingConnection()) {
        // Its connection goes with the WebSocket, which does not own it.
        m_upgrading.removeIf([socket](const QPointer<QTcpSocket>& s) {
            if (!s)
                return true;
            // QWebSocket does not give access to its TCP socket, so the two are matched by the
            // peer's address and port.
            if (s->peerPort() != socket->peerPort() || s->peerAddress() != socket->peerAddress())
                return false;
            s->setParent(socket);
            return true;
        });
        pruneUpgrading();
        socket->setParent(this);
        socket->setMaxAllowedIncomingFrameSize(kMaxViewerMessage);
        socket->setMaxAllowedIncomingMessageSize(kMaxViewerMessage);
        socket->setReadBufferSize(kMaxHeadBytes);
        auto viewer = std::make_unique<Viewer>();
        const quint64 id = m_nextId++;
        viewer->id = id;
        viewer->socket = socket;
        // Starts at the present time; left at 0, the viewer would look silent at the first
        // heartbeat once the bridge has run longer than idleMs.
        viewer->lastHeardMs = m_uptime.elapsed();
        connect(socket, &QWebSocket::pong, this, [this, id] {
            if (const auto it = m_viewers.find(id); it != m_viewers.end())
                it->second->lastHeardMs = m_uptime.elapsed();
        });
        // Deferred as for clients, since the signal may come while push() or heartbeat() is
        // walking over m_viewers.
        connect(socket, &QWebSocket::disconnected, this, [this, id] {
            QTimer::singleShot(0, this, [this, id] { dropViewer(id, QString()); });
        });
        m_viewers.emplace(id, std::move(viewer));
        // A new viewer gets the whole state at once rather than waiting for a change or the next
        // refresh.
        socket->sendTextMessage(QString::fromUtf8(busJson()));
        // The figures' refresh wakes the bridge only while someone looks.
        if (!m_refresh.isActive())
            m_refresh.start();
    }
}

// If three modules change in one pass, the first starts m_soon and the other two find it active,
// so push() runs once.
void WebFace::pushSoon()
{
    // Changes that come in one pass of the event loop go out as one update.
    if (!m_viewers.empty() && !m_soon.isActive())
        m_soon.start(0);
}

void WebFace::push()
{
    if (m_viewers.empty())
        return;
    // Built once and sent to every viewer. It is the full state, not a difference, so a viewer
    // needs no earlier update to make sense of it.
    const QString update = QString::fromUtf8(busJson());
    // Collected first, because dropViewer() erases from the map this loop walks over; heartbeat()
    // does the same.
    std::vector<quint64> slow;
    for (const auto& [id, viewer] : m_viewers) {
        // Measures what is still unsent from earlier updates. A viewer that does not read would
        // otherwise make its queue grow with each one.
        if (viewer->socket->bytesToWrite() > m_settings.maxBacklogBytes)
            slow.push_back(id);
        else
            viewer->socket->sendTextMessage(update);
    }
    for (const quint64 id : slow)
        dropViewer(id, WebText::tr("does not read its updates"));
}

void WebFace::heartbeat()
{
    pruneUpgrading();
    const qint64 now = m_uptime.elapsed();
    std::vector<quint64> silent;
    for (const auto& [id, viewer] : m_viewers) {
        // Only pongs renew lastHeardMs. With idleMs at 30000, a viewer last heard 30000 ms ago
        // still gets a ping; at the next heartbeat, about 10000 ms later, it is dropped.
        if (now - viewer->lastHeardMs > m_settings.idleMs)
            silent.push_back(id);
        else
            viewer->socket->ping();
    }
    for (const quint64 id : silent)
        dropViewer(id, WebText::tr("answers no ping"));
}

// An unknown id is ignored, as the idle timer and the disconnect signal may both ask for the same
// client.
void WebFace::dropClient(quint64 id)
{
    const auto it = m_clients.find(id);
    if (it == m_clients.end())
        return;
    std::unique_ptr<Client> client = std::move(it->second);
    m_clients.erase(it);
    // Before abort(), whose disconnected signal would otherwise schedule a second drop.
    disconnect(client->socket, nullptr, this, nullptr);
    client->socket->abort();
    // Not deleted at once, as the call may come from one of the socket's own signals.
    client->socket->deleteLater();
    if (clientCount() < m_settings.maxClients)
        m_saidFull = false;
}

// An empty reason means that the viewer left by itself or the bridge is closing; such an end is
// neither logged nor counted in m_droppedViewers.
void WebFace::dropViewer(quint64 id, const QString& why)
{
    const auto it = m_viewers.find(id);
    if (it == m_viewers.end())
        return;
    std::unique_ptr<Viewer> viewer = std::move(it->second);
    m_viewers.erase(it);
    if (m_viewers.empty())
        m_refresh.stop();
    if (!why.isEmpty()) {
        ++m_droppedViewers;
        // Logged before abort(), because a closed socket no longer knows its peer's address.
        m_log(WebText::tr("web: a page viewer at %1 %2; dropped")
                  .arg(viewer->socket->peerAddress().toString(), why));
    }
    disconnect(viewer->socket, nullptr, this, nullptr);
    viewer->socket->abort();
    viewer->socket->deleteLater();
    if (clientCount() < m_settings.maxClients)
        m_saidFull = false;
}

void WebFace::logMalformed(const QString& peer, const QString& why)
{
    ++m_malformed;
    const qint64 now = m_uptime.elapsed();
    // A negative time means nothing has been logged yet. After a line at 0 s, requests at 10 s and
    // 59 s are only counted, and one at 60 s is logged with "2 more".
    if (m_malformedLoggedAt >= 0 && now - m_malformedLoggedAt < kLogPeriodMs) {
        ++m_malformedUnlogged;
        return;
    }
    if (m_malformedUnlogged > 0)
        m_log(WebText::tr("web: a malformed request from %1: %2; its connection is closed "
                          "(%3 more since the last one told)")
                  .arg(peer, why)
                  .arg(m_malformedUnlogged));
    else
        m_log(WebText::tr("web: a malformed request from %1: %2; its connection is closed").arg(peer, why));
    m_malformedLoggedAt = now;
    m_malformedUnlogged = 0;
}

QByteArray WebFace::busJson() const
{
    QJsonArray modules;
    for (int i = 0; i < m_poller.moduleCount(); ++i) {
        const ModuleEntry& entry = m_poller.entry(i);
        const ModuleState state = m_poller.state(i);
        const ModuleStats& stats = m_poller.stats(i);
        // A module without configured names gives empty ones, so its tags are left out below.
        const SiteNames names = m_config.siteNames.value(entry.address);
        QJsonArray lines;
        for (int k = 1; k <= module::kLineCount; ++k) {
            const LineState& line = state.lines.at(size_t(k - 1));
            QJsonObject o{{QStringLiteral("line"), k},
                          {QStringLiteral("output"), line.output},
                          {QStringLiteral("level"), line.level}};
            if (const QString tag = names.lines.value(k); !tag.isEmpty())
                o.insert(QStringLiteral("tag"), tag);
            lines.append(o);
        }
        // A time not known yet goes out as null, because 0 would read as a real moment in 1970.
        // The reply time is turned from seconds into milliseconds, 0.012 into 12, and an offline
        // module has a poll rate of 0.
        QJsonObject m{{QStringLiteral("id"), entry.id()},
                      {QStringLiteral("name"), entry.name.isEmpty() ? names.module : entry.name},
                      {QStringLiteral("rate"), entry.rate},
                      {QStringLiteral("online"), state.online},
                      {QStringLiteral("known"), state.known},
                      {QStringLiteral("since"), stats.sinceMs > 0 ? QJsonValue(stats.sinceMs) : QJsonValue()},
                      {QStringLiteral("bios"), state.biosName},
                      {QStringLiteral("version"), state.version},
                      {QStringLiteral("status"), state.status},
                      {QStringLiteral("pollRate"), state.online ? stats.pollRate() : 0.0},
                      {QStringLiteral("lastReplyAt"), stats.lastReplyAtMs > 0 ? QJsonValue(stats.lastReplyAtMs) : QJsonValue()},
                      {QStringLiteral("lastReplyMs"),
                       stats.lastReplySeconds >= 0 ? QJsonValue(stats.lastReplySeconds * 1000) : QJsonValue()},
                      {QStringLiteral("polls"), double(stats.polls)},
                      {QStringLiteral("missedPolls"), double(stats.missedPolls)},
                      {QStringLiteral("lines"), lines}};
        // The counts kept for each reason go out as one sum: 3 and 2 become 5.
        double dropped = 0;
        for (const auto& [why, count] : stats.droppedFrames)
            dropped += double(count);
        m.insert(QStringLiteral("droppedFrames"), dropped);
        modules.append(m);
    }
    // Without a broker "configured" is false and the other fields are absent, so a reader has to
    // test it first.
    QJsonObject broker{{QStringLiteral("configured"), m_broker != nullptr}};
    if (m_broker) {
        broker.insert(QStringLiteral("connected"), m_broker->isConnected());
        broker.insert(QStringLiteral("since"), m_brokerSinceMs > 0 ? QJsonValue(m_brokerSinceMs) : QJsonValue());
        broker.insert(QStringLiteral("reconnects"), double(m_reconnects));
        broker.insert(QStringLiteral("host"), QStringLiteral("%1:%2").arg(m_config.broker.host).arg(m_config.broker.port));
    }
    // "now" is the bridge's own clock, so a page can work out ages from the other times even if
    // its computer's clock is off. "switching" tells only whether a token is set.
    const QJsonObject root{{QStringLiteral("bus"), m_config.busName},
                           {QStringLiteral("port"), m_config.port},
                           {QStringLiteral("portUp"), !m_poller.portDown()},
                           {QStringLiteral("pollMs"), m_config.pollMs},
                           {QStringLiteral("now"), QDateTime::currentMSecsSinceEpoch()},
                           {QStringLiteral("switching"), !m_settings.token.isEmpty()},
                           {QStringLiteral("broker"), broker},
                           {QStringLiteral("modules"), modules}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QByteArray WebFace::metrics() const
{
    BridgeFigures figures;
    figures.bus = m_config.busName;
    figures.hasBroker = m_broker != nullptr;
    figures.brokerConnected = m_broker && m_broker->isConnected();
    figures.brokerReconnects = m_reconnects;
    // Points into the Modbus server's own counters and is used only within this call; null when
    // there is no such server.
    figures.modbus = m_modbus ? &m_modbus->answered() : nullptr;
    // Viewers and handshakes under way are included, the same count that is held against
    // maxClients.
    figures.webClients = clientCount();
    figures.webMalformed = m_malformed;
    figures.webRefused = m_refused;
    figures.webDropped = m_droppedViewers;
    return metricsText(m_poller, figures, processFigures());
}

} // namespace telvora::bridge
