#include "mqttclient.h"

#include "outsidetext.h"

#include <QSocketNotifier>

#include <mosquitto.h>

namespace telvora::bridge {

namespace {

// The reason common to topics and client ids, or empty.
QString textRefusal(const QString& text, int maxBytes)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > maxBytes)
        return QStringLiteral("is longer than %1 bytes").arg(maxBytes);
    if (const qsizetype at = firstForbidden(text); at >= 0)
        return QStringLiteral("has a control character or a Unicode non-character (%1) at position %2")
            .arg(outsideText(text.mid(at, text.at(at).isHighSurrogate() ? 2 : 1)))
            .arg(at + 1);
    if (mosquitto_validate_utf8(utf8.constData(), int(utf8.size())) != MOSQ_ERR_SUCCESS)
        return QStringLiteral("is not text MQTT takes");
    return {};
}

} // namespace

QString topicRefusal(const QString& topic, int maxBytes)
{
    if (QString why = textRefusal(topic, maxBytes); !why.isEmpty())
        return why;
    const QByteArray utf8 = topic.toUtf8();
    if (mosquitto_pub_topic_check2(utf8.constData(), size_t(utf8.size())) != MOSQ_ERR_SUCCESS)
        return QStringLiteral("is not a topic to publish on (+ or #)");
    return {};
}

QString clientIdRefusal(const QString& id)
{
    return textRefusal(id, 65535);
}

namespace {

/// libmosquitto is set up once per process.
struct Library {
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
};

void useLibrary()
{
    static Library library;
}

/// libmosquitto's default in-flight window for QoS 1.
constexpr int kInFlightLimit = 20;

QString errorText(int rc)
{
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

} // namespace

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
    if (m_mosq)
        mosquitto_destroy(m_mosq);
}

bool MosquittoClient::setUp(QString* error)
{
    useLibrary();
    const QByteArray id = m_settings.clientId.toUtf8();
    m_mosq = mosquitto_new(id.constData(), true, this);
    if (!m_mosq) {
        *error = QStringLiteral("MQTT client: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_mosq, &MosquittoClient::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MosquittoClient::onDisconnect);
    mosquitto_message_callback_set(m_mosq, &MosquittoClient::onMessage);
    mosquitto_publish_callback_set(m_mosq, &MosquittoClient::onPublish);
    // libmosquitto's own reconnect is for its thread; ours runs from the retry timer.
    if (!m_settings.user.isEmpty()) {
        const QByteArray user = m_settings.user.toUtf8();
        const int rc = mosquitto_username_pw_set(
            m_mosq, user.constData(),
            m_settings.password.isEmpty() ? nullptr : m_settings.password.constData());
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("broker.user: %1").arg(errorText(rc));
            return false;
        }
    }
    if (!m_settings.caFile.isEmpty()) {
        const QByteArray ca = m_settings.caFile.toLocal8Bit();
        const int rc = mosquitto_tls_set(m_mosq, ca.constData(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("broker.caFile: %1: %2").arg(m_settings.caFile, errorText(rc));
            return false;
        }
    }
    if (!m_settings.willTopic.isEmpty()) {
        const QByteArray topic = m_settings.willTopic.toUtf8();
        const int rc = mosquitto_will_set(m_mosq, topic.constData(), int(m_settings.willPayload.size()),
                                          m_settings.willPayload.constData(), 1, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("last will: %1").arg(errorText(rc));
            return false;
        }
    }
    return true;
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
    if (!m_running || m_stopping)
        return;
    const QByteArray host = m_settings.host.toUtf8();
    // The name lookup blocks; the TCP connect does not.
    const int rc = mosquitto_connect_async(m_mosq, host.constData(), m_settings.port, m_settings.keepAliveS);
    if (rc != MOSQ_ERR_SUCCESS) {
        lostConnection(
            QStringLiteral("%1:%2: %3").arg(m_settings.host).arg(m_settings.port).arg(errorText(rc)));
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
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] {
        afterIo(mosquitto_loop_write(m_mosq, 1));
        if (m_connected && !mosquitto_want_write(m_mosq))
            emit writable();
    });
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
        return;
    }
    if (m_stopping) {
        finishStop();
        return;
    }
    lostConnection(errorText(rc));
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
    if (!m_running || m_retryTimer.isActive())
        return;
    if (wasConnected)
        m_retryMs = m_settings.firstRetryMs;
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
    if (m_unacknowledged == 0)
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
    return m_connected && !mosquitto_want_write(m_mosq) && m_unacknowledged < kInFlightLimit;
}

bool MosquittoClient::publish(const QString& topic, const QByteArray& payload, bool retain)
{
    if (!m_connected)
        return false;
    const QByteArray t = topic.toUtf8();
    const int rc = mosquitto_publish(m_mosq, nullptr, t.constData(), int(payload.size()), payload.constData(),
                                     1, retain);
    updateWriteNotifier();
    if (rc != MOSQ_ERR_SUCCESS)
        return false;
    ++m_unacknowledged;
    return true;
}

bool MosquittoClient::subscribe(const QString& filter)
{
    if (!m_connected)
        return false;
    const QByteArray f = filter.toUtf8();
    const int rc = mosquitto_subscribe(m_mosq, nullptr, f.constData(), 1);
    updateWriteNotifier();
    return rc == MOSQ_ERR_SUCCESS;
}

void MosquittoClient::onConnect(mosquitto*, void* self, int rc)
{
    auto* client = static_cast<MosquittoClient*>(self);
    if (rc != 0) {
        // Refused by the broker (bad credentials, client id): the socket closes; retry later.
        const QString reason =
            QStringLiteral("refused: %1").arg(QString::fromUtf8(mosquitto_connack_string(rc)));
        QTimer::singleShot(0, client, [client, reason] { client->lostConnection(reason); });
        return;
    }
    client->m_connected = true;
    client->m_unacknowledged = 0;
    client->m_retryMs = client->m_settings.firstRetryMs;
    emit client->connected();
}

void MosquittoClient::onPublish(mosquitto*, void* self, int)
{
    auto* client = static_cast<MosquittoClient*>(self);
    --client->m_unacknowledged;
    if (client->m_unacknowledged == 0 && client->m_stopping && client->m_connected)
        QTimer::singleShot(0, client, [client] { client->disconnectNow(); });
    else if (client->m_unacknowledged == kInFlightLimit - 1)
        QTimer::singleShot(0, client, [client] { emit client->writable(); });
}

void MosquittoClient::onDisconnect(mosquitto*, void* self, int rc)
{
    auto* client = static_cast<MosquittoClient*>(self);
    // The socket is closed already; its notifiers go when the event loop is back.
    if (client->m_readNotifier)
        client->m_readNotifier->setEnabled(false);
    if (client->m_writeNotifier)
        client->m_writeNotifier->setEnabled(false);
    // Called from inside libmosquitto's loop: finish the loss from the event loop.
    const QString reason = rc == 0 ? QStringLiteral("disconnected") : QStringLiteral("connection lost");
    QTimer::singleShot(0, client, [client, reason] {
        if (client->m_stopping) {
            client->finishStop();
            return;
        }
        client->lostConnection(reason);
    });
}

void MosquittoClient::onMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* client = static_cast<MosquittoClient*>(self);
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    emit client->message(QString::fromUtf8(message->topic), payload, message->retain);
}

} // namespace telvora::bridge
