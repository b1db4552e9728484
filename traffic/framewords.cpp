#include "traffic/framewords.h"

#include "protocol/frame.h"
#include "protocol/modulefacts.h"

#include <optional>
#include <vector>

namespace telvora::traffic {

namespace {

using module::kPorts;

// Both protocols' commands: "*" target ":" op "," parameter "=" value.
constexpr int kCommandLength = module::kCommandBytes - module::kFrameEndBytes;
constexpr int kShortMonitorReply = 12;
constexpr int kAllLinesMonitorReply = 10 + 2 * module::kPortCount;
constexpr int kShortSetupReply = 13;

QString withoutLineEnd(const QString& frame)
{
    QString text = frame;
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

/// A field of exactly two hexadecimal digits.
std::optional<quint8> hexByte(const QString& field)
{
    if (field.size() != 2 || !isHexDigit(field[0]) || !isHexDigit(field[1]))
        return std::nullopt;
    return HexStr2ToByte(field);
}

/// A field of exactly two decimal digits.
std::optional<int> twoDigits(const QString& field)
{
    return field.size() == 2 ? decimalField(field) : std::nullopt;
}

QString portName(int portIndex)
{
    return QString::fromLatin1(module::port(portIndex).name);
}

QString hex(quint8 byte)
{
    return HexByteToStr2(byte);
}

/// "4-7", "0-1, 4", from ascending numbers.
QString runs(const std::vector<int>& numbers)
{
    QStringList parts;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        parts << (i == j ? QString::number(numbers[i])
                         : QStringLiteral("%1-%2").arg(numbers[i]).arg(numbers[j]));
        i = j + 1;
    }
    return parts.join(QLatin1String(", "));
}

std::optional<int> portOfRegister(int reg, int module::PortRow::*which)
{
    for (size_t i = 0; i < kPorts.size(); ++i) {
        if (kPorts[i].*which == reg)
            return int(i);
    }
    return std::nullopt;
}

QString biosWords(const QString& reply, int opWidth)
{
    const module::BiosFields bios = module::biosFields(reply, opWidth);
    // The module's own text: a control byte in it must not break a log line.
    return QStringLiteral("BIOS: %1 %2").arg(visibleText(bios.name.trimmed()), visibleText(bios.version.trimmed()));
}

QString statusWords(const QString& value)
{
    const std::optional<QString> status = module::statusText(value);
    return status ? QStringLiteral("status ") + *status : QString();
}

/// What a level command's parameter names: "input line 21", "input lines of P2", "all input lines".
QString levelTarget(int parameter, const QString& kind)
{
    if (parameter >= 1 && parameter <= module::kLineCount)
        return QStringLiteral("%1 line %2").arg(kind).arg(parameter);
    if (const std::optional<int> port = module::portOfWholePortParameter(parameter))
        return QStringLiteral("%1 lines of %2").arg(kind, portName(*port));
    if (parameter == module::kAllLines)
        return QStringLiteral("all %1 lines").arg(kind);
    return {};
}

QString monitorCommand(const QString& text)
{
    const std::optional<int> address = twoDigits(text.mid(1, 2));
    const std::optional<int> op = decimalField(text.mid(4, 1));
    if (!address || *address < module::kFirstAddress || *address > module::kLastAddress || !op)
        return {};
    const std::optional<int> parameter = twoDigits(text.mid(6, 2));
    const QString value = text.mid(9, 2);
    switch (*op) {
    case module::kOpBios:
        return QStringLiteral("read BIOS");
    case module::kOpStatus:
        return QStringLiteral("read status");
    case module::kOpReadInput:
    case module::kOpReadOutput: {
        const QString target =
            parameter ? levelTarget(*parameter, *op == module::kOpReadInput ? QStringLiteral("input")
                                                                            : QStringLiteral("output"))
                      : QString();
        return target.isEmpty() ? QString() : QStringLiteral("read ") + target;
    }
    case module::kOpWriteOutput: {
        const QString target = parameter ? levelTarget(*parameter, QStringLiteral("output")) : QString();
        if (target.isEmpty() || (value != QLatin1String("00") && value != QLatin1String("01")))
            return {};
        return QStringLiteral("set %1 to %2").arg(target, value.right(1));
    }
    default:
        if (const std::optional<int> port = module::portOfDirectionOperation(*op))
            return QStringLiteral("read %1 direction").arg(portName(*port));
        return {};
    }
}

QString monitorReply(const QString& text)
{
    const QString target = text.mid(1, 2);
    const std::optional<int> address = twoDigits(target);
    if (!isMonitorReply(text, target) || !address || *address < module::kFirstAddress ||
        *address > module::kLastAddress)
        return {};
    const ReplyFields fields = SplitReplyFrame(text, kMonitorOpWidth);
    const std::optional<int> op = decimalField(fields.operation);
    if (!op)
        return {};
    if (*op == module::kOpBios)
        return text.size() == module::biosReplyLength(kMonitorOpWidth) ? biosWords(text, kMonitorOpWidth)
                                                                       : QString();
    const QString& v = fields.value;
    if (*op == module::kOpStatus)
        return text.size() == kShortMonitorReply ? statusWords(v) : QString();
    if (*op == module::kOpReadInput || *op == module::kOpReadOutput || *op == module::kOpWriteOutput) {
        const std::optional<int> parameter = twoDigits(fields.parameter);
        if (!parameter)
            return {};
        if (*parameter >= 1 && *parameter <= module::kLineCount) {
            if (text.size() != kShortMonitorReply || (v != QLatin1String("00") && v != QLatin1String("01")))
                return {};
            return QStringLiteral("line %1 is %2").arg(*parameter).arg(v.right(1));
        }
        if (const std::optional<int> port = module::portOfWholePortParameter(*parameter)) {
            const std::optional<quint8> levels = hexByte(v);
            if (text.size() != kShortMonitorReply || !levels)
                return {};
            return QStringLiteral("%1 is %2").arg(portName(*port), hex(*levels));
        }
        if (*parameter != module::kAllLines || text.size() != kAllLinesMonitorReply)
            return {};
        QStringList ports;
        for (int port = 0; port < module::kPortCount; ++port) {
            const std::optional<quint8> levels = hexByte(v.mid(2 * port, 2));
            if (!levels)
                return {};
            ports << portName(port) + QLatin1Char(' ') + hex(*levels);
        }
        return ports.join(QLatin1String(", "));
    }
    if (const std::optional<int> port = module::portOfDirectionOperation(*op)) {
        const std::optional<quint8> direction = hexByte(v);
        if (text.size() != kShortMonitorReply || !direction)
            return {};
        return QStringLiteral("%1 direction is %2: %3")
            .arg(portName(*port), hex(*direction), directionWords(*port, *direction));
    }
    return {};
}

/// The register's value in words ("ID code 05", "P2 direction F0: ..."), for writes and replies.
/// `is` joins name and value.
QString registerValue(int reg, const QString& value, const QString& is)
{
    if (reg == module::kRegIdCode) {
        const std::optional<quint8> id = hexByte(value);
        return id ? QStringLiteral("ID code") + is + hex(*id) : QString();
    }
    if (reg == module::kRegBaudRate) {
        const std::optional<int> index = twoDigits(value);
        if (!index || *index >= int(module::kBitRates.size()))
            return {};
        return QStringLiteral("bit rate") + is + QString::number(module::kBitRates[size_t(*index)]);
    }
    const std::optional<quint8> byte = hexByte(value);
    if (!byte)
        return {};
    if (const std::optional<int> port = portOfRegister(reg, &module::PortRow::directionRegister))
        return portName(*port) + QStringLiteral(" direction") + is + hex(*byte) + QStringLiteral(": ") +
               directionWords(*port, *byte);
    if (const std::optional<int> port = portOfRegister(reg, &module::PortRow::defaultRegister))
        return portName(*port) + QStringLiteral(" power-on default") + is + hex(*byte);
    return {};
}

QString registerName(int reg)
{
    switch (reg) {
    case module::kRegBios:
        return QStringLiteral("BIOS");
    case module::kRegStatus:
        return QStringLiteral("status");
    case module::kRegIdCode:
        return QStringLiteral("ID code");
    case module::kRegBaudRate:
        return QStringLiteral("bit rate");
    default:
        if (const std::optional<int> port = portOfRegister(reg, &module::PortRow::directionRegister))
            return portName(*port) + QStringLiteral(" direction");
        if (const std::optional<int> port = portOfRegister(reg, &module::PortRow::defaultRegister))
            return portName(*port) + QStringLiteral(" power-on default");
        return {};
    }
}

QString setupCommand(const QString& text)
{
    const std::optional<int> reg = twoDigits(text.mid(1, 2));
    if (!reg)
        return {};
    const QString op = text.mid(4, 1);
    if (op == QLatin1String("0")) {
        const QString name = registerName(*reg);
        return name.isEmpty() ? QString() : QStringLiteral("read ") + name;
    }
    // The BIOS and status registers cannot be written.
    if (op != QLatin1String("1") || *reg == module::kRegBios || *reg == module::kRegStatus)
        return {};
    const QString words = registerValue(*reg, text.mid(6, 2), QStringLiteral(" "));
    return words.isEmpty() ? QString() : QStringLiteral("write ") + words;
}

QString setupReply(const QString& text)
{
    if (!isSetupReply(text))
        return {};
    if (text.size() == module::biosReplyLength(kSetupOpWidth))
        return biosWords(text, kSetupOpWidth);
    const ReplyFields fields = SplitReplyFrame(text, kSetupOpWidth);
    const std::optional<int> reg = twoDigits(fields.operation);
    if (text.size() != kShortSetupReply || !reg)
        return {};
    if (*reg == module::kRegStatus)
        return statusWords(fields.value);
    if (*reg == module::kRegBios)
        return {};
    return registerValue(*reg, fields.value, QStringLiteral(" is "));
}

bool looksLikeCommand(const QString& text)
{
    if (text.size() != kCommandLength || text[0] != QLatin1Char('*') || text[3] != QLatin1Char(':') ||
        text[5] != QLatin1Char(',') || text[8] != QLatin1Char('='))
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

} // namespace

QString directionWords(int portIndex, quint8 direction)
{
    if (direction == 0)
        return QStringLiteral("all output");
    const int firstLine = module::port(portIndex).firstLine;
    std::vector<int> bits;
    std::vector<int> lines;
    for (int bit = 0; bit < module::kLinesPerPort; ++bit) {
        if (direction & (1u << bit)) {
            bits.push_back(bit);
            lines.push_back(firstLine + bit);
        }
    }
    if (direction == 0xFF)
        return QStringLiteral("all input (lines %1)").arg(runs(lines));
    const bool one = bits.size() == 1;
    return QStringLiteral("%1 %2 input (%3 %4)")
        .arg(one ? QStringLiteral("bit") : QStringLiteral("bits"), runs(bits),
             one ? QStringLiteral("line") : QStringLiteral("lines"), runs(lines));
}

QString frameWords(Protocol protocol, const QString& frame)
{
    if (protocol == Protocol::None)
        return {};
    const QString text = withoutLineEnd(frame);
    if (text.startsWith(QLatin1String("*??:E")))
        return setupReply(text);
    if (text.size() > 4 && text.mid(3, 2) == QLatin1String(":E"))
        return monitorReply(text);
    if (!looksLikeCommand(text))
        return {};
    return protocol == Protocol::Monitor ? monitorCommand(text) : setupCommand(text);
}

QString visibleText(const QString& text)
{
    QString shown;
    shown.reserve(text.size() + 4);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\r')
            shown += QLatin1String("\\r");
        else if (u == '\n')
            shown += QLatin1String("\\n");
        else if (u < 0x20 || u == 0x7F)
            shown += QLatin1String("\\x") + QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace telvora::traffic
