#pragma once

#include "port/netport.h"
#include "sim/module.h"

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

namespace telvora::testing {

/// An Ethernet gateway on localhost with a simulated module behind it, that misbehaves on
/// request: it never sets the line, refuses rates, or floods the program with bytes.
class GatewayStandIn : public QObject {
public:
    enum class Mode {
        Raw,           ///< bytes as they are
        Rfc2217,       ///< Telnet with the COM port option
        NeverNegotiate ///< accepts and never says a word of Telnet
    };

    explicit GatewayStandIn(Mode mode) : m_mode(mode)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* client = m_server.nextPendingConnection();
            m_client = client;
            ++connections;
            connect(client, &QTcpSocket::readyRead, this, [this, client] { onBytes(client, client->readAll()); });
            connect(client, &QTcpSocket::bytesWritten, this, [this, client] { keepFlooding(client); });
            if (m_mode == Mode::Rfc2217)
                client->write(command3(net::telnet::kDo, net::telnet::kComPort));
            if (floodAtOnce)
                keepFlooding(client);
        });
    }

    QString name() const
    {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(m_mode == Mode::Raw ? QStringLiteral("tcp") : QStringLiteral("rfc2217"))
            .arg(m_server.serverPort());
    }

    sim::Module module;
    /// RFC 2217: rates the gateway answers with another (its own) rate.
    QList<qint32> refusedRates;
    /// From the first connection on, streams noise without end instead of answering.
    bool floodAtOnce = false;
    /// Floods after this many frames were answered; -1: never.
    int floodAfterFrames = -1;
    /// Line data that came from the program (RFC 2217: the commands taken out).
    QByteArray line;
    int connections = 0;
    qint64 floodedBytes = 0;

private:
    static QByteArray command3(char verb, quint8 option)
    {
        QByteArray out(3, '\0');
        out[0] = net::telnet::kIac;
        out[1] = verb;
        out[2] = char(option);
        return out;
    }

    void onBytes(QTcpSocket* client, const QByteArray& in)
    {
        QByteArray data = in;
        if (m_mode == Mode::NeverNegotiate)
            return;
        if (m_mode == Mode::Rfc2217) {
            const net::telnet::Decoder::Events ev = m_decoder.feed(in);
            data = ev.data;
            for (const QByteArray& sb : ev.subnegotiations) {
                if (sb.size() < 2)
                    continue;
                QByteArray value = sb.mid(2);
                if (quint8(sb.at(1)) == net::telnet::kSetBaudRate && value.size() == 4) {
                    const qint32 rate = qint32((quint32(quint8(value[0])) << 24) | (quint32(quint8(value[1])) << 16) |
                                               (quint32(quint8(value[2])) << 8) | quint32(quint8(value[3])));
                    if (refusedRates.contains(rate))
                        value = net::telnet::rateBytes(115200 == rate ? 9600 : 115200);
                }
                client->write(net::telnet::comPortCommand(quint8(sb.at(1)) + net::telnet::kServerOffset, value));
            }
        }
        line += data;
        m_pending += data;
        qsizetype end = -1;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray frame = m_pending.left(end + 1);
            m_pending.remove(0, end + 1);
            if (m_flooding)
                continue;
            const QByteArray reply = module.handleFrame(frame);
            client->write(m_mode == Mode::Rfc2217 ? net::telnet::escape(reply) : reply);
            if (floodAfterFrames >= 0 && ++m_answered >= floodAfterFrames)
                keepFlooding(client);
        }
    }

    // Noise with no frame in it, 64 KiB at a time whenever the socket has written the last.
    void keepFlooding(QTcpSocket* client)
    {
        const bool wanted = floodAtOnce || (floodAfterFrames >= 0 && m_answered >= floodAfterFrames);
        if (!wanted || client->bytesToWrite() > 0)
            return;
        m_flooding = true;
        static const QByteArray noise(64 * 1024, 'x');
        client->write(noise);
        floodedBytes += noise.size();
    }

    Mode m_mode;
    QTcpServer m_server;
    QTcpSocket* m_client = nullptr;
    net::telnet::Decoder m_decoder;
    QByteArray m_pending;
    int m_answered = 0;
    bool m_flooding = false;
};

/// A TCP port on localhost whose connections are never answered: its listen queue is full and
/// the kernel drops every further SYN, as a gateway behind a firewall that drops does.
class UnansweredPort {
public:
    UnansweredPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return;
        m_port = ntohs(a.sin_port);
        // The one connection the queue takes; it is never accepted.
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(m_filler, reinterpret_cast<sockaddr*>(&a), size);
    }
    ~UnansweredPort()
    {
        ::close(m_filler);
        ::close(m_listener);
    }
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

} // namespace telvora::testing
