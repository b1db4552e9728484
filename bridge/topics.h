#pragma once

#include "bridge/bridgeconfig.h"
#include "protocol/modulefacts.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <deque>
#include <optional>

namespace telvora::bridge {

class MqttClient;

struct LineState {
    bool output = false;
    int level = 1;
    bool operator==(const LineState& o) const { return output == o.output && level == o.level; }
};

/// A module as the bridge last read it.
struct ModuleState {
    /// BIOS, status and directions were read at least once.
    bool known = false;
    bool online = false;
    QString biosName;
    QString version;
    QString status;
    std::array<LineState, module::kLineCount> lines{};

    bool operator==(const ModuleState& o) const
    {
        return known == o.known && online == o.online && biosName == o.biosName && version == o.version &&
               status == o.status && lines == o.lines;
    }
    bool operator!=(const ModuleState& o) const { return !(*this == o); }
};

/// A switch request from a `/set` topic; line is 1..40 or module::kAllLines.
struct LineCommand {
    int moduleIndex = -1;
    int line = 0;
    bool high = false;
};

/// The topic tree of one bus.
class TopicTree {
public:
    TopicTree(const BridgeConfig& config);

    QString bridgeState() const { return m_prefix + QStringLiteral("/bridge/state"); }
    QString availability(int moduleIndex) const;
    QString state(int moduleIndex) const;
    QString line(int moduleIndex, int line) const;
    /// The subscriptions that carry commands.
    QStringList commandFilters() const;
    /// Home Assistant's own birth topic; empty with discovery off.
    QString discoveryStatus() const;

    /// Every retained topic and payload that shows `state` of module `moduleIndex`; the
    /// discovery topics only `withDiscovery` (they change with the directions and BIOS only).
    QHash<QString, QByteArray> moduleTopics(int moduleIndex, const ModuleState& state,
                                            bool withDiscovery = true) const;
    /// The bridge's own discovery topics.
    QHash<QString, QByteArray> bridgeTopics() const;
    bool isDiscoveryTopic(const QString& topic) const;

    /// The command a `/set` message asks for; nullopt with `why` for anything else.
    std::optional<LineCommand> parseCommand(const QString& topic, const QByteArray& payload,
                                            QString* why) const;

    static QByteArray stateJson(const ModuleEntry& entry, const ModuleState& state);
    /// The id a topic prefix gives the bus in discovery: letters and digits as they are, '/' as
    /// '_', any other byte as '-' and two hex digits ("plant1/hall.a": "plant1_hall-2ea").
    static QString idOfPrefix(const QString& prefix);
    /// The bus's id in discovery: `busId` when configured, else idOfPrefix(topicPrefix).
    QString busId() const { return m_busId; }
    /// Home Assistant's device id of a module ("<bus id>_05") and of the bridge.
    QString deviceId(int moduleIndex) const;
    QString bridgeId() const;

private:
    QString moduleBase(int moduleIndex) const;
    QByteArray discoveryConfig(int moduleIndex, const ModuleState& state, int line) const;
    QString discoveryTopic(const QString& component, int moduleIndex, int line) const;

    QString m_prefix;
    QString m_discovery;
    QString m_busId;
    QString m_busName;
    QList<ModuleEntry> m_modules;
    QHash<int, SiteNames> m_siteNames;
};

/// Keeps the broker's retained topics equal to the bus as it is now: publishes what changed,
/// only while the client can take it; a topic that changes again before it went out is sent
/// once, with its last payload, so nothing queues without bound while the broker is slow or away.
class RetainedPublisher final : public QObject {
    Q_OBJECT
public:
    RetainedPublisher(MqttClient& client, const TopicTree& topics, int moduleCount,
                      QObject* parent = nullptr);

    /// Module `index` reads as `state` now. Nothing of a module is published before its first
    /// call: a bridge that has just started knows nothing of it yet, and `offline` would be a
    /// guess that the last run's `online` does not deserve.
    void setModule(int index, const ModuleState& state);

private:
    /// The connection is (back) up: subscriptions, then every retained topic again.
    void connected();

public:
    /// Home Assistant came back: its discovery topics again.
    void republishDiscovery();
    /// Publishes `offline` on the bridge's state; nothing else goes out after it.
    void goOffline();

    const ModuleState& module(int index) const { return m_modules.at(index); }
    /// Topics waiting for the client; tests look.
    int pendingCount() const { return int(m_dirty.size()); }

signals:
    /// Once per topic the MQTT library would refuse: it is dropped, the rest goes on.
    void refused(const QString& message);

private:
    void want(const QString& topic, const QByteArray& payload);
    void flush();

    MqttClient& m_client;
    const TopicTree& m_topics;
    QList<ModuleState> m_modules;
    /// Modules whose discovery topics were computed.
    QSet<int> m_described;
    QHash<QString, QByteArray> m_desired;
    QHash<QString, QByteArray> m_sent;
    std::deque<QString> m_dirty;
    QSet<QString> m_dirtySet;
    QSet<QString> m_refused;
    bool m_offline = false;
};

} // namespace telvora::bridge
