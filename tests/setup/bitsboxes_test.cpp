/*
 * Checks that the setup model keeps three views of a port byte in step: the flags in BitStore, the
 * eight captions and the two-digit hex box. Clicks, module replies and typing each change the byte
 * from a different side, and the tests look at the other views afterwards. Text in a box passes
 * through a change rule that writes it in canonical form and updates flags and captions. A
 * half-typed box leaves the flags alone, so they serve as the backup when the user leaves it.
 */
#include "tests/setup/modelfixture.h"

#include "protocol/frame.h"

using namespace telvora;
using namespace telvora::setup;
using namespace telvora::setup::testing;
using telvora::HexStr2ToByte;

namespace {
// A direction flag of 1 reads IN and 0 reads OUT. Default flags show the digit with its quotes, so
// the quotes are part of the compared text.
const QString kIn = QStringLiteral("IN");
const QString kOut = QStringLiteral("OUT");
const QString kOne = QStringLiteral("\"1\"");
const QString kZero = QStringLiteral("\"0\"");
} // namespace

// Fills each family first and reads them back in a second loop, so a write that spills into
// another family is noticed.
TEST(BitStore, PacksAndUnpacksEveryBitOfEveryFamilyIndependently)
{
    BitStore store;
    for (const ByteFamily& f : byteFamilies()) {
        // The product is taken before the XOR. Multiplying by 0x11 repeats the index in both hex
        // digits, so families get different bytes: index 3 gives 0xA5 ^ 0x33 = 0x96.
        const quint8 byte = static_cast<quint8>(0xA5 ^ f.index() * 0x11);
        store.unpack(f.group, f.port, byte);
    }
    for (const ByteFamily& f : byteFamilies()) {
        SCOPED_TRACE(f.boxName().toStdString());
        EXPECT_EQ(store.pack(f.group, f.port), static_cast<quint8>(0xA5 ^ f.index() * 0x11));
    }
    // P4 default holds 0xA5 ^ 0x88 = 0x2D.
    EXPECT_EQ(store.toggle(Group::Default, 3, 7), 1);
    // Bit 7 was clear in 0x2D, so the toggle returns 1 and adds 0x80, giving 0xAD. The direction
    // byte of the same port must not move.
    EXPECT_EQ(store.pack(Group::Default, 3), 0xAD);
    EXPECT_EQ(store.pack(Group::Direction, 3), 0xA5 ^ 0x33);
}

// Names use the port's digit, not its index: index 3 is P4 and index 4 is P5. The register numbers
// run on without that gap, 4 to 8 for directions and 9 to 13 for defaults.
TEST(BitStore, NamesFollowPortDigitsAndRegisters)
{
    EXPECT_EQ(family(Group::Direction, 2).buttonName(3), QStringLiteral("DIR23"));
    EXPECT_EQ(family(Group::Default, 3).buttonName(2), QStringLiteral("DEF42"));
    EXPECT_EQ(family(Group::Direction, 4).boxName(), QStringLiteral("P5_DIR"));
    EXPECT_EQ(family(Group::Default, 3).boxName(), QStringLiteral("P4_DEF"));
    EXPECT_EQ(family(Group::Direction, 0).registerNumber(), 4);
    EXPECT_EQ(family(Group::Direction, 4).registerNumber(), 8);
    EXPECT_EQ(family(Group::Default, 0).registerNumber(), 9);
    EXPECT_EQ(family(Group::Default, 4).registerNumber(), 13);
}

TEST_F(ModelTest, BitClickTogglesOneFlagAndShowsTheByte)
{
    m_model->BitClick(family(Group::Direction, 0), 7);
    EXPECT_EQ(bit(Group::Direction, 0, 7).text(), kIn);
    EXPECT_EQ(box(Group::Direction, 0).text(), QStringLiteral("80"));
    // The change rule repaints the other captions of the row from the flags.
    EXPECT_EQ(bit(Group::Direction, 0, 0).text(), kOut);

    // Bits 7 and 0 together make 80 + 01 = 81, so the second click keeps the first flag.
    m_model->BitClick(family(Group::Direction, 0), 0);
    EXPECT_EQ(box(Group::Direction, 0).text(), QStringLiteral("81"));
    for (const ByteFamily& f : byteFamilies()) {
        if (f.index() != 0) {
            EXPECT_EQ(m_model->bits().pack(f.group, f.port), 0) << f.boxName().toStdString();
        }
    }

    // A second click on the same bit clears it, leaving 01.
    m_model->BitClick(family(Group::Direction, 0), 7);
    EXPECT_EQ(bit(Group::Direction, 0, 7).text(), kOut);
    EXPECT_EQ(box(Group::Direction, 0).text(), QStringLiteral("01"));

    // Bit 2 alone is 04.
    m_model->BitClick(family(Group::Default, 3), 2);
    EXPECT_EQ(bit(Group::Default, 3, 2).text(), kOne);
    EXPECT_EQ(box(Group::Default, 3).text(), QStringLiteral("04"));
}

TEST_F(ModelTest, RepliesInAnyCaseOrNonHexShowTheCanonicalByte)
{
    m_model->Display_Px(family(Group::Direction, 0), QStringLiteral("a5"));
    EXPECT_EQ(box(Group::Direction, 0).text(), QStringLiteral("A5"));
    // A5 is 1010 0101, and each 1 reads IN.
    EXPECT_EQ(captions(Group::Direction, 0), (QStringList{kIn, kOut, kIn, kOut, kOut, kIn, kOut, kIn}));

    // Characters that are not hex digits count as 0, so the row ends up as a valid 00 and not as
    // "XY".
    m_model->Display_Px(family(Group::Default, 4), QStringLiteral("XY"));
    EXPECT_EQ(box(Group::Default, 4).text(), QStringLiteral("00"));
    EXPECT_EQ(captions(Group::Default, 4), QStringList(8, kZero));
}

// The box already holds "00", so setting it again is no change and the change rule does not run.
// Display_Px() has to repaint the captions itself, or the question marks would stay after the
// reply.
TEST_F(ModelTest, AReplyEqualToTheBoxStillRepaintsTheReadPlaceholders)
{
    m_model->Read_Px(family(Group::Direction, 2)); // box "00", captions "?"
    ASSERT_EQ(captions(Group::Direction, 2), QStringList(8, QStringLiteral("?")));
    m_model->Display_Px(family(Group::Direction, 2), QStringLiteral("00"));
    EXPECT_EQ(captions(Group::Direction, 2), QStringList(8, kOut));
    EXPECT_EQ(box(Group::Direction, 2).text(), QStringLiteral("00"));
}

TEST_F(ModelTest, TypingTwoDigitsIntoAPortBoxSetsTheRow)
{
    Control& p0 = box(Group::Direction, 0);
    m_model->Display_Px(family(Group::Direction, 0), QStringLiteral("3C"));

    // Entering and clicking empties the box for typing, but the flags keep 3C.
    m_model->BoxEnter(p0);
    m_model->BoxClick(p0);
    EXPECT_EQ(p0.text(), QString());
    EXPECT_EQ(m_model->bits().pack(Group::Direction, 0), 0x3C);

    // BoxTyped() gets the whole text of the box, not the last key. One digit is upper-cased and
    // shown, and the flags wait for the second.
    m_model->BoxTyped(p0, QStringLiteral("f"));
    EXPECT_EQ(p0.text(), QStringLiteral("F"));
    EXPECT_EQ(m_model->bits().pack(Group::Direction, 0), 0x3C);

    m_model->BoxTyped(p0, QStringLiteral("F0"));
    EXPECT_EQ(p0.text(), QStringLiteral("F0"));
    // F0 gives four IN and then four OUT, so captions() lists bit 7 first.
    EXPECT_EQ(captions(Group::Direction, 0), (QStringList{kIn, kIn, kIn, kIn, kOut, kOut, kOut, kOut}));

    // With two digits in the box, leaving it has nothing to restore.
    m_model->BoxExit(p0);
    EXPECT_EQ(p0.text(), QStringLiteral("F0"));
    EXPECT_EQ(m_model->bits().pack(Group::Direction, 0), 0xF0);
}

TEST_F(ModelTest, TypedLettersAreUpperCasedAndNonHexCountsAsZero)
{
    Control& p0 = box(Group::Direction, 0);
    m_model->BoxEnter(p0);
    m_model->BoxTyped(p0, QStringLiteral("g"));
    m_model->BoxTyped(p0, QStringLiteral("g1"));
    // The g counts as 0, so "g1" becomes 01: bit 0 reads IN and the seven captions before it read
    // OUT.
    EXPECT_EQ(p0.text(), QStringLiteral("01"));
    EXPECT_EQ(bit(Group::Direction, 0, 0).text(), kIn);
    EXPECT_EQ(captions(Group::Direction, 0).mid(0, 7), QStringList(7, kOut));

    // The ID box follows the same typing rule, though it has no captions: "1g" becomes 10.
    Control& id = m_model->IDDisplay();
    m_model->BoxEnter(id);
    m_model->BoxTyped(id, QStringLiteral("1g"));
    EXPECT_EQ(id.text(), QStringLiteral("10"));
    m_model->BoxTyped(id, QStringLiteral("ab"));
    EXPECT_EQ(id.text(), QStringLiteral("AB"));
}

TEST_F(ModelTest, ASecondClickInABoxEmptiesItAgainAndKeepsTheFlags)
{
    Control& p1 = box(Group::Default, 1);
    m_model->Display_Px(family(Group::Default, 1), QStringLiteral("5A"));
    m_model->BoxEnter(p1);
    m_model->BoxTyped(p1, QStringLiteral("7"));
    // The click drops the single typed 7. The flags still hold 5A, so the byte is not lost.
    m_model->BoxClick(p1);
    EXPECT_EQ(p1.text(), QString());
    EXPECT_EQ(m_model->bits().pack(Group::Default, 1), 0x5A);
}

namespace {

// One visit to a box, from the text it held to the text it must show after leaving. An empty port
// box falls back to its flags, here 00, while an empty ID has no flags behind it and falls back to
// 01.
struct ExitCase {
    const char* what;
    const char* box;     // a port box or IDDisplay
    const char* held;    // two digits shown before, or "" for an empty box
    const char* typed;   // what the user typed after entering ("" = nothing)
    const char* after;   // text after leaving the box
};

// A stray click or one digit restores the byte; two digits are taken as typed.
const std::vector<ExitCase> kExitCases{
    {"click and leave a direction box", "P1_DIR", "3C", "", "3C"},
    {"one digit in a default box", "P2_DEF", "A5", "7", "A5"},
    {"two digits in a port box", "P4_DIR", "A5", "c3", "C3"},
    {"click and leave an empty port box", "P0_DIR", "", "", "00"},
    {"click and leave the ID", "IDDisplay", "1A", "", "1A"},
    {"one digit in the ID", "IDDisplay", "1A", "7", "1A"},
    {"two digits in the ID", "IDDisplay", "1A", "2b", "2B"},
    {"click and leave an empty ID", "IDDisplay", "", "", "01"},
    {"one digit in an empty ID", "IDDisplay", "", "7", "01"},
};

} // namespace

TEST_F(ModelTest, LeavingABoxWithoutTwoDigitsRestoresItsByte)
{
    // The rows share one model, so each sets up its own starting state and must not count on the
    // one before.
    for (const ExitCase& c : kExitCases) {
        SCOPED_TRACE(c.what);
        Control& control = *m_model->find(QString::fromLatin1(c.box));
        // Finds the family by its box name. -1 means the ID box, which has no flags or captions to
        // check.
        const int familyIndex = [&] {
            for (const ByteFamily& f : byteFamilies()) {
                if (f.boxName() == QLatin1String(c.box))
                    return f.index();
            }
            return -1;
        }();
        if (familyIndex >= 0) {
            const ByteFamily& f = byteFamilies()[familyIndex];
            // Brings the flags to a known 00 first. A row with an empty box then has a definite
            // byte to restore.
            m_model->Display_Px(f, QStringLiteral("00"));
            if (*c.held)
                m_model->Display_Px(f, QString::fromLatin1(c.held));
            else
                control.setText(QString()); // cleared window: the flags stay 00
        } else {
            // The ID has no reply to display, so its text is set directly.
            control.setText(QString::fromLatin1(c.held));
        }

        // The same order as a mouse click into the box: entering comes first, then the click
        // empties it.
        m_model->BoxEnter(control);
        m_model->BoxClick(control);
        if (*c.typed)
            m_model->BoxTyped(control, QString::fromLatin1(c.typed));
        m_model->BoxExit(control);

        EXPECT_EQ(control.text(), QString::fromLatin1(c.after));
        if (familyIndex >= 0) {
            const ByteFamily& f = byteFamilies()[familyIndex];
            // The flags must agree with the box: after typing c3 both hold C3, and bit 0 of the
            // row reads IN.
            EXPECT_EQ(m_model->bits().pack(f.group, f.port), HexStr2ToByte(QString::fromLatin1(c.after)));
            EXPECT_EQ(bit(f.group, f.port, 0).text(),
                      bitCaption(f.group, HexStr2ToByte(QString::fromLatin1(c.after)) & 1));
        }
    }
}

TEST_F(ModelTest, ClickAfterClearWorksOnTheOldFlags)
{
    m_model->Display_Px(family(Group::Direction, 1), QStringLiteral("3C"));
    m_model->ClosePortClick(); // blanks captions and boxes, keeps the flags
    ASSERT_EQ(box(Group::Direction, 1).text(), QString());
    ASSERT_EQ(bit(Group::Direction, 1, 3).text(), QString());

    // Clearing the window took the texts but not the flags, so the click works on 3C: without bit
    // 3 (08) that is 34. The box and the whole row come back, not just the clicked caption.
    m_model->BitClick(family(Group::Direction, 1), 3);
    EXPECT_EQ(box(Group::Direction, 1).text(), QStringLiteral("34"));
    EXPECT_EQ(captions(Group::Direction, 1), (QStringList{kOut, kOut, kIn, kIn, kOut, kIn, kOut, kOut}));
}

TEST_F(ModelTest, ChangeRuleRunsOnlyWhenTheTextReallyChanges)
{
    Control& p2 = box(Group::Direction, 2);
    m_model->Display_Px(family(Group::Direction, 2), QStringLiteral("F0"));
    int changes = 0;
    // Connected after Display_Px(), so the change to "F0" made there is not counted.
    QObject::connect(&p2, &Control::textChanged, [&] { ++changes; });
    // Setting an equal text emits no signal. The rule's own write-back relies on this to come to
    // an end.
    p2.setText(QStringLiteral("F0"));
    EXPECT_EQ(changes, 0);
    // "f0" changes the text, the rule writes "F0" back once, and "F0" converts to itself.
    p2.setText(QStringLiteral("f0"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(p2.text(), QStringLiteral("F0"));
}
