// Validation names its key and matches what the libraries accept.
#include "bridge/bridgeconfig.h"
#include "bridge/mqttclient.h"
#include "bridge/topics.h"
#include "sim/statefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <mosquitto.h>

using namespace telvora;
using namespace telvora::bridge;

namespace {

// Builds a small configuration in which a single key differs, so that a refusal can be traced to
// that key. A key already present, such as "port", is replaced.
QByteArray bridgeJson(const QString& key, const QJsonValue& value)
{
    QJsonObject broker{{"host", "localhost"}};
    QJsonObject root{{"format", "telvora-bridge-config"},
                     {"version", 1},
                     {"port", "sim0"},
                     {"modules", QJsonArray{QJsonObject{{"id", "01"}}}}};
    // "broker." has seven characters, so "broker.clientId" sets "clientId" in the inner object.
    if (key.startsWith("broker."))
        broker.insert(key.mid(7), value);
    else
        root.insert(key, value);
    // Inserted last because the root takes a copy; a later change to `broker` would not reach it.
    root.insert("broker", broker);
    return QJsonDocument(root).toJson();
}

bool libraryTakesTopic(const QString& topic)
{
    const QByteArray t = topic.toUtf8();
    // Both checks are needed: the first refuses control characters and Unicode non-characters, the
    // second wildcards and topics that are too long. Lengths count UTF-8 bytes, not QString
    // characters.
    return mosquitto_validate_utf8(t.constData(), int(t.size())) == MOSQ_ERR_SUCCESS &&
           mosquitto_pub_topic_check2(t.constData(), size_t(t.size())) == MOSQ_ERR_SUCCESS;
}

/// A broker connection that refuses a publish as libmosquitto does.
class LibraryRulesClient final : public MqttClient {
public:
    void start() override {}
    void stop() override { emit stopped(); }
    bool isConnected() const override { return m_up; }
    bool canPublish() const override { return m_up; }
    bool publish(const QString& topic, const QByteArray& payload, bool) override
    {
        // For a bad topic this returns false while canPublish() still says true. That is the case
        // the publisher must not answer by trying the same message forever.
        if (!m_up || !libraryTakesTopic(topic))
            return false;
        published.insert(topic, payload);
        return true;
    }
    bool subscribe(const QString&) override { return m_up; }
    void goUp()
    {
        // Set before the signal, because slots called directly by it may publish at once and would
        // be refused by a client that still seems down.
        m_up = true;
        emit connected();
    }

    // Keeps the last payload for each topic; a refused topic never gets an entry.
    QHash<QString, QByteArray> published;

private:
    bool m_up = false;
};

} // namespace

// Each row: one value the bridge must refuse, naming its key, before MQTT ever sees it.
TEST(BridgeNames, WhatTheMqttLibraryRefusesIsRefusedAtTheKey)
{
    struct Case {
        const char* key;
        QJsonValue value;
        const char* error; ///< the start of the message
        bool topic;        ///< a prefix: the library itself refuses a topic under it
    };
    // An MQTT string holds at most 65535 bytes, so 70000 letters are too long without any bad
    // character.
    const QString longPrefix(70000, QLatin1Char('a'));
    // The bytes EF BF BE are U+FFFE, C2 85 is the control character U+0085, and EF B7 90 is
    // U+FDD0, a non-character. That literal is split after \x85 because the "a" of "assistant"
    // would otherwise be read as another hex digit.
    const Case cases[] = {
        {"discoveryPrefix", "home\tassistant",
         R"(discoveryPrefix: "home\x09assistant" is not a topic prefix: it has a control character)", true},
        {"discoveryPrefix", QString::fromUtf8("home\xef\xbf\xbe"),
         R"(discoveryPrefix: "home\xEF\xBF\xBE" is not a topic prefix: it has a control character or a Unicode non-character)",
         true},
        {"discoveryPrefix",
         QString::fromUtf8("home\xc2\x85"
                           "assistant"),
         R"(discoveryPrefix: "home\xC2\x85assistant" is not a topic prefix)", true},
        {"topicPrefix", "plant\x1b[2J", R"(topicPrefix: "plant\x1B[2J" is not a topic prefix)", true},
        {"topicPrefix", longPrefix, "topicPrefix: \"aaaa", true},
        {"broker.clientId", "bridge\t1",
         R"(broker.clientId: "bridge\x091" is not a client id: it has a control)", false},
        {"broker.clientId", QString::fromUtf8("id\xef\xb7\x90"),
         R"(broker.clientId: "id\xEF\xB7\x90" is not a client id)", false},
        {"pollMs", 1e300, "pollMs: 1.0000000000000001e+300 is out of range", false},
        {"broker.port", 1e20, "broker.port: 1e+20 is out of range", false},
        {"broker.port", 70000, "broker.port: 70000 is not a TCP port 1..65535 (out of range)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QString error;
        EXPECT_FALSE(configFromJson(bridgeJson(c.key, c.value), "hall", &error));
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.left(300).toStdString();
        // The message must stay short even for the prefix of 70000 letters, so it cannot quote the
        // value in full.
        EXPECT_LT(error.size(), 400);
        if (c.topic) {
            // Keeps the table honest: a row marked as a topic has to be one that the library
            // refuses as well.
            EXPECT_FALSE(libraryTakesTopic(c.value.toString() + "/x")) << "the row tests a name MQTT refuses";
        }
    }
    // What the library takes is taken: letters of any script, spaces.
    QString error;
    const auto config =
        configFromJson(bridgeJson("topicPrefix", QString::fromUtf8("Grüße/Halle 1")), "hall", &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_TRUE(libraryTakesTopic(config->topicPrefix + "/x"));
}

// A topic the library refuses (a configuration from before the check) is dropped and told
// once; everything behind it in the queue is published.
TEST(BridgeNames, ARefusedTopicIsDroppedOnceAndTheRestIsPublished)
{
    // Filled in by hand, not through configFromJson(), which would refuse the tab in
    // discoveryPrefix before the publisher ever saw it.
    BridgeConfig config;
    config.busName = "hall";
    config.port = "sim0";
    config.modules = {ModuleEntry{}, ModuleEntry{5, 9600, {}}};
    config.topicPrefix = "telvora/hall";
    config.discoveryPrefix = "home\tassistant";
    const TopicTree topics(config);
    LibraryRulesClient client;
    RetainedPublisher publisher(client, topics, 2);
    // Watches from before the connection, so that refusals during goUp() are counted as well.
    QSignalSpy refused(&publisher, &RetainedPublisher::refused);
    client.goUp();
    ModuleState online;
    online.known = true;
    online.online = true;
    publisher.setModule(0, online);
    publisher.setModule(1, online);

    EXPECT_EQ(publisher.pendingCount(), 0) << "nothing stuck at the head of the queue";
    EXPECT_EQ(client.published.value(topics.availability(0)), "online");
    EXPECT_EQ(client.published.value(topics.availability(1)), "online");
    // Without a refusal the loop below would check nothing and pass.
    ASSERT_FALSE(refused.isEmpty());
    QSet<QString> told;
    for (const QList<QVariant>& args : refused) {
        const QString text = args.first().toString();
        // The tab appears escaped, as the characters \x09, also in the publisher's messages.
        EXPECT_TRUE(text.contains("home\\x09assistant/")) << text.toStdString();
        EXPECT_FALSE(told.contains(text)) << "each told once: " << text.toStdString();
        told.insert(text);
    }
    const qsizetype before = refused.size();
    client.goUp(); // a reconnect sends everything again: the refused ones stay quiet
    EXPECT_EQ(refused.size(), before);
}

// Each row: a state file the simulator refuses, naming the key, as the configuration file is read.
TEST(StateFileStrict, ReadsAsStrictlyAsTheConfigurationFile)
{
    // Valid values shared by the rows, so that each file has just the fault its row names.
    const QByteArray ports =
        R"("direction":["00","00","F0","FF","FF"],"powerOnDefault":["FF","FF","FF","FF","FF"])";
    // `more` goes in behind the last value, so it has to bring its own leading comma.
    const auto module = [&](const char* id, const QByteArray& more = {}) {
        return "{\"idCode\":\"" + QByteArray(id) + "\",\"baudIndex\":3," + ports + more + "}";
    };
    struct Case {
        const char* name;
        QByteArray json;
        const char* error;
    };
    // Keys count modules from 0 and the wording counts from 1: the second "05" is reported at
    // modules[1] as a repeat of module 1, the entry at index 0. The one-module format has no list,
    // so its key stands without an index.
    const Case cases[] = {
        {"a sign before the ID code", "{\"modules\":[" + module("+1") + "]}",
         R"(modules[0].idCode: "+1" is not two hexadecimal digits)"},
        {"one ID code twice", "{\"modules\":[" + module("05") + "," + module("05") + "]}",
         R"(modules[1].idCode: "05" is module 1's ID code too)"},
        {"an unknown key in a module", "{\"modules\":[" + module("05", ",\"colour\":\"red\"") + "]}",
         "modules[0].colour: unknown key"},
        {"an unknown key beside the modules", "{\"modules\":[" + module("05") + "],\"extra\":1}",
         "extra: unknown key"},
        {"the one-module format with a sign", module(" 1"), R"(idCode: " 1" is not two hexadecimal digits)"},
        {"a rate index out of range",
         "{\"modules\":[" + module("05").replace("\"baudIndex\":3", "\"baudIndex\":1e300") + "]}",
         "modules[0].baudIndex: 1.0000000000000001e+300 is out of range"},
        {"a hostile key", "{\"modules\":[" + module("05", ",\"\\u001b[2J\":1") + "]}",
         R"(modules[0].\x1B[2J: unknown key)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<module::Configuration> modules;
        QString error;
        EXPECT_FALSE(sim::statefile::fromJson(c.json, modules, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    }
}
