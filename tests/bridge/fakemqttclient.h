#pragma once

#include "bridge/mqttclient.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace telvora::bridge::testing {

/// A broker connection for tests: records what is published and subscribed; the test says
/// when it is up, when its output is full, and delivers messages.
class FakeMqttClient final : public MqttClient {
    Q_OBJECT
public:
    struct Message {
        QString topic;
        QByteArray payload;
        bool retain;
    };

    void start() override { m_started = true; }
    void stop() override
    {
        m_up = false;
        emit stopped();
    }
    bool isConnected() const override { return m_up; }
    bool canPublish() const override { return m_up && !m_full; }
    bool publish(const QString& topic, const QByteArray& payload, bool retain) override
    {
        if (!m_up)
            return false;
        published.append({topic, payload, retain});
        retained.insert(topic, payload);
        if (payload.isEmpty())
            retained.remove(topic);
        return true;
    }
    bool subscribe(const QString& filter) override
    {
        subscriptions << filter;
        return m_up;
    }

    void goUp()
    {
        m_up = true;
        emit connected();
    }
    void goDown()
    {
        m_up = false;
        emit disconnected(QStringLiteral("gone"));
    }
    /// Output full: nothing more can be taken until drain().
    void fill() { m_full = true; }
    void drain()
    {
        m_full = false;
        emit writable();
    }
    void deliver(const QString& topic, const QByteArray& payload, bool retain = false)
    {
        emit message(topic, payload, retain);
    }
    /// The messages on `topic`, in order.
    QList<QByteArray> on(const QString& topic) const
    {
        QList<QByteArray> payloads;
        for (const Message& m : published)
            if (m.topic == topic)
                payloads << m.payload;
        return payloads;
    }

    QList<Message> published;
    /// As a broker keeps them: the last payload per topic, empty ones removed.
    QHash<QString, QByteArray> retained;
    QStringList subscriptions;

private:
    bool m_started = false;
    bool m_up = false;
    bool m_full = false;
};

} // namespace telvora::bridge::testing
