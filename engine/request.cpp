/*
 * Builds command frames together with a description of the reply each should get, and decodes the
 * hexadecimal values in replies. monitorRequest() and setupRequest() fill the Expectation that
 * matches() later compares with a received text. The two protocols differ in the width of the
 * echoed operation, so the same protocol value must govern both the expected length and the split.
 */
#include "engine/request.h"

#include "protocol/modulefacts.h"

namespace telvora::engine {

namespace {

const QString kReplySignature = QStringLiteral("*:E,=");
const QString kZero = QStringLiteral("00");

constexpr int kShortReplyLength = 12; // "*01:E1,00=00"
constexpr int kPortsReplyLength = 20; // "*01:E2,99=" and ten digits
constexpr int kSetupRegisterReplyLength = 13;

} // namespace

bool Expectation::matches(const QString& reply) const
{
    // Truncated or overlong text is refused before it is split into fields.
    if (reply.size() != length)
        return false;
    const bool setup = protocol == traffic::Protocol::Setup;
    const ReplyFields f = SplitReplyFrame(reply, setup ? kSetupOpWidth : kMonitorOpWidth);
    return f.signature == kReplySignature && f.target == target && f.operation == operation &&
           (parameter.isEmpty() || f.parameter == parameter);
}

Request monitorRequest(int address, int operation, int parameter, int value)
{
    Request r;
    r.frame = BuildCommandFrame(IntToStr2(address), QString::number(operation), IntToStr2(parameter),
                                IntToStr2(value));
    r.expect.protocol = traffic::Protocol::Monitor;
    r.expect.target = IntToStr2(address);
    r.expect.operation = QString::number(operation);
    switch (operation) {
    // The expected parameter stays empty here, so matches() accepts any.
    case module::kOpBios:
        r.expect.length = module::biosReplyLength(kMonitorOpWidth);
        break;
    case module::kOpReadInput:
    case module::kOpReadOutput:
    case module::kOpWriteOutput:
        // Levels name the line or port they are of.
        r.expect.parameter = IntToStr2(parameter);
        // A whole port's value is two digits, like a single line's, so "*01:E2,41=F0" also has 12
        // characters; the ten digits for all lines make 20.
        r.expect.length = parameter == module::kAllLines ? kPortsReplyLength : kShortReplyLength;
        break;
    default:
        r.expect.length = kShortReplyLength;
    }
    return r;
}

Request setupRequest(int reg, bool write, const QString& data)
{
    Request r;
    r.frame =
        BuildCommandFrame(IntToStr2(reg), write ? QStringLiteral("1") : QStringLiteral("0"), data, kZero);
    r.expect.protocol = traffic::Protocol::Setup;
    // The command carries no module address. The question marks are compared literally in
    // matches(), not as wildcards.
    r.expect.target = QStringLiteral("??");
    r.expect.operation = IntToStr2(reg);
    r.expect.length =
        reg == module::kRegBios ? module::biosReplyLength(kSetupOpWidth) : kSetupRegisterReplyLength;
    return r;
}

std::optional<quint8> hexByte(const QString& text)
{
    if (text.size() != 2)
        return std::nullopt;
    const int high = hexDigitValue(text[0]);
    const int low = hexDigitValue(text[1]);
    if (high < 0 || low < 0)
        return std::nullopt;
    // "F0" gives 15 << 4 | 0 = 240.
    return quint8(high << 4 | low);
}

std::optional<std::array<quint8, 5>> portBytes(const QString& text)
{
    if (text.size() != 2 * module::kPortCount)
        return std::nullopt;
    std::array<quint8, 5> bytes{};
    for (int p = 0; p < module::kPortCount; ++p) {
        // Port index 1 takes characters 2 and 3; one bad pair discards the whole result, so
        // callers never get part of it.
        const std::optional<quint8> byte = hexByte(text.mid(2 * p, 2));
        if (!byte)
            return std::nullopt;
        bytes[size_t(p)] = *byte;
    }
    return bytes;
}

} // namespace telvora::engine
