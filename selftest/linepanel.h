#pragma once

#include "protocol/modulefacts.h"
#include "windowcore/control.h"

#include <QString>

#include <array>
#include <functional>

namespace telvora::selftest {

using module::kAllLines;
using module::kLineCount;
using module::kLinesPerPort;
using module::kPortCount;

/// State of one I/O line. `output` is the enabled state of the line's button.
struct LineRecord {
    bool output = false;
    LedColour colour = LedColour::Black;
    quint8 OutputLow = 0;
    bool ledEnabled = true;
};

/// The 40 lines of the LED panel and the decoders that feed them from reply fields.
/// Lines are numbered 1..40.
class LinePanel {
public:
    using Changed = std::function<void(int line)>;

    /// Called for each line whose record changed.
    void setOnChanged(Changed changed) { m_changed = std::move(changed); }

    const LineRecord& line(int k) const { return m_lines.at(static_cast<size_t>(k - 1)); }
    bool isOutput(int k) const { return line(k).output; }
    quint8 OutputLow(int k) const { return line(k).OutputLow; }

    void setOutput(int k, bool output);
    void setColour(int k, LedColour colour);
    void setLedEnabled(int k, bool enabled);
    void setOutputLow(int k, quint8 low);

    /// Display_P0_Direction .. Display_P5_Direction: a direction byte (two hex digits) for
    /// port `portIndex` (0..4 in the order P0 P1 P2 P4 P5): set bit = input line.
    void Display_Px_Direction(int portIndex, const QString& value);

    /// Level replies. Return false when a field that must be decimal is not; nothing changes then.
    bool DisplayInputLED(const QString& parameter, const QString& value);
    bool DisplayOutputLED(const QString& parameter, const QString& value);

private:
    struct LevelRule;
    bool displayLevels(const LevelRule& rule, const QString& parameter, const QString& value);
    void applyLineLevel(const LevelRule& rule, int k, bool high);
    void applyPortByte(const LevelRule& rule, int portIndex, quint8 levels);
    LineRecord& mutableLine(int k) { return m_lines.at(static_cast<size_t>(k - 1)); }
    void notify(int k);

    /// Sets one field of line k; the change is announced only when the value differs.
    template <typename T, typename V>
    void assign(int k, T LineRecord::*field, const V& value)
    {
        LineRecord& record = mutableLine(k);
        if (record.*field == value)
            return;
        record.*field = value;
        notify(k);
    }

    std::array<LineRecord, kLineCount> m_lines{};
    Changed m_changed;
};

} // namespace telvora::selftest
