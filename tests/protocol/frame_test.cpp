/*
 * Pins the text form of command and reply frames and the conversions of their fields. Commands are
 * put together from ready two-character fields, the form the number helpers give; replies go the
 * other way, cut apart by position and judged by the two reply checks. decimalField turns a field
 * of digits into a number, or into no value. The tests share no state and need no order, and the
 * tables take a new case as one more row.
 */
#include "protocol/frame.h"

#include <gtest/gtest.h>

#include <limits>

using namespace telvora;

TEST(Frame, BuildCommandFrameLaysOutThirteenBytes)
{
    struct Case {
        const char* target;
        const char* op;
        const char* param;
        const char* value;
        const char* frame;
    };
    const Case cases[] = {
        {"01", "0", "00", "00", "*01:0,00=00\r\n"}, // monitor, first address, BIOS
        {"10", "2", "99", "00", "*10:2,99=00\r\n"}, // monitor, tenth address, all lines
        {"04", "1", "3C", "00", "*04:1,3C=00\r\n"}, // setup, register 4 write
    };
    for (const Case& c : cases) {
        const QString frame = BuildCommandFrame(c.target, c.op, c.param, c.value);
        EXPECT_EQ(frame, QString::fromLatin1(c.frame));
        // Star, two target characters, colon, operation, comma, two of parameter, equals sign, two
        // of value, CR and LF: 1+2+1+1+1+2+1+2+2 = 13. A field of another width would change the
        // sum.
        EXPECT_EQ(frame.size(), 13);
    }
}

TEST(Frame, IntToStr2PadsSingleDigits)
{
    // Two is the least width, not a limit: 100 keeps its three digits and would make a frame one
    // character too long. The minus sign counts towards the width, so -5 gets no zero.
    const std::pair<int, const char*> cases[] = {{0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {32, "32"}, {99, "99"},
                                                 {100, "100"}, {-5, "-5"}, {-10, "-10"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(IntToStr2(n), QLatin1String(text)) << n;
}

TEST(Frame, HexByteToStr2IsUpperCaseHighNibbleFirst)
{
    // The high nibble is the first digit: 171 is 10 * 16 + 11, hence "AB".
    const std::pair<int, const char*> cases[] = {{0, "00"},   {10, "0A"}, {15, "0F"},
                                                 {16, "10"},  {171, "AB"}, {255, "FF"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(HexByteToStr2(quint8(n)), QLatin1String(text)) << n;
}

TEST(Frame, HexStr2ToByteNeverFails)
{
    // The first character counts sixteenfold even when it stands alone, so "5" is 5 * 16 = 80 and
    // not 5. A character that is no hex digit counts as 0 in its own place: "Z1" is 0 * 16 + 1,
    // "1Z" is 1 * 16 + 0. A caller therefore can't tell bad text from a real zero.
    const std::pair<const char*, int> cases[] = {
        {"A5", 165}, {"a5", 165}, {"0f", 15}, {"0F", 15}, {"5", 80}, {"7", 112}, {"", 0},
        {"Z1", 1},   {"1Z", 16},  {"G0", 0},  {"FFFF", 255}, {"??", 0}, {"XY", 0}};
    for (const auto& [text, n] : cases)
        EXPECT_EQ(HexStr2ToByte(QString::fromLatin1(text)), n) << text;
}

TEST(Frame, SplitReplyFrameCutsByOperationWidth)
{
    // The signature is the fixed marks at positions 0, 3, 4, 6 and 9 put side by side, so one
    // comparison with "*:E,=" checks the layout.
    const ReplyFields m = SplitReplyFrame(QStringLiteral("*01:E4,07=01"), kMonitorOpWidth);
    EXPECT_EQ(m.signature, "*:E,=");
    EXPECT_EQ(m.target, "01");
    EXPECT_EQ(m.operation, "4");
    EXPECT_EQ(m.parameter, "07");
    EXPECT_EQ(m.value, "01");

    // The second operation digit moves what follows by one: the comma to 7, the parameter to 8 and
    // the value to 11. The wrong width would cut these fields in the wrong places.
    const ReplyFields s = SplitReplyFrame(QStringLiteral("*??:E02,00=1F"), kSetupOpWidth);
    EXPECT_EQ(s.signature, "*:E,=");
    EXPECT_EQ(s.target, "??");
    EXPECT_EQ(s.operation, "02");
    EXPECT_EQ(s.parameter, "00");
    EXPECT_EQ(s.value, "1F");

    // Short texts give short or empty pieces, never a failure.
    const ReplyFields shortText = SplitReplyFrame(QStringLiteral("*03:E"), kMonitorOpWidth);
    // The text ends before the comma and the equals sign, so the signature comes out short and
    // can't equal the full five marks.
    EXPECT_EQ(shortText.signature, "*:E");
    EXPECT_EQ(shortText.operation, "");
    EXPECT_EQ(shortText.value, "");
    EXPECT_EQ(SplitReplyFrame(QString(), 2).signature, "");
}

TEST(Frame, BiosReplyValueSkipsTheFourteenthCharacter)
{
    // Ten characters of head, 13 of name, one separator and five of version make 29. The "#"
    // stands at index 13 of the value, and reading the version from index 14 passes over it
    // whatever it is.
    const QString reply = QStringLiteral("*01:E0,00=") + "TELVORA IO-40" + "#" + "1.02a";
    ASSERT_EQ(reply.size(), 29);
    const QString value = SplitReplyFrame(reply, kMonitorOpWidth).value;
    EXPECT_EQ(value.left(13), "TELVORA IO-40");
    EXPECT_EQ(value.mid(14, 5), "1.02a");
}

TEST(Frame, MonitorReplyCheck)
{
    struct Case {
        const char* text;
        const char* address;
        bool accepted;
    };
    // The marks and the address decide. An accepted text may still have an empty value or a letter
    // as its operation, so whoever uses the fields has to check them.
    const Case cases[] = {
        {"*03:E1,00=00", "03", true},
        {"*04:E1,00=00", "03", false}, // another module
        {"*03:X1,00=00", "03", false}, // no reply mark
        {"*03:E", "03", false},        // too short for a signature
        {"*03:E1,00=", "03", true},    // length is not looked at
        {"*03:EX,00=00", "03", true},  // routing decides about the operation field
        {"*00:E1,00=00", "00", true},  // no address selected
    };
    for (const Case& c : cases)
        EXPECT_EQ(isMonitorReply(QLatin1String(c.text), QLatin1String(c.address)), c.accepted) << c.text;
}

TEST(Frame, SetupReplyCheck)
{
    // Eleven characters of head and 19 of text. The refused BIOS rows below have the same length,
    // so it is their fields that fail and not their size.
    const QString bios = QStringLiteral("*??:E00,00=") + "TELVORA IO-40 1.02a";
    ASSERT_EQ(bios.size(), 30);
    struct Case {
        QString text;
        bool accepted;
    };
    const Case cases[] = {
        {QStringLiteral("*??:E02,00=1F"), true},
        {QStringLiteral("*01:E02,00=1F"), false}, // target must be "??"
        {QStringLiteral("*??:E02,XY=1F"), true},  // parameter of a register reply is not looked at
        {QStringLiteral("*??:E02,00=1F0"), false}, // only 13 and 30 characters count
        {QStringLiteral("*??:E02,00=1"), false},
        {QStringLiteral("*?\?-E02,00=1F"), false},
        {bios, true},
        {QStringLiteral("*??:E00,01=") + "TELVORA IO-40 1.02a", false}, // BIOS parameter must be 00
        {QStringLiteral("*??:E01,00=") + "TELVORA IO-40 1.02a", false}, // BIOS register must be 0
        {QStringLiteral("*??:EX0,00=") + "TELVORA IO-40 1.02a", false}, // and a number
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSetupReply(c.text), c.accepted) << c.text.toStdString();
}

TEST(Frame, DecimalFieldYieldsNoNumberForAnythingButDigits)
{
    EXPECT_EQ(decimalField(QStringLiteral("07")), 7);
    EXPECT_EQ(decimalField(QStringLiteral("99")), 99);
    EXPECT_EQ(decimalField(QStringLiteral("0")), 0);
    // Length does not matter: a long field is still a number, saturated where it would overflow.
    EXPECT_EQ(decimalField(QStringLiteral("0000000000")), 0);
    // Leading zeros don't bring on saturation: 21 digits, more than an int can need, still give 1.
    EXPECT_EQ(decimalField(QStringLiteral("000000000000000000001")), 1);
    EXPECT_EQ(decimalField(QStringLiteral("2147483647")), std::numeric_limits<int>::max());
    // One more than the largest int; wrapping round would give a negative number here.
    EXPECT_EQ(decimalField(QStringLiteral("2147483648")), std::numeric_limits<int>::max());
    EXPECT_EQ(decimalField(QStringLiteral("99999999999999999999")), std::numeric_limits<int>::max());
    // QString::toInt would take " 1" and "+1", so it can't stand in for this function unguarded.
    // The last entry is a full-width digit one, which Unicode counts as a digit but which isn't
    // ASCII.
    for (const char* bad : {"", "X", "1X", " 1", "-1", "+1", "0x1", "１"})
        EXPECT_FALSE(decimalField(QString::fromUtf8(bad)).has_value()) << bad;
}
