/*
 * Finds rows of the port and bit rate tables by their protocol numbers, cuts up BIOS replies, and
 * turns typed rates and addresses into checked numbers. Lookups scan from the front and answer
 * with an index, which serves kPorts and the per-port arrays of Configuration alike. What matches
 * nothing comes back as an empty optional or a null pointer, so callers must test before use.
 */
#include "protocol/modulefacts.h"

#include <QRegularExpression>

#include <utility>

namespace telvora::module {

std::optional<int> portOfWholePortParameter(int parameter)
{
    for (int i = 0; i < kPortCount; ++i) {
        if (kPorts[static_cast<size_t>(i)].wholePortParameter == parameter)
            return i;
    }
    return std::nullopt;
}

std::optional<int> portOfDirectionOperation(int operation)
{
    for (int i = 0; i < kPortCount; ++i) {
        if (kPorts[static_cast<size_t>(i)].directionOperation == operation)
            return i;
    }
    return std::nullopt;
}

QStringList bitRateTexts()
{
    QStringList texts;
    for (const qint32 rate : kBitRates)
        texts << QString::number(rate);
    return texts;
}

std::optional<int> bitRateIndex(qint32 rate)
{
    for (size_t i = 0; i < kBitRates.size(); ++i) {
        if (kBitRates[i] == rate)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// A row's index in kPorts is also its index in both arrays: register 11 is P2's default register,
// so it gives powerOnDefault[2]. The pointer refers into `config` and lives no longer than it
// does.
const quint8* portRegisterByte(const Configuration& config, int reg)
{
    for (size_t i = 0; i < kPorts.size(); ++i) {
        if (kPorts[i].directionRegister == reg)
            return &config.direction[i];
        if (kPorts[i].defaultRegister == reg)
            return &config.powerOnDefault[i];
    }
    return nullptr;
}

quint8* portRegisterByte(Configuration& config, int reg)
{
    // as_const selects the const overload; without it this function would call itself. Casting
    // const away is allowed because `config` came in as non-const.
    return const_cast<quint8*>(portRegisterByte(std::as_const(config), reg));
}

BiosFields biosFields(const QString& reply, int opWidth)
{
    // "*tt:E" op "," pp "=" then the 13-character name, a space and the 5-character version.
    const int nameAt = 9 + opWidth;
    // For width 1 the name takes indexes 10-22 and the version 24-28, which fills the 29
    // characters of biosReplyLength(1). A shorter reply gives shorter or empty fields.
    return {reply.mid(nameAt, 13), reply.mid(nameAt + 14, 5)};
}

std::optional<QString> statusText(const QString& value)
{
    if (value == QLatin1String("00"))
        return kStatusReady;
    if (value == QLatin1String("01"))
        return kStatusError;
    return std::nullopt;
}

} // namespace telvora::module

namespace telvora {

std::optional<qint32> parseBitRate(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // Ten digits can still exceed a qint32: "9999999999" clears `ok`. Zero is refused as well, but
    // a rate outside kBitRates, such as 14400, is accepted.
    const qint32 rate = text.toInt(&ok, 10);
    if (!ok || rate <= 0)
        return std::nullopt;
    return rate;
}

std::optional<int> parseAddress(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,2}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    // Two digits cannot overflow, so no `ok` flag is needed; "00" and "33" fail the range check
    // below.
    const int address = text.toInt();
    if (address < module::kFirstAddress || address > module::kLastAddress)
        return std::nullopt;
    return address;
}

} // namespace telvora
