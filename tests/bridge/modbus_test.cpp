// The bus as a Modbus TCP server, asked by real Modbus masters (pymodbus and mbpoll) on
// localhost; the bus is two simulated modules at different rates on a fake line.
#include "bridge/buspoller.h"
#include "bridge/listenaddress.h"
#include "bridge/modbusserver.h"
#include "sim/module.h"
#include "tests/bridge/simline.h"
#include "tests/support/fakeserialport.h"
#include "tests/support/waitfor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <modbus/modbus.h>

namespace telvora::bridge {
namespace {

using telvora::testing::FakeSerialPort;
using telvora::testing::waitFor;

// Starts every test with a poller that has both simulated modules online; the server is left to
// the test, which may want its own settings. Inside this namespace `testing::` means the bridge's
// test helpers, so GoogleTest's needs the leading `::`.
class ModbusTest : public ::testing::Test, protected testing::TwoModuleLine {
protected:
    void SetUp() override
    {
        auto port = makePort();
        PollerIntervals intervals;
        // Short times, so that a module which falls silent is seen as offline soon enough for a
        // test to wait for it.
        intervals.pollMs = 20;
        intervals.replyMs = 30;
        intervals.silentRetryMs = 100;
        ModuleEntry a;
        a.address = 5;
        ModuleEntry b;
        b.address = 6;
        b.rate = 19200;
        // The list order sets the poller's indexes: 0 is unit 5 and 1 is unit 6, matching
        // modules[0] and modules[1].
        poller = std::make_unique<BusPoller>(QStringLiteral("line"), QList<ModuleEntry>{a, b}, intervals,
                                             std::move(port));
        poller->start();
        // A failed assertion here keeps the test body from running.
        ASSERT_TRUE(waitFor([this] { return poller->state(0).online && poller->state(1).online; }));
    }

    void startServer(ModbusSettings settings = {})
    {
        // Port 0 lets the system choose a free one, whatever the caller's settings say; the
        // masters ask server->port() for it.
        settings.port = 0;
        server = std::make_unique<ModbusServer>(*poller, settings, [this](const QString& line) { log << line; });
        QString error;
        // In a helper this assertion leaves just the helper: the failure is recorded, but the
        // calling test goes on.
        ASSERT_TRUE(server->listen(&error)) << error.toStdString();
    }

    /// Runs the master with `operations` (JSON) and returns what it printed, parsed.
    QJsonArray master(const QByteArray& operations, int clients = 1)
    {
        // Started without blocking, because the server under test lives in this same thread and
        // could not answer a blocked one.
        QProcess p;
        QStringList args{QStringLiteral(TELVORA_MODBUS_MASTER), QString::number(server->port()),
                         QString::fromUtf8(operations)};
        if (clients > 1)
            args << QStringLiteral("--clients") << QString::number(clients);
        p.start(QStringLiteral("/usr/bin/python3"), args);
        // The server answers from this event loop: wait while it runs.
        waitFor([&] { return p.state() == QProcess::NotRunning; }, 30000);
        const QByteArray out = p.readAllStandardOutput();
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // One result per operation, or with several clients one such array per client. Output that
        // is not JSON gives an empty array, so callers check the size.
        return QJsonDocument::fromJson(out).array();
    }
    // Wraps a single operation in a list and unwraps its result; if the master printed nothing
    // usable, the object is empty.
    QJsonObject one(const QByteArray& operation) { return master("[" + operation + "]").at(0).toObject(); }

    /// mbpoll's output for one request: it reads, or writes `values`.
    QString mbpoll(const QStringList& args, const QStringList& values = {})
    {
        QProcess p;
        // -1 polls once instead of repeating. Values after the host turn the request into a write.
        p.start(QStringLiteral("mbpoll"),
                QStringList{QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"),
                            QString::number(server->port()), QStringLiteral("-1"), QStringLiteral("-q")} +
                    args + QStringList{QStringLiteral("127.0.0.1")} + values);
        waitFor([&] { return p.state() == QProcess::NotRunning; }, 30000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }

    // Declared before the server, which holds a reference to it, so that it is destroyed after the
    // server.
    std::unique_ptr<BusPoller> poller;
    std::unique_ptr<ModbusServer> server;
    // What the server reports, line by line; tests count the entries that contain a given word.
    QStringList log;
};

TEST_F(ModbusTest, ReadsOfTwoModulesAtDifferentRatesShowTheBus)
{
    startServer();
    modules[0].setInputLevel(25, false);
    modules[1].setInputPort(4, 0xA5); // P5
    ASSERT_TRUE(waitFor([this] { return poller->state(0).lines[24].level == 0; }));
    ASSERT_TRUE(waitFor([this] { return poller->reading(1).inputs[4] == 0xA5; }));

    const QJsonArray results = master(R"([
        {"op": "discrete", "unit": 5, "address": 0, "count": 40},
        {"op": "coils", "unit": 5, "address": 0, "count": 40},
        {"op": "input_registers", "unit": 5, "address": 0, "count": 12},
        {"op": "input_registers", "unit": 6, "address": 0, "count": 12}
    ])");
    ASSERT_EQ(results.size(), 4);
    const QJsonArray inputs = results[0]["bits"].toArray();
    ASSERT_EQ(inputs.size(), 40);
    EXPECT_EQ(inputs[24].toInt(), 0); // line 25
    EXPECT_EQ(inputs[25].toInt(), 1);
    const QJsonArray coils = results[1]["bits"].toArray();
    ASSERT_EQ(coils.size(), 40);
    EXPECT_EQ(coils[0].toInt(), 1); // every output high at power-on
    // P0..P5 levels, directions, online, status.
    const QJsonArray five = results[2]["registers"].toArray();
    EXPECT_EQ(five.toVariantList(),
              QJsonArray({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00, 0xF0, 0xFF, 0xFF, 1, 0}).toVariantList());
    EXPECT_EQ(results[3]["registers"].toArray()[4].toInt(), 0xA5);

    // mbpoll, 1-based references: discrete input 25 of unit 5.
    const QString text = mbpoll({"-a", "5", "-t", "1", "-r", "25", "-c", "2"});
    EXPECT_TRUE(text.contains("[25]: \t0")) << text.toStdString();
    EXPECT_TRUE(text.contains("[26]: \t1")) << text.toStdString();
}

TEST_F(ModbusTest, AWriteIsAnsweredOnceTheModuleConfirmedIt)
{
    startServer();
    const QString text = mbpoll({"-a", "5", "-t", "0", "-r", "3"}, {"0"});
    EXPECT_TRUE(text.contains("Written 1 references")) << text.toStdString();
    EXPECT_EQ(modules[0].outputLatch(0) >> 2 & 1, 0);
    EXPECT_TRUE(fake->frames().contains("*05:4,03=00\r\n"));
    EXPECT_EQ(one(R"({"op": "coils", "unit": 5, "address": 2, "count": 1})")["bits"].toArray()[0].toInt(), 0);

    // Several coils at once: each line goes to the bus, the reply waits for all of them.
    EXPECT_TRUE(one(R"({"op": "write_coils", "unit": 6, "address": 0, "values": [0, 1, 0]})")["ok"].toBool());
    // The first value belongs to the lowest bit, so 0, 1, 0 gives binary 010, which is 0x02. The
    // mask leaves out the five lines that were not written.
    EXPECT_EQ(modules[1].outputLatch(0) & 0x07, 0x02);
}

TEST_F(ModbusTest, EveryExceptionOfTheMap)
{
    startServer();
    silent << "06";
    // The poller has to notice the silence first; until then unit 6 still counts as online.
    ASSERT_TRUE(waitFor([this] { return !poller->state(1).online; }));
    const struct {
        const char* operation;
        int exception;
    } cases[] = {
        {R"({"op": "write_coil", "unit": 5, "address": 29, "value": 1})", 2}, // line 30 is an input
        {R"({"op": "write_coils", "unit": 5, "address": 0, "values": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]})", 2}, // reaches line 21, an input
        {R"({"op": "discrete", "unit": 5, "address": 39, "count": 2})", 2}, // past line 40
        {R"({"op": "input_registers", "unit": 5, "address": 11, "count": 2})", 2},
        {R"({"op": "holding_registers", "unit": 5, "address": 0, "count": 1})", 1},
        {R"({"op": "coils", "unit": 6, "address": 0, "count": 8})", 0x0B},      // offline
        {R"({"op": "write_coil", "unit": 6, "address": 0, "value": 0})", 0x0B}, // offline
        {R"({"op": "coils", "unit": 7, "address": 0, "count": 8})", 0x0A},      // not on this bus
        {R"({"op": "coils", "unit": 0, "address": 0, "count": 8})", 0x0A},
    };
    for (const auto& c : cases) {
        const QJsonObject r = one(c.operation);
        // A request that was answered normally has no "exception", which reads as 0 and so fails
        // against every row.
        EXPECT_EQ(r["exception"].toInt(), c.exception) << c.operation << " -> "
                                                        << QJsonDocument(r).toJson().toStdString();
    }
    // Whether an offline module answers can still be read.
    EXPECT_EQ(one(R"({"op": "input_registers", "unit": 6, "address": 10, "count": 1})")["registers"].toArray()[0].toInt(),
              0);
    EXPECT_EQ(modules[0].outputLatch(1), 0xFF) << "nothing was switched";
}

// Requests as bytes, as a master that does not check its own would send them, and the reply's
// bytes. The checks go as the Modbus application protocol orders them: the function (01), the
// quantity or value (03), then the addresses (02), then whether the module answers (0B).
TEST_F(ModbusTest, BadFunctionsQuantitiesAndValuesGetTheirExceptions)
{
    startServer();
    silent << "06";
    ASSERT_TRUE(waitFor([this] { return !poller->state(1).online; }));
    // One connection carries the whole table, so a reply with stray bytes or a closed socket shows
    // up in the cases that follow.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    // A frame is the transaction number, protocol 0, a length, the unit and the function. The
    // length counts from the unit on: 0006 covers unit, function and four bytes.
    const struct {
        const char* name;
        const char* request; ///< hex, MBAP header first
        // An exception is the function with its top bit set, then the code, so 0x0f comes back as
        // 0x8f; a function that already has that bit returns unchanged. The limits are crossed by
        // one: quantity 0x7d1 is 2001 where 2000 bits may be read, 0x7e is 126 where 125 registers
        // may, and 0x29 is 41 coils where the module has 40.
        const char* reply;
    } cases[] = {
        {"function 0x81: the code as it came", "0001 0000 0006 05 81 0000 0001", "0001 0000 0003 05 81 01"},
        {"function 0x80", "0002 0000 0002 05 80", "0002 0000 0003 05 80 01"},
        {"function 0xFF", "0003 0000 0002 05 ff", "0003 0000 0003 05 ff 01"},
        {"function 0x81 to an offline module", "0004 0000 0006 06 81 0000 0001", "0004 0000 0003 06 81 01"},
        {"read holding registers", "0005 0000 0006 05 03 0000 0001", "0005 0000 0003 05 83 01"},
        {"write multiple coils, quantity 0", "0006 0000 0007 05 0f 0000 0000 00", "0006 0000 0003 05 8f 03"},
        {"write multiple coils, quantity 0, offline", "0007 0000 0007 06 0f 0000 0000 00",
         "0007 0000 0003 06 8f 03"},
        {"write multiple coils, byte count not the quantity's", "0008 0000 0009 05 0f 0000 0003 02 0500",
         "0008 0000 0003 05 8f 03"},
        {"write multiple coils past line 40", "0009 0000 0008 05 0f 0027 0002 01 00", "0009 0000 0003 05 8f 02"},
        {"write coil, value neither on nor off", "000a 0000 0006 05 05 0000 1234", "000a 0000 0003 05 85 03"},
        {"write coil 41", "000b 0000 0006 05 05 0028 ff00", "000b 0000 0003 05 85 02"},
        {"read coils, quantity 0", "000c 0000 0006 05 01 0000 0000", "000c 0000 0003 05 81 03"},
        {"read coils, quantity 2001", "000d 0000 0006 05 01 0000 07d1", "000d 0000 0003 05 81 03"},
        {"read coils, quantity 0, offline", "000e 0000 0006 06 01 0000 0000", "000e 0000 0003 06 81 03"},
        {"read coils past line 40", "000f 0000 0006 05 01 0000 0029", "000f 0000 0003 05 81 02"},
        {"read discrete inputs, quantity 0", "0010 0000 0006 05 02 0000 0000", "0010 0000 0003 05 82 03"},
        {"read input registers, quantity 0", "0011 0000 0006 05 04 0000 0000", "0011 0000 0003 05 84 03"},
        {"read input registers, quantity 126", "0012 0000 0006 05 04 0000 007e", "0012 0000 0003 05 84 03"},
        {"read input registers past the map", "0013 0000 0006 05 04 0000 000d", "0013 0000 0003 05 84 02"},
        {"read coils of an offline module", "0014 0000 0006 06 01 0000 0008", "0014 0000 0003 06 81 0b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        socket.write(QByteArray::fromHex(QByteArray(c.request).replace(' ', "")));
        const QByteArray expected = QByteArray::fromHex(QByteArray(c.reply).replace(' ', ""));
        QByteArray got;
        // TCP may deliver the reply in pieces, so they are gathered until the expected length is
        // there. On a timeout the comparison below shows what did arrive.
        waitFor([&] {
            got += socket.readAll();
            return got.size() >= expected.size();
        });
        EXPECT_EQ(got.toHex(' ').toStdString(), expected.toHex(' ').toStdString());
        // A well-formed request that is refused costs an exception, not the connection; broken
        // frames are treated differently, as SilentAndMalformedClientsLoseOnlyTheirOwnConnection
        // shows.
        EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState) << "the connection stays";
    }
    EXPECT_EQ(modules[0].outputLatch(0), 0xFF) << "nothing was switched";
}

TEST_F(ModbusTest, TenClientsAtOnceAreServedAndTheNextIsRefused)
{
    ModbusSettings settings;
    settings.maxClients = 10;
    startServer(settings);
    const QJsonArray results = master(R"([
        {"op": "discrete", "unit": 5, "address": 0, "count": 40},
        {"op": "input_registers", "unit": 6, "address": 0, "count": 12}
    ])", 10);
    // One entry per client, each with the results of both operations.
    ASSERT_EQ(results.size(), 10);
    for (const QJsonValue& r : results) {
        EXPECT_EQ(r[0]["bits"].toArray().size(), 40) << QJsonDocument(r.toArray()).toJson().toStdString();
        EXPECT_EQ(r[1]["registers"].toArray().size(), 12);
    }
    // Holds the sockets open together; pointers, because a QTcpSocket can be neither copied nor
    // moved.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // One more than maxClients: ten fill the server and the eleventh must be turned away.
    for (int i = 0; i < 11; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, server->port());
    }
    // Reaching exactly 10 also needs the master's earlier connections to be gone. A single
    // "refused" in the whole log shows that none of those was turned away.
    ASSERT_TRUE(waitFor([&] { return server->clientCount() == 10 && log.filter("refused").size() == 1; }))
        << log.join('\n').toStdString();
    EXPECT_TRUE(waitFor([&] { return held.back()->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(ModbusTest, SilentAndMalformedClientsLoseOnlyTheirOwnConnection)
{
    ModbusSettings settings;
    // Short enough for the quiet client to be dropped during the test.
    settings.idleMs = 300;
    startServer(settings);
    QTcpSocket quiet;
    quiet.connectToHost(QHostAddress::LocalHost, server->port());
    // Protocol number 0xbeef instead of 0; a length of 255, above the 254 a frame may have; a read
    // with one byte after the function where four belong; and a write of 40 coils that announces
    // five data bytes while its length of 7 ends before them.
    const struct {
        const char* name;
        QByteArray bytes;
    } garbage[] = {
        {"random bytes", QByteArray::fromHex("deadbeef0102030405060708090a0b0c")},
        {"a header that lies about the length", QByteArray::fromHex("0001000000ff0501")},
        {"a read cut short", QByteArray::fromHex("000100000003050100")},
        {"a write of many coils whose data is missing", QByteArray::fromHex("000100000007050f0000002805")},
    };
    for (const auto& g : garbage) {
        QTcpSocket bad;
        bad.connectToHost(QHostAddress::LocalHost, server->port());
        ASSERT_TRUE(bad.waitForConnected(2000));
        bad.write(g.bytes);
        // With idleMs at 300 a silent close would satisfy this as well; the log counts after the
        // loop tell the two causes apart.
        EXPECT_TRUE(waitFor([&] { return bad.state() == QAbstractSocket::UnconnectedState; }, 3000)) << g.name;
        // Others are served all the while.
        EXPECT_EQ(one(R"({"op": "coils", "unit": 5, "address": 0, "count": 1})")["bits"].toArray().size(), 1)
            << g.name;
    }
    // Each closed for what it sent, once; the one that sent nothing for its silence.
    EXPECT_EQ(log.filter("malformed").size() + log.filter("not a Modbus TCP request").size(), 4)
        << log.join('\n').toStdString();
    EXPECT_TRUE(waitFor([&] { return quiet.state() == QAbstractSocket::UnconnectedState; }, 3000));
    // Exactly one: neither the malformed clients nor the masters may have been closed for
    // idleness.
    EXPECT_EQ(log.filter("idle").size(), 1) << log.join('\n').toStdString();
}

TEST_F(ModbusTest, ListenAddresses)
{
    // An address needs a literal IP and a port up to 65535. IPv6 stands in brackets, which are not
    // part of the parsed address, and a host name such as localhost is refused.
    const struct {
        const char* text;
        bool ok;
        const char* address;
        int port;
    } cases[] = {
        {"127.0.0.1:1502", true, "127.0.0.1", 1502},
        {"0.0.0.0:502", true, "0.0.0.0", 502},
        {"[::1]:1502", true, "::1", 1502},
        {"localhost:1502", false, "", 0},
        {"127.0.0.1", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:x", false, "", 0},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so an earlier reason cannot pass for this one's.
        QString why;
        const auto parsed = parseListenAddress(QString::fromLatin1(c.text), &why);
        EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
        // Text that parses although it should not goes to the else branch, where a missing reason
        // is reported too.
        if (parsed && c.ok) {
            EXPECT_EQ(parsed->first, QHostAddress(QString::fromLatin1(c.address))) << c.text;
            EXPECT_EQ(parsed->second, c.port) << c.text;
        } else {
            EXPECT_FALSE(why.isEmpty()) << c.text;
        }
    }
}

} // namespace
} // namespace telvora::bridge
