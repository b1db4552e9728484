/*
 * Tests how a bridge's JSON configuration becomes settings: which values are kept as written,
 * which defaults fill the gaps, and how a refusal is worded. Text goes straight to configFromJson
 * together with a bus name, while the tests about file names and site files write into a temporary
 * folder and go through readBridgeConfig, which takes the bus name from the file. A refused input
 * gives an empty result and an error message, so a test asserts the result before it looks inside.
 * The remaining tests cover helpers around the configuration: default client ids, credential
 * paths, the shortest poll period and secret files. The tests share only constant tables, so they
 * can run in whatever order.
 */
#include "bridge/bridgeconfig.h"
#include "bridge/mqttclient.h"
#include "bridge/topics.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telvora::bridge {
namespace {

// The example of the manual, one line per key.
const char* const kExample = R"({"format": "telvora-bridge-config", "version": 1,
 "port": "usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0",
 "modules": [{"id": "05", "name": "press 1"}, {"id": "06", "rate": 19200}],
 "pollMs": 250, "replyMs": 100,
 "broker": {"host": "broker.plant.lan", "port": 8883, "clientId": "bus-hall-a",
            "caFile": "/etc/ssl/plant-ca.pem", "user": "hall-a", "passwordFile": "/etc/telvora/hall-a.secret"},
 "topicPrefix": "telvora/hall-a", "discoveryPrefix": "homeassistant"})";

// The example names nearly every value itself, so this mostly checks that nothing is changed on
// the way in. The exception is module 05, which leaves out its rate and must come back with 9600,
// while 06 keeps its own 19200.
TEST(BridgeConfig, TheManualsExampleReadsAsWritten)
{
    QString error;
    // The second argument is the bus name, which a file would otherwise supply. It has no visible
    // effect here, because the example gives its own topicPrefix and clientId, the two values that
    // have defaults made from the bus.
    const auto config = configFromJson(kExample, "hall-a", &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_EQ(config->port, "usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0");
    // An assertion that ends the test, because the lines below index the list and would read past
    // its end if a module had been dropped.
    ASSERT_EQ(config->modules.size(), 2);
    EXPECT_EQ(config->modules[0].id(), "05");
    EXPECT_EQ(config->modules[0].rate, 9600);
    EXPECT_EQ(config->modules[0].name, "press 1");
    EXPECT_EQ(config->modules[1].id(), "06");
    EXPECT_EQ(config->modules[1].rate, 19200);
    EXPECT_EQ(config->pollMs, 250);
    EXPECT_EQ(config->replyMs, 100);
    EXPECT_EQ(config->broker.host, "broker.plant.lan");
    EXPECT_EQ(config->broker.port, 8883);
    EXPECT_EQ(config->broker.clientId, "bus-hall-a");
    EXPECT_EQ(config->broker.caFile, "/etc/ssl/plant-ca.pem");
    EXPECT_EQ(config->broker.user, "hall-a");
    EXPECT_EQ(config->broker.passwordFile, "/etc/telvora/hall-a.secret");
    EXPECT_EQ(config->topicPrefix, "telvora/hall-a");
    EXPECT_EQ(config->discoveryPrefix, "homeassistant");
}

// One small configuration and the values that depend on what it leaves out. Defaults that are the
// same for all the rows are checked in the loop and have no field here.
struct DefaultCase {
    const char* name;
    const char* json;
    int brokerPort;
    const char* topicPrefix;
    const char* discoveryPrefix;
};

// Two defaults depend on other input. The broker's port is 1883, but naming a caFile moves it to
// 8883, and the topic prefix is "telvora/" followed by the bus name, so "hall" gives
// "telvora/hall".
TEST(BridgeConfig, LeftOutKeysTakeTheirDefaults)
{
    // The last row separates an absent key from an empty one: without discoveryPrefix the value is
    // "homeassistant", while an explicit empty string is kept and turns discovery off. The same
    // empty string is refused for topicPrefix, as kBadCases shows.
    const DefaultCase cases[] = {
        {"plain",
         R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"}})",
         1883, "telvora/hall", "homeassistant"},
        {"tls",
         R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h","caFile":"/ca.pem"}})",
         8883, "telvora/hall", "homeassistant"},
        {"discovery off",
         R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"},"discoveryPrefix":""})",
         1883, "telvora/hall", ""},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto config = configFromJson(c.json, "hall", &error);
        ASSERT_TRUE(config) << error.toStdString();
        EXPECT_EQ(config->pollMs, 250);
        EXPECT_EQ(config->replyMs, 100);
        EXPECT_EQ(config->modules[0].rate, 9600);
        EXPECT_EQ(config->broker.port, c.brokerPort);
        // A missing busId stays empty and is not filled from the bus name. That keeps "not given"
        // distinct from a chosen id, which matters for the default client id, where the topic
        // prefix steps in for it.
        EXPECT_TRUE(config->busId.isEmpty());
        EXPECT_EQ(config->topicPrefix, c.topicPrefix);
        EXPECT_EQ(config->discoveryPrefix, c.discoveryPrefix);
    }
}

// A refused configuration and how its message must begin. The text is compared as a prefix, so a
// row can stop early where the rest of the wording doesn't matter: "modbus: " pins down the key
// and nothing more.
struct BadCase {
    const char* json;
    const char* error; ///< the start of the error: its key first
};

// Each row breaks one thing of a good file; the error names the key.
const BadCase kBadCases[] = {
    {R"([1])", "not a JSON object"},
    {R"({"format":"telvora-bridge-config")", "not JSON"},
    {R"({"format":"telvora-module-config","version":1})", "format: \"telvora-module-config\" is not"},
    {R"({"format":"telvora-bridge-config","version":2})", "version: 2 is newer"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"},"poll":250})",
     "poll: unknown key"},
    {R"({"format":"telvora-bridge-config","version":1,"modules":[{"id":"01"}],"broker":{"host":"h"}})",
     "port: missing"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","rs485":"kernel","modules":[{"id":"01"}],"broker":{"host":"h"}})",
     "rs485: \"kernel\" is not an object"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","rs485":{"RTS_ON_SEND":1},"modules":[{"id":"01"}],"broker":{"host":"h"}})",
     "rs485.mode: missing (off, kernel or rts)"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","rs485":{"mode":"auto"},"modules":[{"id":"01"}],"broker":{"host":"h"}})",
     "rs485.mode: \"auto\" is not one of off, kernel, rts"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","rs485":{"mode":"rts","RTS_ON_SNED":1},"modules":[{"id":"01"}],"broker":{"host":"h"}})",
     "rs485.RTS_ON_SNED: unknown key"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","rs485":{"mode":"rts","RTS_DELAY_AFTER_SEND":250},"modules":[{"id":"01"}],"broker":{"host":"h"}})",
     "rs485.RTS_DELAY_AFTER_SEND: \"250\" is not 0..100 ms"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","rs485":{"mode":"rts","RTS_ON_SEND":"high"},"modules":[{"id":"01"}],"broker":{"host":"h"}})",
     "rs485.RTS_ON_SEND: \"high\" is not a whole number"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","echo":true,"modules":[{"id":"01"}],"broker":{"host":"h"}})",
     "echo: true is not a string"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","echo":"yes","modules":[{"id":"01"}],"broker":{"host":"h"}})",
     "echo: \"yes\" is not one of auto, on, off"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","guard":-1,"modules":[{"id":"01"}],"broker":{"host":"h"}})",
     "guard: -1 is not 0..10000 ms"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"","modules":[{"id":"01"}],"broker":{"host":"h"}})",
     "port: is empty"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[],"broker":{"host":"h"}})",
     "modules: names no module"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":{"id":"01"},"broker":{"host":"h"}})",
     "modules: an object is not an array"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"33"}],"broker":{"host":"h"}})",
     "modules[0].id: \"33\" is not an address"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"5"}],"broker":{"host":"h"}})",
     "modules[0].id: \"5\" is not an address"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":5}],"broker":{"host":"h"}})",
     "modules[0].id: 5 is not a string"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"05"},{"id":"05"}],"broker":{"host":"h"}})",
     "modules[1].id: \"05\" is named twice"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"05","rate":14400}],"broker":{"host":"h"}})",
     "modules[0].rate: 14400 is not one of"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"05","name":" "}],"broker":{"host":"h"}})",
     "modules[0].name: is empty"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"05","address":"05"}],"broker":{"host":"h"}})",
     "modules[0].address: unknown key"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"pollMs":0,"broker":{"host":"h"}})",
     "pollMs: 0 is not"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"pollMs":2.5,"broker":{"host":"h"}})",
     "pollMs: 2.5 is not a whole number"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}]})",
     "broker: missing"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{}})",
     "broker.host: missing"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h","port":70000}})",
     "broker.port: 70000 is not a TCP port"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h","user":"u","password":"x"}})",
     "broker.password: a password is never kept"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h","passwordFile":"/p"}})",
     "broker.passwordFile: needs broker.user"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h","tls":true}})",
     "broker.tls: unknown key"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"},"topicPrefix":"plant/#"})",
     "topicPrefix: \"plant/#\" is not a topic prefix"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"},"topicPrefix":"plant/"})",
     "topicPrefix: \"plant/\" is not a topic prefix"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"},"topicPrefix":""})",
     "topicPrefix: \"\" is not a topic prefix"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"},"discoveryPrefix":"ha/+"})",
     "discoveryPrefix: \"ha/+\" is not a topic prefix"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"},"replyMs":9})",
     "replyMs: 9 is not 10..10000 ms"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"},"replyMs":10001})",
     "replyMs: 10001 is not 10..10000 ms"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"},"replyMs":"100"})",
     "replyMs: \"100\" is not a whole number"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"},"busId":""})",
     "busId: \"\" is not a bus id"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"},"busId":"hall.a"})",
     "busId: \"hall.a\" is not a bus id"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"},"busId":"hall/a"})",
     "busId: \"hall/a\" is not a bus id"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"},"busId":"hall\u001ba"})",
     "busId: \"hall\\x1Ba\" is not a bus id"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"},"busId":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})",
     "busId: \"aaaa"},
    // A bus needs a broker, a Modbus server, or both.
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}]})",
     "broker: missing"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"modbus":{"listen":"plc.lan:502"}})",
     "modbus.listen: \"plc.lan:502\" \"plc.lan\" is not an IP address"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"modbus":{"listen":"127.0.0.1"}})",
     "modbus.listen: \"127.0.0.1\" is not ADDRESS:PORT"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"modbus":{"maxClients":0}})",
     "modbus.maxClients: 0 is not 1..64"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"modbus":{"idleSeconds":3601}})",
     "modbus.idleSeconds: 3601 is not 1..3600"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"modbus":{"port":502}})",
     "modbus.port: unknown key"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"modbus":[]})",
     "modbus: "},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"http":{"listen":"web:80"}})",
     "http.listen: \"web:80\" \"web\" is not an IP address"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"http":{"maxClients":0}})",
     "http.maxClients: 0 is not 1..1024"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"http":{"maxClients":"8"}})",
     "http.maxClients: "},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"http":{"token":"x"}})",
     "http.token: a token is never kept in the configuration"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"http":{"tokenFile":""}})",
     "http.tokenFile: is empty"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"http":{"certFile":"c.pem"}})",
     "http.keyFile: is missing"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"http":{"keyFile":"k.pem"}})",
     "http.certFile: is missing"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"http":{"idleSeconds":5}})",
     "http.idleSeconds: unknown key"},
    {R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"http":true})",
     "http: "},
};

// A modbus object is enough to do without a broker, even when it is empty: its presence switches
// the server on, and its keys then take their defaults. Without it the same file is refused with
// "broker: missing", which is a row of kBadCases.
TEST(BridgeConfig, AModbusServerAloneOrBesideTheBroker)
{
    QString error;
    auto config = configFromJson(
        R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"modbus":{}})", "hall",
        &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_FALSE(config->hasBroker);
    // Must hold before the lines below reach through config->modbus, which is empty when the file
    // has no such key.
    ASSERT_TRUE(config->modbus);
    EXPECT_EQ(config->modbus->listen, "127.0.0.1:1502");
    EXPECT_EQ(config->modbus->maxClients, 8);
    EXPECT_EQ(config->modbus->idleSeconds, 60);
    // With both named, both are kept. The numbers sit on the edges of what is accepted: 64 is the
    // most clients and 1 the shortest idle time, and the rows with 0 clients and 3601 seconds in
    // kBadCases lie just outside their ranges.
    config = configFromJson(R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],
        "broker":{"host":"h"},"modbus":{"listen":"0.0.0.0:502","maxClients":64,"idleSeconds":1}})",
                            "hall", &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_TRUE(config->hasBroker);
    EXPECT_EQ(config->modbus->listen, "0.0.0.0:502");
    EXPECT_EQ(config->modbus->maxClients, 64);
    EXPECT_EQ(config->modbus->idleSeconds, 1);
}

// Goes through three states of the http key: absent, which leaves the web face off; empty, which
// turns it on with its defaults and also lifts the need for a broker; and filled in, where the
// given values replace the defaults.
TEST(BridgeConfig, AWebFaceIsOffUnlessNamedAndNeedsNoBroker)
{
    QString error;
    auto config = configFromJson(
        R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"}})",
        "hall", &error);
    ASSERT_TRUE(config) << error.toStdString();
    // The file has a broker and no http key, so the optional part must stay empty. A
    // default-filled object here would mean that a web server starts on buses that did not ask for
    // one.
    EXPECT_FALSE(config->http);
    config = configFromJson(
        R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"http":{}})", "hall",
        &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_FALSE(config->hasBroker);
    ASSERT_TRUE(config->http);
    // The default address is the loopback one, so a bare "http":{} is reachable from the same
    // machine and not from the network. Changing this default would expose existing installations
    // that rely on it.
    EXPECT_EQ(config->http->listen, "127.0.0.1:8080");
    EXPECT_EQ(config->http->maxClients, 32);
    EXPECT_TRUE(config->http->tokenFile.isEmpty());
    // The certificate and the key are given together because either one alone is refused, with the
    // error naming the one that is absent. 1024 is the largest accepted number of clients.
    config = configFromJson(R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],
        "http":{"listen":"[::]:443","tokenFile":"web-token","certFile":"web.crt","keyFile":"web.key","maxClients":1024}})",
                            "hall", &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_EQ(config->http->listen, "[::]:443");
    // Relative names come back exactly as written. Parsing does not turn them into full paths;
    // credentialPath, tested further down, is what joins such a name to a folder.
    EXPECT_EQ(config->http->tokenFile, "web-token");
    EXPECT_EQ(config->http->certFile, "web.crt");
    EXPECT_EQ(config->http->keyFile, "web.key");
    EXPECT_EQ(config->http->maxClients, 1024);
}

// Covers the settings of the serial line itself: the rs485 object, echo and guard. They are
// compared through lineSettingsText, so one string checks the whole set and also fixes the form in
// which it is shown.
TEST(BridgeConfig, ThePortsLineSettings)
{
    QString error;
    // The input mixes accepted spellings on purpose: a flag may be true or a number, and
    // rts_after_send shows that the case of these keys does not matter. RTS_DELAY_AFTER_SEND is
    // left out.
    auto config = configFromJson(R"({"format":"telvora-bridge-config","version":1,"port":"/dev/ttyAMA0",
        "rs485":{"mode":"kernel","RTS_ON_SEND":true,"rts_after_send":0,"RTS_DELAY_BEFORE_SEND":2,"RX_DURING_TX":1},
        "echo":"on","guard":15,"modules":[{"id":"01"}],"broker":{"host":"h"}})",
                                 "hall", &error);
    ASSERT_TRUE(config) << error.toStdString();
    // In the text true has become 1, the lower-case key appears under its upper-case name, and the
    // delay that was left out shows as 0.
    EXPECT_EQ(lineSettingsText(config->line).toStdString(),
              "rs485 kernel (RTS_ON_SEND=1,RTS_AFTER_SEND=0,RTS_DELAY_BEFORE_SEND=2,RTS_DELAY_AFTER_SEND=0,"
              "RX_DURING_TX=1), echo on, guard 15 ms");
    // Left out: the line as every program takes it by default.
    config = configFromJson(
        R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"}})",
        "hall", &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_TRUE(config->line.isDefault());
}

TEST(BridgeConfig, EveryErrorNamesItsKey)
{
    // The checks inside are expectations and not assertions, so one failing row does not hide the
    // rows after it; the trace prints the JSON of the row at fault.
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.json);
        // Declared inside the loop so that a row which sets no message is compared with an empty
        // string and not with the message of the row before.
        QString error;
        EXPECT_FALSE(configFromJson(c.json, "hall", &error));
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
    }
}

// The accepting side of the limits whose refusals stand in kBadCases: replyMs at 10 and 10000,
// where 9 and 10001 are refused, and a busId of one character and of 64.
TEST(BridgeConfig, ReplyWaitAndBusIdTakeTheirWholeRange)
{
    // Puts extra in after the broker object has been closed, so it lands among the top-level keys
    // and has to begin with a comma. The two raw literals are joined by the compiler before the
    // string is added.
    const auto json = [](const QString& extra) {
        return (R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],)"
                R"("broker":{"host":"h"})" +
                extra + "}")
            .toUtf8();
    };
    QString error;
    auto config = configFromJson(json(R"(,"replyMs":10,"busId":"a")"), "hall", &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_EQ(config->replyMs, 10);
    EXPECT_EQ(config->busId, "a");
    // Cut to 61 characters and followed by "_-9", this makes an id of exactly 64. It also brings
    // in an underscore, a hyphen and a digit beside the letters, whereas a dot or a slash is
    // refused.
    const QString longest(64, QLatin1Char('Z'));
    config = configFromJson(json(QStringLiteral(R"(,"replyMs":10000,"busId":"%1_-9")").arg(longest.left(61))),
                            "hall", &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_EQ(config->replyMs, 10000);
    EXPECT_EQ(config->busId.size(), 64);
}

// Two bridges with one client id take each other's session over, endlessly: the default is
// the bus's own (its busId, else its topic prefix) and the machine's own.
TEST(BridgeConfig, TheDefaultClientIdIsOwnedByTheBusAndTheMachine)
{
    // Unlike the helper in the test above, this leaves the broker object open, so extra must close
    // it. That lets a caller add a key inside the broker, as with clientId, or close it first and
    // go on with top-level keys such as busId.
    const auto clientId = [](const QString& extra) {
        QString error;
        const auto config = configFromJson(
            (R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h")" +
             extra + "}")
                .toUtf8(),
            "hall", &error);
        // An expectation, because an assertion returns without a value and cannot stand in a
        // lambda that returns one. On failure the caller gets an empty string, which then fails
        // the pattern check below.
        EXPECT_TRUE(config) << error.toStdString();
        return config ? config->broker.clientId : QString();
    };
    // Four buses on one machine that are easy to confuse. The second and third differ only in a
    // dot against an underscore, so an id made by replacing odd characters would merge them. The
    // first and last share the prefix "telvora/hall" and differ by the busId alone.
    const QStringList ids{clientId("}"), clientId(R"(},"topicPrefix":"plant1/hall.a")"),
                          clientId(R"(},"topicPrefix":"plant1/hall_a")"), clientId(R"(},"busId":"hall")")};
    // A set drops duplicates, so equal sizes mean that no two ids are the same.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << ids.join(' ').toStdString();
    for (const QString& id : ids) {
        EXPECT_FALSE(id.contains("hall")) << "not the old telvora-bridge-<bus>";
        // What MQTT promises every broker takes: 1 to 23 letters and digits.
        EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{1,23}$").match(id).hasMatch()) << id.toStdString();
        // clientIdRefusal gives the reason an id is turned down, so an empty text means it is
        // accepted. The default has to pass the same check that the program provides for client
        // ids.
        EXPECT_TRUE(clientIdRefusal(id).isEmpty());
    }
    // A second call with the same input must give the same id, so nothing random or taken from the
    // clock may go into it.
    EXPECT_EQ(clientId("}"), ids.first()) << "the same at every start";
    // An id from the file is used as it stands. It contains "hall" and hyphens, which the defaults
    // above may not, so those limits apply to the generated id alone.
    EXPECT_EQ(clientId(R"(,"clientId":"bus-hall-a"})"), "bus-hall-a");
    // Another machine, the same bus: another id.
    EXPECT_NE(defaultClientId("telvora/hall", "machine-a"), defaultClientId("telvora/hall", "machine-b"));
    // The other half of the pair: the same machine with two prefixes, one being the beginning of
    // the other, still gives two ids.
    EXPECT_NE(defaultClientId("telvora/hall", "machine-a"), defaultClientId("telvora/hallway", "machine-a"));
}

// credentialPath takes the folder as an argument, so the cases can be run without touching the
// process environment.
TEST(BridgeConfig, RelativeFileNamesAreCredentialsUnderSystemd)
{
    struct Case {
        const char* path;
        const char* credentials; ///< $CREDENTIALS_DIRECTORY
        const char* resolved;
    };
    // Joining happens only when there is a relative name and a folder to put it in. An absolute
    // path ignores the folder, and an empty path stays empty; if it were joined, a file that was
    // not configured would turn into the name of the credentials folder.
    const Case cases[] = {
        {"password", "/run/credentials/telvora-bridge@hall.service",
         "/run/credentials/telvora-bridge@hall.service/password"},
        {"ca.pem", "/run/credentials/x", "/run/credentials/x/ca.pem"},
        {"/etc/telvora/hall.secret", "/run/credentials/x", "/etc/telvora/hall.secret"},
        {"password", "", "password"}, // not under systemd: as given, from the working folder
        {"", "/run/credentials/x", ""},
    };
    for (const Case& c : cases) {
        // Both values go into the trace, since the path "password" occurs in two rows with
        // different folders.
        SCOPED_TRACE(std::string(c.path) + " in " + c.credentials);
        EXPECT_EQ(credentialPath(c.path, c.credentials), c.resolved);
    }
}

// Reads through a real file, because the bus name comes from the file's name and not from its
// content. It also checks the messages for paths that cannot be read as a configuration.
TEST(BridgeConfig, TheBusIsNamedByTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The space and the plus sign are there to be replaced: "hall a+b.json" loses its extension
    // and becomes "hall_a_b". The name goes into the default topic prefix, and a plus is a
    // wildcard in MQTT topic filters.
    const QString path = dir.filePath("hall a+b.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        R"({"format":"telvora-bridge-config","version":1,"port":"sim0","modules":[{"id":"01"}],"broker":{"host":"h"}})");
    // Closing writes out what is still buffered. Without it readBridgeConfig could open the file
    // and find it empty or cut short.
    file.close();
    QString error;
    const auto config = readBridgeConfig(path, &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_EQ(config->busName, "hall_a_b");
    EXPECT_EQ(config->topicPrefix, "telvora/hall_a_b");

    // A folder is told apart from a missing file, so a mistyped path gets a message that fits.
    // Both messages concern the path itself, where no key could be named.
    EXPECT_FALSE(readBridgeConfig(dir.path(), &error));
    EXPECT_EQ(error, dir.path() + ": is a folder, not a configuration file");
    EXPECT_FALSE(readBridgeConfig(dir.filePath("none.json"), &error));
    EXPECT_TRUE(error.endsWith(": no such file"));
}

// Follows a name from the site file into the configuration, and from there into the discovery
// messages that TopicTree builds. Breaking either step loses the plant's own names for its lines.
TEST(BridgeConfig, ASiteFileNamesTheLinesInDiscovery)
{
    QTemporaryDir dir;
    // Opening for writing alone empties an existing file, so a second call with the same name
    // replaces it. The file is closed and flushed when the lambda ends. A failed assertion in here
    // leaves the lambda but not the test.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("site.json", R"({"format": "telvora-site", "version": 1, "site": "Pump station 3", "modules": [
        {"port": "usb-X-if00-port0", "id": "05", "name": "Cabinet A", "lines": {
            "01": {"tag": "P-101 RUN", "direction": "output"},
            "21": {"tag": "P-101 FB", "direction": "input"}}}]})");
    // The site file is given by a bare name, and the test does not change its working folder, so
    // the name has to be found beside the configuration file. Module 06 is on the bus but not in
    // the site file.
    write("hall.json", R"({"format":"telvora-bridge-config","version":1,"port":"sim0",
        "modules":[{"id":"05"},{"id":"06"}],"broker":{"host":"h"},"site":"site.json"})");
    QString error;
    const auto config = readBridgeConfig(dir.filePath("hall.json"), &error);
    ASSERT_TRUE(config) << error.toStdString();
    // Named by address where the site knows the module by another port name.
    EXPECT_EQ(config->siteNames.value(5).lines.value(1), "P-101 RUN");
    EXPECT_EQ(config->siteNames.value(5).module, "Cabinet A");
    // A module the site file does not mention gets no entry at all, and so keeps its ordinary
    // names.
    EXPECT_FALSE(config->siteNames.contains(6));

    // No topicPrefix was given, so the tree uses "telvora/hall", made from hall.json. The topics
    // looked up below depend on that, through idOfPrefix.
    const TopicTree topics(*config);
    ModuleState state;
    state.known = state.online = true;
    state.lines[0].output = true;
    // The 0 is the module's position in the configuration, not its address: the first entry is
    // module 05, and its topics carry "_05".
    const QHash<QString, QByteArray> named = topics.moduleTopics(0, state);
    const QJsonObject run = QJsonDocument::fromJson(named.value(
        "homeassistant/switch/" + TopicTree::idOfPrefix("telvora/hall") + "_05/line01/config")).object();
    EXPECT_EQ(run["name"].toString(), "P-101 RUN");
    EXPECT_EQ(run["device"].toObject()["name"].toString(), "Cabinet A");
    const QJsonObject plain = QJsonDocument::fromJson(named.value(
        "homeassistant/binary_sensor/" + TopicTree::idOfPrefix("telvora/hall") + "_05/line02/config")).object();
    EXPECT_EQ(plain["name"].toString(), "Line 02 (P0.1)");

    // A site file that cannot be read is the configuration's error, named.
    write("site.json", R"({"format": "telvora-site", "version": 1, "modules": []})");
    // hall.json has not changed since it was read successfully, so the refusal can come only from
    // the rewritten site file, which now lacks its "site" name.
    EXPECT_FALSE(readBridgeConfig(dir.filePath("hall.json"), &error));
    EXPECT_TRUE(error.contains(": site: ")) << error.toStdString();
}

// The shortest period is the time the line needs to poll its modules one after another. The times
// are added first and the sum is rounded up once, so the order of these two steps shows in the
// results.
TEST(BridgeConfig, TheLineLimitsThePollPeriod)
{
    // One poll: a 13-byte command and a 22-byte reply, 10 bits a byte.
    const QList<ModuleEntry> one{{5, 9600, {}}};
    EXPECT_EQ(minimumPollMs(one), 37); // 350 bits at 9600 bit/s: 36.5 ms
    QList<ModuleEntry> eight;
    for (int a = 1; a <= 8; ++a)
        eight << ModuleEntry{a, 9600, {}};
    // Eight times 36.46 ms is 291.7 ms, rounded up to 292. Rounding each module first would give 8
    // times 37, or 296.
    EXPECT_EQ(minimumPollMs(eight), 292);
    // Each module counts at its own rate, so one slow module sets the pace: the one at 1200 bit/s
    // takes nearly the whole 294.7 ms.
    EXPECT_EQ(minimumPollMs({{1, 115200, {}}, {2, 1200, {}}}), 295); // 3.04 + 291.7 ms
}

// A secret file's bytes and permissions with the outcome expected of them. The same row is used
// for the password reader and the token reader.
struct PasswordCase {
    const char* name;
    QByteArray content;
    QFileDevice::Permissions permissions;
    const char* password; ///< nullptr: refused
    bool warned;
};

// Too open a file is a warning and not a refusal: the secret is still returned. Reading by the
// group passes without a word, reading by everyone else is warned about.
TEST(BridgeConfig, PasswordFiles)
{
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The third row also shows that the secret is the first line without its line ending, be it \n
    // or \r\n. A file with nothing but a line break has an empty first line and is refused.
    const PasswordCase cases[] = {
        {"private", "s3cret\n", owner, "s3cret", false},
        {"group may read", "s3cret\n", owner | QFileDevice::ReadGroup, "s3cret", false},
        {"everyone may read", "s3cret\r\nsecond line\n", owner | QFileDevice::ReadOther, "s3cret", true},
        {"empty", "\n", owner, nullptr, false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        // Set explicitly because a newly created file gets its permissions from the umask of
        // whoever runs the tests, which could add or remove the very warning being checked.
        ASSERT_TRUE(file.setPermissions(c.permissions));
        QString warning;
        QString error;
        const auto password = readPasswordFile(path, &warning, &error);
        QString tokenWarning;
        QString tokenError;
        // The web face's token file is read the same way, its messages naming its own key.
        const auto token = readSecretFile("http.tokenFile", "token", path, &tokenWarning, &tokenError);
        // The refused row ends here, since the lines below dereference both results and there is
        // nothing in them. Both messages name the key, the path and the kind of secret that was
        // looked for.
        if (!c.password) {
            EXPECT_FALSE(password);
            EXPECT_EQ(error, "broker.passwordFile: " + path + ": holds no password");
            EXPECT_FALSE(token);
            EXPECT_EQ(tokenError, "http.tokenFile: " + path + ": holds no token");
            continue;
        }
        ASSERT_TRUE(password) << error.toStdString();
        EXPECT_EQ(*password, c.password);
        EXPECT_EQ(!warning.isEmpty(), c.warned) << warning.toStdString();
        ASSERT_TRUE(token) << tokenError.toStdString();
        EXPECT_EQ(*token, c.password);
        // A warning from the token reader has to begin with http.tokenFile, so that the person
        // reading it goes to the web face's key and not to the broker's.
        EXPECT_EQ(tokenWarning.startsWith("http.tokenFile: "), c.warned) << tokenWarning.toStdString();
    }
}

} // namespace
} // namespace telvora::bridge
