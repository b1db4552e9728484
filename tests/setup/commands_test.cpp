/*
 * Checks single commands and single replies, below the level of the button chains. A builder
 * prepares its control, sets CommandDone to 0 and sends one frame; AnalysisPacket takes a reply
 * line, shows its value and sets CommandDone to 1 if it accepts it, which is what
 * WaitCommandExecute waits for. Replies are mostly handed to AnalysisPacket directly, so a table
 * row needs neither a module nor a wait. Tests that send open the link themselves, which skips the
 * BIOS read of the Open button.
 */
#include "tests/setup/modelfixture.h"

#include "protocol/frame.h"

using namespace telvora;
using namespace telvora::setup;
using namespace telvora::setup::testing;

namespace {

// One builder call and the exact frame it must send. build returns the builder's own result, which
// is true when the frame went out.
struct BuilderCase {
    const char* what;
    std::function<bool(SetupModel&)> build;
    const char* frame; // without CR LF
};

// port is an index from 0 to 4, not the port's number: 3 means P4 and 4 means P5. Direction
// registers are 4 + index and default registers 9 + index, so def(2) is register 11.
const ByteFamily& dir(int port) { return family(Group::Direction, port); }
const ByteFamily& def(int port) { return family(Group::Default, port); }

std::vector<BuilderCase> builderCases()
{
    // The ID is passed as hex text, the rate as a list index and port bytes as numbers. Numbers go
    // out as two upper-case hex digits with a leading zero: 240 becomes F0 and 10 becomes 0A.
    std::vector<BuilderCase> cases{
        {"ReadBIOSVersion", [](SetupModel& m) { return m.ReadBIOSVersion(); }, "*00:0,00=00"},
        {"ReadStatus", [](SetupModel& m) { return m.ReadStatus(); }, "*01:0,00=00"},
        {"ReadIDCode", [](SetupModel& m) { return m.ReadIDCode(); }, "*02:0,00=00"},
        {"ReadBaudrate", [](SetupModel& m) { return m.ReadBaudrate(); }, "*03:0,00=00"},
        {"Read_P0_Direction", [](SetupModel& m) { return m.Read_Px(dir(0)); }, "*04:0,00=00"},
        {"Read_P4_Direction", [](SetupModel& m) { return m.Read_Px(dir(3)); }, "*07:0,00=00"},
        {"Read_P5_Direction", [](SetupModel& m) { return m.Read_Px(dir(4)); }, "*08:0,00=00"},
        {"Read_P0_Default", [](SetupModel& m) { return m.Read_Px(def(0)); }, "*09:0,00=00"},
        {"Read_P2_Default", [](SetupModel& m) { return m.Read_Px(def(2)); }, "*11:0,00=00"},
        {"Read_P5_Default", [](SetupModel& m) { return m.Read_Px(def(4)); }, "*13:0,00=00"},
        {"SaveIDCode 1A", [](SetupModel& m) { return m.SaveIDCode("1A"); }, "*02:1,1A=00"},
        {"SaveBaudrate 7", [](SetupModel& m) { return m.SaveBaudrate(7); }, "*03:1,07=00"},
        {"SaveBaudrate 3", [](SetupModel& m) { return m.SaveBaudrate(3); }, "*03:1,03=00"},
        {"SaveBaudrate 0", [](SetupModel& m) { return m.SaveBaudrate(0); }, "*03:1,00=00"},
        {"Save_P0_Direction 3C", [](SetupModel& m) { return m.Save_Px(dir(0), 0x3C); }, "*04:1,3C=00"},
        {"Save_P2_Direction 240", [](SetupModel& m) { return m.Save_Px(dir(2), 240); }, "*06:1,F0=00"},
        {"Save_P1_Default 10", [](SetupModel& m) { return m.Save_Px(def(1), 10); }, "*10:1,0A=00"},
        {"Save_P5_Default 255", [](SetupModel& m) { return m.Save_Px(def(4), 255); }, "*13:1,FF=00"},
    };
    return cases;
}

} // namespace

TEST_F(ModelTest, EveryBuilderClearsCommandDoneAndSendsItsFrameByteByByte)
{
    ASSERT_TRUE(m_model->link().open(QStringLiteral("sim0"), 9600, nullptr));
    for (const BuilderCase& c : builderCases()) {
        SCOPED_TRACE(c.what);
        // An accepted reply first raises CommandDone to 1, so the 0 seen after the call must come
        // from the builder and is not left over from the row before.
        m_model->AnalysisPacket(QStringLiteral("*??:E01,00=00"));
        ASSERT_EQ(m_model->CommandDone(), 1);
        m_port->clearWrites();
        EXPECT_TRUE(c.build(*m_model));
        EXPECT_EQ(m_model->CommandDone(), 0);
        ASSERT_EQ(m_port->frames(), QStringList{QString::fromLatin1(c.frame) + "\r\n"});
        // Eleven characters plus CR and LF make 13 bytes, and each goes to the port in a write of
        // its own.
        EXPECT_EQ(m_port->writes().size(), 13);
        for (const QByteArray& w : m_port->writes())
            EXPECT_EQ(w.size(), 1);
    }
}

TEST_F(ModelTest, EveryPortReadIsSentToItsRegisterInOrder)
{
    ASSERT_TRUE(m_model->link().open(QStringLiteral("sim0"), 9600, nullptr));
    // The reads are sent without waiting for replies. This ties the order of byteFamilies() to
    // registers 04 to 13, on which the chains depend.
    for (const ByteFamily& f : byteFamilies())
        m_model->Read_Px(f);
    QStringList expected;
    for (int reg = 4; reg <= 13; ++reg)
        expected << QStringLiteral("*%1:0,00=00\r\n").arg(reg, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(m_port->frames(), expected);
}

TEST_F(ModelTest, ReadBuildersPrepareTheWindowBeforeSending)
{
    ASSERT_TRUE(m_model->link().open(QStringLiteral("sim0"), 9600, nullptr));
    // Fills the controls first; on an empty window the checks for cleared texts would prove
    // nothing. The 3C for register 05 likewise gives P1 direction flags that can be seen to drop
    // to 0.
    m_model->AnalysisPacket(QStringLiteral("*??:E00,00=TELVORA-IO40  V1.02"));
    m_model->AnalysisPacket(QStringLiteral("*??:E01,00=00"));
    m_model->AnalysisPacket(QStringLiteral("*??:E02,00=1A"));
    m_model->AnalysisPacket(QStringLiteral("*??:E03,00=04"));
    m_model->AnalysisPacket(QStringLiteral("*??:E05,00=3C"));

    m_model->ReadBIOSVersion();
    EXPECT_EQ(m_model->BiosNameDisplay().text(), QString());
    EXPECT_EQ(m_model->BIOSVersionDisplay().text(), QString());
    m_model->ReadStatus();
    EXPECT_EQ(m_model->StatusDisplay().text(), QString());
    m_model->ReadIDCode();
    EXPECT_EQ(m_model->IDDisplay().text(), QString());
    m_model->ReadBaudrate();
    EXPECT_EQ(m_model->ComboBaud().itemIndex(), -1);

    // "??" runs the change rule at once: the flags become 0, then the captions show "?".
    m_model->Read_Px(family(Group::Direction, 1));
    EXPECT_EQ(box(Group::Direction, 1).text(), QStringLiteral("00"));
    EXPECT_EQ(m_model->bits().pack(Group::Direction, 1), 0);
    EXPECT_EQ(captions(Group::Direction, 1), QStringList(8, QStringLiteral("?")));
}

namespace {

// A reply and what the window must show after it. For a dropped reply, shown lists the values set
// before the row, which must still be there. A short reply is 13 characters and a BIOS reply 30:
// name in 13, one separator, version in 5. A non-hex digit counts as 0, so G1 shows 01, while the
// rate uses just its last digit, so 15 selects index 5, 38400.
struct DispatchCase {
    const char* reply;
    bool accepted; // CommandDone set
    std::vector<std::pair<const char*, const char*>> shown; // control, text (ComboBaud: the selected rate)
};

// Before each row: StatusDisplay empty after ReadStatus, IDDisplay "77", ComboBaud "4800".
const std::vector<DispatchCase> kDispatchCases{
    {"*??:E01,00=00", true, {{"StatusDisplay", "Ready"}}},
    {"*??:E01,00=01", true, {{"StatusDisplay", "Error"}}},
    {"*??:E01,00=02", true, {{"StatusDisplay", ""}}},
    {"*??:E02,00=1F", true, {{"IDDisplay", "1F"}}},
    {"*??:E02,00=a5", true, {{"IDDisplay", "A5"}}},
    {"*??:E02,00=G1", true, {{"IDDisplay", "01"}}},
    {"*??:E02,XY=1F", true, {{"IDDisplay", "1F"}}},
    {"*??:E03,00=05", true, {{"ComboBaud", "38400"}}},
    {"*??:E03,00=15", true, {{"ComboBaud", "38400"}}},
    {"*??:E03,00=0X", false, {{"ComboBaud", "4800"}}},
    {"*??:E04,00=a5", true, {{"P0_DIR", "A5"}, {"DIR07", "IN"}, {"DIR06", "OUT"}, {"DIR00", "IN"}}},
    {"*??:E07,00=F0", true, {{"P4_DIR", "F0"}, {"DIR47", "IN"}, {"DIR43", "OUT"}}},
    {"*??:E08,XY=XY", true, {{"P5_DIR", "00"}, {"DIR57", "OUT"}}},
    {"*??:E09,00=01", true, {{"P0_DEF", "01"}, {"DEF00", "\"1\""}, {"DEF01", "\"0\""}}},
    {"*??:E13,00=80", true, {{"P5_DEF", "80"}, {"DEF57", "\"1\""}, {"DEF50", "\"0\""}}},
    {"*??:E14,00=00", false, {{"StatusDisplay", ""}, {"IDDisplay", "77"}}},
    {"*??:E00,00=00", false, {{"StatusDisplay", ""}}},
    {"*??:EAB,00=1F", false, {{"IDDisplay", "77"}}},
    {"*01:E02,00=1F", false, {{"IDDisplay", "77"}}},
    {"*??:X02,00=1F", false, {{"IDDisplay", "77"}}},
    {"*??:E02,00=1F0", false, {{"IDDisplay", "77"}}},
    {"*??:E02,00=1", false, {{"IDDisplay", "77"}}},
    {"*??:E00,00=TELVORA-IO40 xV1.02",
     true,
     {{"BiosNameDisplay", "TELVORA-IO40 "}, {"BIOSVersionDisplay", "V1.02"}, {"StatusConnect", "Connect OK"}}},
    {"*??:E00,00=  SPACED NAME#V 9 Z",
     true,
     {{"BiosNameDisplay", "  SPACED NAME"}, {"BIOSVersionDisplay", "V 9 Z"}}},
    {"*??:E00,01=TELVORA-IO40 xV1.02", false, {{"BiosNameDisplay", ""}, {"StatusConnect", ""}}},
    {"*??:E01,00=TELVORA-IO40 xV1.02", false, {{"BiosNameDisplay", ""}}},
    {"*12:E00,00=TELVORA-IO40 xV1.02", false, {{"BiosNameDisplay", ""}}},
};

} // namespace

TEST_F(ModelTest, DispatcherAcceptsAndShowsOrDropsEachReply)
{
    ASSERT_TRUE(m_model->link().open(QStringLiteral("sim0"), 9600, nullptr));
    for (const DispatchCase& c : kDispatchCases) {
        SCOPED_TRACE(c.reply);
        // Known values go in before each row, so that an ignored reply can be told from one that
        // was shown, and nothing carries over from the previous row.
        m_model->IDDisplay().setText(QStringLiteral("77"));
        m_model->ComboBaud().setItemIndex(2);
        m_model->BiosNameDisplay().setText(QString());
        m_model->StatusConnect().setText(QString());
        // Empties StatusDisplay and sets CommandDone to 0, so a 1 after the reply can only come
        // from the dispatcher.
        m_model->ReadStatus();
        ASSERT_EQ(m_model->CommandDone(), 0);

        m_model->AnalysisPacket(QString::fromLatin1(c.reply));

        EXPECT_EQ(m_model->CommandDone(), c.accepted ? 1 : 0);
        for (const auto& [name, text] : c.shown) {
            const Control* control = m_model->find(QString::fromLatin1(name));
            ASSERT_NE(control, nullptr) << name;
            // The rate list is compared by its selected entry, the other controls by their text.
            const QString shown = QLatin1String(name) == QLatin1String("ComboBaud") ? control->itemText()
                                                                                     : control->text();
            EXPECT_EQ(shown, QString::fromLatin1(text)) << name;
        }
    }
}

// Digits 8 and 9 have no rate, yet the reply counts as received: the selection is cleared and
// CommandDone is set, so a chain would go on instead of timing out.
TEST_F(ModelTest, BaudDigitsSelectTheirRateAndEightOrNineSelectNone)
{
    const QStringList rates{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "", ""};
    for (int digit = 0; digit <= 9; ++digit) {
        SCOPED_TRACE(digit);
        // Starts from 4800, so digits 8 and 9 must actively clear the selection rather than leave
        // an empty one as it was.
        m_model->ComboBaud().setItemIndex(2);
        m_model->ReadStatus(); // CommandDone 0; the port is closed, so nothing is written
        m_model->AnalysisPacket(QStringLiteral("*??:E03,00=0%1").arg(digit));
        EXPECT_EQ(m_model->ComboBaud().itemText(), rates[digit]);
        EXPECT_EQ(m_model->CommandDone(), 1);
    }
}

// Replies are not matched to the command that was sent. Any accepted reply ends the wait and is
// shown under the register it names, so an answer for register 04 completes the ID read and fills
// the P0 box.
TEST_F(ModelTest, ARegisterReplyEndsAWaitForAnotherRegister)
{
    connectModule();
    // Answers the ID read with the P0 direction byte.
    m_port->setResponder([](const QByteArray&) { return QByteArray("*??:E04,00=5A\r\n"); });
    m_model->ReadIDCode();
    EXPECT_EQ(m_model->WaitCommandExecute(), telvora::ReplyWait::Outcome::Done);
    EXPECT_EQ(m_model->CommandDone(), 1);
    EXPECT_EQ(box(Group::Direction, 0).text(), QStringLiteral("5A"));
    // Still empty from ReadIDCode: an outcome of Done does not mean that the requested value has
    // arrived.
    EXPECT_EQ(m_model->IDDisplay().text(), QString());
}
