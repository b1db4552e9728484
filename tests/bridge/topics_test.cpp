/*
 * Tests the way from bus state to retained MQTT messages and back from MQTT commands to switch
 * frames. The first tests call TopicTree directly, without a client. The PublisherTest cases hand
 * module states to a RetainedPublisher while a fake client plays the broker: its published list
 * keeps the messages in order, its retained map keeps what a broker would still hold. The
 * BridgeTest cases run a whole Bridge against two simulated modules on a fake serial port, so they
 * wait for outcomes with waitFor() and start only after SetUp() has seen the second module online.
 */
#include "bridge/bridge.h"
#include "sim/module.h"
#include "tests/bridge/fakemqttclient.h"
#include "tests/bridge/simline.h"
#include "tests/support/fakeserialport.h"
#include "tests/support/waitfor.h"

#include <QJsonArray>
#include <QTest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace telvora::bridge {
namespace {

using telvora::testing::FakeSerialPort;
using telvora::testing::waitFor;
using testing::FakeMqttClient;

BridgeConfig twoModules(const QString& discovery = QStringLiteral("homeassistant"))
{
    BridgeConfig config;
    config.busName = QStringLiteral("hall");
    config.port = QStringLiteral("sim0");
    // The position in this list is the module index used by setModule() and parseCommand(): 0 is
    // module 05, 1 is module 06. The rates have to match those of TwoModuleLine, whose modules
    // stay quiet at any other rate.
    config.modules = {{5, 9600, QStringLiteral("press 1")}, {6, 19200, {}}};
    config.topicPrefix = QStringLiteral("telvora/hall");
    config.discoveryPrefix = discovery;
    return config;
}

/// A module as the factory sets it up: lines 1-20 outputs, 21-40 inputs, all high.
ModuleState factoryState()
{
    ModuleState state;
    state.known = true;
    state.online = true;
    state.biosName = QStringLiteral("TELVORA RIO40");
    state.version = QStringLiteral("V1.00");
    state.status = QStringLiteral("Ready");
    // Lines count from 1 but are stored from 0: k = 20 fills lines[19] as an output, k = 21 fills
    // lines[20] as an input, both at level 1.
    for (int k = 1; k <= 40; ++k)
        state.lines[size_t(k - 1)] = {k <= 20, 1};
    return state;
}

// One command message and what parseCommand() has to make of it. With module at -1 the last two
// fields are not compared.
struct CommandCase {
    const char* topic;
    const char* payload;
    int module; ///< -1: refused
    int line;
    bool high;
};

TEST(TopicTree, CommandTopics)
{
    const TopicTree topics(twoModules());
    const CommandCase cases[] = {
        {"telvora/hall/05/line/03/set", "1", 0, 3, true},
        {"telvora/hall/05/line/03/set", "0", 0, 3, false},
        {"telvora/hall/06/line/40/set", "ON", 1, 40, true},
        {"telvora/hall/06/line/01/set", " off\n", 1, 1, false},
        {"telvora/hall/05/all/set", "1", 0, 99, true},
        {"telvora/hall/07/line/03/set", "1", -1, 0, false}, // no such module
        {"telvora/hall/05/line/41/set", "1", -1, 0, false}, // no such line
        {"telvora/hall/05/line/3/set", "1", -1, 0, false},  // lines have two digits
        {"telvora/hall/05/line/03", "1", -1, 0, false},     // the state topic
        {"telvora/hall/05/line/03/set", "2", -1, 0, false}, // no level
        {"telvora/hall/05/line/03/set", "", -1, 0, false},
        {"telvora/hallway/05/line/03/set", "1", -1, 0, false}, // another bus
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(std::string(c.topic) + " " + c.payload);
        QString why;
        const auto command = topics.parseCommand(QString::fromUtf8(c.topic), c.payload, &why);
        // A refusal has to come with a reason for the log, not just an empty result. The continue
        // keeps the checks below from dereferencing that empty result.
        if (c.module < 0) {
            EXPECT_FALSE(command);
            EXPECT_FALSE(why.isEmpty());
            continue;
        }
        // ASSERT rather than EXPECT, as the next checks dereference command. A failure here ends
        // the whole test, so later cases are not run.
        ASSERT_TRUE(command) << why.toStdString();
        EXPECT_EQ(command->moduleIndex, c.module);
        EXPECT_EQ(command->line, c.line);
        EXPECT_EQ(command->high, c.high);
    }
}

TEST(TopicTree, StateDocumentCarriesBiosStatusAndEveryLine)
{
    ModuleState state = factoryState();
    state.lines[2].level = 0;
    const QJsonObject doc =
        QJsonDocument::fromJson(TopicTree::stateJson({5, 9600, QStringLiteral("press 1")}, state)).object();
    EXPECT_EQ(doc["id"].toString(), "05");
    EXPECT_EQ(doc["name"].toString(), "press 1");
    EXPECT_EQ(doc["bios"].toObject()["name"].toString(), "TELVORA RIO40");
    EXPECT_EQ(doc["bios"].toObject()["version"].toString(), "V1.00");
    EXPECT_EQ(doc["status"].toString(), "Ready");
    const QJsonArray lines = doc["lines"].toArray();
    // Guards the access to lines[39] further down.
    ASSERT_EQ(lines.size(), 40);
    EXPECT_EQ(lines[2].toObject(),
              (QJsonObject{{"line", 3}, {"port", "P0"}, {"bit", 2}, {"direction", "output"}, {"level", 0}}));
    EXPECT_EQ(lines[39].toObject(),
              (QJsonObject{{"line", 40}, {"port", "P5"}, {"bit", 7}, {"direction", "input"}, {"level", 1}}));
}

class PublisherTest : public ::testing::Test {
protected:
    FakeMqttClient client;
    BridgeConfig config = twoModules();
    TopicTree topics{config};
    // Members are built in the order of their declaration and destroyed in reverse, so the client
    // and the topics exist before the publisher that is built on them and outlive it. The 2 is the
    // number of modules in twoModules().
    RetainedPublisher publisher{client, topics, 2};
};

TEST_F(PublisherTest, NothingGoesOutBeforeTheBrokerThenEverythingOnceWithTheBridgeFirst)
{
    // The state is handed in while the client is still down. It must be kept, not lost, and go out
    // when goUp() connects.
    publisher.setModule(0, factoryState());
    EXPECT_TRUE(client.published.isEmpty());
    client.goUp();
    ASSERT_FALSE(client.published.isEmpty());
    EXPECT_EQ(client.published.first().topic, "telvora/hall/bridge/state");
    EXPECT_EQ(client.published.first().payload, "online");
    // Whoever subscribes later gets the current values only if they are retained, so a single
    // message without the flag fails the test.
    for (const auto& m : client.published)
        EXPECT_TRUE(m.retain) << m.topic.toStdString();
    EXPECT_EQ(client.retained.value("telvora/hall/05/availability"), "online");
    EXPECT_EQ(client.retained.value("telvora/hall/05/line/21"), "1");
    EXPECT_EQ(client.on("telvora/hall/05/state").size(), 1);
    // The + stands for exactly one topic level, so this one filter covers both modules and all
    // their lines. The all topic has one level fewer and needs a filter of its own.
    EXPECT_TRUE(client.subscriptions.contains("telvora/hall/+/line/+/set"));
    EXPECT_TRUE(client.subscriptions.contains("telvora/hall/+/all/set"));
    EXPECT_TRUE(client.subscriptions.contains("homeassistant/status"));
}

TEST_F(PublisherTest, OnlyWhatChangedIsPublished)
{
    client.goUp();
    ModuleState state = factoryState();
    publisher.setModule(0, state);
    // Drops the full first publication, so that only messages caused by the calls below are looked
    // at.
    client.published.clear();
    publisher.setModule(0, state);
    EXPECT_TRUE(client.published.isEmpty());
    state.lines[24].level = 0;
    publisher.setModule(0, state);
    QStringList topicsOut;
    for (const auto& m : client.published)
        topicsOut << m.topic;
    // Sorted because the order of the two messages is not what this test is about.
    topicsOut.sort();
    EXPECT_EQ(topicsOut, (QStringList{"telvora/hall/05/line/25", "telvora/hall/05/state"}));
}

TEST_F(PublisherTest, ABlockedBrokerGetsEachTopicOnceWithItsLastPayload)
{
    client.goUp();
    ModuleState state = factoryState();
    publisher.setModule(0, state);
    client.published.clear();
    // From here until drain() changes wait in the publisher. It keeps them by topic, so a newer
    // payload replaces the one that waits.
    client.fill();
    for (int i = 0; i < 1000; ++i) {
        state.lines[30].level = i % 2;
        publisher.setModule(0, state);
    }
    EXPECT_EQ(publisher.pendingCount(), 2); // line/31 and state, not 2000 messages
    client.drain();
    // The final 1 equals what was published before the broker blocked, and it is still sent once:
    // a waiting topic is not dropped because its level came back to the old value.
    EXPECT_EQ(client.on("telvora/hall/05/line/31"), QList<QByteArray>{"1"});
    EXPECT_EQ(client.on("telvora/hall/05/state").size(), 1);
}

TEST_F(PublisherTest, AReconnectPublishesTheCurrentStateAgain)
{
    client.goUp();
    ModuleState state = factoryState();
    publisher.setModule(0, state);
    client.goDown();
    state.lines[0].level = 0;
    publisher.setModule(0, state);
    client.published.clear();
    client.retained.clear(); // a broker without persistence forgets
    client.goUp();
    EXPECT_EQ(client.published.first().topic, "telvora/hall/bridge/state");
    EXPECT_EQ(client.retained.value("telvora/hall/05/line/01"), "0");
    EXPECT_EQ(client.retained.value("telvora/hall/05/availability"), "online");
    EXPECT_TRUE(client.retained.contains("homeassistant/switch/telvora_hall_05/line01/config"));
    // The change made while the client was down and the full publication after the reconnect must
    // end in one message for the topic, not two.
    EXPECT_EQ(client.on("telvora/hall/05/line/01").size(), 1);
}

TEST_F(PublisherTest, DiscoveryNamesTheDeviceAndPicksSwitchOrSensorByDirection)
{
    client.goUp();
    publisher.setModule(0, factoryState());
    const QJsonObject out =
        QJsonDocument::fromJson(client.retained.value("homeassistant/switch/telvora_hall_05/line03/config"))
            .object();
    EXPECT_EQ(out["state_topic"].toString(), "telvora/hall/05/line/03");
    EXPECT_EQ(out["command_topic"].toString(), "telvora/hall/05/line/03/set");
    EXPECT_EQ(out["unique_id"].toString(), "telvora_hall_05_line03");
    EXPECT_EQ(out["default_entity_id"].toString(), "switch.telvora_hall_05_line03");
    EXPECT_FALSE(out.contains("object_id")) << "deprecated in Home Assistant";
    // With the mode all, Home Assistant treats the entity as available only while both topics say
    // so. A stopped bridge or a silent module is each enough to make it unavailable.
    EXPECT_EQ(out["availability"].toArray(),
              (QJsonArray{QJsonObject{{"topic", "telvora/hall/bridge/state"}},
                          QJsonObject{{"topic", "telvora/hall/05/availability"}}}));
    EXPECT_EQ(out["availability_mode"].toString(), "all");
    const QJsonObject device = out["device"].toObject();
    EXPECT_EQ(device["identifiers"].toArray(), QJsonArray{"telvora_hall_05"});
    EXPECT_EQ(device["name"].toString(), "press 1");
    EXPECT_EQ(device["model"].toString(), "TELVORA RIO40");
    EXPECT_EQ(device["sw_version"].toString(), "V1.00");
    // This has to equal the identifier in the bridge's own discovery entry, checked at the end of
    // this test; otherwise Home Assistant could not link the module to the bridge.
    EXPECT_EQ(device["via_device"].toString(), "telvora_hall_bridge");

    const QJsonObject in =
        QJsonDocument::fromJson(
            client.retained.value("homeassistant/binary_sensor/telvora_hall_05/line21/config"))
            .object();
    EXPECT_EQ(in["state_topic"].toString(), "telvora/hall/05/line/21");
    EXPECT_EQ(in["default_entity_id"].toString(), "binary_sensor.telvora_hall_05_line21");
    EXPECT_FALSE(in.contains("command_topic"));
    // The topic names the component, so an input must not leave an entry under switch as well, or
    // the same line would show up twice.
    EXPECT_FALSE(client.retained.contains("homeassistant/switch/telvora_hall_05/line21/config"));
    // The bridge is the device the modules are reached through.
    const QJsonObject bridge =
        QJsonDocument::fromJson(
            client.retained.value("homeassistant/binary_sensor/telvora_hall_bridge/connectivity/config"))
            .object();
    EXPECT_EQ(bridge["device"].toObject()["identifiers"].toArray(), QJsonArray{"telvora_hall_bridge"});
    EXPECT_EQ(bridge["state_topic"].toString(), "telvora/hall/bridge/state");
}

TEST_F(PublisherTest, ALineThatTurnsIntoAnInputLeavesTheSwitchForASensor)
{
    client.goUp();
    ModuleState state = factoryState();
    publisher.setModule(0, state);
    // Only the direction changes. The entry has to move to another topic, which takes two
    // messages: a removal on the old one and a new config on the other.
    state.lines[0].output = false;
    publisher.setModule(0, state);
    EXPECT_FALSE(client.retained.contains("homeassistant/switch/telvora_hall_05/line01/config"));
    // An empty retained payload is how MQTT deletes a retained message. It has to be the last
    // message on the old topic, after the config sent while the line was an output.
    EXPECT_EQ(client.on("homeassistant/switch/telvora_hall_05/line01/config").last(), QByteArray());
    EXPECT_TRUE(client.retained.contains("homeassistant/binary_sensor/telvora_hall_05/line01/config"));
}

// Between two runs a line changed direction: the broker still holds the last run's entry of
// the other component, which the new run removes at start (and again after every reconnect,
// as a broker with persistence may bring it back). Both ways round.
TEST_F(PublisherTest, AtStartTheEntryOfTheComponentALineNoLongerHasIsRemoved)
{
    struct Case {
        bool outputNow;
        const char* stale; ///< the last run's entry
        const char* current;
    };
    const Case cases[] = {
        {false, "homeassistant/switch/telvora_hall_05/line01/config",
         "homeassistant/binary_sensor/telvora_hall_05/line01/config"},
        {true, "homeassistant/binary_sensor/telvora_hall_05/line01/config",
         "homeassistant/switch/telvora_hall_05/line01/config"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stale);
        // Each case gets a broker and a publisher of its own, so nothing from the case before is
        // left in either. Only the topic tree of the fixture is shared.
        FakeMqttClient broker;
        RetainedPublisher run{broker, topics, 2};
        // Put straight into the broker's store, so this publisher has never sent the entry and
        // cannot know of it. It must therefore clear the other component's topic without having
        // seen anything there.
        broker.retained.insert(c.stale, R"({"name":"Line 01"})");
        ModuleState state = factoryState();
        state.lines[0].output = c.outputNow;
        run.setModule(0, state);
        broker.goUp();
        EXPECT_FALSE(broker.retained.contains(c.stale));
        EXPECT_TRUE(broker.retained.contains(c.current));
        // Exactly one message on the stale topic, and that one empty: it is never filled first and
        // then cleared.
        EXPECT_EQ(broker.on(c.stale), QList<QByteArray>{QByteArray()});

        broker.goDown();
        // Brings the stale entry back while the client is down. The published list is cleared
        // after this, so the second removal is counted by itself.
        broker.retained.insert(c.stale, R"({"name":"Line 01"})");
        broker.published.clear();
        broker.goUp();
        EXPECT_FALSE(broker.retained.contains(c.stale)) << "after a reconnect";
        EXPECT_EQ(broker.on(c.stale), QList<QByteArray>{QByteArray()});
    }
}

TEST_F(PublisherTest, HomeAssistantsReturnGetsTheDiscoveryAgain)
{
    client.goUp();
    publisher.setModule(0, factoryState());
    client.published.clear();
    publisher.republishDiscovery();
    ASSERT_FALSE(client.published.isEmpty());
    // Only discovery topics may go out here. The levels and availability are unchanged and still
    // retained, so repeating them would be needless traffic.
    for (const auto& m : client.published)
        EXPECT_TRUE(topics.isDiscoveryTopic(m.topic)) << m.topic.toStdString();
    EXPECT_EQ(client.on("homeassistant/switch/telvora_hall_05/line01/config").size(), 1);
}

TEST(Publisher, DiscoveryOffPublishesNoneOfIt)
{
    FakeMqttClient client;
    // An empty discovery prefix switches discovery off.
    const BridgeConfig config = twoModules(QString());
    const TopicTree topics(config);
    RetainedPublisher publisher(client, topics, 2);
    client.goUp();
    publisher.setModule(0, factoryState());
    // Makes 43 topics, all from the bridge and module 05. Module 06 adds none, as no state was
    // handed in for it.
    EXPECT_EQ(client.retained.size(), 1 + 1 + 1 + 40); // bridge, availability, state, lines
    // The empty prefix joined with /status would give this filter, so its absence shows that the
    // subscription is left out as well.
    EXPECT_FALSE(client.subscriptions.contains("/status"));
}

// A bridge that starts knows nothing of its modules: the last run's retained `online` stays
// until the poller has an outcome, and `offline` is published only for a module that missed.
TEST_F(PublisherTest, NothingOfAModuleGoesOutBeforeItsFirstOutcome)
{
    client.goUp();
    // The prefix ending in 0 matches the topics of both 05 and 06 but not those under bridge,
    // which are expected at this point.
    for (const auto& m : client.published)
        EXPECT_FALSE(m.topic.startsWith("telvora/hall/0")) << m.topic.toStdString();
    EXPECT_FALSE(client.retained.contains("homeassistant/switch/telvora_hall_05/line01/config"));
    EXPECT_EQ(client.retained.value("telvora/hall/bridge/state"), "online");
    EXPECT_TRUE(
        client.retained.contains("homeassistant/binary_sensor/telvora_hall_bridge/connectivity/config"));

    // A default state leads to the availability message alone. No level has been read, so a state
    // document or a line topic would claim something unknown.
    publisher.setModule(1, ModuleState{}); // missed its polls, never read
    EXPECT_EQ(client.retained.value("telvora/hall/06/availability"), "offline");
    EXPECT_FALSE(client.retained.contains("telvora/hall/06/state"));
    EXPECT_FALSE(client.retained.contains("telvora/hall/06/line/01"));
    for (const auto& m : client.published)
        EXPECT_FALSE(m.topic.startsWith("telvora/hall/05")) << m.topic.toStdString();

    // A reconnect publishes what is known and still nothing of the other module.
    client.goDown();
    client.published.clear();
    client.goUp();
    // The one offline is what was known before the connection went down. Module 05 has had no
    // outcome yet, and a reconnect must not make one up.
    EXPECT_EQ(client.on("telvora/hall/06/availability"), QList<QByteArray>{"offline"});
    for (const auto& m : client.published)
        EXPECT_FALSE(m.topic.startsWith("telvora/hall/05")) << m.topic.toStdString();
}

struct PrefixIdCase {
    const char* prefix;
    const char* id;
};

// Discovery ids take letters, digits, '_' and '-'; the prefix, unique on its broker, gives them
// with a code that keeps every two prefixes apart.
TEST(TopicTree, DiscoveryIdsComeFromThePrefixAndKeepPrefixesApart)
{
    // Letters and digits stay, a slash becomes _, and any other byte of the UTF-8 text becomes -
    // and two hex digits: '.' is 2e, '_' is 5f, and the two bytes of the umlaut give -c3-a4. The
    // '-' is coded too, as 2d. Without that, the prefixes "a-2e" and "a." would both end up as
    // a-2e.
    const PrefixIdCase cases[] = {
        {"telvora/hall", "telvora_hall"},
        {"plant1/hall.a", "plant1_hall-2ea"},
        {"plant1/hall_a", "plant1_hall-5fa"},
        {"plant1/hall-a", "plant1_hall-2da"},
        {"plant1_hall/a", "plant1-5fhall_a"},
        {"plant1/hall/a", "plant1_hall_a"},
        {"Plant1/Hall", "Plant1_Hall"},
        {"h\u00e4ll", "h-c3-a4ll"},
        {"a-2e", "a-2d2e"},
        {"a.", "a-2e"},
    };
    QSet<QString> ids;
    for (const PrefixIdCase& c : cases) {
        const QString prefix = QString::fromUtf8(c.prefix);
        SCOPED_TRACE(prefix.toStdString());
        const QString id = TopicTree::idOfPrefix(prefix);
        EXPECT_EQ(id, c.id);
        EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]+$").match(id).hasMatch());
        ids.insert(id);
    }
    // A set drops duplicates, so its size falls below the number of cases as soon as two prefixes
    // give the same id.
    EXPECT_EQ(ids.size(), int(std::size(cases))) << "two prefixes share an id";

    // The ids Home Assistant sees, for two buses whose names differ only in '.' and '_'.
    BridgeConfig dotted = twoModules();
    dotted.topicPrefix = "plant1/hall.a";
    BridgeConfig underscored = twoModules();
    underscored.topicPrefix = "plant1/hall_a";
    // Two clients stand for the two buses so that their retained topics can be compared. On one
    // shared broker an equal topic would simply overwrite the other bus's entry and leave no
    // trace.
    FakeMqttClient a;
    FakeMqttClient b;
    const TopicTree dottedTopics(dotted);
    const TopicTree underscoredTopics(underscored);
    RetainedPublisher pa(a, dottedTopics, 2);
    RetainedPublisher pb(b, underscoredTopics, 2);
    a.goUp();
    b.goUp();
    pa.setModule(0, factoryState());
    pb.setModule(0, factoryState());
    for (auto it = a.retained.begin(); it != a.retained.end(); ++it) {
        if (!dottedTopics.isDiscoveryTopic(it.key()))
            continue;
        EXPECT_FALSE(b.retained.contains(it.key()))
            << "one discovery topic for both: " << it.key().toStdString();
        const QJsonObject config = QJsonDocument::fromJson(it.value()).object();
        // Compares with everything b retains. Payloads without a unique_id, such as a line's
        // level, yield an undefined value, which differs from any string and so passes.
        for (auto other = b.retained.begin(); other != b.retained.end(); ++other) {
            const QJsonObject otherConfig = QJsonDocument::fromJson(other.value()).object();
            EXPECT_NE(config["unique_id"], otherConfig["unique_id"]) << it.key().toStdString();
        }
    }
}

TEST(TopicTree, ABusIdNamesTheDevicesInsteadOfThePrefix)
{
    BridgeConfig config = twoModules();
    // A set busId replaces the id derived from the prefix and is taken as it stands, capitals and
    // '-' included. Only default_entity_id is brought to lower case and underscores.
    config.busId = "hall-A_1";
    FakeMqttClient client;
    const TopicTree topics(config);
    RetainedPublisher publisher(client, topics, 2);
    client.goUp();
    publisher.setModule(0, factoryState());
    const QJsonObject out =
        QJsonDocument::fromJson(client.retained.value("homeassistant/switch/hall-A_1_05/line03/config"))
            .object();
    // A wrong id would put the config under another topic and leave this object empty. The message
    // lists the topics that do exist.
    ASSERT_FALSE(out.isEmpty()) << client.retained.keys().join('\n').toStdString();
    EXPECT_EQ(out["unique_id"].toString(), "hall-A_1_05_line03");
    EXPECT_EQ(out["device"].toObject()["identifiers"].toArray(), QJsonArray{"hall-A_1_05"});
    EXPECT_EQ(out["device"].toObject()["via_device"].toString(), "hall-A_1_bridge");
    EXPECT_EQ(out["state_topic"].toString(), "telvora/hall/05/line/03") << "the topics keep their prefix";
    // Home Assistant's entity id: the domain and the unique id in lower case, '-' as '_'.
    EXPECT_EQ(out["default_entity_id"].toString(), "switch.hall_a_1_05_line03");
    EXPECT_FALSE(out.contains("object_id"));
    const QJsonObject bridge =
        QJsonDocument::fromJson(
            client.retained.value("homeassistant/binary_sensor/hall-A_1_bridge/connectivity/config"))
            .object();
    EXPECT_EQ(bridge["default_entity_id"].toString(), "binary_sensor.hall_a_1_bridge");
    EXPECT_FALSE(bridge.contains("object_id"));
}

// ---- the bridge on a fake line of simulated modules ---------------------------------------

class BridgeTest : public ::testing::Test, protected testing::TwoModuleLine {
protected:
    void SetUp() override
    {
        // makePort() also sets fake, the pointer the tests use to reach the port once the bridge
        // owns it. It has to run before the port is moved away and is valid only as long as the
        // port lives.
        auto port = makePort();
        PollerIntervals intervals;
        // Short times keep the tests quick. The latch read at 200 ms matters to
        // TheLevelComesFromTheModuleNotFromTheCommand, which waits 300 ms to get past it.
        intervals.pollMs = 20;
        intervals.replyMs = 60;
        intervals.silentRetryMs = 100;
        intervals.reopenRetryMs = 100;
        intervals.latchReadMs = 200;
        bridge = std::make_unique<Bridge>(twoModules(), std::move(port), client, intervals,
                                          [this](const QString& line) { log << line; });
        client.goUp();
        bridge->start();
        // Module 06 answers only at 19200, so this proves that the line has switched rates at
        // least once. A fatal failure in SetUp() keeps the test body from running.
        ASSERT_TRUE(waitFor([this] { return retained("telvora/hall/06/availability") == "online"; }));
    }

    QByteArray retained(const QString& topic) const { return client.retained.value(topic); }

    FakeMqttClient client;
    QStringList log;
    // Declared last and so destroyed first, while the client, the log its callback writes to and
    // the simulated modules of the base class still exist.
    std::unique_ptr<Bridge> bridge;
};

TEST_F(BridgeTest, ModulesAtTwoRatesShareTheLine)
{
    EXPECT_EQ(retained("telvora/hall/05/availability"), "online");
    EXPECT_EQ(retained("telvora/hall/bridge/state"), "online");
    // Changes the simulated input without telling the bridge, so the new level can arrive only
    // through a poll.
    modules[1].setInputLevel(33, false);
    EXPECT_TRUE(waitFor([this] { return retained("telvora/hall/06/line/33") == "0"; }));
    const QJsonObject state = QJsonDocument::fromJson(retained("telvora/hall/06/state")).object();
    EXPECT_EQ(state["bios"].toObject()["version"].toString(), "V1.00");
    EXPECT_EQ(state["rate"].toInt(), 19200);
}

TEST_F(BridgeTest, ASwitchGoesOutAsItsFrameAndTheReplysLevelIsPublished)
{
    // Forgets the polls sent during SetUp(), so the frames looked at below belong to this test.
    fake->clearWrites();
    client.deliver("telvora/hall/05/line/03/set", "0");
    ASSERT_TRUE(waitFor([this] { return retained("telvora/hall/05/line/03") == "0"; }));
    EXPECT_TRUE(fake->frames().contains("*05:4,03=00\r\n")) << fake->frames().join(' ').toStdString();
    EXPECT_EQ(modules[0].outputLatch(0) & 0x04, 0);

    client.deliver("telvora/hall/05/all/set", "ON");
    ASSERT_TRUE(waitFor([this] { return retained("telvora/hall/05/line/03") == "1"; }));
    EXPECT_TRUE(fake->frames().contains("*05:4,99=01\r\n"));
}

TEST_F(BridgeTest, RequestsThatPileUpKeepTheLastWordPerLine)
{
    fake->clearWrites();
    // All of these arrive before the bridge gets a turn on the line.
    for (int i = 0; i < 500; ++i)
        client.deliver("telvora/hall/05/line/03/set", i % 2 ? "1" : "0");
    client.deliver("telvora/hall/05/all/set", "1");
    client.deliver("telvora/hall/05/line/03/set", "0");
    ASSERT_TRUE(waitFor([this] { return retained("telvora/hall/05/line/03") == "0"; }));
    // Waits for the count before comparing, as the frames go out one after the other. More than
    // two switch frames would mean that overtaken requests were sent too.
    ASSERT_TRUE(waitFor([this] { return fake->frames().filter(":4,").size() == 2; }));
    EXPECT_EQ(fake->frames().filter(":4,"), (QStringList{"*05:4,99=01\r\n", "*05:4,03=00\r\n"}));
}

TEST_F(BridgeTest, TheLevelComesFromTheModuleNotFromTheCommand)
{
    // The switch request's reply never comes: nothing is assumed, and one lost reply is no outage.
    modules[0].setSilentOperations({4});
    client.deliver("telvora/hall/05/line/03/set", "0");
    ASSERT_TRUE(waitFor([this] { return log.filter("did not answer a switch request").size() == 1; }));
    QTest::qWait(300); // past a read of the latches
    // The command asked for 0, but the published level follows what the module reports and stays
    // at 1.
    EXPECT_EQ(retained("telvora/hall/05/line/03"), "1");
    // Only operation 4 is silenced, so the module goes on answering its polls and stays online.
    EXPECT_EQ(retained("telvora/hall/05/availability"), "online");
}

TEST_F(BridgeTest, CommandsThatCannotBeServedAreIgnoredAndReportedOnce)
{
    fake->clearWrites();
    for (int i = 0; i < 3; ++i) {
        client.deliver("telvora/hall/05/line/30/set", "1");       // an input
        client.deliver("telvora/hall/05/line/03/set", "7");       // no level
        // The last argument marks the message as retained. A broker hands such a message out again
        // on each new subscription, so obeying it would repeat an old switch after a reconnect.
        client.deliver("telvora/hall/05/line/04/set", "0", true); // retained
    }
    // Waits for frames so that a switch request, had one been queued, would have had its turn on
    // the line. Without this the loop below could pass on an empty list.
    ASSERT_TRUE(waitFor([this] { return fake->frames().size() > 4; })); // polls went on
    for (const QString& frame : fake->frames())
        EXPECT_FALSE(frame.contains(":4,")) << frame.toStdString();
    // Three rounds were delivered, so one entry for each topic shows that a repeated refusal is
    // not logged again.
    EXPECT_EQ(log.filter("line/30/set").size(), 1) << log.join('\n').toStdString();
    EXPECT_EQ(log.filter("line/03/set").size(), 1);
    EXPECT_EQ(log.filter("line/04/set").size(), 1);
    EXPECT_EQ(log.filter("is an input").size(), 1);
}

TEST_F(BridgeTest, ASilentModuleGoesOfflineAloneAndComesBackByItself)
{
    // The responder reads this list at each frame, so the module falls silent from the next
    // request on.
    silent << "05";
    ASSERT_TRUE(waitFor([this] { return retained("telvora/hall/05/availability") == "offline"; }));
    // A change on the other module has to come through while 05 is missing: waiting for a silent
    // module may slow the line but must not block it.
    modules[1].setInputLevel(40, false);
    EXPECT_TRUE(waitFor([this] { return retained("telvora/hall/06/line/40") == "0"; }));
    EXPECT_EQ(retained("telvora/hall/06/availability"), "online");
    silent.clear();
    EXPECT_TRUE(waitFor([this] { return retained("telvora/hall/05/availability") == "online"; }));
}

TEST_F(BridgeTest, ALostPortTakesEveryModuleOfflineButNotTheBridge)
{
    fake->unplug();
    ASSERT_TRUE(waitFor([this] {
        return retained("telvora/hall/05/availability") == "offline" &&
               retained("telvora/hall/06/availability") == "offline";
    }));
    // The connection to the broker does not depend on the serial port, so the bridge stays online
    // and only the modules are reported as gone.
    EXPECT_EQ(retained("telvora/hall/bridge/state"), "online");
    EXPECT_TRUE(log.filter("lost").size() >= 1) << log.join('\n').toStdString();
    // The device is back: the next try (or a change of the devices) opens it again.
    bridge->poller().devicesChanged();
    EXPECT_TRUE(waitFor([this] {
        return retained("telvora/hall/05/availability") == "online" &&
               retained("telvora/hall/06/availability") == "online";
    }));
}

TEST_F(BridgeTest, StoppingPublishesOfflineAndEndsTheConnection)
{
    bool finished = false;
    QObject::connect(bridge.get(), &Bridge::finished, [&] { finished = true; });
    bridge->stop();
    // Checked without waiting: with nothing left to send, finished has to be emitted before stop()
    // returns.
    EXPECT_TRUE(finished);
    EXPECT_EQ(client.published.last().topic, "telvora/hall/bridge/state");
    // A broker sends no will after a clean disconnect, so the bridge has to publish its own
    // offline as the last message before it goes.
    EXPECT_EQ(client.published.last().payload, "offline");
    EXPECT_FALSE(client.isConnected());
}

} // namespace
} // namespace telvora::bridge
