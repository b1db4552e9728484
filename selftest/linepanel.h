#pragma once

#include <QString>

#include <array>
#include <functional>

namespace telvora::selftest {

/// What an LED shows. Menu is the unlit desktop background; Black is the colour the
/// controls are laid out with before the window first sets them.
enum class LedColour { Menu, Lime, Red, Black };

constexpr int kLineCount = 40;
constexpr int kPortCount = 5;
constexpr int kLinesPerPort = 8;
/// Parameter field meaning "all 40 lines".
constexpr int kAllLines = 99;

/// One port of the module; ports are always taken in this order.
struct PortInfo {
    const char* name;       ///< "P0"
    int firstLine;          ///< line of bit 0
    int wholePortParameter; ///< 41..45: a level reply for the whole port
    int directionOperation; ///< operation code of the port's direction read
    const char* rowPanel;   ///< object name of the port's row on the panel
};

inline constexpr std::array<PortInfo, kPortCount> kPorts{{
    {"P0", 1, 41, 5, "Panel1"},
    {"P1", 9, 42, 6, "Panel4"},
    {"P2", 17, 43, 7, "Panel5"},
    {"P4", 25, 44, 8, "Panel6"},
    {"P5", 33, 45, 9, "Panel7"},
}};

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

    /// A direction byte (two hex digits) for port `portIndex` (0..4): set bit = input line.
    void DisplayDirection(int portIndex, const QString& value);
    void Display_P0_Direction(const QString& value) { DisplayDirection(0, value); }
    void Display_P1_Direction(const QString& value) { DisplayDirection(1, value); }
    void Display_P2_Direction(const QString& value) { DisplayDirection(2, value); }
    void Display_P4_Direction(const QString& value) { DisplayDirection(3, value); }
    void Display_P5_Direction(const QString& value) { DisplayDirection(4, value); }

    /// Level replies. Return false when a field that must be decimal is not; nothing changes then.
    bool DisplayInputLED(const QString& parameter, const QString& value);
    bool DisplayOutputLED(const QString& parameter, const QString& value);

    /// Port index (0..4) and bit (0..7) of a line.
    static int portOf(int k) { return (k - 1) / kLinesPerPort; }
    static int bitOf(int k) { return (k - 1) % kLinesPerPort; }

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
