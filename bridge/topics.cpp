/*
 * Maps a bus and its modules to MQTT topics, reads switch requests back from them, and keeps the
 * broker's retained copies up to date. TopicTree holds no bus state: it turns a ModuleState into a
 * hash of topics and payloads. RetainedPublisher feeds that hash through want() into a table of
 * desired payloads and a queue of topics to send, and flush() empties the queue while the client
 * takes messages. A new connection queues the whole table again. The publisher holds client and
 * tree by reference, so both must outlive it.
 */
#include "bridge/topics.h"

#include "bridge/mqttclient.h"
#include "protocol/frame.h"
#include "protocol/outsidetext.h"
#include "version.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace telvora::bridge {

namespace {

struct TopicText {
    Q_DECLARE_TR_FUNCTIONS(TopicText)
};

const QString kOnline = QStringLiteral("online");
const QString kOffline = QStringLiteral("offline");
const QString kSwitch = QStringLiteral("switch");
const QString kBinarySensor = QStringLiteral("binary_sensor");

/// The entity id Home Assistant is asked to give: its domain and the unique id as an object id
/// (lower case letters, digits and '_').
QString entityId(const QString& component, const QString& uniqueId)
{
    QString objectId = uniqueId.toLower();
    for (QChar& c : objectId) {
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            c = QLatin1Char('_');
    }
    return component + QLatin1Char('.') + objectId;
}

QString portName(int line)
{
    return QString::fromLatin1(module::port(module::portOfLine(line)).name);
}

QByteArray compact(const QJsonObject& object)
{
    // QJsonObject keeps its keys sorted, so equal content gives equal bytes; want() relies on that
    // when it compares payloads to spot a change.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

/// Whether discovery would describe both states alike.
bool sameDiscovery(const ModuleState& a, const ModuleState& b)
{
    // Online, status and levels are left out because discoveryConfig() reads none of them. `known`
    // counts: moduleTopics() makes discovery topics only once it is set, so the change to true
    // must ask for them.
    if (a.known != b.known || a.biosName != b.biosName || a.version != b.version)
        return false;
    for (size_t i = 0; i < a.lines.size(); ++i) {
        if (a.lines[i].output != b.lines[i].output)
            return false;
    }
    return true;
}

} // namespace

// Copies what it needs, so the config need not outlive the tree. The moduleIndex of the other
// methods is a position in config.modules and must lie within that list.
TopicTree::TopicTree(const BridgeConfig& config)
    : m_prefix(config.topicPrefix), m_discovery(config.discoveryPrefix),
      m_busId(config.busId.isEmpty() ? idOfPrefix(config.topicPrefix) : config.busId),
      m_busName(config.busName), m_modules(config.modules), m_siteNames(config.siteNames)
{
}

QString TopicTree::idOfPrefix(const QString& prefix)
{
    // Discovery ids take letters, digits, '_' and '-' only. '/' becomes '_', every other byte
    // '-' and its two hex digits: two prefixes never share an id, and a broker never holds
    // two buses under one prefix.
    QString id;
    // '_' and '-' are escaped as well ("-5f", "-2d"), which keeps them apart from the '_' of a '/'
    // and the '-' of an escape. "ü" is two bytes in UTF-8 and becomes "-c3-bc".
    for (const char c : prefix.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
            id += QLatin1Char(c);
        else if (byte == '/')
            id += QLatin1Char('_');
        else
            id += QStringLiteral("-%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return id;
}

QString TopicTree::moduleBase(int moduleIndex) const
{
    return m_prefix + QLatin1Char('/') + m_modules.at(moduleIndex).id();
}

QString TopicTree::availability(int moduleIndex) const
{
    return moduleBase(moduleIndex) + QStringLiteral("/availability");
}

QString TopicTree::state(int moduleIndex) const
{
    return moduleBase(moduleIndex) + QStringLiteral("/state");
}

QString TopicTree::line(int moduleIndex, int line) const
{
    return moduleBase(moduleIndex) + QStringLiteral("/line/") + IntToStr2(line);
}

QStringList TopicTree::commandFilters() const
{
    // '+' stands for exactly one level: with prefix "plant1" these match plant1/05/line/07/set and
    // plant1/05/all/set, but not the state topics the bridge publishes, which lack the final
    // "set".
    return {m_prefix + QStringLiteral("/+/line/+/set"), m_prefix + QStringLiteral("/+/all/set")};
}

QString TopicTree::discoveryStatus() const
{
    return m_discovery.isEmpty() ? QString() : m_discovery + QStringLiteral("/status");
}

QString TopicTree::deviceId(int moduleIndex) const
{
    return QStringLiteral("%1_%2").arg(m_busId, m_modules.at(moduleIndex).id());
}

QString TopicTree::bridgeId() const
{
    return m_busId + QStringLiteral("_bridge");
}

QString TopicTree::discoveryTopic(const QString& component, int moduleIndex, int line) const
{
    // The component is a level of the topic, so a line has two possible config topics, one as a
    // switch and one as a binary_sensor; moduleTopics() fills one and empties the other.
    return QStringLiteral("%1/%2/%3/line%4/config")
        .arg(m_discovery, component, deviceId(moduleIndex), IntToStr2(line));
}

bool TopicTree::isDiscoveryTopic(const QString& topic) const
{
    return !m_discovery.isEmpty() && topic.startsWith(m_discovery + QLatin1Char('/'));
}

QByteArray TopicTree::stateJson(const ModuleEntry& entry, const ModuleState& state)
{
    QJsonArray lines;
    for (int k = 1; k <= module::kLineCount; ++k) {
        const LineState& line = state.lines.at(size_t(k - 1));
        lines.append(QJsonObject{
            {QStringLiteral("line"), k},
            {QStringLiteral("port"), portName(k)},
            {QStringLiteral("bit"), module::bitOfLine(k)},
            {QStringLiteral("direction"), line.output ? QStringLiteral("output") : QStringLiteral("input")},
            {QStringLiteral("level"), line.level}});
    }
    QJsonObject root{{QStringLiteral("id"), entry.id()},
                     {QStringLiteral("rate"), entry.rate},
                     {QStringLiteral("bios"), QJsonObject{{QStringLiteral("name"), state.biosName},
                                                          {QStringLiteral("version"), state.version}}},
                     {QStringLiteral("status"), state.status},
                     {QStringLiteral("lines"), lines}};
    if (!entry.name.isEmpty())
        root.insert(QStringLiteral("name"), entry.name);
    return compact(root);
}

QByteArray TopicTree::discoveryConfig(int moduleIndex, const ModuleState& state, int line) const
{
    const ModuleEntry& entry = m_modules.at(moduleIndex);
    const SiteNames names = m_siteNames.value(entry.address);
    const bool output = state.lines.at(size_t(line - 1)).output;
    // Each line of a module carries this same block; Home Assistant joins entities with equal
    // identifiers into one device. via_device repeats the identifier that bridgeTopics() gives the
    // bridge's own device.
    QJsonObject device{
        {QStringLiteral("identifiers"), QJsonArray{deviceId(moduleIndex)}},
        {QStringLiteral("name"), !entry.name.isEmpty() ? entry.name
                                 : !names.module.isEmpty() ? names.module
                                                           : QStringLiteral("%1 module %2").arg(m_busName, entry.id())},
        {QStringLiteral("manufacturer"), QStringLiteral("TELVORA")},
        {QStringLiteral("model"), state.biosName},
        {QStringLiteral("sw_version"), state.version},
        {QStringLiteral("via_device"), bridgeId()}};
    // Carries no direction, so a line that turns from input to output keeps its unique id while
    // its component changes.
    const QString id = deviceId(moduleIndex) + QStringLiteral("_line") + IntToStr2(line);
    // Mode "all" makes the line available only while both the bridge and its module say online:
    // when the bridge is offline, a module's retained "online" no longer counts. Both words are
    // Home Assistant's default availability payloads, so none are named.
    QJsonObject config{
        // The plant's tag where its site file names the line.
        {QStringLiteral("name"), names.lines.value(line).isEmpty() ? QStringLiteral("Line %1 (%2.%3)")
                                                                           .arg(IntToStr2(line), portName(line))
                                                                           .arg(module::bitOfLine(line))
                                                                     : names.lines.value(line)},
        {QStringLiteral("unique_id"), id},
        {QStringLiteral("default_entity_id"), entityId(output ? kSwitch : kBinarySensor, id)},
        {QStringLiteral("state_topic"), this->line(moduleIndex, line)},
        {QStringLiteral("payload_on"), QStringLiteral("1")},
        {QStringLiteral("payload_off"), QStringLiteral("0")},
        {QStringLiteral("availability"),
         QJsonArray{QJsonObject{{QStringLiteral("topic"), bridgeState()}},
                    QJsonObject{{QStringLiteral("topic"), availability(moduleIndex)}}}},
        {QStringLiteral("availability_mode"), QStringLiteral("all")},
        {QStringLiteral("device"), device}};
    if (output) {
        // For a switch, payload_on and payload_off are what Home Assistant sends to the command
        // topic, where parseCommand() takes them; state_on and state_off are what it expects on
        // the state topic.
        config.insert(QStringLiteral("command_topic"),
                      this->line(moduleIndex, line) + QStringLiteral("/set"));
        config.insert(QStringLiteral("state_on"), QStringLiteral("1"));
        config.insert(QStringLiteral("state_off"), QStringLiteral("0"));
    }
    return compact(config);
}

QHash<QString, QByteArray> TopicTree::moduleTopics(int moduleIndex, const ModuleState& state,
                                                   bool withDiscovery) const
{
    QHash<QString, QByteArray> topics;
    topics.insert(availability(moduleIndex), (state.online ? kOnline : kOffline).toUtf8());
    // Before the first full read the lines hold only their defaults, inputs at level 1, which
    // would go out as if they had been measured.
    if (!state.known)
        return topics;
    topics.insert(this->state(moduleIndex), stateJson(m_modules.at(moduleIndex), state));
    for (int k = 1; k <= module::kLineCount; ++k) {
        const LineState& line = state.lines.at(size_t(k - 1));
        topics.insert(this->line(moduleIndex, k), line.level ? "1" : "0");
        if (m_discovery.isEmpty() || !withDiscovery)
            continue;
        // A line that changed direction leaves its other component: an empty retained config removes it.
        topics.insert(discoveryTopic(line.output ? kSwitch : kBinarySensor, moduleIndex, k),
                      discoveryConfig(moduleIndex, state, k));
        topics.insert(discoveryTopic(line.output ? kBinarySensor : kSwitch, moduleIndex, k), QByteArray());
    }
    return topics;
}

QHash<QString, QByteArray> TopicTree::bridgeTopics() const
{
    if (m_discovery.isEmpty())
        return {};
    const QString id = bridgeId();
    // No availability here, unlike a line: the bridge's state is what this sensor shows, so
    // "offline" reads as off, not as unavailable.
    const QJsonObject config{
        {QStringLiteral("name"), QStringLiteral("Bridge")},
        {QStringLiteral("unique_id"), id},
        {QStringLiteral("default_entity_id"), entityId(kBinarySensor, id)},
        {QStringLiteral("state_topic"), bridgeState()},
        {QStringLiteral("payload_on"), kOnline},
        {QStringLiteral("payload_off"), kOffline},
        {QStringLiteral("device_class"), QStringLiteral("connectivity")},
        {QStringLiteral("entity_category"), QStringLiteral("diagnostic")},
        {QStringLiteral("device"),
         QJsonObject{{QStringLiteral("identifiers"), QJsonArray{id}},
                     {QStringLiteral("name"), QStringLiteral("TELVORA bus %1").arg(m_busName)},
                     {QStringLiteral("manufacturer"), QStringLiteral("TELVORA")},
                     {QStringLiteral("model"), QStringLiteral("telvora-bridge")},
                     {QStringLiteral("sw_version"), QString::fromLatin1(telvora::kVersion)}}}};
    return {
        {QStringLiteral("%1/binary_sensor/%2/connectivity/config").arg(m_discovery, id), compact(config)}};
}

std::optional<LineCommand> TopicTree::parseCommand(const QString& topic, const QByteArray& payload,
                                                   QString* why) const
{
    const auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (!topic.startsWith(m_prefix + QLatin1Char('/')))
        return refuse(TopicText::tr("not a topic of this bus"));
    // With prefix "plant1", the topic "plant1/05/line/07/set" gives 05, line, 07, set. The size
    // tests below come before the indexing, so a short topic is refused without reading past the
    // list.
    const QStringList levels = topic.mid(m_prefix.size() + 1).split(QLatin1Char('/'));
    LineCommand command;
    for (int i = 0; i < m_modules.size(); ++i) {
        if (m_modules.at(i).id() == levels.value(0))
            command.moduleIndex = i;
    }
    if (command.moduleIndex < 0)
        return refuse(TopicText::tr("no module %1 on this bus").arg(quotedOutsideText(levels.value(0), 32)));
    if (levels.size() == 3 && levels[1] == QLatin1String("all") && levels[2] == QLatin1String("set")) {
        command.line = module::kAllLines;
    } else if (levels.size() == 4 && levels[1] == QLatin1String("line") &&
               levels[3] == QLatin1String("set")) {
        // Exactly two characters: "7" and "007" are refused by length, "00" and "41" by range.
        const std::optional<int> line = levels[2].size() == 2 ? decimalField(levels[2]) : std::nullopt;
        if (!line || *line < 1 || *line > module::kLineCount)
            return refuse(
                TopicText::tr("no line %1 (lines are 01..40)").arg(quotedOutsideText(levels[2], 32)));
        command.line = *line;
    } else {
        return refuse(TopicText::tr("not a command topic"));
    }
    // " on " counts as ON. An empty payload, which is how a retained message is cleared, is
    // refused rather than read as 0.
    const QByteArray value = payload.trimmed().toUpper();
    if (value == "1" || value == "ON")
        command.high = true;
    else if (value == "0" || value == "OFF")
        command.high = false;
    else
        return refuse(TopicText::tr("payload \"%1\" is not 0, 1, OFF or ON")
                          .arg(outsideText(QByteArrayView(payload), 32)));
    return command;
}

// ---- publisher ----------------------------------------------------------------------

RetainedPublisher::RetainedPublisher(MqttClient& client, const TopicTree& topics, int moduleCount,
                                     QObject* parent)
    : QObject(parent), m_client(client), m_topics(topics)
{
    for (int i = 0; i < moduleCount; ++i)
        m_modules.append(ModuleState{});
    want(m_topics.bridgeState(), kOnline.toUtf8());
    const QHash<QString, QByteArray> bridge = m_topics.bridgeTopics();
    for (auto it = bridge.begin(); it != bridge.end(); ++it)
        want(it.key(), it.value());
    connect(&m_client, &MqttClient::writable, this, &RetainedPublisher::flush);
    connect(&m_client, &MqttClient::connected, this, &RetainedPublisher::connected);
}

void RetainedPublisher::want(const QString& topic, const QByteArray& payload)
{
    // An unchanged payload needs nothing: it was queued or sent when first asked for, and
    // connected() queues it again after a loss.
    const auto desired = m_desired.constFind(topic);
    if (desired != m_desired.cend() && *desired == payload)
        return;
    // Stored before the queue is looked at, since flush() reads the payload from here when it
    // sends. With "1" sent, then "0" and "1" asked for while the client is blocked, the topic
    // stays queued from the "0" and goes out once, as "1".
    m_desired.insert(topic, payload);
    const auto sent = m_sent.constFind(topic);
    // An empty payload is sent even when nothing was sent on this connection: it removes what
    // an earlier run left retained (the switch of a line that is an input now).
    if (sent != m_sent.cend() && *sent == payload)
        return;
    // m_dirtySet mirrors m_dirty and must change with it: a topic stands in the queue at most
    // once, which bounds its length by the number of topics.
    if (!m_dirtySet.contains(topic)) {
        m_dirtySet.insert(topic);
        m_dirty.push_back(topic);
    }
}

void RetainedPublisher::setModule(int index, const ModuleState& state)
{
    // Discovery is the costly part of a poll's change; levels alone leave it as it is.
    const bool discovery = !m_described.contains(index) || !sameDiscovery(m_modules.at(index), state);
    m_described.insert(index);
    m_modules[index] = state;
    // When discovery is left out, its earlier payloads stay in m_desired, so connected() and
    // republishDiscovery() can still send them.
    const QHash<QString, QByteArray> topics = m_topics.moduleTopics(index, state, discovery);
    // Availability last: a module comes online with its state already there.
    const QString availability = m_topics.availability(index);
    // QHash iterates in no fixed order, so availability is skipped here and asked for after the
    // loop.
    for (auto it = topics.begin(); it != topics.end(); ++it) {
        if (it.key() != availability)
            want(it.key(), it.value());
    }
    want(availability, topics.value(availability));
    flush();
}

void RetainedPublisher::connected()
{
    for (const QString& filter : m_topics.commandFilters())
        m_client.subscribe(filter);
    if (!m_topics.discoveryStatus().isEmpty())
        m_client.subscribe(m_topics.discoveryStatus());
    // The broker may have lost its retained store: everything again, the bridge's state first.
    m_sent.clear();
    // Nothing is lost with the queue: m_desired holds each topic with its latest payload. Starting
    // empty is what lets the bridge's state go to the front.
    m_dirty.clear();
    m_dirtySet.clear();
    // Removals too: the broker may hold the entries of a run before this one.
    const auto mark = [this](const QString& topic) {
        if (m_dirtySet.contains(topic))
            return;
        m_dirtySet.insert(topic);
        m_dirty.push_back(topic);
    };
    mark(m_topics.bridgeState());
    for (auto it = m_desired.begin(); it != m_desired.end(); ++it)
        mark(it.key());
    flush();
}

void RetainedPublisher::republishDiscovery()
{
    // Queued directly, because want() would drop payloads that have not changed. Empty ones are
    // left out: a removal has nothing to announce.
    for (auto it = m_desired.begin(); it != m_desired.end(); ++it) {
        if (!m_topics.isDiscoveryTopic(it.key()) || it.value().isEmpty() || m_dirtySet.contains(it.key()))
            continue;
        m_dirtySet.insert(it.key());
        m_dirty.push_back(it.key());
    }
    flush();
}

void RetainedPublisher::goOffline()
{
    // Set before the publish, so a writable signal raised meanwhile cannot make flush() send more.
    // The publish goes past the queue, and topics still waiting there stay unsent.
    m_offline = true;
    m_client.publish(m_topics.bridgeState(), kOffline.toUtf8(), true);
}

void RetainedPublisher::flush()
{
    // canPublish() is asked before each message, as a publish may fill the output. When it turns
    // false the rest waits, and writable() or the next setModule() carries on from the head.
    while (!m_offline && !m_dirty.empty() && m_client.canPublish()) {
        const QString topic = m_dirty.front();
        const QByteArray payload = m_desired.value(topic);
        // A topic the library refuses would stay at the head and hold back all the rest.
        const bool known = m_refused.contains(topic);
        // Topics already in m_refused skip the check. They come back with each connected(), since
        // m_desired keeps them, and are dropped again without a second message.
        if (const QString why = known ? QString() : topicRefusal(topic); known || !why.isEmpty()) {
            m_dirty.pop_front();
            m_dirtySet.remove(topic);
            if (!known) {
                m_refused.insert(topic);
                emit refused(TopicText::tr("not published, MQTT refuses the topic %1: it %2")
                                 .arg(quotedOutsideText(topic), why));
            }
            continue;
        }
        // Not taken: the topic stays at the head, still marked, and is tried again on the next
        // flush().
        if (!m_client.publish(topic, payload, true))
            return;
        m_dirty.pop_front();
        m_dirtySet.remove(topic);
        // Means taken by the client, not acknowledged by the broker; want() compares against it
        // until connected() clears it.
        m_sent.insert(topic, payload);
    }
}

} // namespace telvora::bridge
