/*
 * Drives the setup window's model through its click handlers against a simulated port and module,
 * then checks the frames sent, the texts shown and the controls left enabled. A click handler
 * returns only when its chain has ended, so results are read on the next line, and events meant
 * for the middle of a chain are set up beforehand in the port's responder or on a timer. Chains
 * walk the registers in order: 00 BIOS, 01 status, 02 ID, 03 rate, 04 to 08 port directions, 09 to
 * 13 power-on defaults. Calling clearWrites before the step under test keeps earlier frames out of
 * the comparison.
 */
#include "tests/setup/modelfixture.h"

#include "protocol/frame.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace telvora;
using namespace telvora::setup;
using namespace telvora::setup::testing;
using telvora::HexStr2ToByte;

namespace {

// The frames of one full READ CONFIG, without their line ends. The 0 after the colon marks a read,
// and the register number is padded to two decimal digits, so register 4 gives "*04:0,00=00".
QStringList readSequenceFrames()
{
    QStringList out;
    for (int reg = 0; reg <= 13; ++reg)
        out << QStringLiteral("*%1:0,00=00").arg(reg, 2, 10, QLatin1Char('0'));
    return out;
}

// These must be usable again whenever a chain ends with the port still open, whether it finished,
// timed out or was refused.
const char* const kConfigButtons[] = {"ReadConfig", "SaveConfig", "SaveToDefault", "ClosePort"};

} // namespace

TEST_F(ModelTest, AtStartOnlyThePortListIsEnabledAndAPickEnablesOpen)
{
    for (const char* name : {"OpenPort", "ClosePort", "ReadConfig", "SaveConfig", "SaveToDefault", "IDDisplay",
                             "ComboBaud", "StatusConnect", "BiosNameDisplay", "P0_DIR", "P5_DEF", "DIR00", "DEF57"})
        EXPECT_FALSE(m_model->find(name)->enabled()) << name;
    EXPECT_TRUE(m_model->ComboPort().enabled());
    // At start a box holds one blank, not an empty string; closing the port later leaves it truly
    // empty. Saving has to cope with both.
    EXPECT_EQ(box(Group::Direction, 0).text(), QStringLiteral(" "));
    EXPECT_EQ(m_model->ComboBaud().itemIndex(), -1);

    m_model->ComboPortDropDown();
    EXPECT_EQ(m_model->ComboPort().items(), QStringList{"sim0"});
    m_model->ComboPortChange(0);
    EXPECT_TRUE(m_model->OpenPort().enabled());
}

TEST_F(ModelTest, OpenWithAnAnsweringModuleConnectsAt9600)
{
    // A rate of 115200 is picked before opening, to prove that the port opens at 9600 regardless
    // and that connecting clears the selection to -1.
    m_model->ComboBaud().setItemIndex(7);
    connectModule();
    EXPECT_EQ(m_port->portName(), QStringLiteral("sim0"));
    EXPECT_EQ(m_port->baudRate(), 9600);
    EXPECT_EQ(m_model->BiosNameDisplay().text(), sim::Module::biosName());
    EXPECT_EQ(m_model->BIOSVersionDisplay().text(), sim::Module::biosVersion());
    for (const char* name : {"ClosePort", "ReadConfig", "SaveConfig", "SaveToDefault", "IDDisplay", "ComboBaud",
                             "P0_DIR", "P5_DEF", "DIR00", "DEF57"})
        EXPECT_TRUE(m_model->find(name)->enabled()) << name;
    // The displays stay disabled even while connected because they only show replies; the port
    // choice is locked until the port is closed.
    for (const char* name : {"ComboPort", "OpenPort", "StatusDisplay", "BiosNameDisplay"})
        EXPECT_FALSE(m_model->find(name)->enabled()) << name;
    EXPECT_EQ(m_model->StatusDisplay().text(), QString());
    EXPECT_EQ(m_model->IDDisplay().text(), QString());
    EXPECT_EQ(m_model->ComboBaud().itemIndex(), -1);
}

// Opening by hand instead of through connectModule leaves the BIOS read unanswered. The port
// itself is open by then, so Close must be offered, while everything that needs a module stays
// locked.
TEST_F(ModelTest, OpenWithoutAnswerLeavesOnlyCloseAndALateReplyEnablesNothing)
{
    m_model->ComboPortDropDown();
    m_model->ComboPortChange(0);
    m_model->OpenPortClick();
    EXPECT_EQ(m_model->StatusConnect().text(), QStringLiteral("Time-Out"));
    EXPECT_EQ(m_model->BiosNameDisplay().text(), QStringLiteral("Unknown"));
    EXPECT_EQ(m_model->BIOSVersionDisplay().text(), QStringLiteral("Unknown"));
    EXPECT_TRUE(m_model->ClosePort().enabled());
    for (const char* name : {"ComboPort", "OpenPort", "ReadConfig", "SaveConfig", "IDDisplay", "P0_DIR", "DIR00"})
        EXPECT_FALSE(m_model->find(name)->enabled()) << name;

    m_port->feed(m_module.handleFrame("*00:0,00=00\r\n")); // the BIOS reply, too late
    // The late reply still passes through the dispatcher, which updates the text. Enabling the
    // controls belongs to the open sequence, and that has already ended with a time-out, so the
    // texts and the enabled states differ here on purpose.
    EXPECT_EQ(m_model->StatusConnect().text(), QStringLiteral("Connect OK"));
    EXPECT_FALSE(m_model->ReadConfig().enabled());
    EXPECT_FALSE(m_model->find("DIR00")->enabled());
}

// A failed open must stop before the BIOS read: one error message, no frame, and an empty
// connection text rather than "Time-Out". The port list and Open stay enabled so that the user can
// pick again or retry.
TEST_F(ModelTest, AnOpenFailureIsShownAndLeavesOpenAvailable)
{
    m_port->setOpenError(QStringLiteral("Unable to open com port (error code: 2: No such file)"));
    m_model->ComboPortDropDown();
    m_model->ComboPortChange(0);
    m_model->OpenPortClick();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].kind, SetupModel::Message::Error);
    EXPECT_EQ(m_messages[0].text, QStringLiteral("Unable to open com port (error code: 2: No such file)"));
    EXPECT_TRUE(m_port->frames().isEmpty());
    EXPECT_TRUE(m_model->ClosePort().enabled());
    EXPECT_TRUE(m_model->ComboPort().enabled());
    EXPECT_TRUE(m_model->OpenPort().enabled());
    EXPECT_EQ(m_model->StatusConnect().text(), QString());
}

// Texts and bit flags are separate state. Closing empties the boxes and captions but leaves the
// flags, and this shows up once the port is open again.
TEST_F(ModelTest, CloseBlanksTheWindowKeepsTheFlagsAndOpenWorksAgain)
{
    connectModule();
    m_model->ReadConfigClick();
    m_model->ClosePortClick();
    EXPECT_FALSE(m_port->isOpen());
    EXPECT_EQ(m_model->StatusConnect().text(), QStringLiteral("Disconnect"));
    EXPECT_EQ(box(Group::Direction, 2).text(), QString());
    EXPECT_EQ(bit(Group::Direction, 2, 7).text(), QString());
    EXPECT_FALSE(bit(Group::Direction, 2, 7).enabled());
    EXPECT_TRUE(m_model->ComboPort().enabled());
    EXPECT_TRUE(m_model->OpenPort().enabled());
    EXPECT_FALSE(m_model->ClosePort().enabled());
    // The box is empty, yet the flags still hold the F0 that READ CONFIG brought in for P2
    // direction.
    EXPECT_EQ(m_model->bits().pack(Group::Direction, 2), 0xF0);

    m_model->OpenPortClick();
    EXPECT_EQ(m_model->StatusConnect().text(), QStringLiteral("Connect OK"));
    // The click toggles bit 0 in the kept flags and rebuilds the box from them: F0 becomes F1. Had
    // closing cleared the flags, the box would show 01.
    m_model->BitClick(family(Group::Direction, 2), 0);
    EXPECT_EQ(box(Group::Direction, 2).text(), QStringLiteral("F1"));
}

TEST_F(ModelTest, ReadConfigReadsAllFourteenRegistersIntoTheWindow)
{
    connectModule();
    m_model->ReadConfigClick();
    EXPECT_EQ(sent(), readSequenceFrames());
    EXPECT_EQ(m_model->StatusConnect().text(), QStringLiteral("Connect OK"));
    EXPECT_EQ(m_model->BiosNameDisplay().text(), sim::Module::biosName());
    EXPECT_EQ(m_model->StatusDisplay().text(), QStringLiteral("Ready"));
    EXPECT_EQ(m_model->IDDisplay().text(), QStringLiteral("1A"));
    EXPECT_EQ(m_model->ComboBaud().itemText(), QStringLiteral("9600"));
    // Indexed by ByteFamily::index(): five direction bytes for P0, P1, P2, P4 and P5, then five
    // default bytes in the same port order. Port index 3 therefore means P4, whose default is the
    // 81 at position 8.
    const QStringList expected{"3C", "00", "F0", "FF", "FF", "FF", "0F", "FF", "81", "FF"};
    for (const ByteFamily& f : byteFamilies()) {
        EXPECT_EQ(m_model->box(f).text(), expected[f.index()]) << f.boxName().toStdString();
        // The flags are compared as well as the text, since a box could show the right byte while
        // its bits were left behind.
        EXPECT_EQ(m_model->bits().pack(f.group, f.port), HexStr2ToByte(expected[f.index()]));
    }
    // 81 is 1000 0001, so only the two outer buttons show "1". The pattern reads the same from
    // either end and so says nothing about bit order.
    EXPECT_EQ(captions(Group::Default, 3), (QStringList{"\"1\"", "\"0\"", "\"0\"", "\"0\"", "\"0\"", "\"0\"",
                                                        "\"0\"", "\"1\""}));
    for (const char* name : kConfigButtons)
        EXPECT_TRUE(m_model->find(name)->enabled()) << name;
}

// The first, complete read fills the window, so the blanks found after the second one prove that a
// new chain clears old values instead of leaving stale ones beside fresh ones.
TEST_F(ModelTest, ReadConfigStoppingAfterTheIdCodeShowsWhatWasRead)
{
    connectModule();
    m_model->ReadConfigClick();
    m_port->clearWrites();
    // Three answers cover registers 00, 01 and 02. The rate read, register 03, is sent but gets no
    // reply, which makes four frames.
    m_responder.answerOnly(3);

    m_model->ReadConfigClick();
    EXPECT_EQ(sent(), readSequenceFrames().mid(0, 4));
    EXPECT_EQ(m_model->StatusDisplay().text(), QStringLiteral("Ready"));
    EXPECT_EQ(m_model->IDDisplay().text(), QStringLiteral("1A"));
    EXPECT_EQ(m_model->StatusConnect().text(), QStringLiteral("Time-Out"));
    // The BIOS texts were read correctly at the start of this chain, but a time-out overwrites
    // them with "Unknown"; the status and ID already read are kept.
    EXPECT_EQ(m_model->BiosNameDisplay().text(), QStringLiteral("Unknown"));
    EXPECT_EQ(m_model->BIOSVersionDisplay().text(), QStringLiteral("Unknown"));
    EXPECT_EQ(m_model->ComboBaud().itemIndex(), -1);
    for (const ByteFamily& f : byteFamilies()) {
        EXPECT_EQ(m_model->box(f).text(), QString()) << f.boxName().toStdString();
        EXPECT_EQ(m_model->bitButton(f, 5).text(), QString());
    }
    for (const char* name : kConfigButtons)
        EXPECT_TRUE(m_model->find(name)->enabled()) << name;
}

TEST_F(ModelTest, ReadConfigStoppingAtAPortByteShowsItsPlaceholder)
{
    connectModule();
    m_responder.answerOnly(6); // up to P1 direction; P2 direction gets no answer
    m_model->ReadConfigClick();
    // Registers 00 to 05 are answered and 06 is the seventh frame. The chain stops there and does
    // not try 07.
    EXPECT_EQ(sent().size(), 7);
    EXPECT_EQ(box(Group::Direction, 1).text(), QStringLiteral("00"));
    EXPECT_EQ(box(Group::Direction, 0).text(), QStringLiteral("3C"));
    // This 00 is a placeholder set when the read was sent, not a value from the module, which
    // holds F0. Only the "?" captions tell it from the real 00 of P1 above.
    EXPECT_EQ(box(Group::Direction, 2).text(), QStringLiteral("00"));
    EXPECT_EQ(captions(Group::Direction, 2), QStringList(8, QStringLiteral("?")));
    // P4 direction was not asked for, so it is blank rather than marked with "?".
    EXPECT_EQ(box(Group::Direction, 3).text(), QString());
    EXPECT_EQ(captions(Group::Direction, 3), QStringList(8, QString()));
}

// A save is twelve writes, registers 02 to 13, followed by the fourteen reads of a full READ
// CONFIG. In a write the 1 after the colon marks the direction and the value stands before the
// equals sign, as in "*06:1,F0=00".
TEST_F(ModelTest, SaveConfigAfterReadConfigWritesTheReadValuesAndReadsBack)
{
    connectModule();
    m_model->ReadConfigClick();
    m_port->clearWrites();

    m_model->SaveConfigClick();
    const QStringList expected = QStringList{"*02:1,1A=00", "*03:1,03=00", "*04:1,3C=00", "*05:1,00=00",
                                             "*06:1,F0=00", "*07:1,FF=00", "*08:1,FF=00", "*09:1,FF=00",
                                             "*10:1,0F=00", "*11:1,FF=00", "*12:1,81=00", "*13:1,FF=00"} +
                                 readSequenceFrames();
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(m_model->StatusConnect().text(), QStringLiteral("Connect OK"));
    EXPECT_EQ(m_model->box(family(Group::Default, 3)).text(), QStringLiteral("81"));
}

TEST_F(ModelTest, SaveConfigWritesEditedValuesAndABitClickedDuringTheChain)
{
    connectModule();
    m_model->ReadConfigClick();
    m_model->ComboBaud().setItemIndex(7);
    Control& id = m_model->IDDisplay();
    // Enter, type, exit is the path of a real edit. The lower-case "2b" must reach the module as
    // 2B.
    m_model->BoxEnter(id);
    m_model->BoxTyped(id, QStringLiteral("2b"));
    m_model->BoxExit(id);
    Control& p4def = box(Group::Default, 3);
    m_model->BoxEnter(p4def);
    m_model->BoxTyped(p4def, QStringLiteral("c3"));
    m_model->BoxExit(p4def);
    // A click while the ID write is awaited reaches the P2 byte, whose command comes later.
    m_port->setResponder([this](const QByteArray& frame) {
        // The zero timer puts the click off until the chain waits for the reply and processes
        // events; a direct call would run inside the write. Flipping bit 3 turns the P2 byte from
        // F0 into F8.
        if (frame.startsWith("*02:1"))
            QTimer::singleShot(0, m_model.get(), [this] { m_model->BitClick(family(Group::Direction, 2), 3); });
        return m_responder(frame);
    });
    m_port->clearWrites();

    m_model->SaveConfigClick();
    const QStringList frames = sent();
    // Fatal on purpose, because the indexes below would run past the end of a shorter list. Frame
    // n writes register n + 2, so frame 10 is register 12, the P4 default.
    ASSERT_GE(frames.size(), 12);
    EXPECT_EQ(frames[0], QStringLiteral("*02:1,2B=00"));
    EXPECT_EQ(frames[1], QStringLiteral("*03:1,07=00"));
    EXPECT_EQ(frames[4], QStringLiteral("*06:1,F8=00"));
    EXPECT_EQ(frames[10], QStringLiteral("*12:1,C3=00"));
    const sim::Configuration& stored = m_module.configuration();
    EXPECT_EQ(stored.idCode, 0x2B);
    EXPECT_EQ(stored.baudIndex, 7);
    EXPECT_EQ(stored.direction[2], 0xF8);
    EXPECT_EQ(stored.powerOnDefault[3], 0xC3);
    // The box shows the value read back from the module, so the click survived both the write and
    // the read.
    EXPECT_EQ(box(Group::Direction, 2).text(), QStringLiteral("F8"));
    EXPECT_EQ(m_model->ComboBaud().itemText(), QStringLiteral("115200"));
}

// Sets boxes and flags apart and shows that the boxes win: P2 direction goes out as 00 although
// its flag byte is still F0. An empty box and one holding a blank both count as 00.
TEST_F(ModelTest, SaveConfigTakesPortBytesFromTheBoxesNotTheFlags)
{
    connectModule();
    m_model->ReadConfigClick(); // flags now hold 3C 00 F0 FF FF / FF 0F FF 81 FF
    m_model->ClosePortClick();  // boxes emptied, flags kept
    m_model->OpenPortClick();
    // The ID and the rate must be filled in again after reopening, or SAVE CONFIG would refuse to
    // start and send nothing.
    m_model->IDDisplay().setText(QStringLiteral("2B"));
    m_model->ComboBaud().setItemIndex(3);
    box(Group::Default, 3).setText(QStringLiteral(" ")); // one blank, as at start
    box(Group::Direction, 1).setText(QStringLiteral("5A"));
    m_port->clearWrites();

    m_model->SaveConfigClick();
    const QStringList frames = sent();
    ASSERT_GE(frames.size(), 12);
    EXPECT_EQ(frames.mid(0, 12),
              (QStringList{"*02:1,2B=00", "*03:1,03=00", "*04:1,00=00", "*05:1,5A=00", "*06:1,00=00",
                           "*07:1,00=00", "*08:1,00=00", "*09:1,00=00", "*10:1,00=00", "*11:1,00=00",
                           "*12:1,00=00", "*13:1,00=00"}));
}

// A time-out ends the writes at the first silent register, but the window must then show what the
// module really holds, so the fourteen reads still follow: fifteen frames in all.
TEST_F(ModelTest, AnUnansweredWriteStopsTheWritesButTheReadBackRuns)
{
    connectModule();
    m_model->ReadConfigClick();
    m_port->clearWrites();
    m_port->setResponder([this](const QByteArray& frame) {
        // An empty array stands for no reply; every other frame goes on to the normal responder.
        return frame.startsWith("*02:1") ? QByteArray() : m_responder(frame);
    });

    m_model->SaveConfigClick();
    EXPECT_EQ(sent(), QStringList{"*02:1,1A=00"} + readSequenceFrames());
    // The read-back replaced the time-out texts.
    EXPECT_EQ(m_model->StatusConnect().text(), QStringLiteral("Connect OK"));
    EXPECT_EQ(m_model->IDDisplay().text(), QStringLiteral("1A"));
    for (const char* name : kConfigButtons)
        EXPECT_TRUE(m_model->find(name)->enabled()) << name;
}

// This runs straight after connecting, with no ID or rate in the window, because the values are
// fixed and not taken from the controls. The BIOS and status reads come first and must be answered
// before register 02 is written.
TEST_F(ModelTest, SaveToDefaultSendsTheFactorySetUpAndReadsNothingBack)
{
    connectModule();
    m_model->SaveToDefaultClick();
    EXPECT_EQ(sent(), (QStringList{"*00:0,00=00", "*01:0,00=00", "*02:1,01=00", "*03:1,03=00", "*04:1,00=00",
                                   "*05:1,00=00", "*06:1,F0=00", "*07:1,FF=00", "*08:1,FF=00", "*09:1,FF=00",
                                   "*10:1,FF=00", "*11:1,FF=00", "*12:1,FF=00", "*13:1,FF=00"}));
    // Each write's reply is shown like a read.
    EXPECT_EQ(m_model->IDDisplay().text(), QStringLiteral("01"));
    EXPECT_EQ(m_model->ComboBaud().itemText(), QStringLiteral("9600"));
    EXPECT_EQ(box(Group::Direction, 2).text(), QStringLiteral("F0"));
    EXPECT_EQ(box(Group::Default, 0).text(), QStringLiteral("FF"));
    EXPECT_EQ(m_model->StatusDisplay().text(), QStringLiteral("Ready"));
}

TEST_F(ModelTest, SaveToDefaultWithoutAStatusAnswerWritesNothing)
{
    connectModule();
    // The BIOS read is answered and the status read is not. Stopping here keeps a module that has
    // gone quiet from being partly overwritten.
    m_responder.answerOnly(1);
    m_model->SaveToDefaultClick();
    EXPECT_EQ(sent(), (QStringList{"*00:0,00=00", "*01:0,00=00"}));
    EXPECT_EQ(m_model->IDDisplay().text(), QString());
    EXPECT_EQ(box(Group::Direction, 0).text(), QString());
}

// The bit buttons stay usable so that a click can still change a byte whose write is yet to come.
// Boxes and the other controls are locked, which also keeps a second chain from starting, or the
// port from closing, during a wait.
TEST_F(ModelTest, DuringEveryChainTheBitButtonsStayEnabledAndTheRestIsLocked)
{
    const std::pair<const char*, std::function<void()>> chains[] = {
        {"READ CONFIG", [this] { m_model->ReadConfigClick(); }},
        {"SAVE CONFIG", [this] { m_model->SaveConfigClick(); }},
        {"SAVE CONFIG TO DEFAULT", [this] { m_model->SaveToDefaultClick(); }},
    };
    connectModule();
    // SAVE CONFIG needs an ID and a rate, so the window is filled before the loop.
    m_model->ReadConfigClick();
    for (const auto& [what, run] : chains) {
        SCOPED_TRACE(what);
        int checked = 0;
        // The responder runs once for each frame, so the state is checked at every step of the
        // chain and not just at its start.
        m_port->setResponder([&, this](const QByteArray& frame) {
            ++checked;
            for (const ByteFamily& f : byteFamilies()) {
                for (int b = 0; b < kBitCount; ++b)
                    EXPECT_TRUE(m_model->bitButton(f, b).enabled());
                EXPECT_FALSE(m_model->box(f).enabled());
            }
            for (const char* name : {"ReadConfig", "SaveConfig", "SaveToDefault", "ClosePort", "IDDisplay",
                                     "ComboBaud", "OpenPort", "ComboPort"})
                EXPECT_FALSE(m_model->find(name)->enabled()) << name;
            return m_responder(frame);
        });
        run();
        // Without this count the test would pass on a chain that sent nothing and so checked
        // nothing. The shortest of the three sends fourteen frames.
        EXPECT_GE(checked, 12);
        EXPECT_TRUE(m_model->ReadConfig().enabled());
        EXPECT_TRUE(m_model->find("P0_DIR")->enabled());
    }
}

namespace {

// One refused save. The clear flags act after the optional read, since the read would fill the
// fields again.
struct GuardCase {
    const char* what;
    bool readFirst;
    bool clearId;
    bool clearBaud;
    std::vector<const char*> named; // words the message must contain
    // Fields that are filled in, which the message must not report as missing.
    std::vector<const char*> notNamed;
};

// The order matters because the rows share one model. The first needs a window into which nothing
// has been read yet, and the third reads again to restore the rate that the second removed.
const std::vector<GuardCase> kGuardCases{
    {"right after Open", false, false, false, {"Remote ID Code", "Remote Baudrate", "READ CONFIG"}, {}},
    {"rate missing", true, false, true, {"Remote Baudrate", "READ CONFIG"}, {"Remote ID Code"}},
    {"ID missing", true, true, false, {"Remote ID Code", "READ CONFIG"}, {"Remote Baudrate"}},
};

} // namespace

TEST_F(ModelTest, SaveConfigWithoutIdOrRateSendsNothingAndSaysWhatIsMissing)
{
    connectModule();
    for (const GuardCase& c : kGuardCases) {
        SCOPED_TRACE(c.what);
        if (c.readFirst)
            m_model->ReadConfigClick();
        if (c.clearId)
            m_model->IDDisplay().setText(QString());
        if (c.clearBaud)
            m_model->ComboBaud().setItemIndex(-1);
        // Kept to show that a refused save leaves the window alone: this is empty in the first row
        // and F0 after a read.
        const QString p2 = box(Group::Direction, 2).text();
        m_port->clearWrites();
        m_messages.clear();

        m_model->SaveConfigClick();

        EXPECT_TRUE(m_port->frames().isEmpty());
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].kind, SetupModel::Message::Missing);
        for (const char* word : c.named)
            EXPECT_TRUE(m_messages[0].text.contains(QLatin1String(word))) << word;
        for (const char* word : c.notNamed)
            EXPECT_FALSE(m_messages[0].text.contains(QLatin1String(word))) << word;
        EXPECT_EQ(box(Group::Direction, 2).text(), p2);
        EXPECT_TRUE(m_model->SaveConfig().enabled());
        EXPECT_TRUE(m_model->IDDisplay().enabled());
    }
}

// Unlike a missing answer, a write that the port refuses ends the whole chain: one message, no
// further writes and no read-back, which would only fail the same way.
TEST_F(ModelTest, ARefusedWriteIsShownAndEndsTheChainUnlocked)
{
    connectModule();
    m_model->ReadConfigClick();
    m_port->clearWrites();
    m_port->setWriteError(QStringLiteral("WriteFile function failed (error code: 5: I/O error)"));
    m_model->SaveConfigClick();
    EXPECT_TRUE(m_port->frames().isEmpty());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, QStringLiteral("WriteFile function failed (error code: 5: I/O error)"));
    // No read-back after a refused write: the window keeps what it showed.
    EXPECT_EQ(m_model->IDDisplay().text(), QStringLiteral("1A"));
    for (const char* name : kConfigButtons)
        EXPECT_TRUE(m_model->find(name)->enabled()) << name;
}

TEST_F(ModelTest, ADeviceLostDuringAChainDisconnectsTheWindow)
{
    connectModule();
    m_port->setResponder([this](const QByteArray& frame) {
        // The timer delays the loss until the chain is waiting for the rate reply, so the wait
        // itself has to notice it.
        if (frame.startsWith("*03"))
            QTimer::singleShot(0, m_port, [this] { m_port->unplug(QStringLiteral("adapter removed")); });
        return frame.startsWith("*03") ? QByteArray() : m_responder(frame);
    });
    // Long enough that the chain ends because of the loss and not through a time-out, which would
    // leave a different connection text.
    m_model->setWaitInterval(5000);
    m_model->ReadConfigClick();
    // Registers 00 to 03; nothing may be sent once the port is gone.
    EXPECT_EQ(sent().size(), 4);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, QStringLiteral("Connection to sim0 lost: adapter removed"));
    EXPECT_EQ(m_model->StatusConnect().text(), QStringLiteral("Disconnect"));
    EXPECT_FALSE(m_model->ReadConfig().enabled());
    EXPECT_FALSE(m_model->ClosePort().enabled());
    EXPECT_TRUE(m_model->OpenPort().enabled());
}

TEST_F(ModelTest, ShutDownEndsAPendingWaitAtOnce)
{
    connectModule();
    m_responder.silent = true;
    m_model->setWaitInterval(60000);
    // Queued before the click, because ReadConfigClick blocks until its chain ends. With the model
    // as context, the timer is dropped if the model is destroyed first.
    QTimer::singleShot(20, m_model.get(), [this] { m_model->shutDown(); });
    QElapsedTimer clock;
    clock.start();
    m_model->ReadConfigClick();
    // The bound is loose for slow machines yet far below the wait interval, so only a wait that
    // was cut short can pass.
    EXPECT_LT(clock.elapsed(), 5000);
    // Just the BIOS read: ending the wait must end the chain too, not move it on to the next
    // register.
    EXPECT_EQ(sent().size(), 1);
}

TEST_F(ModelTest, NoMessageBoxAfterTheWindowHasClosed)
{
    // A modal box with no window behind it would keep the program from ending.
    connectModule();
    m_responder.silent = true;
    m_model->setWaitInterval(60000);
    // The order is the point: the same unplug reports a lost connection while the window is open,
    // and must stay silent after shutDown.
    QTimer::singleShot(20, m_model.get(), [this] {
        m_model->shutDown();
        m_port->unplug(QStringLiteral("adapter removed"));
    });
    m_model->ReadConfigClick();
    EXPECT_TRUE(m_messages.empty());
}
