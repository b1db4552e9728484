/*
 * Plays a module in memory: answer() takes a command frame apart by position, picks the reply by
 * operation code and returns it at once. Operation 4 changes the output latch, which operation 3
 * reads back later. An empty result stands for a module that stays silent.
 */
#include "tinymodule.h"

#include "frame.h"

namespace telvora::selftest::testing {

namespace {

// Two digits per port, P0 first: the initial latch gives "FF0FFFFFFF".
QString hexPorts(const std::array<quint8, 5>& bytes)
{
    QString out;
    for (quint8 b : bytes)
        out += HexByteToStr2(b);
    return out;
}

} // namespace

QByteArray TinyModule::answer(const QByteArray& frame)
{
    // Trimming removes the line end, leaving 11 characters: address at 1, operation at 4,
    // parameter at 6, value at 9.
    const QString text = QString::fromLatin1(frame).trimmed();
    if (silent || text.size() != 11 || text.mid(1, 2) != address)
        return {};
    const int op = text.mid(4, 1).toInt();
    const QString parameter = text.mid(6, 2);
    const QString value = text.mid(9, 2);
    if (silentOperations.contains(op))
        return {};
    const QString head =
        QLatin1Char('*') + address + QStringLiteral(":E") + QString::number(op) + QLatin1Char(',');
    QString reply;
    switch (op) {
    case 0:
        reply = head + QStringLiteral("00=") + biosName() + QLatin1Char(' ') + biosVersion();
        break;
    case 1:
        reply = head + QStringLiteral("00=00");
        break;
    case 2:
        reply = head + parameter + QLatin1Char('=') + hexPorts(inputs);
        break;
    case 3:
        reply = head + parameter + QLatin1Char('=') + hexPorts(latch);
        break;
    case 4: {
        const bool high = value == QLatin1String("01");
        const int line = parameter.toInt();
        if (line == 99) {
            for (int port = 0; port < 5; ++port)
                latch[port] = static_cast<quint8>(high ? latch[port] | ~direction[port]
                                                       : latch[port] & direction[port]);
            reply = head + parameter + QLatin1Char('=') + hexPorts(latch);
        } else {
            const int port = (line - 1) / 8;
            const quint8 bit = static_cast<quint8>(1u << ((line - 1) % 8));
            latch[port] = static_cast<quint8>(high ? latch[port] | bit : latch[port] & ~bit);
            reply =
                head + parameter + QLatin1Char('=') + (high ? QStringLiteral("01") : QStringLiteral("00"));
        }
        break;
    }
    // Operations 5 to 9 read direction bytes 0 to 4.
    default:
        reply = head + QStringLiteral("00=") + HexByteToStr2(direction[op - 5]);
        break;
    }
    return reply.toLatin1() + "\r\n";
}

} // namespace telvora::selftest::testing
