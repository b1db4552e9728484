#include "selftest/linepanel.h"

#include "protocol/frame.h"

namespace telvora::selftest {

/// How a level reply treats a line: which lines it colours, the lit colour, and
/// whether it records the output flag.
struct LinePanel::LevelRule {
    bool coloursOutputLines;
    LedColour lit;
    bool writesOutputLow;
};

namespace {

// A decimal field of a level reply; a sign belongs to the number, so "-1" names no line
// rather than failing to read.
std::optional<int> signedDecimalField(const QString& field)
{
    if (field.startsWith(QLatin1Char('-')) || field.startsWith(QLatin1Char('+'))) {
        const std::optional<int> n = decimalField(field.mid(1));
        if (n && field.at(0) == QLatin1Char('-'))
            return -*n;
        return n;
    }
    return decimalField(field);
}

} // namespace

void LinePanel::notify(int k)
{
    if (m_changed)
        m_changed(k);
}

void LinePanel::setOutput(int k, bool output)
{
    assign(k, &LineRecord::output, output);
}

void LinePanel::setColour(int k, LedColour colour)
{
    assign(k, &LineRecord::colour, colour);
}

void LinePanel::setLedEnabled(int k, bool enabled)
{
    assign(k, &LineRecord::ledEnabled, enabled);
}

void LinePanel::setOutputLow(int k, quint8 low)
{
    assign(k, &LineRecord::OutputLow, low);
}

void LinePanel::Display_Px_Direction(int portIndex, const QString& value)
{
    const quint8 directions = HexStr2ToByte(value);
    const int first = module::port(portIndex).firstLine;
    for (int bit = 0; bit < kLinesPerPort; ++bit)
        setOutput(first + bit, (directions & (1u << bit)) == 0);
}

void LinePanel::applyLineLevel(const LevelRule& rule, int k, bool high)
{
    if (isOutput(k) != rule.coloursOutputLines)
        return;
    setColour(k, high ? LedColour::Menu : rule.lit);
    if (rule.writesOutputLow)
        setOutputLow(k, high ? 0 : 1);
}

void LinePanel::applyPortByte(const LevelRule& rule, int portIndex, quint8 levels)
{
    const int first = module::port(portIndex).firstLine;
    for (int bit = 0; bit < kLinesPerPort; ++bit) {
        const int k = first + bit;
        const bool high = (levels & (1u << bit)) != 0;
        // In the port form the output flag follows the byte on input lines too.
        if (rule.writesOutputLow)
            setOutputLow(k, high ? 0 : 1);
        if (isOutput(k) == rule.coloursOutputLines)
            setColour(k, high ? LedColour::Menu : rule.lit);
    }
}

bool LinePanel::displayLevels(const LevelRule& rule, const QString& parameter, const QString& value)
{
    const std::optional<int> p = signedDecimalField(parameter);
    if (!p)
        return false;
    if (*p >= 1 && *p <= kLineCount) {
        const std::optional<int> v = signedDecimalField(value);
        if (!v)
            return false;
        if (*v == 0 || *v == 1)
            applyLineLevel(rule, *p, *v == 1);
        return true;
    }
    if (const std::optional<int> port = module::portOfWholePortParameter(*p)) {
        applyPortByte(rule, *port, HexStr2ToByte(value));
        return true;
    }
    if (*p == kAllLines) {
        // A pair beyond the end of a short value field reads as 0.
        for (int port = 0; port < kPortCount; ++port)
            applyPortByte(rule, port, HexStr2ToByte(QStringView(value).mid(2 * port, 2)));
    }
    return true;
}

bool LinePanel::DisplayInputLED(const QString& parameter, const QString& value)
{
    static constexpr LevelRule kInput{false, LedColour::Lime, false};
    return displayLevels(kInput, parameter, value);
}

bool LinePanel::DisplayOutputLED(const QString& parameter, const QString& value)
{
    static constexpr LevelRule kOutput{true, LedColour::Red, true};
    return displayLevels(kOutput, parameter, value);
}

} // namespace telvora::selftest
