#include "bridge/mqttclient.h"

#include "protocol/outsidetext.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSocketNotifier>

#include <atomic>
#include <mutex>
#include <thread>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace telvora::bridge {

namespace {

struct MqttText {
    Q_DECLARE_TR_FUNCTIONS(MqttText)
};

// The reason common to topics and client ids, or empty.
QString textRefusal(const QString& text, int maxBytes)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > maxBytes)
        return MqttText::tr("is longer than %1 bytes").arg(maxBytes);
    if (const qsizetype at = firstForbidden(text); at >= 0)
        return MqttText::tr("has a control character or a Unicode non-character (%1) at position %2")
            .arg(outsideText(text.mid(at, text.at(at).isHighSurrogate() ? 2 : 1)))
            .arg(at + 1);
    if (mosquitto_validate_utf8(utf8.constData(), int(utf8.size())) != MOSQ_ERR_SUCCESS)
        return MqttText::tr("is not text MQTT takes");
    return {};
}

} // namespace

QString topicRefusal(const QString& topic, int maxBytes)
{
    if (QString why = textRefusal(topic, maxBytes); !why.isEmpty())
        return why;
    const QByteArray utf8 = topic.toUtf8();
    if (mosquitto_pub_topic_check2(utf8.constData(), size_t(utf8.size())) != MOSQ_ERR_SUCCESS)
        return MqttText::tr("is not a topic to publish on (+ or #)");
    return {};
}

QString clientIdRefusal(const QString& id)
{
    return textRefusal(id, 65535);
}

QString defaultClientId(const QString& busKey, const QByteArray& machineId)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(machineId);
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(busKey.toUtf8());
    return QStringLiteral("telvora") + QString::fromLatin1(hash.result().toHex().left(16));
}

namespace {

/// Connect threads still running; the library stays set up for them at exit.
std::atomic<int> g_connectThreads{0};

/// libmosquitto is set up once per process.
struct Library {
    Library() { mosquitto_lib_init(); }
    ~Library()
    {
        if (g_connectThreads.load() == 0)
            mosquitto_lib_cleanup();
    }
};

void useLibrary()
{
    static Library library;
}

/// libmosquitto's default in-flight window for QoS 1.
constexpr int kInFlightLimit = 20;

QString libraryText(int rc, int error)
{
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(strerror(error));
    // This one libmosquitto 2.0 calls "Unknown error".
    if (rc == MOSQ_ERR_KEEPALIVE)
        return MqttText::tr("the broker did not answer within the keep-alive time");
    QString text = QString::fromUtf8(mosquitto_strerror(rc));
    if (text == QLatin1String("Unknown error."))
        return MqttText::tr("libmosquitto error %1").arg(rc);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1); // it ends a part of our sentence
    return text;
}

/// A reason code of the broker (CONNACK, DISCONNECT, PUBACK, SUBACK) with its reason string.
QString reasonText(int code, const mosquitto_property* props)
{
    QString text =
        MqttText::tr("%1 (reason code %2)").arg(QString::fromUtf8(mosquitto_reason_string(code))).arg(code);
    char* reason = nullptr;
    if (mosquitto_property_read_string(props, MQTT_PROP_REASON_STRING, &reason, false) && reason) {
        text += QStringLiteral(": ") + outsideText(QByteArrayView(reason));
        free(reason);
    }
    return text;
}

} // namespace

/// What the library handle's callbacks and a connect thread share. The handle lives as long as
/// the last of them; a connect thread that outlives the client finds `owner` cleared.
struct MosquittoClient::Shared {
    ~Shared()
    {
        if (mosq)
            mosquitto_destroy(mosq);
    }
    mosquitto* mosq = nullptr;
    std::mutex mutex;
    MosquittoClient* owner = nullptr;
    /// The library's last error message (it logs OpenSSL's reasons); set from either thread.
    QString lastError;
};

MosquittoClient::MosquittoClient(MqttSettings settings, QObject* parent)
    : MqttClient(parent), m_settings(std::move(settings)), m_retryMs(m_settings.firstRetryMs)
{
    m_miscTimer.setInterval(1000);
    connect(&m_miscTimer, &QTimer::timeout, this, [this] {
        if (m_mosq && mosquitto_socket(m_mosq) >= 0)
            afterIo(mosquitto_loop_misc(m_mosq));
    });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &MosquittoClient::attempt);
}

MosquittoClient::~MosquittoClient()
{
    unwatchSocket();
    if (m_shared) {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->owner = nullptr;
    }
}

MosquittoClient* MosquittoClient::owner(void* obj)
{
    return static_cast<Shared*>(obj)->owner;
}

bool MosquittoClient::setUp(QString* error)
{
    useLibrary();
    const QByteArray id = m_settings.clientId.toUtf8();
    m_shared = std::make_shared<Shared>();
    m_shared->owner = this;
    m_mosq = m_shared->mosq = mosquitto_new(id.constData(), true, m_shared.get());
    if (!m_mosq) {
        *error = MqttText::tr("MQTT client: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(m_mosq, &MosquittoClient::onConnect);
    mosquitto_disconnect_v5_callback_set(m_mosq, &MosquittoClient::onDisconnect);
    mosquitto_message_v5_callback_set(m_mosq, &MosquittoClient::onMessage);
    mosquitto_publish_v5_callback_set(m_mosq, &MosquittoClient::onPublish);
    mosquitto_subscribe_v5_callback_set(m_mosq, &MosquittoClient::onSubscribe);
    mosquitto_log_callback_set(m_mosq, &MosquittoClient::onLog);
    // libmosquitto's own reconnect is for its thread; ours runs from the retry timer.
    if (!m_settings.user.isEmpty()) {
        const QByteArray user = m_settings.user.toUtf8();
        const int rc = mosquitto_username_pw_set(
            m_mosq, user.constData(),
            m_settings.password.isEmpty() ? nullptr : m_settings.password.constData());
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("broker.user: %1").arg(failureText(rc, errno));
            return false;
        }
    }
    if (!m_settings.caFile.isEmpty()) {
        const QByteArray ca = m_settings.caFile.toLocal8Bit();
        const int rc = mosquitto_tls_set(m_mosq, ca.constData(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("broker.caFile: %1: %2")
                         .arg(outsideText(m_settings.caFile), failureText(rc, errno));
            return false;
        }
    }
    if (!m_settings.willTopic.isEmpty()) {
        const QByteArray topic = m_settings.willTopic.toUtf8();
        const int rc = mosquitto_will_set(m_mosq, topic.constData(), int(m_settings.willPayload.size()),
                                          m_settings.willPayload.constData(), 1, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = MqttText::tr("last will: %1").arg(failureText(rc, errno));
            return false;
        }
    }
    return true;
}

QString MosquittoClient::failureText(int rc, int error)
{
    QString detail;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        detail = std::exchange(m_shared->lastError, QString());
    }
    QString text = libraryText(rc, error);
    if (rc == MOSQ_ERR_TLS || (rc == MOSQ_ERR_ERRNO && error == EPROTO)) {
        // OpenSSL's own reason, as the library logged it, says what failed.
        text = QStringLiteral("TLS");
        if (rc == MOSQ_ERR_ERRNO || detail.isEmpty())
            text += QStringLiteral(": ") + libraryText(rc, error);
    }
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}

QString MosquittoClient::lossText(int rc, int error)
{
    if (!m_connected)
        return failureText(rc, error);
    const QString text = MqttText::tr("connection lost: %1").arg(failureText(rc, error));
    // Some brokers close the older of two connections with one client id without a word. One
    // quick close may be a restart; a second one in a row is told as what it most likely is.
    if (rc != MOSQ_ERR_CONN_LOST || !m_connectedFor.isValid() ||
        m_connectedFor.elapsed() >= m_settings.stableMs)
        return text;
    if (++m_quickCloses != 2)
        return text;
    // Without a reason code a takeover looks like a broker restarted twice: said as a guess.
    return MqttText::tr("the broker closed the connection again right after accepting it: another client "
                        "with the client id %1 may be taking the session over (two bridges with one "
                        "broker.clientId?), or the broker restarted or refuses this client")
        .arg(quotedOutsideText(m_settings.clientId));
}

void MosquittoClient::start()
{
    m_running = true;
    m_stopping = false;
    m_retryMs = m_settings.firstRetryMs;
    attempt();
}

void MosquittoClient::attempt()
{
    if (!m_running || m_stopping || m_connecting)
        return;
    unwatchSocket();
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->lastError.clear();
    }
    m_connecting = true;
    // The library is entered from the connect thread now: it must lock its state and leave
    // writing to us.
    mosquitto_threaded_set(m_mosq, true);
    // The connect call resolves the host name and may block for seconds when no name server
    // answers: it runs in a thread of its own while the event loop goes on. The host name
    // itself goes to the library, which checks the broker's certificate against it.
    ++g_connectThreads;
    std::thread([shared = m_shared, host = m_settings.host.toUtf8(), port = m_settings.port,
                 keepAlive = m_settings.keepAliveS] {
        const int rc = mosquitto_connect_async(shared->mosq, host.constData(), port, keepAlive);
        const int error = errno;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (MosquittoClient* client = shared->owner)
                QMetaObject::invokeMethod(
                    client, [client, rc, error] { client->connectDone(rc, error); }, Qt::QueuedConnection);
        }
        --g_connectThreads;
    }).detach();
}

void MosquittoClient::connectDone(int rc, int error)
{
    m_connecting = false;
    // Back to one thread: a publish is written at once again, not only when the socket
    // notifier comes round.
    mosquitto_threaded_set(m_mosq, false);
    if (m_stopping || !m_running) {
        // Stopped while the connect call ran: the socket it made is closed with the handle, or
        // by the next attempt.
        if (m_stopping)
            finishStop();
        return;
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        lostConnection(QStringLiteral("%1:%2: %3")
                           .arg(outsideText(m_settings.host))
                           .arg(m_settings.port)
                           .arg(failureText(rc, error)));
        return;
    }
    watchSocket();
}

void MosquittoClient::watchSocket()
{
    unwatchSocket();
    const int fd = mosquitto_socket(m_mosq);
    if (fd < 0)
        return;
    m_readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this,
            [this] { afterIo(mosquitto_loop_read(m_mosq, 1)); });
    m_writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this,
            [this] { afterIo(mosquitto_loop_write(m_mosq, 1)); });
    m_miscTimer.start();
    updateWriteNotifier();
}

void MosquittoClient::unwatchSocket()
{
    m_readNotifier.reset();
    m_writeNotifier.reset();
    m_miscTimer.stop();
}

void MosquittoClient::updateWriteNotifier()
{
    // A socket is nearly always writable: ask only while output waits, or the loop would spin.
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(mosquitto_want_write(m_mosq));
}

void MosquittoClient::afterIo(int rc)
{
    if (rc == MOSQ_ERR_SUCCESS) {
        updateWriteNotifier();
        // Output may have drained in any of the library's calls, not only in a write of ours:
        // after a reconnect its resend of the messages in flight writes out everything queued
        // (our subscriptions too) from inside the read that took the CONNACK, and the write
        // notifier never comes. Whoever waits is told after every call that leaves room.
        if (m_connected && !m_stopping && canPublish())
            emit writable();
        return;
    }
    if (m_stopping) {
        finishStop();
        return;
    }
    const int error = errno;
    // The disconnect callback, when it came first, knows best why (a reason code of the broker).
    QString reason = std::exchange(m_disconnectReason, QString());
    lostConnection(reason.isEmpty() ? lossText(rc, error) : reason);
}

void MosquittoClient::lostConnection(const QString& reason)
{
    if (m_stopping) {
        finishStop();
        return;
    }
    unwatchSocket();
    const bool wasConnected = std::exchange(m_connected, false);
    // A loss seen twice (the read error and libmosquitto's callback) is one loss.
    if (!m_running || m_retryTimer.isActive() || m_connecting)
        return;
    // Only a connection that held starts the pause over: a broker that takes us and drops us
    // at once (another client with our id) would otherwise be hammered.
    if (wasConnected && m_connectedFor.isValid() && m_connectedFor.elapsed() >= m_settings.stableMs) {
        m_retryMs = m_settings.firstRetryMs;
        m_quickCloses = 0;
    }
    m_retryTimer.start(m_retryMs);
    m_retryMs = qMin(m_retryMs * 2, m_settings.lastRetryMs);
    emit disconnected(reason);
}

void MosquittoClient::stop()
{
    m_retryTimer.stop();
    if (!m_running)
        return;
    m_running = false;
    m_stopping = true;
    if (!m_connected) {
        finishStop();
        return;
    }
    // libmosquitto closes the socket as soon as DISCONNECT is out. With acknowledgements still
    // unread that close resets the connection, and the broker may drop our last messages
    // unread: disconnect only once every one of them was acknowledged.
    if (m_unacknowledged.isEmpty())
        disconnectNow();
}

void MosquittoClient::disconnectNow()
{
    mosquitto_disconnect(m_mosq);
    updateWriteNotifier();
}

void MosquittoClient::finishStop()
{
    unwatchSocket();
    m_connected = false;
    if (!std::exchange(m_stopping, false))
        return;
    emit stopped();
}

bool MosquittoClient::canPublish() const
{
    // libmosquitto would queue without bound beyond its in-flight window: hold back instead.
    return m_connected && !mosquitto_want_write(m_mosq) && m_unacknowledged.size() < kInFlightLimit;
}

bool MosquittoClient::publish(const QString& topic, const QByteArray& payload, bool retain)
{
    if (!m_connected)
        return false;
    const QByteArray t = topic.toUtf8();
    int mid = 0;
    const int rc = mosquitto_publish_v5(m_mosq, &mid, t.constData(), int(payload.size()),
                                        payload.constData(), 1, retain, nullptr);
    updateWriteNotifier();
    if (rc != MOSQ_ERR_SUCCESS)
        return false;
    m_unacknowledged.insert(mid);
    return true;
}

bool MosquittoClient::subscribe(const QString& filter)
{
    if (!m_connected)
        return false;
    const QByteArray f = filter.toUtf8();
    // Retain as published: a retained command, even one published while we are connected,
    // comes with its retain flag, and the bridge can ignore it.
    const int rc =
        mosquitto_subscribe_v5(m_mosq, nullptr, f.constData(), 1, MQTT_SUB_OPT_RETAIN_AS_PUBLISHED, nullptr);
    updateWriteNotifier();
    return rc == MOSQ_ERR_SUCCESS;
}

void MosquittoClient::warnOnce(const QString& kind, const QString& text)
{
    if (m_warned.contains(kind))
        return;
    m_warned.insert(kind);
    emit warning(text);
}

void MosquittoClient::onConnect(mosquitto*, void* obj, int rc, int, const mosquitto_property* props)
{
    MosquittoClient* client = owner(obj);
    if (!client)
        return;
    if (rc != 0) {
        // Refused by the broker (bad credentials, client id): the socket closes; retry later.
        const QString reason = MqttText::tr("refused: %1").arg(reasonText(rc, props));
        client->m_disconnectReason = reason;
        QTimer::singleShot(0, client, [client, reason] {
            client->m_disconnectReason.clear();
            client->lostConnection(reason);
        });
        return;
    }
    client->m_connected = true;
    client->m_connectedFor.start();
    // The messages still unacknowledged stay counted: libmosquitto keeps them and sends them
    // again by itself right after this callback (message__retry_check), and their PUBACKs
    // come on this connection.
    client->m_warned.clear();
    // Told once the library is out of its CONNACK handling: by then it has sent the messages
    // in flight again, so what the bridge publishes now goes out after them and the latest
    // payload of a topic is the last one the broker gets.
    QTimer::singleShot(0, client, [client] {
        if (client->m_connected && !client->m_stopping)
            emit client->connected();
    });
}

void MosquittoClient::onPublish(mosquitto*, void* obj, int mid, int rc, const mosquitto_property* props)
{
    MosquittoClient* client = owner(obj);
    if (!client)
        return;
    client->m_unacknowledged.remove(mid);
    // A broker may refuse a publish (not authorised for the topic) and keep the connection.
    if (rc >= 0x80)
        client->warnOnce(QStringLiteral("publish %1").arg(rc),
                         MqttText::tr("the broker refuses a publish: %1").arg(reasonText(rc, props)));
    // Room for more is told after the read that brought this PUBACK (afterIo).
    if (client->m_unacknowledged.isEmpty() && client->m_stopping && client->m_connected)
        QTimer::singleShot(0, client, [client] { client->disconnectNow(); });
}

void MosquittoClient::onSubscribe(mosquitto*, void* obj, int, int count, const int* granted,
                                  const mosquitto_property* props)
{
    MosquittoClient* client = owner(obj);
    if (!client)
        return;
    for (int i = 0; i < count; ++i) {
        if (granted[i] >= 0x80)
            client->warnOnce(QStringLiteral("subscribe %1").arg(granted[i]),
                             MqttText::tr("the broker refuses a subscription, commands will not arrive: %1")
                                 .arg(reasonText(granted[i], props)));
    }
}

void MosquittoClient::onDisconnect(mosquitto*, void* obj, int rc, const mosquitto_property* props)
{
    MosquittoClient* client = owner(obj);
    if (!client)
        return;
    // The socket is closed already; its notifiers go when the event loop is back.
    if (client->m_readNotifier)
        client->m_readNotifier->setEnabled(false);
    if (client->m_writeNotifier)
        client->m_writeNotifier->setEnabled(false);
    // Reason codes of the broker's DISCONNECT start at 0x80; below are the library's own errors.
    QString reason;
    if (rc == MQTT_RC_SESSION_TAKEN_OVER)
        reason =
            client->m_quickCloses++ == 0
                ? MqttText::tr("another client connected with the client id %1 and took the session over "
                               "(two bridges with one broker.clientId?)")
                      .arg(quotedOutsideText(client->m_settings.clientId))
                : MqttText::tr("the session was taken over again");
    else if (rc >= 0x80)
        reason = MqttText::tr("the broker disconnected: %1").arg(reasonText(rc, props));
    else if (rc == 0)
        reason = MqttText::tr("disconnected");
    else
        reason = client->lossText(rc, errno);
    // A refusal in CONNACK ends in a protocol error: the refusal says why.
    if (!client->m_disconnectReason.isEmpty())
        reason = client->m_disconnectReason;
    client->m_disconnectReason = reason;
    // Called from inside libmosquitto's loop: finish the loss from the event loop.
    QTimer::singleShot(0, client, [client, reason] {
        client->m_disconnectReason.clear();
        if (client->m_stopping) {
            client->finishStop();
            return;
        }
        client->lostConnection(reason);
    });
}

void MosquittoClient::onMessage(mosquitto*, void* obj, const mosquitto_message* message,
                                const mosquitto_property*)
{
    MosquittoClient* client = owner(obj);
    if (!client)
        return;
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    emit client->message(QString::fromUtf8(message->topic), payload, message->retain);
}

void MosquittoClient::onLog(mosquitto*, void* obj, int level, const char* text)
{
    if (level != MOSQ_LOG_ERR || !text)
        return;
    // From the connect thread too: under the lock. The last error is the most telling.
    auto* shared = static_cast<Shared*>(obj);
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->lastError = outsideText(QByteArrayView(text));
}

} // namespace telvora::bridge
