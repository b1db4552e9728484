#pragma once

#include "port/netaddress.h"
#include "port/serialport.h"

#include <QAbstractSocket>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

namespace telvora {

namespace net {

/// Returns `status` for main() to return, or, while a name lookup is still under way, flushes
/// the standard streams and ends the process with it at once: Qt would otherwise hold the exit
/// until the resolver gives up, long after the program said its last word.
int exitStatusNow(int status);

/// Telnet and its COM port option, as far as a client needs them.
namespace telnet {
constexpr char kIac = char(255);
constexpr char kDont = char(254);
constexpr char kDo = char(253);
constexpr char kWont = char(252);
constexpr char kWill = char(251);
constexpr char kSb = char(250);
constexpr char kSe = char(240);
constexpr quint8 kBinary = 0;
constexpr quint8 kSuppressGoAhead = 3;
constexpr quint8 kComPort = 44;
/// Client commands; the server answers each with the same code plus 100.
constexpr quint8 kSetBaudRate = 1;
constexpr quint8 kSetDataSize = 2;
constexpr quint8 kSetParity = 3;
constexpr quint8 kSetStopSize = 4;
constexpr quint8 kPurgeData = 12;
constexpr quint8 kServerOffset = 100;
constexpr quint8 kParityNone = 1;
constexpr quint8 kPurgeReceive = 1; ///< the gateway's buffer of bytes from the line

/// Doubles every IAC byte of `data`.
QByteArray escape(const QByteArray& data);
/// A COM port option subnegotiation: IAC SB 44 `command` `value` IAC SE, `value` escaped.
QByteArray comPortCommand(quint8 command, const QByteArray& value);
/// A rate as the option carries it: four bytes, most significant first.
QByteArray rateBytes(qint32 rate);

/// Splits a Telnet byte stream into line data and commands, across any chunking.
class Decoder {
public:
    struct Events {
        QByteArray data;
        /// (verb, option) of each WILL/WONT/DO/DONT, verb as the byte.
        QList<QPair<char, quint8>> negotiations;
        /// The bytes between IAC SB and IAC SE, unescaped.
        QList<QByteArray> subnegotiations;
    };
    Events feed(const QByteArray& bytes);
    /// Subnegotiations are bounded; a longer one is cut off.
    static constexpr int kMaxSubnegotiation = 64;

private:
    enum class State { Data, Iac, Verb, Sb, SbIac };
    State m_state = State::Data;
    char m_verb = 0;
    QByteArray m_sb;
};
} // namespace telnet

} // namespace net

/// A serial line behind an Ethernet gateway, over raw TCP or RFC 2217.
///
/// open() checks the name and starts connecting; it returns at once, so no program's event
/// loop waits for a name lookup or a connect. Bytes written meanwhile are held and go out once
/// the connection is made (RFC 2217: once the gateway confirmed the rate and purged its input).
/// A connection that cannot be made within the connect time-out, or a rate the gateway
/// refuses, is reported through `lost` like a connection that drops later: every caller
/// already waits for the first reply and handles a lost port.
class NetworkPort final : public SerialPort {
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 3000;

    explicit NetworkPort(QObject* parent = nullptr);
    ~NetworkPort() override;

    bool open(const QString& portName, qint32 baudRate, QString* error) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& data, QString* error) override;
    QByteArray read(qint64 maxCount) override;
    bool canSetRate() const override;
    /// Connected, and for RFC 2217 the line is set: bytes written go out at once.
    bool isReady() const override { return m_open && m_ready; }
    bool lostBeforeReady() const override { return m_lostBeforeReady; }
    bool lostOnRate() const override { return m_lostOnRate; }

    /// The address the host name resolved to, once connected.
    QString peerAddress() const { return m_peerAddress; }
    void setConnectTimeout(int ms) { m_connectTimer.setInterval(ms); }

private:
    void onLookedUp(const QHostInfo& info);
    void onConnected();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void onConnectTimeout();
    void handleSubnegotiation(const QByteArray& sb);
    void answerNegotiation(char verb, quint8 option);
    void sendLineSettings();
    void becomeReady();
    void fail(const QString& text, bool onRate = false);
    void keepReceived(const QByteArray& data);

    QTcpSocket m_socket;
    QTimer m_connectTimer;
    net::Address m_address;
    qint32 m_rate = 0;
    bool m_open = false;
    bool m_ready = false;
    bool m_connected = false;
    bool m_settingsSent = false;
    /// Ready once on this connection (a new rate makes it wait again).
    bool m_wasReady = false;
    /// RFC 2217: waiting for the rate's and the purge's confirmations.
    bool m_rateConfirmed = false;
    bool m_purgeConfirmed = false;
    QByteArray m_held;
    QByteArray m_inbox;
    net::telnet::Decoder m_decoder;
    /// Options agreed with the gateway, so an answer is sent once per change.
    QList<quint8> m_weDo;
    QList<quint8> m_weWill;
    QString m_peerAddress;
    qint64 m_connectedAt = 0;
    int m_lookupId = -1;
    bool m_lostBeforeReady = false;
    bool m_lostOnRate = false;
};

} // namespace telvora
