/*
 * Drives the setup window against a simulated module over a pseudo-terminal, so requests and
 * replies pass through the operating system's serial port code instead of a fake. The fixture
 * gives the simulator a known configuration, starts the server and makes its terminal the one port
 * the window can discover. The tests then pick that port, open it and compare the widgets with the
 * simulator's own state. One test follows a full read, edit and save; the other has the server
 * stay silent.
 */
#include "tests/setup/windowfixture.h"

#include "port/systemserialport.h"
#include "protocol/frame.h"
#include "sim/module.h"
#include "sim/ptyserver.h"

using namespace telvora;
using namespace telvora::setup;
using namespace telvora::setup::testing;
using telvora::HexStr2ToByte;
namespace sim = telvora::sim;

namespace {

class EndToEndTest : public WindowTest {
protected:
    void SetUp() override
    {
        sim::Configuration config;
        config.idCode = 0x05;
        config.baudIndex = 4;
        config.direction = {0x0F, 0x00, 0xF0, 0xFF, 0x3C};
        config.powerOnDefault = {0xFF, 0xA5, 0xFF, 0x00, 0xFF};
        m_module.setConfiguration(config);
        QString error;
        // A failure here is fatal, and GoogleTest then skips the test body, so no test runs
        // without a server.
        ASSERT_TRUE(m_server.start(&error)) << error.toStdString();
        makeWindow(std::make_unique<telvora::SystemSerialPort>());
        m_form->model().setPortDiscovery([this](QStringList& list) { list = {m_server.slavePath()}; });
    }

    // Must stay declared before m_server, which is constructed from it.
    sim::Module m_module{sim::Mode::Setup};
    sim::PtyServer m_server{m_module};
};

} // namespace

TEST_F(EndToEndTest, ReadEditAndSaveLeaveTheModuleHoldingWhatTheWindowShows)
{
    auto* combo = widget<QComboBox>("ComboPort");
    // Showing the popup is what fills the port list. The Down key then moves from no selection to
    // the first entry, as a user's would.
    combo->showPopup();
    combo->hidePopup();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentText(), m_server.slavePath());

    click(QStringLiteral("OpenPort"));
    ASSERT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    ASSERT_EQ(widget<QLineEdit>("StatusConnect")->text(), QStringLiteral("Connect OK"));
    EXPECT_EQ(widget<QLineEdit>("BiosNameDisplay")->text(), sim::Module::biosName());
    EXPECT_EQ(widget<QLineEdit>("BIOSVersionDisplay")->text(), sim::Module::biosVersion());

    click(QStringLiteral("ReadConfig"));
    EXPECT_EQ(widget<QLineEdit>("IDDisplay")->text(), QStringLiteral("05"));
    EXPECT_EQ(widget<QComboBox>("ComboBaud")->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(widget<QLineEdit>("P5_DIR")->text(), QStringLiteral("3C"));
    EXPECT_EQ(widget<QLineEdit>("P1_DEF")->text(), QStringLiteral("A5"));

    // P2 direction bit 3 turns F0 into F8, and P1 default bit 0 turns A5 into A4.
    click(QStringLiteral("DIR23"));
    click(QStringLiteral("DEF10"));
    auto* id = widget<QLineEdit>("IDDisplay");
    // The click empties the box, so "2b" replaces the old "05" instead of running into its
    // two-character limit.
    QTest::mouseClick(id, Qt::LeftButton);
    QTest::keyClicks(id, QStringLiteral("2b"));
    click(QStringLiteral("SaveConfig"));
    ASSERT_EQ(widget<QLineEdit>("StatusConnect")->text(), QStringLiteral("Connect OK"));

    // A reference into the simulator itself, so the checks see what was stored and not what the
    // window believes.
    const sim::Configuration& stored = m_module.configuration();
    EXPECT_EQ(stored.idCode, 0x2B);
    EXPECT_EQ(stored.direction[2], 0xF8);
    EXPECT_EQ(stored.powerOnDefault[1], 0xA4);
    EXPECT_EQ(stored.idCode, HexStr2ToByte(widget<QLineEdit>("IDDisplay")->text()));
    EXPECT_EQ(stored.baudIndex, widget<QComboBox>("ComboBaud")->currentIndex());
    // Compares all ten port bytes, including the eight left unedited, which the save must carry
    // over unchanged.
    for (const ByteFamily& f : byteFamilies()) {
        const quint8 shown = HexStr2ToByte(widget<QLineEdit>(f.boxName())->text());
        const quint8 held = f.group == Group::Direction ? stored.direction[f.port] : stored.powerOnDefault[f.port];
        EXPECT_EQ(held, shown) << f.boxName().toStdString();
        EXPECT_EQ(widget<QPushButton>(f.buttonName(0))->text(), bitCaption(f.group, held & 1));
    }

    click(QStringLiteral("ClosePort"));
    EXPECT_EQ(widget<QLineEdit>("StatusConnect")->text(), QStringLiteral("Disconnect"));
}

TEST_F(EndToEndTest, ASilentModuleTimesOutOpen)
{
    // Set before the port is opened, because the open itself asks the module for its BIOS data.
    m_server.faults().silent = true;
    m_form->model().setWaitInterval(100);
    m_form->model().ComboPortDropDown();
    m_form->model().ComboPortChange(0);
    click(QStringLiteral("OpenPort"));
    EXPECT_EQ(widget<QLineEdit>("StatusConnect")->text(), QStringLiteral("Time-Out"));
    EXPECT_EQ(widget<QLineEdit>("BiosNameDisplay")->text(), QStringLiteral("Unknown"));
    // The port stays open after the time-out: it can be closed, but reading a configuration is not
    // offered.
    EXPECT_TRUE(widget("ClosePort")->isEnabled());
    EXPECT_FALSE(widget("ReadConfig")->isEnabled());
}
