// The network port: names, the Telnet codec, the doctor's texts, and the port against a small
// gateway on localhost that misbehaves on purpose.
#include "port/netport.h"
#include "port/portdoctor.h"
#include "port/portfactory.h"
#include "tests/support/waitfor.h"
#include "windowcore/commandline.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace telvora;
using namespace telvora::net;
using telvora::testing::waitFor;

namespace {

// Takes ints so that values such as 255 can stand in a list without casts; each is cut down to one
// byte, 255 becoming 0xFF.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (const int b : list)
        out += char(b);
    return out;
}

// ---- names ----------------------------------------------------------------------------

struct NameCase {
    const char* text;
    const char* canonical; ///< empty: refused
    const char* why;       ///< part of the refusal
};

// Feeds names to parse(), which returns an address or nothing plus a reason, then checks that the
// command line passes the same reason on.
TEST(NetworkPortName, ParsesOrSaysWhy)
{
    // The port must be plain digits from 1 to 65535, so "+4" and "40x" are refused with the range
    // text just like 0 and 65536. An IPv6 address needs brackets: in ::1:4001 the last group could
    // belong to the address as well as be the port.
    const NameCase cases[] = {
        {"tcp://gw1:4001", "tcp://gw1:4001", ""},
        {"TCP://gw1:4001", "tcp://gw1:4001", ""},
        {"rfc2217://192.168.1.20:2217", "rfc2217://192.168.1.20:2217", ""},
        {"rfc2217://[::1]:7000", "rfc2217://[::1]:7000", ""},
        {"tcp://gw1", "", "port number is missing"},
        {"tcp://:4001", "", "host is missing"},
        {"tcp://gw1:0", "", "1 to 65535"},
        {"tcp://gw1:65536", "", "1 to 65535"},
        {"tcp://gw1:+4", "", "1 to 65535"},
        {"tcp://gw1:40x", "", "1 to 65535"},
        {"tcp://::1:4001", "", "brackets"},
        {"tcp://[gw1]:4001", "", "no IPv6 address"},
        {"tcp://[::1]4001", "", "[ADDRESS]:PORT"},
        {"tcp://gw 1:4001", "", "cannot have"},
        {"tcp://gw1/x:4001", "", "cannot have"},
        {"udp://gw1:4001", "", "unknown kind"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.text);
        QString why;
        const std::optional<Address> a = parse(QString::fromLatin1(c.text), &why);
        // An empty canonical name marks a row that must be refused.
        if (*c.canonical) {
            ASSERT_TRUE(a.has_value()) << why.toStdString();
            EXPECT_EQ(a->name().toStdString(), c.canonical);
        } else {
            EXPECT_FALSE(a.has_value());
            EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
            // Whatever the reason, the refusal also shows the form a name should have.
            EXPECT_TRUE(why.contains(QLatin1String("tcp://HOST:PORT"))) << why.toStdString();
        }
    }
    // A start option that names no gateway stops the start and says why.
    const CommandLine bad =
        parseCommandLine({"telvora-selftest", "--port", "tcp://gw1"}, {"telvora-selftest", {}, true});
    EXPECT_EQ(bad.exitStatus, 2);
    EXPECT_TRUE(bad.message.contains("port number is missing")) << bad.message.toStdString();
    EXPECT_EQ(
        parseCommandLine({"telvora-selftest", "--port", "rfc2217://gw1:2217"}, {"telvora-selftest", {}, true})
            .options.port,
        "rfc2217://gw1:2217");
    // Only the scheme at the start makes a network name; "tcp" inside a device path does not.
    EXPECT_TRUE(isNetworkPortName("rfc2217://x:1"));
    EXPECT_FALSE(isNetworkPortName("ttyUSB0"));
    EXPECT_FALSE(isNetworkPortName("/dev/tcp/x"));
}

// Checks which class the factory picks for a name and whether the rate can be set, asked both of
// an open port and of a bare name.
TEST(PortFactory, NetworkNamesGetANetworkPortAndTheSwitchingPortCanSetRatesOfSerialDevices)
{
    // The pointer is only compared with null, because the port it points to is destroyed at the
    // end of the statement.
    EXPECT_NE(dynamic_cast<NetworkPort*>(makeSerialPort("tcp://127.0.0.1:1").get()), nullptr);
    EXPECT_EQ(dynamic_cast<NetworkPort*>(makeSerialPort("ttyUSB0").get()), nullptr);
    NetworkPort raw;
    QString error;
    // open() succeeds although nothing needs to listen on port 9: the connection is made later,
    // and its failure would arrive through lost().
    ASSERT_TRUE(raw.open("tcp://127.0.0.1:9", 9600, &error));
    EXPECT_FALSE(raw.canSetRate());
    // Opened again without a close: the answer of canSetRate() follows the latest name. A raw TCP
    // stream has no way to carry a rate, RFC 2217 has.
    ASSERT_TRUE(raw.open("rfc2217://127.0.0.1:9", 9600, &error));
    EXPECT_TRUE(raw.canSetRate());
    raw.close();
    // A name without a port number fails in open() itself, since it is parsed before any
    // connection is tried.
    EXPECT_FALSE(raw.open("tcp://127.0.0.1", 9600, &error));
    EXPECT_FALSE(canSetRate("tcp://gw1:4001"));
    EXPECT_TRUE(canSetRate("rfc2217://gw1:4001"));
    EXPECT_TRUE(canSetRate("ttyUSB0"));
    // The port of a program that has not picked yet follows the name of each open.
    auto any = makeSerialPort();
    // Made without a name, so the kind of port is settled only here, by the name given to open().
    ASSERT_TRUE(any->open("tcp://127.0.0.1:9", 9600, &error));
    EXPECT_FALSE(any->canSetRate());
    any->close();
    EXPECT_FALSE(raw.isOpen());
}

// ---- Telnet codec -----------------------------------------------------------------------

TEST(TelnetCodec, EscapesIacAndFramesComPortCommands)
{
    // 255 is the Telnet command mark IAC, so a data byte of that value is sent twice.
    EXPECT_EQ(telnet::escape(bytes({'a', 255, 'b'})), bytes({'a', 255, 255, 'b'}));
    // 19200 is 0x4B00, sent as four bytes with the highest first.
    EXPECT_EQ(telnet::rateBytes(19200), bytes({0, 0, 0x4B, 0}));
    // A value byte of 255 is doubled inside the subnegotiation too.
    EXPECT_EQ(telnet::comPortCommand(telnet::kSetBaudRate, telnet::rateBytes(0xFF)),
              bytes({255, 250, 44, 1, 0, 0, 0, 255, 255, 255, 240}));
}

// TCP may split the stream anywhere, so the decoder has to keep its state from one feed() to the
// next. Two chunks must give the same events as one.
TEST(TelnetCodec, DecoderSplitsDataAndCommandsWhereverTheChunksBreak)
{
    // "A", IAC IAC (a data 255), DO 44, "B", SB 44 101 <00 00 25 80> SE, "C", WILL 1
    const QByteArray stream = bytes(
        {'A', 255, 255, 255, 253, 44, 'B', 255, 250, 44, 101, 0, 0, 0x25, 0x80, 255, 240, 'C', 255, 251, 1});
    // The stream has 21 bytes and cut runs from 0 to 21, so the first and last rounds feed one
    // empty chunk. At cut 2 the first chunk ends between the two IACs of the doubled 255.
    for (int cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        telnet::Decoder d;
        telnet::Decoder::Events a = d.feed(stream.left(cut));
        const telnet::Decoder::Events b = d.feed(stream.mid(cut));
        // The events of the first chunk come first, so appending the second chunk's events keeps
        // the order of the stream.
        a.data += b.data;
        a.negotiations += b.negotiations;
        a.subnegotiations += b.subnegotiations;
        EXPECT_EQ(a.data, bytes({'A', 255, 'B', 'C'}));
        ASSERT_EQ(a.negotiations.size(), 2);
        EXPECT_EQ(a.negotiations.at(0), qMakePair(telnet::kDo, quint8(44)));
        EXPECT_EQ(a.negotiations.at(1), qMakePair(telnet::kWill, quint8(1)));
        ASSERT_EQ(a.subnegotiations.size(), 1);
        // Only the content is reported, without the IAC SB and IAC SE around it. The last four
        // bytes are 0x2580, a rate of 9600.
        EXPECT_EQ(a.subnegotiations.at(0), bytes({44, 101, 0, 0, 0x25, 0x80}));
    }
}

// A peer that opens a subnegotiation and never ends it must not make the decoder's memory grow
// without limit.
TEST(TelnetCodec, EndlessSubnegotiationStaysBounded)
{
    telnet::Decoder d;
    d.feed(bytes({255, 250, 44}) + QByteArray(100000, 'x'));
    // The end mark must still be recognised after the limit was passed, otherwise the "z" would be
    // swallowed as part of the command.
    const telnet::Decoder::Events ev = d.feed(bytes({255, 240, 'z'}));
    ASSERT_EQ(ev.subnegotiations.size(), 1);
    EXPECT_LE(ev.subnegotiations.at(0).size(), telnet::Decoder::kMaxSubnegotiation);
    EXPECT_EQ(ev.data, QByteArray("z"));
}

// ---- the doctor's texts -----------------------------------------------------------------

TEST(NetworkDoctor, EachFailureNamesTheGatewayAndWhatToCheck)
{
    using doctor::NetFailure;
    // A failure with two pieces its text must contain: what happened, and what the user should
    // check.
    struct Case {
        NetFailure failure;
        const char* says;
        const char* check;
    };
    const Case cases[] = {
        {NetFailure::Refused, "Nothing listens on gw1:4001 (connection refused)", "Check the port number"},
        {NetFailure::Unreachable, "gw1:4001 cannot be reached", "Check the address"},
        {NetFailure::TimedOut, "gw1:4001 did not answer within 3 s", "firewall"},
        {NetFailure::NameNotFound, "The host name gw1 does not resolve (gw1:4001)", "IP address"},
        {NetFailure::ClosedAtOnce,
         "gw1:4001 closed the connection at once: another client may hold the gateway",
         "one client at a time"},
        {NetFailure::RateRefused, "The gateway at gw1:4001 refused the rate 14400 bit/s",
         "rates the gateway"},
        {NetFailure::NoConfirmation, "gw1:4001 did not confirm the line settings within 3 s", "RFC 2217"},
        {NetFailure::Dropped, "The connection to gw1:4001 dropped", "network cable"},
    };
    for (const Case& c : cases) {
        // Rate and timeout are passed for every failure, but only some texts use them. The timeout
        // is in milliseconds: 3000 is shown as "3 s".
        const QString text = doctor::networkAdvice(c.failure, "gw1", 4001, 14400, 3000);
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text.contains(QLatin1String(c.says)));
        EXPECT_TRUE(text.contains(QLatin1String(c.check)));
    }
    // An IPv6 host gets its brackets back, otherwise the port would run into the address.
    EXPECT_TRUE(doctor::networkAdvice(NetFailure::Refused, "::1", 7000).contains("[::1]:7000"));
}

// ---- the port against a gateway on localhost --------------------------------------------

/// A gateway on localhost: takes one client and plays one behaviour.
class FakeGateway : public QObject {
public:
    // Raw answers a frame once its CR has come, Silent collects bytes and never writes,
    // CloseAtOnce drops the client on arrival, and Rfc2217 decodes Telnet and confirms the
    // commands it gets.
    enum class Mode { Raw, Silent, CloseAtOnce, Rfc2217 };

    // Starts listening at once. The rest is driven by signals, so the gateway acts only while the
    // test lets the event loop run.
    explicit FakeGateway(Mode mode) : m_mode(mode)
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // The socket belongs to the server, which deletes it with itself; m_client only points
            // to it.
            m_client = m_server.nextPendingConnection();
            if (m_mode == Mode::CloseAtOnce) {
                m_client->close();
                return;
            }
            connect(m_client, &QTcpSocket::readyRead, this, [this] { onBytes(m_client->readAll()); });
            if (m_mode == Mode::Rfc2217) {
                // Stale line input waiting in the gateway, then the option handshake.
                m_client->write(QByteArray("stale\r\n") + bytes({255, 253, 44}));
            }
        });
    }

    // listen() was given no port number, so the system picked a free one that has to be asked for
    // here.
    quint16 port() const { return m_server.serverPort(); }
    QString name(const char* scheme) const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port());
    }
    /// Line data that came in (RFC 2217: after taking the commands out).
    QByteArray line;
    // Each subnegotiation in the order it came, starting with the option byte 44 and the command
    // byte. They are recorded even when mute is set.
    QList<QByteArray> commands;
    /// RFC 2217: the rate the gateway reports back; 0 echoes the request.
    qint32 answerRate = 0;
    /// RFC 2217: subnegotiations go unanswered.
    bool mute = false;
    QTcpSocket* client() { return m_client; }

private:
    // Takes whatever chunk has arrived. Bytes pile up in line, so a frame that TCP split is still
    // answered when its CR comes in.
    void onBytes(const QByteArray& in)
    {
        if (m_mode != Mode::Rfc2217) {
            line += in;
            if (m_mode == Mode::Raw && line.endsWith('\r'))
                m_client->write("*01:E1,00=00\r\n");
            return;
        }
        const telnet::Decoder::Events ev = m_decoder.feed(in);
        line += ev.data;
        for (const QByteArray& sb : ev.subnegotiations) {
            commands << sb;
            // With fewer than two bytes there is no command number to answer.
            if (mute || sb.size() < 2)
                continue;
            // What follows the option and command bytes is the value. Sending it back unchanged
            // confirms the request.
            QByteArray value = sb.mid(2);
            // Only the rate can be answered falsely: with answerRate 9600, a request for 14400 is
            // answered with 9600, which the port has to take as a refusal.
            if (quint8(sb.at(1)) == telnet::kSetBaudRate && answerRate)
                value = telnet::rateBytes(answerRate);
            // RFC 2217 numbers a server's answers apart from the client's commands, so the offset
            // is added: the answer to command 1 is 101.
            m_client->write(telnet::comPortCommand(quint8(sb.at(1)) + telnet::kServerOffset, value));
        }
        if (line.endsWith('\r')) // a reply with a 255 in it, escaped as the option wants
            m_client->write(telnet::escape(bytes({'*', 255, '\r', '\n'})));
    }

    Mode m_mode;
    QTcpServer m_server;
    QTcpSocket* m_client = nullptr;
    // Lives as long as the gateway, because a command may be spread over several chunks.
    telnet::Decoder m_decoder;
};

// Listens to a port for a test: it collects the bytes that arrive and records the losses and ready
// signals.
struct PortProbe {
    explicit PortProbe(NetworkPort& p) : port(p)
    {
        // Reads on each received() signal, so the port's inbox is emptied as data comes in.
        QObject::connect(&port, &SerialPort::received, [this](qint64) { got += port.read(1 << 16); });
    }
    // Must stay above the two spies: members are initialised in the order of declaration, and both
    // spies use this reference.
    NetworkPort& port;
    QSignalSpy lost{&port, &SerialPort::lost};
    QSignalSpy ready{&port, &NetworkPort::ready};
    QByteArray got;
    // The text of the first loss, or an empty string while there is none, so it can be printed in
    // any failure message.
    QString lostText() const { return lost.isEmpty() ? QString() : lost.first().first().toString(); }
};

// A program may write right after open() without waiting for the connection.
TEST(NetworkPortOnLocalhost, RawFrameWrittenWhileConnectingGoesOutAndTheReplyComesBack)
{
    FakeGateway gw(FakeGateway::Mode::Raw);
    NetworkPort port;
    PortProbe probe(port);
    QString error;
    ASSERT_TRUE(port.open(gw.name("tcp"), 9600, &error)) << error.toStdString();
    EXPECT_TRUE(port.isOpen());
    // Twelve separate one-byte writes with no event loop in between. The port has to hold them and
    // send them in order once it is connected.
    for (const char c : QByteArray("*01:1,00=00\r"))
        ASSERT_TRUE(port.write(QByteArray(1, c), &error));
    ASSERT_TRUE(waitFor([&] { return probe.got == "*01:E1,00=00\r\n"; })) << probe.got.toStdString();
    EXPECT_EQ(gw.line, "*01:1,00=00\r");
    EXPECT_EQ(port.peerAddress(), "127.0.0.1");
    EXPECT_TRUE(probe.lost.isEmpty());
}

// Follows one RFC 2217 connection from the first command through a data exchange to a change of
// rate.
TEST(NetworkPortOnLocalhost, Rfc2217SetsTheLineDropsStaleInputAndEscapesBothWays)
{
    FakeGateway gw(FakeGateway::Mode::Rfc2217);
    NetworkPort port;
    PortProbe probe(port);
    QString error;
    ASSERT_TRUE(port.open(gw.name("rfc2217"), 19200, &error)) << error.toStdString();
    // Written before the handshake, so it must wait until the line is set. The gateway replies
    // only after the CR, so the reply proves that the frame got through.
    ASSERT_TRUE(port.write(bytes({'*', 255, '\r'}), &error));
    ASSERT_TRUE(waitFor([&] { return !probe.got.isEmpty(); })) << probe.lostText().toStdString();
    EXPECT_EQ(probe.got, bytes({'*', 255, '\r', '\n'})) << "no stale input, the 255 once";
    EXPECT_EQ(gw.line, bytes({'*', 255, '\r'}));
    // At least five, as the order of the first five is what counts: the line is set first and the
    // gateway's stale input purged after it.
    ASSERT_GE(gw.commands.size(), 5);
    EXPECT_EQ(gw.commands.at(0), bytes({44, 1, 0, 0, 0x4B, 0}));          // 19200
    EXPECT_EQ(gw.commands.at(1), bytes({44, 2, 8}));                      // 8 data bits
    EXPECT_EQ(gw.commands.at(2), bytes({44, 3, telnet::kParityNone}));    // no parity
    EXPECT_EQ(gw.commands.at(3), bytes({44, 4, 1}));                      // 1 stop bit
    EXPECT_EQ(gw.commands.at(4), bytes({44, 12, telnet::kPurgeReceive})); // stale input
    EXPECT_EQ(probe.ready.size(), 1);

    // Once the gateway is ready, a write goes straight out, its 255s escaped all the same.
    gw.line.clear();
    ASSERT_TRUE(port.write(bytes({'*', 255, 255, 'x', 255, '\r'}), &error));
    ASSERT_TRUE(waitFor([&] { return gw.line.endsWith('\r'); })) << gw.line.toHex().constData();
    EXPECT_EQ(gw.line, bytes({'*', 255, 255, 'x', 255, '\r'}));

    // Another rate on the same gateway keeps the connection and sets the line again.
    QSignalSpy newClient(gw.client(), &QTcpSocket::disconnected);
    // 38400 is 0x9600, the 0x96, 0 looked for below. The spy on the gateway's client is set before
    // this call so that a reconnect could not be missed.
    ASSERT_TRUE(port.open(gw.name("rfc2217"), 38400, &error));
    ASSERT_TRUE(waitFor([&] { return probe.ready.size() == 2; }));
    EXPECT_TRUE(gw.commands.contains(bytes({44, 1, 0, 0, 0x96, 0})));
    EXPECT_TRUE(newClient.isEmpty());
}

// open() has already returned true in these cases, so the failure can only reach the program
// through lost(), and it must do so once.
TEST(NetworkPortOnLocalhost, ConnectionFailuresArriveAsOneLossNamingTheGateway)
{
    // A gateway's behaviour, followed by what the port must report about it.
    struct Case {
        const char* what;
        FakeGateway::Mode mode;
        const char* scheme;
        qint32 answerRate;
        bool mute;
        const char* says;
        bool beforeReady; // the line was never reached
        bool onRate;      // the rate alone was refused
    };
    const Case cases[] = {
        {"closes at once", FakeGateway::Mode::CloseAtOnce, "tcp", 0, false,
         "another client may hold the gateway", false, false},
        {"refuses the rate", FakeGateway::Mode::Rfc2217, "rfc2217", 9600, false,
         "refused the rate 14400 bit/s", true, true},
        {"never confirms", FakeGateway::Mode::Rfc2217, "rfc2217", 0, true,
         "did not confirm the line settings", true, false},
        {"never speaks Telnet", FakeGateway::Mode::Silent, "rfc2217", 0, false, "did not confirm", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGateway gw(c.mode);
        // Set before open(), so the gateway behaves this way from its first client on.
        gw.answerRate = c.answerRate;
        gw.mute = c.mute;
        NetworkPort port;
        // Short, so the rows that end in a timeout finish quickly; the wait below allows 3000 ms
        // for it.
        port.setConnectTimeout(300);
        PortProbe probe(port);
        QString error;
        ASSERT_TRUE(port.open(gw.name(c.scheme), 14400, &error));
        ASSERT_TRUE(port.write("*01:1,00=00\r", &error));
        ASSERT_TRUE(waitFor([&] { return !probe.lost.isEmpty(); }, 3000));
        EXPECT_TRUE(probe.lostText().contains(QLatin1String(c.says))) << probe.lostText().toStdString();
        EXPECT_TRUE(probe.lostText().contains(QStringLiteral("127.0.0.1:%1").arg(gw.port())));
        EXPECT_FALSE(port.isOpen());
        // True for the RFC 2217 rows, which fail before the line is confirmed. A raw port has no
        // line to set, so its loss does not count as one before ready.
        EXPECT_EQ(port.lostBeforeReady(), c.beforeReady);
        EXPECT_EQ(port.lostOnRate(), c.onRate);
        EXPECT_TRUE(probe.got.isEmpty());
        EXPECT_FALSE(gw.line.contains("*01")) << "nothing reaches a line that was not set";
        // After a loss the port refuses writes instead of queueing them for a connection that is
        // gone.
        EXPECT_FALSE(port.write("x", &error));
        // Reported once.
        QTest::qWait(400);
        // The 400 ms pause is longer than the 300 ms timeout, so a timer still running would have
        // shown itself as a second loss.
        EXPECT_EQ(probe.lost.size(), 1);
    }
}

// Sets a port number without a listener against a gateway that accepts and stays silent: the first
// is a loss, the second is not.
TEST(NetworkPortOnLocalhost, NothingListeningIsRefusedAndASilentRawGatewayIsNoPortError)
{
    // Listening for a moment finds a port number that is free; the server closes at the end of the
    // block and leaves the number without a listener.
    quint16 freePort = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
        freePort = s.serverPort();
    }
    NetworkPort port;
    PortProbe probe(port);
    QString error;
    ASSERT_TRUE(port.open(QStringLiteral("tcp://127.0.0.1:%1").arg(freePort), 9600, &error));
    ASSERT_TRUE(waitFor([&] { return !probe.lost.isEmpty(); }));
    EXPECT_TRUE(probe.lostText().contains(QStringLiteral("Nothing listens on 127.0.0.1:%1").arg(freePort)))
        << probe.lostText().toStdString();

    // A raw gateway that accepts and never answers: the module is silent, the port is fine.
    FakeGateway silent(FakeGateway::Mode::Silent);
    port.setConnectTimeout(200);
    // A second probe, because the spy of the first already holds the refusal.
    PortProbe quiet(port);
    ASSERT_TRUE(port.open(silent.name("tcp"), 9600, &error));
    ASSERT_TRUE(port.write("*01:1,00=00\r", &error));
    ASSERT_TRUE(waitFor([&] { return silent.line == "*01:1,00=00\r"; }));
    // Twice the connect timeout of 200 ms: once connected, a raw port must not treat silence as a
    // timeout.
    QTest::qWait(400);
    EXPECT_TRUE(quiet.lost.isEmpty());
    EXPECT_TRUE(port.isOpen());
}

// Nobody handles received() here, so the port has to limit what it stores and report the rest
// through overflowed().
TEST(NetworkPortOnLocalhost, AFloodNobodyReadsKeepsABoundedInboxAndCountsWhatItThrowsAway)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    qint64 sent = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* client = server.nextPendingConnection();
        const auto more = [client, &sent] {
            // The next 256 KiB go out only when the previous ones have left the socket, and
            // sending stops at 8 MiB, after 32 blocks.
            if (client->bytesToWrite() > 0 || sent >= 8 * 1024 * 1024)
                return;
            client->write(QByteArray(256 * 1024, 'x'));
            sent += 256 * 1024;
        };
        QObject::connect(client, &QTcpSocket::bytesWritten, client, more);
        // bytesWritten() comes only after a write, so the first block has to be started by hand.
        more();
    });
    NetworkPort port;
    QSignalSpy overflowed(&port, &SerialPort::overflowed);
    QString error;
    ASSERT_TRUE(port.open(QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()), 9600, &error));
    // Nobody reads while 8 MiB come in.
    ASSERT_TRUE(waitFor([&] { return sent >= 8 * 1024 * 1024; }, 10000));
    // sent counts bytes handed to the socket, so the last of them may still be on their way.
    QTest::qWait(200);
    qint64 thrown = 0;
    for (const QList<QVariant>& args : std::as_const(overflowed))
        thrown += args.first().toLongLong();
    const QByteArray kept = port.read(1 << 30);
    EXPECT_EQ(kept.size(), SerialPort::kMaxWaiting);
    // Together with the next check this needs a kMaxWaiting below a fifth of 8 MiB, about 1.6 MiB.
    // If that limit grows, the flood has to grow too.
    EXPECT_GT(thrown, 4 * SerialPort::kMaxWaiting);
    // Not an equality, since some bytes may not have reached the port yet.
    EXPECT_LE(kept.size() + thrown, sent);
    EXPECT_TRUE(port.isOpen()) << "a flood is no fault of the connection";
}

} // namespace
