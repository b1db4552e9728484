// What the bridge writes to its log about commands it ignores: outside text escaped, each
// topic and reason once a minute, however many there are.
#include "bridge/bridge.h"
#include "tests/bridge/fakemqttclient.h"
#include "tests/support/fakeserialport.h"
#include "tests/support/waitfor.h"

#include <gtest/gtest.h>

namespace telvora::bridge {
namespace {

using testing::FakeMqttClient;

/// A bridge whose line answers nothing; its log and its clock are the test's.
class BridgeLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BridgeConfig config;
        config.busName = QStringLiteral("hall");
        config.port = QStringLiteral("sim0");
        config.modules = {{5, 9600, {}}};
        config.topicPrefix = QStringLiteral("telvora/hall");
        PollerIntervals intervals;
        intervals.replyMs = 20;
        auto port = std::make_unique<telvora::testing::FakeSerialPort>();
        fake = port.get();
        bridge = std::make_unique<Bridge>(config, std::move(port), client, intervals,
                                          [this](const QString& line) { log << line; });
        bridge->setClock([this] { return now; });
        client.goUp();
        log.clear();
    }

    /// A control byte or DEL that reached the log as it came.
    static bool hasRawControl(const QString& line)
    {
        for (const QChar c : line) {
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
                return true;
        }
        return false;
    }

    FakeMqttClient client;
    telvora::testing::FakeSerialPort* fake = nullptr;
    QStringList log;
    qint64 now = 1000;
    std::unique_ptr<Bridge> bridge;
};

TEST_F(BridgeLogTest, OutsideTextReachesTheLogEscaped)
{
    struct Case {
        QString topic;
        QByteArray payload;
        bool retained;
        const char* shown; ///< in the log line
    };
    const Case cases[] = {
        {"telvora/hall/05/line/03/set", QByteArray("1\n2"), false, R"(payload "1\x0A2")"},
        {"telvora/hall/05/line/03/set", QByteArray("\x1b[2J", 4), false, R"(payload "\x1B[2J")"},
        {"telvora/hall/05/line/03/set", QByteArray("o\0n", 3), false, R"(payload "o\x00n")"},
        {"telvora/hall/05/line/03/set", QByteArray("\xff\xfe"), false, R"(payload "\xFF\xFE")"},
        {QStringLiteral("telvora/hall/0\x1b/line/03/set"), "1", false, R"(no module "0\x1B")"},
        {QStringLiteral("telvora/hall/05/line/0\n/set"), "1", false, R"(no line "0\x0A")"},
        {QStringLiteral("telvora/hall/05/line/03/set\r"), "1", false,
         R"(telvora/hall/05/line/03/set\x0D: ignored)"},
        {QStringLiteral("telvora/hall/05/line/04/set\x7f"), "1", true, R"(set\x7F: a retained command)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        log.clear();
        client.deliver(c.topic, c.payload, c.retained);
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log.first().contains(QString::fromUtf8(c.shown))) << log.first().toStdString();
        EXPECT_FALSE(hasRawControl(log.first())) << log.first().toStdString();
    }
}

// The port's messages are the program's own words, paragraphs apart as a window shows them:
// the log takes each as one line, its paragraphs joined, and escapes only what came from
// outside, not the program's own line breaks.
TEST_F(BridgeLogTest, APortsMessageIsOneLineWithOnlyOutsideTextEscaped)
{
    struct Case {
        QString error; ///< as the port gives it
        const char* shown;
    };
    const Case cases[] = {
        {QStringLiteral("Unable to open com port (error code: 2: No such file or directory)\nNo such port: tb0. "
                        "The ports there are now: sim0."),
         "Unable to open com port (error code: 2: No such file or directory) No such port: tb0. The ports "
         "there are now: sim0."},
        {QStringLiteral("Nothing listens on 127.0.0.1:2000 (connection refused).\nCheck the port number."),
         "Nothing listens on 127.0.0.1:2000 (connection refused). Check the port number."},
        {QStringLiteral("gone\x1b[2J\nnext\r"), R"(gone\x1B[2J next\x0D)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        SetUp();
        fake->setOpenError(c.error);
        bridge->start();
        ASSERT_TRUE(telvora::testing::waitFor([this] { return !log.isEmpty(); })) << log.join('\n').toStdString();
        for (const QString& line : log)
            EXPECT_FALSE(hasRawControl(line)) << line.toStdString();
        EXPECT_EQ(log.first(), QString::fromUtf8(c.shown));
        bridge->stop();
    }
}

TEST_F(BridgeLogTest, EachIgnoredCommandIsReportedOnceAMinute)
{
    for (int i = 0; i < 3; ++i) {
        client.deliver("telvora/hall/05/line/03/set", "7");
        client.deliver("telvora/hall/05/line/03/set", "1", true);
    }
    EXPECT_EQ(log.size(), 2) << log.join('\n').toStdString();
    now += 59999;
    client.deliver("telvora/hall/05/line/03/set", "7");
    EXPECT_EQ(log.size(), 2);
    now += 1;
    client.deliver("telvora/hall/05/line/03/set", "7");
    client.deliver("telvora/hall/05/line/03/set", "7");
    ASSERT_EQ(log.size(), 3) << "a minute later, once more";
    EXPECT_EQ(log.filter("payload \"7\"").size(), 2);
}

TEST_F(BridgeLogTest, ThereIsNoLifetimeCapAndAFloodIsToldOnce)
{
    // Distinct topics, a few a second, for hours: each is told.
    for (int i = 0; i < 2000; ++i) {
        now += 200;
        client.deliver(QStringLiteral("telvora/hall/%1/line/03/set").arg(40 + i), "1");
    }
    EXPECT_EQ(log.size(), 2000);
    EXPECT_EQ(log.filter("not reported").size(), 0);

    // Thousands within one minute: the first thousand, then one line for the flood.
    log.clear();
    now += 60000;
    for (int i = 0; i < 5000; ++i)
        client.deliver(QStringLiteral("telvora/hall/x%1/line/03/set").arg(i), "1");
    ASSERT_EQ(log.size(), 1001);
    EXPECT_TRUE(log.last().contains("not reported")) << log.last().toStdString();
    // The next minute starts over.
    now += 60000;
    client.deliver("telvora/hall/x0/line/03/set", "1");
    EXPECT_EQ(log.size(), 1002);
    EXPECT_TRUE(log.last().contains("x0")) << log.last().toStdString();
}

} // namespace
} // namespace telvora::bridge
