/*
 * Carries a serial line over a TCP connection, as plain bytes or as Telnet with the COM port
 * option, driven by socket signals and one timer. open() starts a name lookup or a connect.
 * onConnected() makes a raw port ready straight away; an RFC 2217 port first negotiates, sends the
 * line settings and waits until the rate and the purge are confirmed. Until becomeReady() runs,
 * written bytes wait in m_held; received line data collects in m_inbox until read() takes it. A
 * connection that fails goes through fail(), which closes the port before it emits lost.
 */
#include "port/netport.h"

#include "port/errortext.h"
#include "port/portdoctor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace telvora {

namespace net {

namespace {

/// A gateway that closes sooner than this after accepting turned us away.
constexpr qint64 kClosedAtOnceMs = 1000;
/// What may be held while the connection is made; the programs write a frame or two.
constexpr qsizetype kMaxHeld = 64 * 1024;

// The clock starts at the first call, so only the difference between two readings means anything.
qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Ports waiting for a name lookup, by the lookup's id. The relay outlives every port: a lookup
// a port gave up on still ends here, and is then only counted. A resolver that never answers
// holds its lookup until its own time-out, long after the port gave up on it.
struct Lookups {
    QObject relay;
    QHash<int, QPointer<NetworkPort>> waiting;
    int underWay = 0;
};

Lookups& lookups()
{
    static Lookups* const all = new Lookups; // never destroyed: a lookup may end during exit
    return *all;
}

int lookup(const QString& host, NetworkPort* port, void (NetworkPort::*done)(const QHostInfo&))
{
    Lookups& all = lookups();
    ++all.underWay;
    // The count goes down whatever became of the port. take() gives a null pointer both for an
    // abandoned id and for a port destroyed meanwhile, and the result is then dropped.
    const int id = QHostInfo::lookupHost(host, &all.relay, [done](const QHostInfo& info) {
        Lookups& all = lookups();
        --all.underWay;
        if (const QPointer<NetworkPort> port = all.waiting.take(info.lookupId()))
            (port->*done)(info);
    });
    // Entered only after lookupHost() has returned the id, so this relies on the result coming
    // later, from the event loop.
    all.waiting.insert(id, port);
    return id;
}

void abandonLookup(int id)
{
    // underWay stays as it is: the resolver is still at work, and exitStatusNow() must know that.
    lookups().waiting.remove(id);
}

int lookupsUnderWay()
{
    return lookups().underWay;
}

} // namespace

namespace {
QByteArray command3(char a, char b, quint8 c)
{
    QByteArray out(3, '\0');
    out[0] = a;
    out[1] = b;
    out[2] = char(c);
    return out;
}
} // namespace

int exitStatusNow(int status)
{
    if (lookupsUnderWay() == 0)
        return status;
    // _exit() runs no exit handlers or static destructors and flushes no stdio buffers, so the
    // output streams are flushed by hand first.
    std::fflush(nullptr);
    ::_exit(status);
}

namespace telnet {

QByteArray escape(const QByteArray& data)
{
    if (!data.contains(kIac))
        return data;
    QByteArray out;
    out.reserve(data.size() + 8);
    for (const char c : data) {
        out += c;
        if (c == kIac)
            out += kIac;
    }
    return out;
}

// The value alone is escaped; the framing IAC bytes must stay single to be read as commands. A
// rate of 9600 goes out as FF FA 2C 01 00 00 25 80 FF F0.
QByteArray comPortCommand(quint8 command, const QByteArray& value)
{
    QByteArray out;
    out += kIac;
    out += kSb;
    out += char(kComPort);
    out += char(command);
    out += escape(value);
    out += kIac;
    out += kSe;
    return out;
}

// 115200 is 0x0001C200 and becomes 00 01 C2 00. A byte may turn out as 255, as in 65280 (00 00 FF
// 00), so the result still needs escape().
QByteArray rateBytes(qint32 rate)
{
    const quint32 r = quint32(rate);
    QByteArray out(4, '\0');
    out[0] = char(r >> 24);
    out[1] = char(r >> 16);
    out[2] = char(r >> 8);
    out[3] = char(r);
    return out;
}

// The state outlives the call, so a command may be split anywhere: "41 FF" followed by "FF 42"
// gives the data "41" and then "FF 42". Data and commands come back in separate lists, so their
// order relative to each other within a chunk is not kept.
Decoder::Events Decoder::feed(const QByteArray& bytes)
{
    Events ev;
    for (const char c : bytes) {
        switch (m_state) {
        case State::Data:
            if (c == kIac)
                m_state = State::Iac;
            else
                ev.data += c;
            break;
        case State::Iac:
            if (c == kIac) {
                ev.data += c;
                m_state = State::Data;
            } else if (c == kWill || c == kWont || c == kDo || c == kDont) {
                m_verb = c;
                m_state = State::Verb;
            } else if (c == kSb) {
                m_sb.clear();
                m_state = State::Sb;
            } else {
                m_state = State::Data; // NOP, GA and the like carry nothing for us
            }
            break;
        case State::Verb:
            ev.negotiations.append({m_verb, quint8(c)});
            m_state = State::Data;
            break;
        case State::Sb:
            // Bytes beyond the bound are dropped, but the state still follows the stream to IAC
            // SE; otherwise the rest would come out as line data.
            if (c == kIac)
                m_state = State::SbIac;
            else if (m_sb.size() < kMaxSubnegotiation)
                m_sb += c;
            break;
        case State::SbIac:
            if (c == kSe) {
                ev.subnegotiations.append(m_sb);
                m_sb.clear();
                m_state = State::Data;
            } else {
                // IAC IAC inside is a 255 of the value; anything else is taken as such too.
                if (m_sb.size() < kMaxSubnegotiation)
                    m_sb += c;
                m_state = State::Sb;
            }
            break;
        }
    }
    return ev;
}

} // namespace telnet

} // namespace net

using namespace net::telnet;
using doctor::NetFailure;
using net::kClosedAtOnceMs;
using net::kMaxHeld;
using net::monotonicMs;

NetworkPort::NetworkPort(QObject* parent) : SerialPort(parent)
{
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(kConnectTimeoutMs);
    connect(&m_connectTimer, &QTimer::timeout, this, &NetworkPort::onConnectTimeout);
    connect(&m_socket, &QTcpSocket::connected, this, &NetworkPort::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &NetworkPort::onReadyRead);
    // A drop may bring both this signal and disconnected. Whichever reaches fail() first closes
    // the port, and the other then finds m_open false.
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &NetworkPort::onSocketError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &NetworkPort::onDisconnected);
}

NetworkPort::~NetworkPort()
{
    // Cut off first, so that the abort() in close() calls no slot of an object being destroyed.
    m_socket.disconnect(this);
    close();
}

// A refusal here also closes a connection that was open before. True means only that the attempt
// was accepted; how it ends is told later by ready or lost.
bool NetworkPort::open(const QString& portName, qint32 baudRate, QString* error)
{
    const std::optional<net::Address> address = net::parse(portName, error);
    if (!address) {
        close();
        return false;
    }
    if (baudRate <= 0) {
        close();
        if (error)
            *error = QCoreApplication::translate("NetworkPort", "%1 bit/s is no rate").arg(baudRate);
        return false;
    }
    if (lineSettings().rs485 != Rs485Mode::Off) {
        close();
        if (error)
            *error = QCoreApplication::translate(
                         "NetworkPort", "%1: a gateway switches its line's direction itself: leave rs485 off")
                         .arg(address->name());
        return false;
    }
    // The same gateway again (a new rate for the next module of a line): keep the connection.
    if (m_open && *address == m_address) {
        m_rate = baudRate;
        m_inbox.clear();
        m_held.clear();
        if (m_connected) {
            m_socket.readAll(); // input from before this open
            if (m_address.kind == net::Kind::Rfc2217 && m_ready) {
                // Writes are held again until the gateway confirms the new rate. m_wasReady stays
                // true, so a loss during this wait does not count as lost before ready.
                m_ready = false;
                sendLineSettings();
                m_connectTimer.start();
            }
        }
        return true;
    }
    close();
    m_address = *address;
    m_rate = baudRate;
    m_open = true;
    // Filled with what onConnected() will announce, so the gateway's agreeing DO or WILL is taken
    // as an answer and gets no reply.
    m_weWill = {kComPort, kBinary, kSuppressGoAhead};
    m_weDo = {kBinary, kSuppressGoAhead};
    m_lostBeforeReady = false;
    m_lostOnRate = false;
    // The lookup of a host name runs outside the event loop's thread; the timer bounds both.
    const QHostAddress literal(m_address.host);
    if (literal.isNull())
        m_lookupId = net::lookup(m_address.host, this, &NetworkPort::onLookedUp);
    else
        m_socket.connectToHost(literal, m_address.port);
    // If the socket reported an error from inside connectToHost(), fail() has already closed the
    // port, and the timer must not start for it.
    if (m_open)
        m_connectTimer.start();
    return true;
}

void NetworkPort::close()
{
    // Cleared before abort(), which can emit disconnected: onDisconnected() would otherwise report
    // a close that was asked for as a loss. The two m_lost flags are left alone, so they can still
    // be read after lost.
    m_open = false;
    m_ready = false;
    m_wasReady = false;
    m_connected = false;
    m_settingsSent = false;
    m_rateConfirmed = false;
    m_purgeConfirmed = false;
    m_connectTimer.stop();
    if (m_lookupId >= 0)
        net::abandonLookup(std::exchange(m_lookupId, -1));
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    m_held.clear();
    m_inbox.clear();
    // A command cut off halfway would otherwise swallow the first bytes of the next connection.
    m_decoder = Decoder();
}

bool NetworkPort::isOpen() const
{
    return m_open;
}

// Goes by the address opened last, so the answer stays the same after close(); before the first
// open it is false.
bool NetworkPort::canSetRate() const
{
    return m_address.kind == net::Kind::Rfc2217;
}

bool NetworkPort::write(const QByteArray& data, QString* error)
{
    if (!m_open) {
        if (error)
            *error = writeErrorText(EBADF);
        return false;
    }
    if (!m_ready) {
        // Data is held whole or refused whole: with 65000 bytes waiting, 1000 more would pass the
        // limit of 65536 and none of them is taken. Held bytes are not yet escaped; becomeReady()
        // does that.
        if (m_held.size() + data.size() > kMaxHeld) {
            if (error)
                *error = writeErrorText(ENOBUFS);
            return false;
        }
        m_held += data;
        return true;
    }
    const QByteArray bytes = m_address.kind == net::Kind::Rfc2217 ? escape(data) : data;
    // Qt buffers the bytes and sends them from the event loop: a frame written byte by byte
    // leaves in one segment.
    if (m_socket.write(bytes) != bytes.size()) {
        if (error)
            *error = writeErrorText(EIO);
        return false;
    }
    return true;
}

// Does not wait for data and returns what there is: with 10 bytes waiting, read(4) returns the
// first 4 and leaves 6.
QByteArray NetworkPort::read(qint64 maxCount)
{
    if (maxCount >= m_inbox.size())
        return std::exchange(m_inbox, QByteArray());
    const QByteArray out = m_inbox.left(maxCount);
    m_inbox.remove(0, maxCount);
    return out;
}

void NetworkPort::onConnected()
{
    if (!m_open)
        return;
    m_connected = true;
    m_connectedAt = monotonicMs();
    m_peerAddress = m_socket.peerAddress().toString();
    // Low delay lets a short frame leave without waiting for an earlier one to be acknowledged;
    // keep-alive lets the system notice a dead peer on an idle connection.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    if (m_address.kind == net::Kind::Raw) {
        becomeReady();
        return;
    }
    // Only the options are offered here. The line settings follow from answerNegotiation() once
    // the gateway says DO for the COM port option.
    QByteArray hello;
    for (const quint8 option : std::as_const(m_weWill))
        hello += net::command3(kIac, kWill, option);
    for (const quint8 option : std::as_const(m_weDo))
        hello += net::command3(kIac, kDo, option);
    m_socket.write(hello);
}

void NetworkPort::onReadyRead()
{
    const QByteArray bytes = m_socket.readAll();
    if (!m_open)
        return;
    if (m_address.kind == net::Kind::Raw) {
        keepReceived(bytes);
    } else {
        const Decoder::Events ev = m_decoder.feed(bytes);
        for (const auto& [verb, option] : ev.negotiations) {
            answerNegotiation(verb, option);
            // The handlers can end in fail(), which closes the port and emits lost; nothing left
            // of this chunk may be used after that.
            if (!m_open)
                return;
        }
        // Line data before the purge is confirmed was waiting from before the open.
        if (m_ready)
            keepReceived(ev.data);
        for (const QByteArray& sb : ev.subnegotiations) {
            handleSubnegotiation(sb);
            if (!m_open)
                return;
        }
    }
    // The signal carries the number of bytes waiting in all, not just those of this chunk.
    if (!m_inbox.isEmpty())
        emit received(m_inbox.size());
}

void NetworkPort::keepReceived(const QByteArray& data)
{
    // With room for 10 bytes and 25 arriving, the first 10 are kept and overflowed(15) follows.
    const qint64 room = qMax<qint64>(0, kMaxWaiting - m_inbox.size());
    if (data.size() <= room) {
        m_inbox += data;
        return;
    }
    m_inbox += data.left(room);
    // Later, once the program has read: it still gets the bytes kept first.
    const qint64 thrown = data.size() - room;
    QMetaObject::invokeMethod(this, [this, thrown] { emit overflowed(thrown); }, Qt::QueuedConnection);
}

// Replies only when an option changes, since two sides that acknowledged every acknowledgement
// would never stop. An option not supported is turned down with WONT or DONT.
void NetworkPort::answerNegotiation(char verb, quint8 option)
{
    const auto send = [this](char v, quint8 o) { m_socket.write(net::command3(kIac, v, o)); };
    const bool supported = option == kBinary || option == kSuppressGoAhead || option == kComPort;
    if (verb == kDo) {
        if (!supported) {
            send(kWont, option);
        } else if (!m_weWill.contains(option)) {
            m_weWill.append(option);
            send(kWill, option);
        }
        if (option == kComPort && !m_settingsSent)
            sendLineSettings();
    } else if (verb == kDont) {
        if (m_weWill.removeAll(option) > 0)
            send(kWont, option);
        // Without the COM port option the rate cannot be set, so the port is given up at once
        // instead of at the time-out.
        if (option == kComPort)
            fail(doctor::networkAdvice(NetFailure::NoConfirmation, m_address.host, m_address.port, 0,
                                       m_connectTimer.interval()));
    } else if (verb == kWill) {
        // WILL for the COM port option gets no reply: it is this side that offers that option, and
        // the gateway's DO is what counts.
        if (option == kBinary || option == kSuppressGoAhead) {
            if (!m_weDo.contains(option)) {
                m_weDo.append(option);
                send(kDo, option);
            }
        } else if (option != kComPort) {
            send(kDont, option);
        }
    } else if (verb == kWont) {
        if (m_weDo.removeAll(option) > 0)
            send(kDont, option);
    }
}

// Asks for 8 data bits, no parity and 1 stop bit besides the rate. The purge goes last, so it also
// discards what the line delivered before the settings. Both flags are cleared first, so a
// confirmation from an earlier round does not count; the answers on data size, parity and stop
// bits are not waited for.
void NetworkPort::sendLineSettings()
{
    m_settingsSent = true;
    m_rateConfirmed = false;
    m_purgeConfirmed = false;
    QByteArray out = comPortCommand(kSetBaudRate, rateBytes(m_rate));
    out += comPortCommand(kSetDataSize, QByteArray(1, char(8)));
    out += comPortCommand(kSetParity, QByteArray(1, char(kParityNone)));
    out += comPortCommand(kSetStopSize, QByteArray(1, char(1)));
    out += comPortCommand(kPurgeData, QByteArray(1, char(kPurgeReceive)));
    m_socket.write(out);
}

void NetworkPort::handleSubnegotiation(const QByteArray& sb)
{
    if (sb.size() < 2 || quint8(sb.at(0)) != kComPort)
        return;
    const quint8 command = quint8(sb.at(1));
    // Bytes 2 to 5 hold the rate the gateway reports: 2C 65 00 00 25 80 is command 101 with 9600.
    // The casts to quint8 keep a signed char from spreading its sign bit over the higher bytes.
    if (command == kSetBaudRate + kServerOffset && sb.size() >= 6) {
        const qint32 rate = qint32((quint32(quint8(sb.at(2))) << 24) | (quint32(quint8(sb.at(3))) << 16) |
                                   (quint32(quint8(sb.at(4))) << 8) | quint32(quint8(sb.at(5))));
        // A gateway that cannot set the rate answers with another one, so any difference counts as
        // a refusal.
        if (rate != m_rate) {
            fail(doctor::networkAdvice(NetFailure::RateRefused, m_address.host, m_address.port, m_rate), true);
            return;
        }
        m_rateConfirmed = true;
    } else if (command == kPurgeData + kServerOffset) {
        m_purgeConfirmed = true;
    }
    // The two confirmations may come in either order; the later one makes the port ready.
    if (!m_ready && m_settingsSent && m_rateConfirmed && m_purgeConfirmed)
        becomeReady();
}

void NetworkPort::becomeReady()
{
    m_ready = true;
    m_wasReady = true;
    m_connectTimer.stop();
    m_inbox.clear();
    // Sent before ready is emitted, so bytes a slot writes in answer to the signal follow the held
    // ones.
    if (!m_held.isEmpty()) {
        const QByteArray held = std::exchange(m_held, QByteArray());
        m_socket.write(m_address.kind == net::Kind::Rfc2217 ? escape(held) : held);
    }
    emit ready(m_peerAddress);
}

void NetworkPort::onSocketError(QAbstractSocket::SocketError error)
{
    if (!m_open)
        return;
    NetFailure failure = NetFailure::Dropped;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        failure = NetFailure::Refused;
        break;
    case QAbstractSocket::HostNotFoundError:
        failure = NetFailure::NameNotFound;
        break;
    case QAbstractSocket::SocketTimeoutError:
        failure = NetFailure::TimedOut;
        break;
    case QAbstractSocket::RemoteHostClosedError:
        // A raw port that the peer closes 300 ms after connecting counts as closed at once, after
        // 5 s as dropped. An RFC 2217 port that was not yet ready counts as closed at once however
        // long it took.
        if (!m_connected)
            failure = NetFailure::Unreachable;
        else if (!m_wasReady || monotonicMs() - m_connectedAt < kClosedAtOnceMs)
            failure = NetFailure::ClosedAtOnce;
        break;
    default:
        failure = m_connected ? NetFailure::Dropped : NetFailure::Unreachable;
        break;
    }
    fail(doctor::networkAdvice(failure, m_address.host, m_address.port, m_rate, m_connectTimer.interval()));
}

void NetworkPort::onDisconnected()
{
    if (m_open)
        fail(doctor::networkAdvice(NetFailure::Dropped, m_address.host, m_address.port));
}

void NetworkPort::onConnectTimeout()
{
    if (!m_open || m_ready)
        return;
    // The furthest step reached names the failure: connected but not confirmed, still looking up
    // the name, or still connecting.
    const NetFailure failure = m_connected          ? NetFailure::NoConfirmation
                               : m_lookupId >= 0 ? NetFailure::NameTimedOut
                                                 : NetFailure::TimedOut;
    fail(doctor::networkAdvice(failure, m_address.host, m_address.port, m_rate, m_connectTimer.interval()));
}

// The flags are set before close(), which clears m_wasReady. lost comes last, when the port is
// fully closed, so a slot may open it again. The test of m_open keeps one connection from being
// reported lost twice.
void NetworkPort::fail(const QString& text, bool onRate)
{
    if (!m_open)
        return;
    m_lostBeforeReady = !m_wasReady;
    m_lostOnRate = onRate;
    close();
    emit lost(text);
}

void NetworkPort::onLookedUp(const QHostInfo& info)
{
    // Marks the lookup as done, so a time-out from here on is blamed on the connect and not on the
    // name server.
    m_lookupId = -1;
    if (!m_open)
        return;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        fail(doctor::networkAdvice(NetFailure::NameNotFound, m_address.host, m_address.port));
        return;
    }
    // By name again: the socket takes the answer from Qt's cache and tries each address in turn.
    m_socket.connectToHost(m_address.host, m_address.port);
}


} // namespace telvora
