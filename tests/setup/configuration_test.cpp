// Loading a configuration into the window, taking it back out, and SAVE CONFIG's read-back check.
#include "files/configfile.h"
#include "protocol/frame.h"
#include "tests/setup/modelfixture.h"

using namespace telvora;
using namespace telvora::setup;
using namespace telvora::setup::testing;

// Each byte is checked in both places that show it, the hex box and the row of bit buttons, and
// shownConfiguration must then give back the same configuration that went in.
TEST_F(ModelTest, LoadShowsTheConfigurationAsReadConfigWouldAndSendsNothing)
{
    // Both ways: with a module connected and with the port closed.
    for (const bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "connected" : "closed");
        if (connected)
            connectModule();
        else
            m_model->ClosePortClick();
        // Connecting sends frames of its own. Dropping them here makes the isEmpty check below
        // speak for the load alone.
        m_port->clearWrites();
        // The enabled states are noted before the load and compared after it, because filling the
        // controls must not make them usable or unusable in either round.
        QStringList enabledBefore;
        for (const char* name : {"IDDisplay", "ComboBaud", "P0_DIR", "DEF57", "SaveConfig"})
            enabledBefore << (m_model->find(name)->enabled() ? "on" : "off");

        ASSERT_TRUE(m_model->loadConfiguration(fileConfiguration()));

        EXPECT_TRUE(m_port->frames().isEmpty());
        EXPECT_EQ(m_model->IDDisplay().text(), QStringLiteral("07"));
        EXPECT_EQ(m_model->ComboBaud().itemText(), QStringLiteral("57600"));
        // Looked up by f.index(): the five direction bytes come first, then the five power-on
        // defaults, so entry 2 is P2 direction (01) and entry 9 is P5 default (C3).
        const QStringList expected{"0F", "A0", "01", "80", "3C", "55", "A5", "00", "7E", "C3"};
        for (const ByteFamily& f : byteFamilies()) {
            EXPECT_EQ(m_model->box(f).text(), expected[f.index()]) << f.boxName().toStdString();
            // pack builds the byte from the bit buttons, so a load that filled the box but left
            // its row alone fails here.
            EXPECT_EQ(m_model->bits().pack(f.group, f.port), HexStr2ToByte(expected[f.index()]));
        }
        // Captions run from bit 7 down to bit 0. Port index 3 holds 80, so the first reads IN and
        // the other seven OUT. The index is a position, not a port number: 3 stands for P4 and 4
        // for P5.
        EXPECT_EQ(captions(Group::Direction, 3),
                  (QStringList{"IN", "OUT", "OUT", "OUT", "OUT", "OUT", "OUT", "OUT"}));
        EXPECT_EQ(captions(Group::Default, 4),
                  (QStringList{"\"1\"", "\"1\"", "\"0\"", "\"0\"", "\"0\"", "\"0\"", "\"1\"", "\"1\""}));
        QStringList enabledAfter;
        for (const char* name : {"IDDisplay", "ComboBaud", "P0_DIR", "DEF57", "SaveConfig"})
            enabledAfter << (m_model->find(name)->enabled() ? "on" : "off");
        EXPECT_EQ(enabledAfter, enabledBefore);
        EXPECT_EQ(m_model->shownConfiguration(nullptr), fileConfiguration());
    }
}

// No READ CONFIG comes first, so what reaches the module can only stem from the load. The empty
// message list shows that the read-back found no difference.
TEST_F(ModelTest, LoadedConfigurationIsWhatSaveConfigWrites)
{
    connectModule();
    ASSERT_TRUE(m_model->loadConfiguration(fileConfiguration()));
    m_model->SaveConfigClick();
    EXPECT_EQ(m_module.configuration(), fileConfiguration());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ModelTest, ShownConfigurationFollowsEditsAndRefusesWhatIsMissing)
{
    connectModule();
    m_model->ReadConfigClick();
    m_port->clearWrites();
    EXPECT_EQ(m_model->shownConfiguration(nullptr), testConfiguration());

    // The click flips one bit: P1 direction goes from 00 to 80, and the edit shows up without
    // anything being saved.
    m_model->BitClick(family(Group::Direction, 1), 7);
    module::Configuration edited = testConfiguration();
    edited.direction[1] = 0x80;
    EXPECT_EQ(m_model->shownConfiguration(nullptr), edited);

    // Each case damages one field of a complete configuration and gives a part of the text that
    // must name that field.
    const struct {
        const char* what;
        std::function<void()> spoil;
        const char* named;
    } cases[] = {
        {"no ID", [this] { m_model->IDDisplay().setText(QString()); }, "The Remote ID Code is empty."},
        {"no rate", [this] { m_model->ComboBaud().setItemIndex(-1); }, "No Remote Baudrate is selected."},
        {"box being typed", [this] { box(Group::Default, 2).setText(QStringLiteral("F")); },
         "P2 power-on default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading again repairs what the previous case spoiled, so each case has exactly one thing
        // missing.
        ASSERT_TRUE(m_model->loadConfiguration(testConfiguration()));
        c.spoil();
        QString missing;
        EXPECT_FALSE(m_model->shownConfiguration(&missing));
        EXPECT_TRUE(missing.contains(QLatin1String(c.named))) << qPrintable(missing);
    }
    // Covers the bit click, the loads and the refusals together, as the writes were last cleared
    // after READ CONFIG.
    EXPECT_TRUE(m_port->frames().isEmpty());
}

TEST_F(ModelTest, LoadIsRefusedWhileAChainRuns)
{
    connectModule();
    bool refusedDuringChain = false;
    // The responder runs in the middle of READ CONFIG, which makes it the place to try a load
    // while the chain is busy. The frame is still answered afterwards so that the chain can
    // finish.
    m_port->setResponder([this, &refusedDuringChain](const QByteArray& frame) {
        if (frame.startsWith("*06:0"))
            refusedDuringChain = !m_model->loadConfiguration(fileConfiguration());
        return m_responder(frame);
    });
    EXPECT_FALSE(m_model->busy());
    m_model->ReadConfigClick();
    EXPECT_TRUE(refusedDuringChain);
    // Had the load slipped in at register 06, the fields read before it would now hold the file's
    // values.
    EXPECT_EQ(m_model->shownConfiguration(nullptr), testConfiguration());
}

// Walks through the ways a read can fail: a closed port, an answer that cannot be shown, and a
// register that stays silent. Each must return nothing and say why.
TEST_F(ModelTest, ReadModuleConfigurationNeedsAnAnsweringModule)
{
    QString problem;
    EXPECT_FALSE(m_model->readModuleConfiguration(&problem));
    EXPECT_TRUE(problem.contains(QLatin1String("open the port"))) << qPrintable(problem);
    EXPECT_TRUE(m_port->frames().isEmpty());

    connectModule();
    EXPECT_EQ(m_model->readModuleConfiguration(&problem), testConfiguration());

    // A rate index past the list answers, but shows no rate.
    module::Configuration odd = testConfiguration();
    // The rate list has eight entries, 0 to 7, so index 9 selects none and the field counts as
    // missing although the module replied.
    odd.baudIndex = 9;
    m_module.setConfiguration(odd);
    EXPECT_FALSE(m_model->readModuleConfiguration(&problem));
    EXPECT_EQ(problem,
              QStringLiteral("The module's configuration is incomplete:\nNo Remote Baudrate is selected."));
    m_module.setConfiguration(testConfiguration());

    // The last register unanswered: its box reads "00" under "?" buttons, which is no value.
    m_module.setSilentOperations({13});
    EXPECT_FALSE(m_model->readModuleConfiguration(&problem));
    EXPECT_TRUE(problem.contains(QLatin1String("did not answer"))) << qPrintable(problem);
    EXPECT_EQ(box(Group::Default, 4).text(), QStringLiteral("00"));
    QString missing;
    // The text "00" alone would pass for a byte the module had sent, so the refusal cannot rest on
    // the box's text.
    EXPECT_FALSE(m_model->shownConfiguration(&missing));
    EXPECT_EQ(missing, QStringLiteral("The P5 power-on default box holds no byte."));
}

TEST_F(ModelTest, SaveConfigNamesTheRegistersTheModuleDidNotKeep)
{
    connectModule();
    m_model->ReadConfigClick();
    ASSERT_TRUE(m_model->loadConfiguration(fileConfiguration()));
    // This module keeps its own P2 direction and takes P4's default with bit 1 stuck low.
    m_port->setResponder([this](QByteArray frame) {
        if (frame.startsWith("*06:1,"))
            frame.replace(6, 2, "F0");
        // With bit 1 masked out by FD, the written 7E is stored as 7C.
        if (frame.startsWith("*12:1,"))
            frame.replace(
                6, 2, HexByteToStr2(HexStr2ToByte(QString::fromLatin1(frame.mid(6, 2))) & 0xFD).toLatin1());
        return m_responder(frame);
    });
    m_messages.clear();

    m_model->SaveConfigClick();

    // Both differences arrive in a single message, listed in register order.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].kind, SetupModel::Message::Mismatch);
    EXPECT_EQ(m_messages[0].text, QStringLiteral("The module holds other values than SAVE CONFIG wrote:\n"
                                                 "P2 direction: written 01, read back F0\n"
                                                 "P4 power-on default: written 7E, read back 7C"));
}
