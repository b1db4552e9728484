/*
 * Turns the text of a network port name into kind, host and port, and back into one canonical
 * spelling. parse() picks the kind by the prefix, splits the port off and checks the pieces; the
 * first check that fails ends it with a message from one shared helper. name() goes the other way,
 * so parsing a name and naming it again gives a lower-case scheme and a port without leading
 * zeros, and results can be compared as text. The host keeps the case it was typed in.
 */
#include "port/netaddress.h"

#include <QCoreApplication>
#include <QHostAddress>

namespace telvora::net {

namespace {
constexpr QLatin1StringView kRawScheme("tcp://");
constexpr QLatin1StringView kRfc2217Scheme("rfc2217://");
} // namespace

QString Address::name() const
{
    const QString h = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return (kind == Kind::Raw ? QString(kRawScheme) : QString(kRfc2217Scheme)) + h + QLatin1Char(':') +
           QString::number(port);
}

QString Address::kindText() const
{
    return kind == Kind::Raw ? QCoreApplication::translate("NetworkAddress", "raw TCP")
                             : QStringLiteral("RFC 2217");
}

bool isNetworkPortName(const QString& portName)
{
    return portName.startsWith(kRawScheme, Qt::CaseInsensitive) ||
           portName.startsWith(kRfc2217Scheme, Qt::CaseInsensitive);
}

std::optional<Address> parse(const QString& portName, QString* error)
{
    const auto refuse = [&](const QString& why) -> std::optional<Address> {
        // Both texts go in with one arg() call, so a "%2" typed in the port name is not taken for
        // a placeholder.
        if (error)
            *error = QCoreApplication::translate("NetworkAddress",
                                                 "'%1' is not a network port: %2. Write tcp://HOST:PORT or "
                                                 "rfc2217://HOST:PORT.")
                         .arg(portName, why);
        return std::nullopt;
    };
    Address a;
    QString rest;
    if (portName.startsWith(kRawScheme, Qt::CaseInsensitive)) {
        a.kind = Kind::Raw;
        rest = portName.mid(kRawScheme.size());
    } else if (portName.startsWith(kRfc2217Scheme, Qt::CaseInsensitive)) {
        a.kind = Kind::Rfc2217;
        rest = portName.mid(kRfc2217Scheme.size());
    } else {
        return refuse(QCoreApplication::translate("NetworkAddress", "unknown kind"));
    }
    qsizetype colon = -1;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        // For "[::1]:4001" the bracket closes at index 4 and the colon must follow at 5; the host
        // is then the three characters from index 1, "::1".
        if (close < 0 || close + 1 >= rest.size() || rest.at(close + 1) != QLatin1Char(':'))
            return refuse(
                QCoreApplication::translate("NetworkAddress", "an IPv6 address needs [ADDRESS]:PORT"));
        a.host = rest.mid(1, close - 1);
        colon = close + 1;
        if (QHostAddress(a.host).protocol() != QAbstractSocket::IPv6Protocol)
            return refuse(
                QCoreApplication::translate("NetworkAddress", "'%1' is no IPv6 address").arg(a.host));
    } else {
        colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return refuse(QCoreApplication::translate("NetworkAddress", "the port number is missing"));
        a.host = rest.left(colon);
        // Without brackets "::1:4001" could not be told from a longer address without a port, so a
        // second colon is refused.
        if (a.host.contains(QLatin1Char(':')))
            return refuse(QCoreApplication::translate("NetworkAddress", "an IPv6 address goes in brackets"));
    }
    if (a.host.isEmpty())
        return refuse(QCoreApplication::translate("NetworkAddress", "the host is missing"));
    for (const QChar c : std::as_const(a.host)) {
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('@') || c.unicode() < 0x20)
            return refuse(QCoreApplication::translate("NetworkAddress",
                                                      "the host has a character a host name cannot have"));
    }
    const QString portText = rest.mid(colon + 1);
    bool ok = false;
    const uint port = portText.toUInt(&ok, 10);
    // toUInt() would take "+80" as 80, hence the extra test. The range is checked before the cast,
    // which would turn 65537 into 1.
    if (!ok || port < 1 || port > 65535 || portText.startsWith(QLatin1Char('+')))
        return refuse(
            QCoreApplication::translate("NetworkAddress", "the port must be a number from 1 to 65535"));
    a.port = quint16(port);
    return a;
}

} // namespace telvora::net
