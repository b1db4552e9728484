/*
 * Simulates one I/O module. handleFrame() checks the form of a command and passes it to runReply()
 * or setupReply() by mode; an empty result means the module stays silent. A direction bit of 1
 * makes a line show its input level, 0 its output latch. Loopbacks copy latch bits into inputs, so
 * followLoopbacks() has to run after every latch change. Among frames, only register writes in
 * setup mode change the configuration, and takeConfigurationChanged() reports that to the caller.
 */
#include "sim/module.h"

#include "protocol/frame.h"

#include <utility>

namespace telvora::sim {

namespace {

using module::kPortCount;
// For example "*05:3,00=01": target, operation, parameter and value at fixed places.
constexpr int kCommandLength = 11; // without CR LF

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

bool isHexByte(const QString& field)
{
    return field.size() == 2 && isHexDigit(field[0]) && isHexDigit(field[1]);
}

// Works for 0 to 9 only, which a one-character operation field ensures.
QString digit(int n)
{
    return QString(QChar(QLatin1Char(char('0' + n))));
}

} // namespace

Module::Module(Mode mode) : m_mode(mode)
{
    powerOn();
}

void Module::setMode(Mode mode)
{
    // Going from setup to run acts like switching the module on, so new power-on defaults reach
    // the latches. The other way round the latches are kept.
    const bool restart = m_mode == Mode::Setup && mode == Mode::Run;
    m_mode = mode;
    if (restart)
        powerOn();
}

QString Module::addressOf(quint8 idCode)
{
    // The two hex digits are read as a decimal number: code 0x12 is address 12, not 18. 0x33 is
    // above 32 and gives no address.
    const QString text = HexByteToStr2(idCode);
    const std::optional<int> n = decimalField(text);
    return n && *n >= 1 && *n <= 32 ? text : QString();
}

QString Module::address() const
{
    return addressOf(m_config.idCode);
}

qint32 Module::storedBitRate() const
{
    // An index past the table yields the last rate instead of a read outside the array.
    return module::kBitRates[qMin<size_t>(m_config.baudIndex, module::kBitRates.size() - 1)];
}

qint32 Module::listeningRate() const
{
    return m_mode == Mode::Setup ? module::kSetupLineRate : storedBitRate();
}

bool Module::isAddressedBy(const QByteArray& frame) const
{
    if (m_mode == Mode::Setup)
        return true;
    const QString own = address();
    // The size test comes before the indexing, so a short frame is simply not ours.
    return !own.isEmpty() && frame.size() >= 3 && frame[0] == '*' && frame.mid(1, 2) == own.toLatin1();
}

void Module::powerOn()
{
    m_latch = m_config.powerOnDefault;
    followLoopbacks();
}

void Module::setLoopback(int output, int input)
{
    // Input 0 removes the wire; the input keeps the level it last had.
    if (input == 0) {
        m_loopbacks.remove(output);
        return;
    }
    m_loopbacks.insert(output, input);
    followLoopbacks();
}

void Module::followLoopbacks()
{
    // One pass is enough: levels come from latches, which inputs do not change, so wires cannot
    // chain. The keys index m_latch unchecked and must be valid line numbers.
    for (auto it = m_loopbacks.cbegin(); it != m_loopbacks.cend(); ++it) {
        const int port = module::portOfLine(it.key());
        setInputLevel(it.value(), m_latch[size_t(port)] >> module::bitOfLine(it.key()) & 1);
    }
}

void Module::setInputLevel(int line, bool high)
{
    if (line < 1 || line > module::kLineCount)
        return;
    const int port = module::portOfLine(line);
    const quint8 bit = quint8(1u << module::bitOfLine(line));
    m_input[size_t(port)] = high ? quint8(m_input[size_t(port)] | bit) : quint8(m_input[size_t(port)] & ~bit);
}

void Module::setInputPort(int portIndex, quint8 levels)
{
    if (portIndex >= 0 && portIndex < kPortCount)
        m_input[size_t(portIndex)] = levels;
}

quint8 Module::inputPort(int portIndex) const
{
    return portIndex >= 0 && portIndex < kPortCount ? m_input[size_t(portIndex)] : 0;
}

quint8 Module::outputLatch(int portIndex) const
{
    return portIndex >= 0 && portIndex < kPortCount ? m_latch[size_t(portIndex)] : 0;
}

quint8 Module::lineLevels(int portIndex) const
{
    if (portIndex < 0 || portIndex >= kPortCount)
        return 0;
    const quint8 dir = m_config.direction[size_t(portIndex)];
    // With direction 0x0F, inputs 0xA5 and latch 0x3C, this gives 0x05 | 0x30 = 0x35.
    return quint8((m_input[size_t(portIndex)] & dir) | (m_latch[size_t(portIndex)] & ~dir));
}

bool Module::takeConfigurationChanged()
{
    // Reading clears the flag, so several writes between two calls are reported once.
    const bool changed = m_configChanged;
    m_configChanged = false;
    return changed;
}

QString Module::biosName()
{
    return QStringLiteral("TELVORA RIO40");
}

QString Module::biosVersion()
{
    return QStringLiteral("V1.00");
}

QByteArray Module::handleFrame(const QByteArray& frame)
{
    QByteArray bytes = frame;
    while (!bytes.isEmpty() && (bytes.endsWith('\r') || bytes.endsWith('\n')))
        bytes.chop(1);
    // The length is tested first, which makes the fixed positions after it valid to read.
    if (bytes.size() != kCommandLength || bytes[0] != '*' || bytes[3] != ':' || bytes[5] != ',' ||
        bytes[8] != '=')
        return {};
    for (const char c : bytes) {
        if (uchar(c) < 0x20 || uchar(c) > 0x7E)
            return {};
    }
    const QString text = QString::fromLatin1(bytes);
    const QString target = text.mid(1, 2);
    const std::optional<int> op = decimalField(text.mid(4, 1));
    const QString parameter = text.mid(6, 2);
    const QString value = text.mid(9, 2);
    if (!op)
        return {};

    QString reply;
    if (m_mode == Mode::Run) {
        // The same set holds operation numbers in run mode and register numbers in setup mode.
        if (!m_silentOperations.contains(*op))
            reply = runReply(target, *op, parameter, value);
    } else {
        // In setup mode the target field carries the register number, not an address.
        const std::optional<int> reg = decimalField(target);
        if (reg && !m_silentOperations.contains(*reg))
            reply = setupReply(*reg, *op, parameter);
    }
    if (reply.isEmpty())
        return {};
    return reply.toLatin1() + "\r\n";
}

QString Module::levelValue(int parameter) const
{
    // A single line gives "00" or "01", a port two hex digits, and all lines the ports' digits in
    // a row. An empty result means an unknown parameter.
    if (parameter >= 1 && parameter <= module::kLineCount)
        return IntToStr2((lineLevels(module::portOfLine(parameter)) >> module::bitOfLine(parameter)) & 1);
    if (const std::optional<int> port = module::portOfWholePortParameter(parameter))
        return HexByteToStr2(lineLevels(*port));
    if (parameter == module::kAllLines) {
        QString all;
        for (int port = 0; port < kPortCount; ++port)
            all += HexByteToStr2(lineLevels(port));
        return all;
    }
    return {};
}

QString Module::runReply(const QString& target, int op, const QString& parameter, const QString& value)
{
    const QString own = address();
    // Several modules may share the line, so one that is not addressed stays silent rather than
    // answer with an error.
    if (own.isEmpty() || target != own)
        return {};
    const QString head = QStringLiteral("*") + own + QStringLiteral(":E") + digit(op) + QLatin1Char(',') +
                         parameter + QLatin1Char('=');
    switch (op) {
    case module::kOpBios:
        return head + biosName() + QLatin1Char(' ') + biosVersion();
    case module::kOpStatus:
        return head + status();
    case module::kOpReadInput:
    case module::kOpReadOutput: {
        const std::optional<int> p = decimalField(parameter);
        const QString levels = p ? levelValue(*p) : QString();
        return levels.isEmpty() ? QString() : head + levels;
    }
    case module::kOpWriteOutput: {
        const std::optional<int> p = decimalField(parameter);
        // A whole port takes 00 or 01 too: the value is one level for all its outputs, not a bit
        // pattern.
        if (!p || (value != QLatin1String("00") && value != QLatin1String("01")))
            return {};
        const bool high = value == QLatin1String("01");
        // Only output lines switch; an input line keeps its level and the reply reports it.
        auto drive = [&](int port, quint8 mask) {
            // With mask 0xFF and direction 0x0F only the bits in 0xF0 switch: latch 0x05 driven
            // high becomes 0xF5.
            const quint8 outputs = quint8(mask & ~m_config.direction[size_t(port)]);
            quint8& latch = m_latch[size_t(port)];
            latch = high ? quint8(latch | outputs) : quint8(latch & ~outputs);
        };
        if (*p >= 1 && *p <= module::kLineCount)
            drive(module::portOfLine(*p), quint8(1u << module::bitOfLine(*p)));
        else if (const std::optional<int> port = module::portOfWholePortParameter(*p))
            drive(*port, 0xFF);
        else if (*p == module::kAllLines)
            for (int port = 0; port < kPortCount; ++port)
                drive(port, 0xFF);
        else
            return {};
        // Runs before the reply is built, so looped inputs in it show the new level.
        followLoopbacks();
        return head + levelValue(*p);
    }
    default:
        if (const std::optional<int> port = module::portOfDirectionOperation(op))
            return head + HexByteToStr2(m_config.direction[size_t(*port)]);
        return {};
    }
}

QString Module::setupReply(int reg, int op, const QString& parameter)
{
    if (reg < 0 || reg > module::kLastRegister || (op != 0 && op != 1))
        return {};
    // The new value of a write stands in the parameter field; the field after "=" is not used
    // here.
    if (op == 1) {
        // A write of a malformed value gets no answer, so nothing unreadable is ever stored.
        if (reg == module::kRegIdCode) {
            if (!isHexByte(parameter))
                return {};
            m_config.idCode = HexStr2ToByte(parameter);
            m_configChanged = true;
        } else if (reg == module::kRegBaudRate) {
            const std::optional<int> index = decimalField(parameter);
            // Refused here, so a write cannot store an index without a rate.
            if (!index || *index >= int(module::kBitRates.size()))
                return {};
            m_config.baudIndex = quint8(*index);
            m_configChanged = true;
        } else if (quint8* byte = module::portRegisterByte(m_config, reg)) {
            if (!isHexByte(parameter))
                return {};
            *byte = HexStr2ToByte(parameter);
            m_configChanged = true;
        }
        // Registers 00 and 01 are read-only: the write is answered like a read.
    }
    const QString head = QStringLiteral("*??:E") + IntToStr2(reg) + QStringLiteral(",00=");
    switch (reg) {
    case module::kRegBios:
        return head + biosName() + QLatin1Char(' ') + biosVersion();
    case module::kRegStatus:
        return head + status();
    case module::kRegIdCode:
        return head + HexByteToStr2(m_config.idCode);
    case module::kRegBaudRate:
        return head + IntToStr2(m_config.baudIndex);
    default: {
        // A null pointer means that the register has no port byte, and the module stays silent.
        const quint8* byte = module::portRegisterByte(std::as_const(m_config), reg);
        return byte ? head + HexByteToStr2(*byte) : QString();
    }
    }
}

} // namespace telvora::sim
