/*
 * Splits a listen address at its last colon, checks the host and then the port, and hands back
 * both or a reason to show the user.
 */
#include "bridge/listenaddress.h"

#include "protocol/outsidetext.h"

#include <QCoreApplication>

namespace telvora::bridge {

namespace {

struct ListenText {
    Q_DECLARE_TR_FUNCTIONS(ListenText)
};

} // namespace

std::optional<std::pair<QHostAddress, quint16>> parseListenAddress(const QString& text, QString* why)
{
    // The last colon, since an IPv6 host has colons of its own: "[::1]:1502" splits at index 5.
    const int colon = int(text.lastIndexOf(QLatin1Char(':')));
    if (colon <= 0) {
        *why = ListenText::tr("is not ADDRESS:PORT");
        return std::nullopt;
    }
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool isNumber = false;
    const uint port = text.mid(colon + 1).toUInt(&isNumber);
    QHostAddress address;
    if (!address.setAddress(host)) {
        *why = ListenText::tr("%1 is not an IP address").arg(quotedOutsideText(host));
        return std::nullopt;
    }
    // 70000 parses as a uint, so the range is checked before the cast to quint16 would turn it
    // into 4464.
    if (!isNumber || port > 65535) {
        *why = ListenText::tr("the port is a number from 0 to 65535");
        return std::nullopt;
    }
    return std::pair{address, quint16(port)};
}

} // namespace telvora::bridge
