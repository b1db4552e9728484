/*
 * Checks how LinePanel turns reply texts into the state of its lines: LED colour, output-low flag
 * and direction. The helpers flatten that state into strings of one character per line, so a whole
 * panel is compared at once and a write to a wrong line shows. The level table runs each row on a
 * fresh fixture panel through the input or output decoder; separate tests cover direction bytes
 * and the change callback. Directions have to be set before levels are decoded, because a decoder
 * colours only lines of its own direction.
 */
#include "selftest/linepanel.h"
#include "tests/support/casename.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::selftest;

namespace {

char colourChar(LedColour c)
{
    switch (c) {
    case LedColour::Menu:
        return 'm';
    case LedColour::Lime:
        return 'l';
    case LedColour::Red:
        return 'r';
    case LedColour::Black:
        return 'k';
    }
    return '?';
}

// Five groups of eight, line 1 first: "kkkkkkkk kkkkkkkk ...".
std::string colours(const LinePanel& panel)
{
    std::string out;
    for (int k = 1; k <= kLineCount; ++k) {
        out += colourChar(panel.line(k).colour);
        if (k % 8 == 0 && k < kLineCount)
            out += ' ';
    }
    return out;
}

// A '1' means that the flag is set and the line is recorded as low, so it is not a high level.
std::string outputLows(const LinePanel& panel)
{
    std::string out;
    for (int k = 1; k <= kLineCount; ++k) {
        out += panel.OutputLow(k) ? '1' : '0';
        if (k % 8 == 0 && k < kLineCount)
            out += ' ';
    }
    return out;
}

std::string directions(const LinePanel& panel)
{
    std::string out;
    for (int k = 1; k <= kLineCount; ++k) {
        out += panel.isOutput(k) ? 'o' : 'i';
        if (k % 8 == 0 && k < kLineCount)
            out += ' ';
    }
    return out;
}

// P0 81: lines 1 and 8 inputs; P1 all outputs; P2 F0: 17-20 outputs; P4, P5 inputs.
// LEDs still black as laid out, so any write shows; OutputLow alternates 0,1 from line 1.
LinePanel fixturePanel()
{
    LinePanel panel;
    const char* dirs[] = {"81", "00", "F0", "FF", "FF"};
    for (int port = 0; port < kPortCount; ++port)
        panel.Display_Px_Direction(port, QLatin1String(dirs[port]));
    for (int k = 1; k <= kLineCount; ++k)
        panel.setOutputLow(k, k % 2 == 0 ? 1 : 0);
    return panel;
}

// The fixture's state before a reply, expected again by rows that change nothing. Both strings
// must stand above the table, whose rows copy them during start-up initialisation, which runs in
// order of definition within a file.
const std::string kBaseColours = "kkkkkkkk kkkkkkkk kkkkkkkk kkkkkkkk kkkkkkkk";
const std::string kBaseLows = "01010101 01010101 01010101 01010101 01010101";

enum class Decoder { Input, Output };

// The accepted field is the decoder's return value and does not tell whether anything changed: a
// row may be accepted and still expect the base strings.
struct LevelCase {
    const char* name;
    Decoder decoder;
    const char* parameter;
    const char* value;
    bool accepted;
    std::string colours;
    std::string lows;
};

const LevelCase kLevelCases[] = {
    {"output line at 0 turns red and records low", Decoder::Output, "07", "00", true,
     "kkkkkkrk kkkkkkkk kkkkkkkk kkkkkkkk kkkkkkkk", "01010111 01010101 01010101 01010101 01010101"},
    {"output line at 1 goes unlit and records high", Decoder::Output, "06", "01", true,
     "kkkkkmkk kkkkkkkk kkkkkkkk kkkkkkkk kkkkkkkk", "01010001 01010101 01010101 01010101 01010101"},
    {"single output level for an input line changes nothing", Decoder::Output, "08", "00", true, kBaseColours,
     kBaseLows},
    {"input line at 0 lights lime", Decoder::Input, "08", "00", true,
     "kkkkkkkl kkkkkkkk kkkkkkkk kkkkkkkk kkkkkkkk", kBaseLows},
    {"input line at 1 goes unlit", Decoder::Input, "01", "01", true,
     "mkkkkkkk kkkkkkkk kkkkkkkk kkkkkkkk kkkkkkkk", kBaseLows},
    {"input level for an output line changes nothing", Decoder::Input, "07", "00", true, kBaseColours,
     kBaseLows},
    {"single level 02 is ignored by the output decoder", Decoder::Output, "07", "02", true, kBaseColours,
     kBaseLows},
    {"single level 02 is ignored by the input decoder", Decoder::Input, "08", "02", true, kBaseColours,
     kBaseLows},
    {"whole P1 in lower case writes every flag of the port", Decoder::Output, "42", "0f", true,
     "kkkkkkkk mmmmrrrr kkkkkkkk kkkkkkkk kkkkkkkk", "01010101 00001111 01010101 01010101 01010101"},
    {"whole P0 writes the flags of its input lines too", Decoder::Output, "41", "0F", true,
     "kmmmrrrk kkkkkkkk kkkkkkkk kkkkkkkk kkkkkkkk", "00001111 01010101 01010101 01010101 01010101"},
    {"whole P5 input byte", Decoder::Input, "45", "7F", true, "kkkkkkkk kkkkkkkk kkkkkkkk kkkkkkkk mmmmmmml",
     kBaseLows},
    {"non-hex digit of a port byte reads as 0", Decoder::Input, "41", "Z1", true,
     "mkkkkkkl kkkkkkkk kkkkkkkk kkkkkkkk kkkkkkkk", kBaseLows},
    {"all lines input FE00000000", Decoder::Input, "99", "FE00000000", true,
     "lkkkkkkm kkkkkkkk kkkkllll llllllll llllllll", kBaseLows},
    {"all lines output with a short value field: missing ports read 00", Decoder::Output, "99", "01", true,
     "krrrrrrk rrrrrrrr rrrrkkkk kkkkkkkk kkkkkkkk", "01111111 11111111 11111111 11111111 11111111"},
    {"all lines output in lower case", Decoder::Output, "99", "a5ff000000", true,
     "krmrrmrk mmmmmmmm rrrrkkkk kkkkkkkk kkkkkkkk", "01011010 00000000 11111111 11111111 11111111"},
    {"parameter 00 changes nothing", Decoder::Output, "00", "00", true, kBaseColours, kBaseLows},
    {"parameter 46 changes nothing", Decoder::Input, "46", "00", true, kBaseColours, kBaseLows},
    {"parameter 98 changes nothing", Decoder::Output, "98", "0000000000", true, kBaseColours, kBaseLows},
    {"non-decimal parameter is dropped", Decoder::Output, "0x", "00", false, kBaseColours, kBaseLows},
    {"non-decimal single-line value is dropped", Decoder::Output, "07", "0A", false, kBaseColours, kBaseLows},
    {"negative parameter is a number that names no line", Decoder::Input, "-1", "00", true, kBaseColours,
     kBaseLows},
    {"negative single-line level is a number that is ignored", Decoder::Output, "07", "-1", true,
     kBaseColours, kBaseLows},
    {"signed single-line level is read as its number", Decoder::Output, "+7", "+0", true,
     "kkkkkkrk kkkkkkkk kkkkkkkk kkkkkkkk kkkkkkkk", "01010111 01010101 01010101 01010101 01010101"},
    {"a lone sign is not a number", Decoder::Input, "-", "00", false, kBaseColours, kBaseLows},
    {"a ten-digit single-line level is still a number", Decoder::Output, "07", "0000000000", true,
     "kkkkkkrk kkkkkkkk kkkkkkkk kkkkkkkk kkkkkkkk", "01010111 01010101 01010101 01010101 01010101"},
    {"a level too long for an int is a number, and not 0 or 1", Decoder::Input, "08", "99999999999", true,
     kBaseColours, kBaseLows},
};

// The row as failures and test listings show it, instead of its bytes.
void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << (c.decoder == Decoder::Input ? "input " : "output ") << c.parameter << '=' << c.value;
}

class LevelDecoders : public ::testing::TestWithParam<LevelCase> {};

} // namespace

TEST_P(LevelDecoders, ColourAndFlagsOfEveryLine)
{
    const LevelCase& c = GetParam();
    LinePanel panel = fixturePanel();
    // Taken before the decoder runs, since the directions decide which lines it may colour and
    // must come out as they went in.
    const std::string dirsBefore = directions(panel);
    const QString p = QLatin1String(c.parameter);
    const QString v = QLatin1String(c.value);
    const bool accepted =
        c.decoder == Decoder::Input ? panel.DisplayInputLED(p, v) : panel.DisplayOutputLED(p, v);
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(colours(panel), c.colours);
    EXPECT_EQ(outputLows(panel), c.lows);
    EXPECT_EQ(directions(panel), dirsBefore) << "level replies never change a direction";
}

// Makes one test per row. gtest needs the names that CaseName yields to be unique and built from
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, LevelDecoders, ::testing::ValuesIn(kLevelCases),
                         telvora::testing::CaseName());

TEST(DirectionDecoder, EachPortByteSetsItsEightButtonsOnly)
{
    struct Case {
        int port;
        const char* value;
        std::string directions;
    };
    const Case cases[] = {
        {0, "81", "iooooooi oooooooo oooooooo oooooooo oooooooo"},
        {2, "f0", "oooooooo oooooooo ooooiiii oooooooo oooooooo"},
        {4, "5", "oooooooo oooooooo oooooooo oooooooo ooooioio"}, // one digit is the high nibble
        {3, "G0", "oooooooo oooooooo oooooooo oooooooo oooooooo"},
        {1, "FF", "oooooooo iiiiiiii oooooooo oooooooo oooooooo"},
    };
    for (const Case& c : cases) {
        LinePanel panel;
        for (int k = 1; k <= kLineCount; ++k) {
            panel.setOutput(k, true);
            panel.setColour(k, k % 2 ? LedColour::Red : LedColour::Lime);
            panel.setOutputLow(k, k % 3 == 0);
        }
        const std::string coloursBefore = colours(panel);
        const std::string lowsBefore = outputLows(panel);
        panel.Display_Px_Direction(c.port, QLatin1String(c.value));
        EXPECT_EQ(directions(panel), c.directions) << "port " << c.port << " value " << c.value;
        EXPECT_EQ(colours(panel), coloursBefore) << "a direction byte never touches an LED";
        EXPECT_EQ(outputLows(panel), lowsBefore);
    }
}

TEST(DirectionDecoder, PortIndexFollowsThePortOrderWithoutP3)
{
    LinePanel panel;
    panel.Display_Px_Direction(3, QStringLiteral("00")); // P4
    EXPECT_EQ(directions(panel), "iiiiiiii iiiiiiii iiiiiiii oooooooo iiiiiiii");
    panel.Display_Px_Direction(4, QStringLiteral("00")); // P5
    EXPECT_EQ(directions(panel), "iiiiiiii iiiiiiii iiiiiiii oooooooo oooooooo");
}

TEST(LinePanel, ChangeNotificationOnlyForLinesThatChanged)
{
    LinePanel panel = fixturePanel();
    std::vector<int> changed;
    // Set after the fixture has been filled, so the fixture's own writes are not recorded.
    panel.setOnChanged([&](int line) { changed.push_back(line); });
    panel.DisplayOutputLED(QStringLiteral("07"), QStringLiteral("00"));
    ASSERT_FALSE(changed.empty());
    for (int line : changed)
        EXPECT_EQ(line, 7);
    changed.clear();
    panel.DisplayOutputLED(QStringLiteral("07"), QStringLiteral("00"));
    EXPECT_TRUE(changed.empty()) << "the same reply again changes nothing";
}
