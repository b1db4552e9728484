// Frames of both protocols in words: one row per frame, malformed ones mean nothing.
#include "traffic/framewords.h"
#include "traffic/traffic.h"

#include <gtest/gtest.h>

using namespace telvora::traffic;

namespace {

struct Case {
    Protocol protocol;
    const char* frame;
    const char* words; ///< "" for a frame that means nothing
};

constexpr Protocol M = Protocol::Monitor;
constexpr Protocol S = Protocol::Setup;

// clang-format off
const Case kCases[] = {
    // Monitor commands.
    {M, "*01:0,00=00\r\n", "read BIOS"},
    {M, "*32:1,00=00", "read status"},
    {M, "*01:2,21=00", "read input line 21"},
    {M, "*01:2,01=00", "read input line 1"},
    {M, "*01:2,43=00", "read input lines of P2"},
    {M, "*01:2,99=00\r\n", "read all input lines"},
    {M, "*01:3,40=00", "read output line 40"},
    {M, "*01:3,45=00", "read output lines of P5"},
    {M, "*01:4,05=01", "set output line 5 to 1"},
    {M, "*01:4,41=00", "set output lines of P0 to 0"},
    {M, "*01:4,99=01", "set all output lines to 1"},
    {M, "*01:5,00=00", "read P0 direction"},
    {M, "*01:7,00=00", "read P2 direction"},
    {M, "*01:9,00=00", "read P5 direction"},
    // Malformed or unknown monitor commands.
    {M, "*00:0,00=00", ""},        // no module has address 00
    {M, "*33:0,00=00", ""},
    {M, "*0A:1,00=00", ""},
    {M, "*01:2,00=00", ""},        // no line 00
    {M, "*01:2,41=00", "read input lines of P0"},
    {M, "*01:2,46=00", ""},
    {M, "*01:2,98=00", ""},
    {M, "*01:2,2A=00", ""},
    {M, "*01:4,05=02", ""},        // a level is 00 or 01
    {M, "*01:X,00=00", ""},
    {M, "*01:2,21=0", ""},         // one character short
    {M, "*01:2,21=000", ""},
    {M, "*01;2,21=00", ""},
    {M, "*01:2,21=\x01" "0", ""},
    {M, "", ""},
    {M, "*", ""},
    // Monitor replies.
    {M, "*01:E2,21=00", "line 21 is 0"},
    {M, "*01:E3,05=01", "line 5 is 1"},
    {M, "*01:E4,05=01", "line 5 is 1"},
    {M, "*01:E2,43=F0", "P2 is F0"},
    {M, "*01:E2,43=f0", "P2 is F0"},
    {M, "*01:E2,99=FFFEF0A500", "P0 FF, P1 FE, P2 F0, P4 A5, P5 00"},
    {M, "*05:E1,00=00", "status Ready"},
    {M, "*05:E1,00=01", "status Error"},
    {M, "*01:E0,00=TELVORA RIO40 V1.00", "BIOS: TELVORA RIO40 V1.00"},
    {M, "*01:E7,00=F0", "P2 direction is F0: bits 4-7 input (lines 21-24)"},
    {M, "*01:E5,00=00", "P0 direction is 00: all output"},
    {M, "*01:E9,00=FF", "P5 direction is FF: all input (lines 33-40)"},
    {M, "*01:E6,00=A3", "P1 direction is A3: bits 0-1, 5, 7 input (lines 9-10, 14, 16)"},
    {M, "*01:E8,00=08", "P4 direction is 08: bit 3 input (line 28)"},
    // Malformed or unknown monitor replies.
    {M, "*01:E1,00=02", ""},       // no such status
    {M, "*01:E2,21=02", ""},
    {M, "*01:E2,21=0", ""},
    {M, "*01:E2,43=G0", ""},
    {M, "*01:E2,99=FFFFFFFF", ""}, // two ports short
    {M, "*01:E2,99=FFFFFFFFZZ", ""},
    {M, "*01:E2,21=0000000000", ""},
    {M, "*01:E0,00=TELVORA", ""},
    {M, "*01:E1,00=00x", ""},
    {M, "*01:F1,00=00", ""},
    {M, "*00:E1,00=00", ""},
    {M, "*01:E7,00=F", ""},
    // Setup commands: the same shape, other meanings.
    {S, "*00:0,00=00\r\n", "read BIOS"},
    {S, "*01:0,00=00", "read status"},
    {S, "*02:0,00=00", "read ID code"},
    {S, "*03:0,00=00", "read bit rate"},
    {S, "*06:0,00=00", "read P2 direction"},
    {S, "*13:0,00=00", "read P5 power-on default"},
    {S, "*02:1,05=00", "write ID code 05"},
    {S, "*03:1,03=00", "write bit rate 9600"},
    {S, "*03:1,07=00", "write bit rate 115200"},
    {S, "*06:1,F0=00", "write P2 direction F0: bits 4-7 input (lines 21-24)"},
    {S, "*04:1,00=00", "write P0 direction 00: all output"},
    {S, "*11:1,0F=00", "write P2 power-on default 0F"},
    // Malformed or unknown setup commands.
    {S, "*14:0,00=00", ""},        // past the last register
    {S, "*00:1,00=00", ""},        // BIOS and status cannot be written
    {S, "*01:1,00=00", ""},
    {S, "*03:1,08=00", ""},        // no ninth rate
    {S, "*03:1,3=00", ""},
    {S, "*02:1,XY=00", ""},
    {S, "*06:2,F0=00", ""},
    {S, "*0x:0,00=00", ""},
    // Setup replies.
    {S, "*??:E00,00=TELVORA RIO40 V1.00", "BIOS: TELVORA RIO40 V1.00"},
    {S, "*??:E00,00=TELV\x1bRA RIO40 V1.00", "BIOS: TELV\\x1BRA RIO40 V1.00"}, // stays one log line
    {S, "*??:E01,00=00", "status Ready"},
    {S, "*??:E02,00=05", "ID code is 05"},
    {S, "*??:E03,00=04", "bit rate is 19200"},
    {S, "*??:E06,00=F0", "P2 direction is F0: bits 4-7 input (lines 21-24)"},
    {S, "*??:E12,00=FF", "P4 power-on default is FF"},
    // Malformed or unknown setup replies.
    {S, "*??:E03,00=09", ""},
    {S, "*??:E14,00=00", ""},
    {S, "*??:E00,00=00", ""},      // the BIOS register's reply is long
    {S, "*??:E06,00=F", ""},
    {S, "*??:E06,00=F00", ""},
    {S, "*??:R0,00=01", ""},
    {S, "*??:E1,00=00", ""},
    // Replies are read by their shape, whichever protocol the program speaks.
    {M, "*??:E00,00=TELVORA RIO40 V1.00", "BIOS: TELVORA RIO40 V1.00"},
    {S, "*01:E1,00=00", "status Ready"},
    // A program that decodes nothing.
    {Protocol::None, "*01:0,00=00", ""},
    {Protocol::None, "*01:E1,00=00", ""},
};
// clang-format on

} // namespace

TEST(FrameWords, EachFrameInWordsOrNothing)
{
    for (const Case& c : kCases) {
        EXPECT_EQ(frameWords(c.protocol, QString::fromLatin1(c.frame)), QString::fromLatin1(c.words))
            << (c.protocol == M   ? "monitor "
                : c.protocol == S ? "setup "
                                  : "none ")
            << qPrintable(visibleText(QString::fromLatin1(c.frame)));
    }
}

TEST(FrameWords, TheRecorderDecodesAsItRecords)
{
    Recorder recorder;
    recorder.recordSent(QStringLiteral("*01:2,21=00\r\n"), 1);
    recorder.setProtocol(Protocol::Setup);
    recorder.recordSent(QStringLiteral("*06:1,F0=00\r\n"), 2);
    recorder.recordReceived(QStringLiteral("*??:E06,00=F0"), 3);
    recorder.recordDropped("*06:1", 4);
    recorder.recordTimeout(5);
    ASSERT_EQ(recorder.size(), 5);
    EXPECT_EQ(recorder.at(0).decoded, QString()) << "no protocol, no words";
    EXPECT_EQ(recorder.at(1).decoded, QStringLiteral("write P2 direction F0: bits 4-7 input (lines 21-24)"));
    EXPECT_EQ(recorder.at(2).decoded, QStringLiteral("P2 direction is F0: bits 4-7 input (lines 21-24)"));
    EXPECT_EQ(recorder.at(3).decoded, QString()) << "thrown-away bytes are no frame";
    EXPECT_EQ(recorder.at(4).decoded, QString());
}
