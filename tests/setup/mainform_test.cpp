/*
 * Exercises the setup form through its real widgets, with clicks, key presses and focus changes,
 * while a fake serial port answers from a simulated module. The fixture keeps the wait for replies
 * short and offers a single port. Many tests first open that port and read the configuration, then
 * act on the widgets and compare what these show with the frames sent or with the model. Others
 * look at the form as it starts, at its names, fonts and layout, or at what happens when the
 * window closes or the device disappears. The last test builds a form without the fixture to see
 * its default settings.
 */
#include "tests/setup/windowfixture.h"

#include "port/portlist.h"
#include "protocol/frame.h"
#include "tests/setup/testmodule.h"
#include "tests/support/moduleresponder.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

using namespace telvora;
using namespace telvora::setup;
using namespace telvora::setup::testing;

namespace {

class FakeWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        auto port = std::make_unique<telvora::testing::FakeSerialPort>();
        // Taken before the port is moved into the window, which owns it from then on.
        m_port = port.get();
        m_module.setConfiguration(testConfiguration());
        makeWindow(std::move(port));
        m_form->model().setWaitInterval(40);
        m_form->model().setPortDiscovery([](QStringList& list) { list = {QStringLiteral("sim0")}; });
    }

    // Leaves the window connected and showing testConfiguration(), with the frame log empty. It
    // can be called again after the connection was lost, as the unplug test does for each box.
    void connectAndRead()
    {
        m_port->setResponder([this](const QByteArray& frame) { return m_responder(frame); });
        SetupModel& model = m_form->model();
        model.ComboPortDropDown();
        model.ComboPortChange(0);
        click(QStringLiteral("OpenPort"));
        click(QStringLiteral("ReadConfig"));
        ASSERT_EQ(widget<QLineEdit>("StatusConnect")->text(), QStringLiteral("Connect OK"));
        m_port->clearWrites();
    }

    telvora::testing::FakeSerialPort* m_port = nullptr;
    sim::Module m_module{sim::Mode::Setup};
    telvora::testing::ModuleResponder m_responder{m_module};
};

} // namespace

TEST_F(FakeWindowTest, ControlsCarryTheirNamesCaptionsAndAccessibleNames)
{
    EXPECT_EQ(m_form->windowTitle(), TMainForm::caption());
    EXPECT_EQ(m_form->size(), QSize(714, 350));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(m_form->minimumSize(), m_form->maximumSize());

    for (const ByteFamily& f : byteFamilies()) {
        for (int bit = 0; bit < kBitCount; ++bit) {
            auto* button = widget<QPushButton>(f.buttonName(bit));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->accessibleName(), QStringLiteral("%1 bit %2").arg(f.description()).arg(bit));
        }
        auto* box = widget<QLineEdit>(f.boxName());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->accessibleName(), f.description() + QStringLiteral(" byte"));
        EXPECT_EQ(box->maxLength(), 2);
    }
    // Spelled out once by hand, since the loop above builds names and descriptions from the same
    // ByteFamily. In DIR23 the 2 is the port and the 3 the bit.
    EXPECT_EQ(widget<QPushButton>("DIR23")->accessibleName(), QStringLiteral("P2 direction bit 3"));
    EXPECT_EQ(widget<QPushButton>("DEF42")->accessibleName(), QStringLiteral("P4 power-on default bit 2"));

    const std::pair<const char*, const char*> named[] = {
        {"ComboPort", "Com Port"},           {"StatusConnect", "Connect"},
        {"BiosNameDisplay", "BIOS Name"},    {"BIOSVersionDisplay", "BIOS Version"},
        {"StatusDisplay", "Remote Status"},  {"IDDisplay", "Remote ID Code"},
        {"ComboBaud", "Remote Baudrate"},    {"OpenPort", "Open"},
        {"ClosePort", "Close"},              {"SaveConfig", "SAVE CONFIG"},
        {"ReadConfig", "READ CONFIG"},       {"SaveToDefault", "SAVE CONFIG TO DEFAULT"},
    };
    for (const auto& [name, accessible] : named) {
        QWidget* w = widget(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->accessibleName(), QString::fromLatin1(accessible)) << name;
    }
    for (const auto& [name, title] : {std::pair{"GroupBox1", "Power-on Port Output Default Logic"},
                                      std::pair{"GroupBox2", "Port I/O Direction(0=Output,1=Input)"},
                                      std::pair{"GroupBox3", "Setup Communication Port"},
                                      std::pair{"GroupBox4", "Code Setup and Display"}})
        EXPECT_EQ(widget<QGroupBox>(QString::fromLatin1(name))->title(), QString::fromLatin1(title));
    auto* baud = widget<QComboBox>("ComboBaud");
    ASSERT_EQ(baud->count(), 8);
    EXPECT_EQ(baud->itemText(7), QStringLiteral("115200"));
    // No rate is preselected, so the list does not suggest a value before the module has been
    // read.
    EXPECT_EQ(baud->currentIndex(), -1);
}

TEST_F(FakeWindowTest, AtStartOnlyThePortListIsEnabled)
{
    for (QWidget* w : m_form->findChildren<QWidget*>()) {
        // Labels and group boxes are left out; the rule concerns the controls a user can operate.
        if (qobject_cast<QPushButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) {
            EXPECT_EQ(w->isEnabled(), w->objectName() == QLatin1String("ComboPort")) << w->objectName().toStdString();
        }
    }
}

TEST_F(FakeWindowTest, NothingIsClippedAfterReadConfig)
{
    // Reading first puts real text into the boxes, so the widths are measured with content.
    connectAndRead();
    const QRect client = m_form->rect();
    for (QWidget* w : m_form->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->parentWidget() == nullptr)
            continue;
        const std::string name = w->objectName().toStdString() + " " + w->metaObject()->className();
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << name;
        // Checked a second time in the form's own coordinates, so that nested controls are
        // measured against the window and not just against their group box.
        EXPECT_TRUE(client.contains(QRect(w->mapTo(m_form.get(), QPoint(0, 0)), w->size()))) << name;
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_LE(fm.horizontalAdvance(label->text()), label->width()) << name;
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            // The bit captions change with each click, so a button must have room for OUT and "0"
            // too, whichever caption it shows now.
            for (const QString& text : {button->text(), QStringLiteral("OUT"), QStringLiteral("\"0\"")})
                EXPECT_LE(fm.horizontalAdvance(text) + 6, button->width()) << name;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            EXPECT_LE(fm.horizontalAdvance(edit->text()) + 6, edit->width()) << name;
        }
        if (auto* group = qobject_cast<QGroupBox*>(w)) {
            EXPECT_LE(fm.horizontalAdvance(group->title()) + 10, group->width()) << name;
        }
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Measured with the longest rate and not the selected one, which is 9600 after the
            // read.
            EXPECT_LE(fm.horizontalAdvance(QStringLiteral("115200")) + 30, combo->width()) << name;
        }
    }
    EXPECT_EQ(widget<QLineEdit>("BiosNameDisplay")->text(), sim::Module::biosName());
    EXPECT_EQ(widget<QComboBox>("ComboBaud")->currentText(), QStringLiteral("9600"));
}

TEST_F(FakeWindowTest, TypingIntoABoxUpperCasesKeepsTwoCharactersAndSetsTheRow)
{
    connectAndRead();
    auto* p0 = widget<QLineEdit>("P0_DIR");
    QTest::mouseClick(p0, Qt::LeftButton);
    EXPECT_TRUE(p0->hasFocus());
    EXPECT_EQ(p0->text(), QString());
    // The g still takes up a place and ends as 0. A lone digit is not padded while typing, as the
    // single "5" at the end shows, so "01" does not come from the 1 alone. The byte 01 then makes
    // bit 0 IN and bit 7 OUT.
    QTest::keyClicks(p0, QStringLiteral("g1"));
    EXPECT_EQ(p0->text(), QStringLiteral("01"));
    EXPECT_EQ(widget<QPushButton>("DIR00")->text(), QStringLiteral("IN"));
    EXPECT_EQ(widget<QPushButton>("DIR07")->text(), QStringLiteral("OUT"));

    auto* id = widget<QLineEdit>("IDDisplay");
    QTest::mouseClick(id, Qt::LeftButton);
    // The c is a third character and is dropped, leaving AB.
    QTest::keyClicks(id, QStringLiteral("abc"));
    EXPECT_EQ(id->text(), QStringLiteral("AB"));
    // A second click into the focused box empties it again.
    QTest::mouseClick(id, Qt::LeftButton);
    EXPECT_EQ(id->text(), QString());
    // Leaving the box while it is empty brings back its last complete value, so a stray click
    // costs nothing.
    QTest::keyClick(id, Qt::Key_Tab);
    EXPECT_EQ(id->text(), QStringLiteral("AB"));

    // The right button opens the context menu and is no click into the box.
    QTest::mouseClick(p0, Qt::LeftButton);
    QTest::keyClicks(p0, QStringLiteral("5"));
    QTest::mousePress(p0, Qt::RightButton);
    EXPECT_EQ(p0->text(), QStringLiteral("5"));
}

TEST_F(FakeWindowTest, ABitButtonClickShowsTheByteInItsBox)
{
    connectAndRead(); // P2 direction F0
    // Bit 3 turns F0 into F8. Below, bit 2 turns the P4 default from 81 into 85.
    click(QStringLiteral("DIR23"));
    EXPECT_EQ(widget<QPushButton>("DIR23")->text(), QStringLiteral("IN"));
    EXPECT_EQ(widget<QLineEdit>("P2_DIR")->text(), QStringLiteral("F8"));
    click(QStringLiteral("DEF42"));
    EXPECT_EQ(widget<QLineEdit>("P4_DEF")->text(), QStringLiteral("85"));
}

// A half-typed byte must be withdrawn before SAVE CONFIG collects the values, which depends on the
// box losing focus before the button's handler runs. The test therefore clicks the button in the
// window instead of calling the model.
TEST_F(FakeWindowTest, FocusLeavesABoxBeforeTheClickedButtonsHandlerRuns)
{
    connectAndRead(); // P4 default 81
    auto* p4def = widget<QLineEdit>("P4_DEF");
    QTest::mouseClick(p4def, Qt::LeftButton);
    QTest::keyClicks(p4def, QStringLiteral("7"));
    ASSERT_EQ(p4def->text(), QStringLiteral("7"));
    click(QStringLiteral("SaveConfig"));
    // With the box still holding "7" the byte 70 would have gone out.
    const QStringList frames = m_port->frames();
    // Fatal on purpose, because frames[10] is read next. The writes start at register 02, which
    // puts register 12, the P4 default, at index 10.
    ASSERT_GE(frames.size(), 12);
    EXPECT_EQ(frames[10], QStringLiteral("*12:1,81=00\r\n"));
    EXPECT_EQ(p4def->text(), QStringLiteral("81"));
}

TEST_F(FakeWindowTest, TheDropDownRefreshesThePortListAndAPickEnablesOpen)
{
    m_form->model().setPortDiscovery([](QStringList& list) { list = {"sim0", "ttyUSB0"}; });
    auto* combo = widget<QComboBox>("ComboPort");
    combo->showPopup();
    combo->hidePopup();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("ttyUSB0"));
    // Filling the list does not select anything, so Open stays disabled until the key press below
    // picks an entry.
    EXPECT_FALSE(widget("OpenPort")->isEnabled());
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_TRUE(widget("OpenPort")->isEnabled());
    // The model keeps its own copy of the combo's state, and a pick in the widget has to reach it.
    EXPECT_EQ(m_form->model().ComboPort().itemText(), combo->currentText());
}

TEST_F(FakeWindowTest, PortItemsCarryTheirDetailsAndOpenTakesThePortName)
{
    const QString adapter = QStringLiteral("usb-Silicon_Labs_CP2102_0001-if00-port0");
    const QString item = adapter + QStringLiteral(" (ttyUSB0)");
    const QString details = QStringLiteral("Device: /dev/ttyUSB0\nDriver: cp210x");
    m_form->model().setPortDiscovery([&](PortList& list) {
        // The details are keyed by the full item text, including the part in brackets.
        list = QStringList{item};
        list.details = {{item, details}};
    });
    auto* combo = widget<QComboBox>("ComboPort");
    combo->showPopup();
    combo->hidePopup();
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemData(0, Qt::ToolTipRole).toString(), details);
    EXPECT_EQ(combo->itemData(0, Qt::AccessibleDescriptionRole).toString(), details);
    EXPECT_EQ(combo->toolTip(), QString()) << "nothing picked yet";
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->toolTip(), item + "\n" + details) << "the whole entry, then its details";
    EXPECT_EQ(combo->accessibleDescription(), details);
    click(QStringLiteral("OpenPort"));
    // The bracketed device name is for the reader; the port is opened under the part before it.
    EXPECT_EQ(m_port->portName(), adapter);
}

TEST_F(FakeWindowTest, ClosingTheWindowEndsAPendingWait)
{
    // Far longer than the test may take, so returning in time proves that closing ended the wait.
    m_form->model().setWaitInterval(60000);
    m_form->model().ComboPortDropDown();
    m_form->model().ComboPortChange(0);
    // Has to be set up before the click, which does not return until the wait is over. The timer
    // fires from inside that wait.
    QTimer::singleShot(30, m_form.get(), [this] { m_form->close(); });
    QElapsedTimer clock;
    clock.start();
    click(QStringLiteral("OpenPort"));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(m_form->isVisible());
    // Just the first request went out; nothing more may be sent once the window has closed.
    EXPECT_EQ(m_port->frames(), QStringList{"*00:0,00=00\r\n"});
}

TEST_F(FakeWindowTest, FontsFollowTheirControls)
{
    struct FontCase {
        const char* name;
        int pixelSize;
        bool bold;
    };
    // Bit buttons and the eleven hex boxes have their own fonts; every other text is 13 px bold.
    const FontCase cases[] = {
        {"DIR07", 13, false},         {"DEF50", 13, false},          {"P0_DIR", 12, true},
        {"P5_DEF", 12, true},         {"IDDisplay", 13, true},       {"StatusConnect", 13, true},
        {"BiosNameDisplay", 13, true}, {"BIOSVersionDisplay", 13, true}, {"StatusDisplay", 13, true},
        {"ComboPort", 13, true},      {"ComboBaud", 13, true},       {"OpenPort", 13, true},
        {"SaveToDefault", 13, true},  {"GroupBox2", 13, true},       {"GroupBox1", 15, true},
    };
    for (const FontCase& c : cases) {
        QWidget* w = widget(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        // QFont::family() gives the requested family, so this passes even where Courier New is not
        // installed and another font is drawn.
        EXPECT_EQ(w->font().family(), QStringLiteral("Courier New")) << c.name;
        EXPECT_EQ(w->font().pixelSize(), c.pixelSize) << c.name;
        EXPECT_EQ(w->font().bold(), c.bold) << c.name;
    }
}

TEST_F(FakeWindowTest, ADeviceLostWhileTypingInABoxLeavesTheWindowCleared)
{
    // One direction box, one default box and the ID box. The same window is connected again for
    // each.
    for (const char* name : {"P1_DIR", "P4_DEF", "IDDisplay"}) {
        SCOPED_TRACE(name);
        connectAndRead();
        auto* edit = widget<QLineEdit>(QString::fromLatin1(name));
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("5"));
        // Cleared after connecting, so the single message expected below is the one about the lost
        // device.
        m_messages.clear();

        m_port->unplug(QStringLiteral("adapter removed"));

        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_EQ(widget<QLineEdit>("StatusConnect")->text(), QStringLiteral("Disconnect"));
        EXPECT_FALSE(edit->isEnabled());
        for (const ByteFamily& f : byteFamilies())
            EXPECT_EQ(widget<QLineEdit>(f.boxName())->text(), QString()) << f.boxName().toStdString();
        EXPECT_EQ(widget<QLineEdit>("IDDisplay")->text(), QString());
    }
}

// Does without the fixture, whose SetUp would replace the five seconds with 40 ms.
TEST(SetupWindowAsBuilt, WaitsFiveSecondsForAReplyAndTalksAt9600)
{
    auto port = std::make_unique<telvora::testing::FakeSerialPort>();
    // Stays valid after the move below, since the form then owns the same object.
    telvora::testing::FakeSerialPort& fake = *port;
    TMainForm form(std::move(port));
    // Swallows the messages, so that no box waits for someone to answer it.
    form.setMessageBox([](SetupModel::Message, const QString&) {});
    EXPECT_EQ(form.model().wait().interval(), 5000);
    form.model().setPortDiscovery([](QStringList& list) { list = {QStringLiteral("sim0")}; });
    form.model().ComboPortDropDown();
    form.model().ComboPortChange(0);
    // Shut down first so the BIOS read returns at once instead of waiting its five seconds.
    form.model().shutDown();
    form.model().OpenPortClick();
    EXPECT_EQ(fake.baudRate(), 9600);
    // The request for the BIOS data is sent once and, without a reply, nothing follows it.
    EXPECT_EQ(fake.frames(), QStringList{QStringLiteral("*00:0,00=00\r\n")});
}
