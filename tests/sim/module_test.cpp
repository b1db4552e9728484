/*
 * Drives the simulated module directly, with no port or process: each test hands bytes to
 * handleFrame and checks the reply, and some also check the stored configuration or the output
 * latches. Run and setup mode share one frame shape but read it differently, so "*05:1,00=00" is
 * operation 1 for address 05 in one and a write to register 05 in the other. The table tests go
 * through runCases, where each row gets a fresh module and rows can be added or moved freely. The
 * longer tests keep one module through a sequence, and there the order of the frames matters.
 */
#include "protocol/frame.h"
#include "sim/module.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

using namespace telvora;
using namespace telvora::sim;

namespace {

// Ends the reply to operation 0 in run mode and to register 00 in setup mode, so both protocols
// must report the same text.
const char* const kBios = "TELVORA RIO40 V1.00";

// Latin-1 turns each reply byte into one character, so a stray byte shows up in a comparison
// instead of being merged or replaced. The frame goes in exactly as given: callers add the
// terminator themselves. An empty result means that the module stayed silent.
QString answer(Module& m, const QByteArray& frame)
{
    return QString::fromLatin1(m.handleFrame(frame));
}

// One request and its expected reply. The optional prepare step changes the fresh module before
// the frame is sent, for example to pull input lines low; left out, the module is used as
// constructed.
struct Case {
    const char* frame; // sent without terminator; CR LF is added
    QString reply;     // without CR LF; empty = no answer
    std::function<void(Module&)> prepare = {};
};

// Builds a new module per case, so a write or a switched output in one row cannot leak into the
// next. A non-empty reply is also put through the reader's own check, which depends on the mode:
// the monitor check needs the module's address, the setup check does not.
void runCases(Mode mode, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        Module m(mode);
        if (c.prepare)
            c.prepare(m);
        const QString got = answer(m, QByteArray(c.frame) + "\r\n");
        // Silence is compared with an empty string without CR LF, so a module that sent a bare
        // line end would fail here.
        EXPECT_EQ(got, c.reply.isEmpty() ? QString() : c.reply + "\r\n") << "frame " << c.frame;
        if (c.reply.isEmpty())
            continue;
        // Each reply must pass the check of the program that reads it.
        if (mode == Mode::Run)
            EXPECT_TRUE(isMonitorReply(c.reply, m.address())) << c.frame;
        else
            EXPECT_TRUE(isSetupReply(c.reply)) << c.frame;
    }
}

} // namespace

TEST(ModuleRunMode, AnswersTheMonitorCommands)
{
    auto p2InputsLow = [](Module& m) { m.setInputPort(2, 0x0F); }; // lines 21-24 low
    auto line40Low = [](Module& m) { m.setInputLevel(40, false); };
    // Targets 01 to 40 name one line and are answered 00 or 01. Targets from 41 on name a whole
    // port, so 43 is port 2 and gives one byte. Target 99 gives all five ports, port 0 first, so
    // the same byte is the third pair in FFFF0FFFFF.
    runCases(Mode::Run,
             {
                 {"*01:0,00=00", QStringLiteral("*01:E0,00=") + kBios},
                 {"*01:1,00=00", "*01:E1,00=00"},
                 {"*01:5,00=00", "*01:E5,00=00"},
                 {"*01:6,00=00", "*01:E6,00=00"},
                 {"*01:7,00=00", "*01:E7,00=F0"},
                 {"*01:8,00=00", "*01:E8,00=FF"},
                 {"*01:9,00=00", "*01:E9,00=FF"},
                 // inputs idle high, outputs at the power-on default FF
                 {"*01:2,99=00", "*01:E2,99=FFFFFFFFFF"},
                 {"*01:2,99=00", "*01:E2,99=FFFF0FFFFF", p2InputsLow},
                 {"*01:2,43=00", "*01:E2,43=0F", p2InputsLow},
                 {"*01:2,21=00", "*01:E2,21=00", p2InputsLow},
                 {"*01:2,17=00", "*01:E2,17=01", p2InputsLow}, // an output line reads its latch
                 {"*01:2,40=00", "*01:E2,40=00", line40Low},
                 {"*01:3,99=00", "*01:E3,99=FFFFFFFFFF"},
                 // switching: lines 1-20 are outputs, 21-40 inputs
                 {"*01:4,07=00", "*01:E4,07=00"},
                 {"*01:4,40=01", "*01:E4,40=00", line40Low}, // input line: unchanged, reports its level
                 {"*01:4,40=00", "*01:E4,40=01"},
                 {"*01:4,99=00", "*01:E4,99=0000F0FFFF"},
                 {"*01:4,43=00", "*01:E4,43=F0"},
                 {"*01:4,41=01", "*01:E4,41=FF"},
                 // not for this module, or not understood: no answer
                 {"*02:1,00=00", ""},
                 {"*00:1,00=00", ""},
                 {"*01:4,07=02", ""},
                 {"*01:4,00=00", ""},
                 {"*01:2,00=00", ""},
                 {"*01:2,46=00", ""},
                 {"*01:3,98=00", ""},
                 {"*01:2,-1=00", ""},
                 {"*01:X,00=00", ""},
                 {"*01;1,00=00", ""},
                 {"*01:1,00=0", ""},
                 {"*01:1,00=000", ""},
                 {"#01:1,00=00", ""},
                 {"*??:1,00=00", ""},
             });
}

TEST(ModuleRunMode, SwitchingChangesOnlyOutputLatches)
{
    Module m;
    ASSERT_FALSE(answer(m, "*01:4,99=00\r\n").isEmpty());
    EXPECT_EQ(m.outputLatch(0), 0x00);
    EXPECT_EQ(m.outputLatch(2), 0xF0); // lines 21-24 are inputs: their latch bits stay
    EXPECT_EQ(m.outputLatch(3), 0xFF);
    ASSERT_FALSE(answer(m, "*01:4,09=01\r\n").isEmpty());
    EXPECT_EQ(m.outputLatch(1), 0x01);
    // Switching an input line is still answered; only the latch must stay as it was.
    ASSERT_FALSE(answer(m, "*01:4,25=00\r\n").isEmpty()); // input line of P4
    EXPECT_EQ(m.outputLatch(3), 0xFF);
    EXPECT_EQ(answer(m, "*01:3,99=00\r\n"), "*01:E3,99=0001F0FFFF\r\n");

    m.powerOn(); // a reset brings back the power-on defaults
    EXPECT_EQ(answer(m, "*01:3,99=00\r\n"), "*01:E3,99=FFFFFFFFFF\r\n");
}

// The reply ends with CR LF whichever ending the request had, and even when it had none.
TEST(ModuleRunMode, TerminatorIsOptional)
{
    for (const QByteArray& frame : {QByteArray("*01:1,00=00"), QByteArray("*01:1,00=00\r"),
                                    QByteArray("*01:1,00=00\r\n"), QByteArray("*01:1,00=00\n")}) {
        Module m;
        EXPECT_EQ(answer(m, frame), "*01:E1,00=00\r\n") << frame.toStdString();
    }
}

// The two hex digits of the ID code are taken as the decimal address: 0x10 is address 10, not 16.
// Codes with a letter digit (0x0A, 0x1A), zero, and codes above 32 (0x33, 0xFF) give an empty
// address, and such a module is silent in run mode.
TEST(ModuleAddress, FollowsTheIdCodeReadAsDecimal)
{
    struct Row {
        quint8 idCode;
        const char* address; // "" = answers no monitor frame
    } rows[] = {{0x01, "01"}, {0x09, "09"}, {0x10, "10"}, {0x32, "32"}, {0x00, ""},
                {0x0A, ""},   {0x1A, ""},   {0x33, ""},   {0xFF, ""}};
    for (const Row& r : rows) {
        Module m;
        Configuration c;
        c.idCode = r.idCode;
        m.setConfiguration(c);
        EXPECT_EQ(m.address(), QString::fromLatin1(r.address)) << int(r.idCode);
        // Tests the first character, so the empty string selects the branch that expects silence.
        if (*r.address) {
            const QByteArray target = r.address;
            EXPECT_EQ(answer(m, "*" + target + ":1,00=00\r\n"), "*" + target + ":E1,00=00\r\n");
        } else {
            for (int a = 0; a <= 99; ++a) { // no target at all reaches it
                // An address in a frame has two digits, so 5 is padded to 05.
                const QByteArray target = QByteArray::number(a).rightJustified(2, '0');
                EXPECT_TRUE(answer(m, "*" + target + ":1,00=00\r\n").isEmpty()) << a;
            }
        }
    }
}

TEST(ModuleSetupMode, AnswersTheRegisterCommands)
{
    runCases(Mode::Setup, {
                              {"*00:0,00=00", QStringLiteral("*??:E00,00=") + kBios},
                              {"*01:0,00=00", "*??:E01,00=00"},
                              {"*02:0,00=00", "*??:E02,00=01"},
                              {"*03:0,00=00", "*??:E03,00=03"},
                              {"*04:0,00=00", "*??:E04,00=00"},
                              {"*06:0,00=00", "*??:E06,00=F0"},
                              {"*07:0,00=00", "*??:E07,00=FF"},
                              {"*09:0,00=00", "*??:E09,00=FF"},
                              {"*13:0,00=00", "*??:E13,00=FF"},
                              // a write is answered like a read, with the value now stored
                              {"*02:1,1A=00", "*??:E02,00=1A"},
                              {"*02:1,0b=00", "*??:E02,00=0B"},
                              {"*03:1,07=00", "*??:E03,00=07"},
                              {"*03:1,00=00", "*??:E03,00=00"},
                              {"*04:1,3C=00", "*??:E04,00=3C"},
                              {"*06:1,a5=00", "*??:E06,00=A5"},
                              {"*13:1,00=00", "*??:E13,00=00"},
                              {"*01:1,01=00", "*??:E01,00=00"}, // read-only: the write changes nothing
                              {"*00:1,00=00", QStringLiteral("*??:E00,00=") + kBios},
                              // nothing stored from a value the module could not read back
                              {"*03:1,08=00", ""},
                              {"*03:1,0-=00", ""},
                              {"*02:1,G1=00", ""},
                              {"*06:1, F=00", ""},
                              {"*14:0,00=00", ""},
                              {"*99:0,00=00", ""},
                              {"*??:0,00=00", ""},
                              {"*02:2,00=00", ""},
                              {"*02:0,00=0", ""},
                          });
}

// Register 03 takes values up to 07 and ZZ is not hex, so both writes are refused. Neither may
// mark the configuration as changed, or a caller would act on a change that never took place.
TEST(ModuleSetupMode, RejectedWriteKeepsTheStoredValue)
{
    Module m(Mode::Setup);
    EXPECT_TRUE(answer(m, "*03:1,09=00\r\n").isEmpty());
    EXPECT_TRUE(answer(m, "*05:1,ZZ=00\r\n").isEmpty());
    EXPECT_FALSE(m.takeConfigurationChanged());
    EXPECT_EQ(m.configuration(), Configuration{});
}

TEST(ModuleSetupMode, FactorySetUpWrittenThenReadBack)
{
    Module m(Mode::Setup);
    // Differs from the default in every value the writes below touch. A write that is answered but
    // not stored would therefore show up in the final comparison.
    Configuration odd;
    odd.idCode = 0x1A;
    odd.baudIndex = 7;
    odd.direction = {0x12, 0x34, 0x56, 0x78, 0x9A};
    odd.powerOnDefault = {0x00, 0x11, 0x22, 0x33, 0x44};
    m.setConfiguration(odd);

    // Registers 02 and 03 hold the ID code and baud index, 04 to 08 the direction of each port,
    // and 09 to 13 the power-on defaults. The replies serve twice, since a read is answered
    // exactly like the write before it.
    const struct {
        const char* write;
        const char* reply;
    } factory[] = {
        {"*02:1,01=00", "*??:E02,00=01"}, {"*03:1,03=00", "*??:E03,00=03"}, {"*04:1,00=00", "*??:E04,00=00"},
        {"*05:1,00=00", "*??:E05,00=00"}, {"*06:1,F0=00", "*??:E06,00=F0"}, {"*07:1,FF=00", "*??:E07,00=FF"},
        {"*08:1,FF=00", "*??:E08,00=FF"}, {"*09:1,FF=00", "*??:E09,00=FF"}, {"*10:1,FF=00", "*??:E10,00=FF"},
        {"*11:1,FF=00", "*??:E11,00=FF"}, {"*12:1,FF=00", "*??:E12,00=FF"}, {"*13:1,FF=00", "*??:E13,00=FF"},
    };
    for (const auto& step : factory)
        EXPECT_EQ(answer(m, QByteArray(step.write) + "\r\n"), QString::fromLatin1(step.reply) + "\r\n");
    EXPECT_TRUE(m.takeConfigurationChanged());
    EXPECT_EQ(m.configuration(), Configuration{});

    // The read sequence of READ CONFIG sees the same values.
    for (const auto& step : factory) {
        // Replaces the operation, the comma and the value, four characters from index 4:
        // "*02:1,01=00" becomes "*02:0,00=00", a read of the same register.
        const QByteArray read = QByteArray(step.write).replace(4, 4, "0,00");
        EXPECT_EQ(answer(m, read + "\r\n"), QString::fromLatin1(step.reply) + "\r\n") << read.toStdString();
    }
}

// Follows one module from setup to run and back, so each block relies on the registers written at
// the start.
TEST(ModuleModes, SetupThenRunUsesTheStoredAddressDirectionsAndDefaults)
{
    Module m(Mode::Setup);
    for (const char* write : {"*02:1,05=00", "*04:1,0F=00", "*09:1,A5=00", "*10:1,00=00"})
        ASSERT_FALSE(answer(m, QByteArray(write) + "\r\n").isEmpty()) << write;
    EXPECT_TRUE(answer(m, "*05:1,00=00\r\n").startsWith("*??:E05")); // still the register protocol

    // The mode change powers the module on again, which is what loads the new defaults into the
    // latches.
    m.setMode(Mode::Run);
    EXPECT_EQ(m.address(), "05");
    EXPECT_TRUE(answer(m, "*01:1,00=00\r\n").isEmpty());
    // Operations 5 to 9 report the direction bytes of ports 0 to 4; a set bit is an input.
    EXPECT_EQ(answer(m, "*05:5,00=00\r\n"), "*05:E5,00=0F\r\n");
    // P0: lines 1-4 inputs (idle high), lines 5-8 outputs at the default A5 -> bits 4-7 = A
    EXPECT_EQ(answer(m, "*05:3,99=00\r\n"), "*05:E3,99=AF00FFFFFF\r\n");
    EXPECT_EQ(answer(m, "*05:4,01=00\r\n"), "*05:E4,01=01\r\n"); // line 1 is an input now
    EXPECT_EQ(answer(m, "*05:4,05=01\r\n"), "*05:E4,05=01\r\n");

    // Back to setup: monitor frames are register frames there.
    m.setMode(Mode::Setup);
    // Read as a register frame, this is operation 5 on register 05, and only 0 and 1 exist there.
    EXPECT_EQ(answer(m, "*05:5,00=00\r\n"), QString());
    EXPECT_EQ(answer(m, "*02:0,00=00\r\n"), "*??:E02,00=05\r\n");
}

TEST(ModuleSilence, SilentOperationsGoUnheardUntilTheSwitchIsCleared)
{
    struct Row {
        Mode mode;
        QSet<int> silent;
        const char* frame;
        bool answered;
    };
    // The same number means different things in the two modes: 4 silences operation 4 in run mode
    // but register 04 in setup mode.
    const Row rows[] = {
        // run mode: the monitor operation decides
        {Mode::Run, {4}, "*01:4,07=00", false},
        {Mode::Run, {4}, "*01:4,99=00", false},
        {Mode::Run, {4}, "*01:3,99=00", true},
        {Mode::Run, {2, 7}, "*01:2,99=00", false},
        {Mode::Run, {2, 7}, "*01:7,00=00", false},
        {Mode::Run, {2, 7}, "*01:6,00=00", true},
        {Mode::Run, {0}, "*01:0,00=00", false},
        {Mode::Run, {1}, "*01:0,00=00", true},
        // setup mode: the register decides, read or write alike
        {Mode::Setup, {2}, "*02:1,2B=00", false},
        {Mode::Setup, {2}, "*02:0,00=00", false},
        {Mode::Setup, {2}, "*03:1,07=00", true},
        {Mode::Setup, {4}, "*04:1,0F=00", false},
        {Mode::Setup, {13}, "*13:0,00=00", false},
        {Mode::Setup, {0}, "*01:0,00=00", true}, // the read operation 0 is no register 00
        {Mode::Setup, {1}, "*01:0,00=00", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.frame);
        Module m(r.mode);
        m.setSilentOperations(r.silent);
        const QByteArray frame = QByteArray(r.frame) + "\r\n";
        const QString reply = answer(m, frame);
        EXPECT_EQ(!reply.isEmpty(), r.answered);
        // A silenced frame must have no effect, not just no reply. Answered normally,
        // "*02:1,2B=00" would store a new ID code and "*01:4,99=00" would clear the output
        // latches.
        if (!r.answered) {
            // Unheard: nothing stored, no output switched.
            EXPECT_FALSE(m.takeConfigurationChanged());
            EXPECT_EQ(m.configuration(), Configuration{});
            for (int port = 0; port < module::kPortCount; ++port)
                EXPECT_EQ(int(m.outputLatch(port)), 0xFF) << port;
        }
        // The same frame is answered once the switch is cleared.
        m.setSilentOperations({});
        EXPECT_FALSE(answer(m, frame).isEmpty());
    }
}

// The set keeps bare numbers across the mode change, so 5 stands for register 05 first and for
// operation 5 afterwards.
TEST(ModuleSilence, TheSetOutlivesModeChangesAndPowerOn)
{
    Module m(Mode::Setup);
    m.setSilentOperations({5});
    EXPECT_TRUE(answer(m, "*05:0,00=00\r\n").isEmpty());
    m.setMode(Mode::Run); // powers on again
    m.powerOn();
    EXPECT_EQ(m.silentOperations(), QSet<int>{5});
    EXPECT_TRUE(answer(m, "*01:5,00=00\r\n").isEmpty());
    EXPECT_EQ(answer(m, "*01:6,00=00\r\n"), "*01:E6,00=00\r\n");
}

TEST(ModuleRobustness, RandomFramesGetNoAnswerOrAValidOne)
{
    // A fixed seed repeats the same frames on every run, so a failing one can be found again from
    // the hex dump in the message.
    QRandomGenerator rng(4711);
    const QByteArray alphabet = "*:,=0123456789?ABCDEFabcdefXZ \r\n\x00\xff\x7f";
    for (Mode mode : {Mode::Run, Mode::Setup}) {
        // One module takes all 20000 frames of a mode, so later frames also meet whatever state
        // earlier ones left behind. In setup mode that includes registers they have written.
        Module m(mode);
        for (int i = 0; i < 20000; ++i) {
            QByteArray frame;
            // mostly near-valid frames, sometimes pure garbage of any length
            const bool nearValid = rng.bounded(4) != 0;
            if (nearValid) {
                frame = "*01:1,00=00";
                // The two positions are drawn independently and may coincide, and the drawn
                // character may equal the old one. Some frames therefore stay fully valid.
                frame[int(rng.bounded(frame.size()))] = alphabet[int(rng.bounded(alphabet.size()))];
                frame[int(rng.bounded(frame.size()))] = alphabet[int(rng.bounded(alphabet.size()))];
            } else {
                // Gives 0 to 39 bytes, so empty frames occur too.
                const int n = int(rng.bounded(40));
                for (int k = 0; k < n; ++k)
                    frame += char(rng.bounded(256));
            }
            const QString reply = answer(m, frame);
            if (reply.isEmpty())
                continue;
            ASSERT_TRUE(reply.endsWith("\r\n")) << frame.toHex().toStdString();
            // The reply checks take the text without its CR LF.
            const QString text = reply.chopped(2);
            if (mode == Mode::Run)
                ASSERT_TRUE(isMonitorReply(text, m.address())) << frame.toHex().toStdString();
            else
                ASSERT_TRUE(isSetupReply(text)) << frame.toHex().toStdString();
        }
    }
}
