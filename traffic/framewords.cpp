/*
 * Turns a frame of the module's monitor or setup protocol into a short phrase for the traffic log,
 * and makes control characters printable. frameWords() strips the line end, sorts the text by its
 * shape into a setup reply, a monitor reply or a command, and hands it to the matching decoder.
 * The decoders read fixed columns or split fields, check lengths and ranges, and take port and
 * register numbers from the module tables. A frame that does not fit gives an empty string, never
 * a partial phrase. The wording passes through said(), which looks up the sentence for the
 * requested Speech before the numbers are filled in.
 */
#include "traffic/framewords.h"

#include "protocol/frame.h"
#include "protocol/modulefacts.h"

#include <QCoreApplication>

#include <optional>
#include <vector>

namespace telvora::traffic {

namespace {

using module::kPorts;

// Both protocols' commands: "*" target ":" op "," parameter "=" value.
constexpr int kCommandLength = module::kCommandBytes - module::kFrameEndBytes;
// As in "*01:E2,21=00": a one-digit operation, a two-digit parameter and a two-digit value.
constexpr int kShortMonitorReply = 12;
// The ten characters up to and including "=", as in "*01:E2,21=", then two hexadecimal digits per
// port.
constexpr int kAllLinesMonitorReply = 10 + 2 * module::kPortCount;
// One longer than the short monitor reply, because the register after "E" takes two digits where a
// monitor operation takes one.
constexpr int kShortSetupReply = 13;

// Commands are logged with CR LF and replies without, and the length checks below expect neither.
// "*01:2,21=00\r\n" goes from 13 characters to 11.
QString withoutLineEnd(const QString& frame)
{
    QString text = frame;
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// Compares plain ASCII ranges, so digits of other scripts, which QChar::isDigit() would accept,
// are refused.
bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

/// A field of exactly two hexadecimal digits.
std::optional<quint8> hexByte(const QString& field)
{
    // The size is tested first, which keeps the two index accesses in range for an empty or short
    // field. HexStr2ToByte() is thus reached with two real digits only.
    if (field.size() != 2 || !isHexDigit(field[0]) || !isHexDigit(field[1]))
        return std::nullopt;
    return HexStr2ToByte(field);
}

/// A field of exactly two decimal digits.
std::optional<int> twoDigits(const QString& field)
{
    // The width counts as much as the digits: "5" and "005" both give nothing. So does a mid()
    // taken past the end of a text, which comes back short or empty.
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
        // Stretches j to the last number of an unbroken run. For 0, 1, 4 the first pass stops at j
        // = 1 and adds "0-1", the second starts at 4 and adds "4".
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        parts << (i == j ? QString::number(numbers[i])
                         : QStringLiteral("%1-%2").arg(numbers[i]).arg(numbers[j]));
        i = j + 1;
    }
    return parts.join(QLatin1String(", "));
}

// `which` picks the column of the port table to search, so one loop serves both the direction and
// the default registers. The result is the port's index, not its number in a name.
std::optional<int> portOfRegister(int reg, int module::PortRow::*which)
{
    for (size_t i = 0; i < kPorts.size(); ++i) {
        if (kPorts[i].*which == reg)
            return int(i);
    }
    return std::nullopt;
}

// The context name must be the one used in the QT_TRANSLATE_NOOP marks, since Qt finds a
// translation by context and source text together.
QString said(Speech speech, const char* text)
{
    return spoken(speech, "FrameWords", text);
}

// Trimming comes before visibleText(), so white space around a field disappears instead of showing
// up as escapes. Both fields go into one arg() call, which replaces the markers in a single pass;
// a "%2" inside the module's name is therefore left alone.
QString biosWords(Speech speech, const QString& reply, int opWidth)
{
    const module::BiosFields bios = module::biosFields(reply, opWidth);
    // The module's own text: a control byte in it must not break a log line.
    return said(speech, QT_TRANSLATE_NOOP("FrameWords", "BIOS: %1 %2"))
        .arg(visibleText(bios.name.trimmed()), visibleText(bios.version.trimmed()));
}

QString statusWords(Speech speech, const QString& value)
{
    // The status itself ("Ready", "Error") is the module's word and stays as it is.
    const std::optional<QString> status = module::statusText(value);
    // A value that statusText() does not know gives no words at all.
    return status ? said(speech, QT_TRANSLATE_NOOP("FrameWords", "status %1")).arg(*status) : QString();
}

// The enumerators index the rows of kWords in levelCommand(), so their order and the order of the
// rows must change together.
enum class LevelVerb { ReadInput, ReadOutput, SetOutput };

/// A level command in words, by what its parameter names: one line, the lines of a port, or
/// all lines. Empty when the parameter names none of them. `value` is the level set.
QString levelCommand(Speech speech, LevelVerb verb, int parameter, const QString& value = {})
{
    // [verb][line, port, all]; a whole sentence each, so that every language can order it.
    static const char* const kWords[3][3] = {
        {QT_TRANSLATE_NOOP("FrameWords", "read input line %1"),
         QT_TRANSLATE_NOOP("FrameWords", "read input lines of %1"),
         QT_TRANSLATE_NOOP("FrameWords", "read all input lines")},
        {QT_TRANSLATE_NOOP("FrameWords", "read output line %1"),
         QT_TRANSLATE_NOOP("FrameWords", "read output lines of %1"),
         QT_TRANSLATE_NOOP("FrameWords", "read all output lines")},
        {QT_TRANSLATE_NOOP("FrameWords", "set output line %1 to %2"),
         QT_TRANSLATE_NOOP("FrameWords", "set output lines of %1 to %2"),
         QT_TRANSLATE_NOOP("FrameWords", "set all output lines to %1")},
    };
    const char* const* row = kWords[int(verb)];
    QString text;
    if (parameter >= 1 && parameter <= module::kLineCount)
        text = said(speech, row[0]).arg(parameter);
    else if (const std::optional<int> port = module::portOfWholePortParameter(parameter))
        text = said(speech, row[1]).arg(portName(*port));
    else if (parameter == module::kAllLines)
        text = said(speech, row[2]);
    else
        return {};
    return verb == LevelVerb::SetOutput ? text.arg(value) : text;
}

// Reads fixed columns, which is sound because looksLikeCommand() has checked the length and the
// separators. "*01:2,21=00" gives address 01, operation 2, parameter 21 and value 00.
QString monitorCommand(Speech speech, const QString& text)
{
    const std::optional<int> address = twoDigits(text.mid(1, 2));
    const std::optional<int> op = decimalField(text.mid(4, 1));
    if (!address || *address < module::kFirstAddress || *address > module::kLastAddress || !op)
        return {};
    // May be empty without harm for BIOS and status, whose words do not use it; the level commands
    // test it themselves.
    const std::optional<int> parameter = twoDigits(text.mid(6, 2));
    const QString value = text.mid(9, 2);
    switch (*op) {
    case module::kOpBios:
        return said(speech, QT_TRANSLATE_NOOP("FrameWords", "read BIOS"));
    case module::kOpStatus:
        return said(speech, QT_TRANSLATE_NOOP("FrameWords", "read status"));
    case module::kOpReadInput:
    case module::kOpReadOutput:
        if (!parameter)
            return {};
        return levelCommand(
            speech, *op == module::kOpReadInput ? LevelVerb::ReadInput : LevelVerb::ReadOutput, *parameter);
    case module::kOpWriteOutput:
        if (!parameter || (value != QLatin1String("00") && value != QLatin1String("01")))
            return {};
        // The value is "00" or "01" by now, so its last digit is the level.
        return levelCommand(speech, LevelVerb::SetOutput, *parameter, value.right(1));
    default:
        // Direction operations belong to ports and are looked up in the module's table instead of
        // having a case each.
        if (const std::optional<int> port = module::portOfDirectionOperation(*op))
            return said(speech, QT_TRANSLATE_NOOP("FrameWords", "read %1 direction")).arg(portName(*port));
        return {};
    }
}

QString monitorReply(Speech speech, const QString& text)
{
    const QString target = text.mid(1, 2);
    const std::optional<int> address = twoDigits(target);
    // The reply is matched against the address it carries itself, so a reply from any module in
    // the address range is put into words, not just one from the module being spoken to.
    if (!isMonitorReply(text, target) || !address || *address < module::kFirstAddress ||
        *address > module::kLastAddress)
        return {};
    const ReplyFields fields = SplitReplyFrame(text, kMonitorOpWidth);
    const std::optional<int> op = decimalField(fields.operation);
    if (!op)
        return {};
    // BIOS replies have a length of their own and must be handled before the checks for the short
    // form.
    if (*op == module::kOpBios)
        return text.size() == module::biosReplyLength(kMonitorOpWidth)
                   ? biosWords(speech, text, kMonitorOpWidth)
                   : QString();
    const QString& v = fields.value;
    if (*op == module::kOpStatus)
        return text.size() == kShortMonitorReply ? statusWords(speech, v) : QString();
    // The reply to a write is worded like the reply to a read, as the level the line now reports.
    if (*op == module::kOpReadInput || *op == module::kOpReadOutput || *op == module::kOpWriteOutput) {
        const std::optional<int> parameter = twoDigits(fields.parameter);
        if (!parameter)
            return {};
        // A single line answers "00" or "01"; another value is refused even when it is valid
        // hexadecimal, which the whole-port branch would accept.
        if (*parameter >= 1 && *parameter <= module::kLineCount) {
            if (text.size() != kShortMonitorReply || (v != QLatin1String("00") && v != QLatin1String("01")))
                return {};
            return said(speech, QT_TRANSLATE_NOOP("FrameWords", "line %1 is %2"))
                .arg(*parameter)
                .arg(v.right(1));
        }
        if (const std::optional<int> port = module::portOfWholePortParameter(*parameter)) {
            const std::optional<quint8> levels = hexByte(v);
            if (text.size() != kShortMonitorReply || !levels)
                return {};
            return said(speech, QT_TRANSLATE_NOOP("FrameWords", "%1 is %2"))
                .arg(portName(*port), hex(*levels));
        }
        // What is left is the reply for all lines. Its exact length guarantees a digit pair for
        // each port in the loop below.
        if (*parameter != module::kAllLines || text.size() != kAllLinesMonitorReply)
            return {};
        QStringList ports;
        for (int port = 0; port < module::kPortCount; ++port) {
            // Port n has its two digits at offset 2n of the value. One bad pair drops the whole
            // reply, so no incomplete list is shown.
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
        return said(speech, QT_TRANSLATE_NOOP("FrameWords", "%1 direction is %2: %3"))
            .arg(portName(*port), hex(*direction), directionWords(*port, *direction, speech));
    }
    return {};
}

/// A register's value in words, as written (`write`) or as a reply reports it: "write ID code
/// 05", "P2 direction is F0: ...".
QString registerValue(Speech speech, int reg, const QString& value, bool write)
{
    // The checks run from the two special registers to the port registers, because the value is
    // read differently: hexadecimal for the ID code and the ports, decimal for the bit rate.
    if (reg == module::kRegIdCode) {
        const std::optional<quint8> id = hexByte(value);
        if (!id)
            return {};
        return said(speech, write ? QT_TRANSLATE_NOOP("FrameWords", "write ID code %1")
                                  : QT_TRANSLATE_NOOP("FrameWords", "ID code is %1"))
            .arg(hex(*id));
    }
    if (reg == module::kRegBaudRate) {
        // The value is a position in kBitRates, not a rate, and a position past the end of the
        // table gives no words.
        const std::optional<int> index = twoDigits(value);
        if (!index || *index >= int(module::kBitRates.size()))
            return {};
        return said(speech, write ? QT_TRANSLATE_NOOP("FrameWords", "write bit rate %1")
                                  : QT_TRANSLATE_NOOP("FrameWords", "bit rate is %1"))
            .arg(module::kBitRates[size_t(*index)]);
    }
    const std::optional<quint8> byte = hexByte(value);
    if (!byte)
        return {};
    // The byte is shown twice, as hexadecimal and spelled out line by line by directionWords().
    if (const std::optional<int> port = portOfRegister(reg, &module::PortRow::directionRegister))
        return said(speech, write ? QT_TRANSLATE_NOOP("FrameWords", "write %1 direction %2: %3")
                                  : QT_TRANSLATE_NOOP("FrameWords", "%1 direction is %2: %3"))
            .arg(portName(*port), hex(*byte), directionWords(*port, *byte, speech));
    if (const std::optional<int> port = portOfRegister(reg, &module::PortRow::defaultRegister))
        return said(speech, write ? QT_TRANSLATE_NOOP("FrameWords", "write %1 power-on default %2")
                                  : QT_TRANSLATE_NOOP("FrameWords", "%1 power-on default is %2"))
            .arg(portName(*port), hex(*byte));
    return {};
}

/// A register read in words: "read ID code", "read P2 direction".
QString registerRead(Speech speech, int reg)
{
    switch (reg) {
    case module::kRegBios:
        return said(speech, QT_TRANSLATE_NOOP("FrameWords", "read BIOS"));
    case module::kRegStatus:
        return said(speech, QT_TRANSLATE_NOOP("FrameWords", "read status"));
    case module::kRegIdCode:
        return said(speech, QT_TRANSLATE_NOOP("FrameWords", "read ID code"));
    case module::kRegBaudRate:
        return said(speech, QT_TRANSLATE_NOOP("FrameWords", "read bit rate"));
    // Port registers come from kPorts, so a port added to that table is covered here and in
    // registerValue() without a new case.
    default:
        if (const std::optional<int> port = portOfRegister(reg, &module::PortRow::directionRegister))
            return said(speech, QT_TRANSLATE_NOOP("FrameWords", "read %1 direction")).arg(portName(*port));
        if (const std::optional<int> port = portOfRegister(reg, &module::PortRow::defaultRegister))
            return said(speech, QT_TRANSLATE_NOOP("FrameWords", "read %1 power-on default"))
                .arg(portName(*port));
        return {};
    }
}

QString setupCommand(Speech speech, const QString& text)
{
    // The two digits after "*" name a register here, where a monitor command has the module
    // address.
    const std::optional<int> reg = twoDigits(text.mid(1, 2));
    if (!reg)
        return {};
    const QString op = text.mid(4, 1);
    if (op == QLatin1String("0"))
        return registerRead(speech, *reg);
    // The BIOS and status registers cannot be written.
    if (op != QLatin1String("1") || *reg == module::kRegBios || *reg == module::kRegStatus)
        return {};
    // A write carries its value in columns 6 and 7, between "," and "=", where a monitor command
    // has its parameter.
    return registerValue(speech, *reg, text.mid(6, 2), true);
}

QString setupReply(Speech speech, const QString& text)
{
    if (!isSetupReply(text))
        return {};
    // Length alone marks a BIOS reply, so this comes before the fields are split for the short
    // form.
    if (text.size() == module::biosReplyLength(kSetupOpWidth))
        return biosWords(speech, text, kSetupOpWidth);
    const ReplyFields fields = SplitReplyFrame(text, kSetupOpWidth);
    // The field that SplitReplyFrame() calls the operation holds the register number in a setup
    // reply.
    const std::optional<int> reg = twoDigits(fields.operation);
    if (text.size() != kShortSetupReply || !reg)
        return {};
    if (*reg == module::kRegStatus)
        return statusWords(speech, fields.value);
    // A BIOS register in a reply of the short length does not fit the form and gets no words.
    if (*reg == module::kRegBios)
        return {};
    return registerValue(speech, *reg, fields.value, false);
}

bool looksLikeCommand(const QString& text)
{
    // The length is compared first, which makes the index accesses after it valid. Digits are not
    // checked here; the decoders refuse bad ones field by field.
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

QString directionWords(int portIndex, quint8 direction, Speech speech)
{
    // Handled first because a set bit means input: with 0 both lists below would be empty.
    if (direction == 0)
        return said(speech, QT_TRANSLATE_NOOP("FrameWords", "all output"));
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
        return said(speech, QT_TRANSLATE_NOOP("FrameWords", "all input (lines %1)")).arg(runs(lines));
    return said(speech, bits.size() == 1 ? QT_TRANSLATE_NOOP("FrameWords", "bit %1 input (line %2)")
                                         : QT_TRANSLATE_NOOP("FrameWords", "bits %1 input (lines %2)"))
        .arg(runs(bits), runs(lines));
}

QString frameWords(Protocol protocol, const QString& frame, Speech speech)
{
    if (protocol == Protocol::None)
        return {};
    const QString text = withoutLineEnd(frame);
    if (text.startsWith(QLatin1String("*??:E")))
        return setupReply(speech, text);
    // Replies are told apart by their own form, whichever protocol is set.
    if (text.size() > 4 && text.mid(3, 2) == QLatin1String(":E"))
        return monitorReply(speech, text);
    if (!looksLikeCommand(text))
        return {};
    // Commands look alike in both protocols, so here the setting decides: "*05:0,00=00" is
    // operation 0 for module 05 to the monitor protocol, but a read of register 05 to the setup
    // protocol.
    return protocol == Protocol::Monitor ? monitorCommand(speech, text) : setupCommand(speech, text);
}

QString visibleText(const QString& text)
{
    QString shown;
    shown.reserve(text.size() + 4);
    for (const QChar c : text) {
        // Codes below 0x20 and 0x7F are escaped, padded to two digits, so 1 becomes \x01.
        // Characters from 0x80 up, such as 0xB0, stay as they are.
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
