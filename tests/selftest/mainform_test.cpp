/*
 * Runs the main window against a simulated module and checks names, layout, fonts and the way from
 * a click to the serial frame and back to the LEDs. The fixture gives the form a fake port whose
 * responder passes frames to the module; tests work the widgets by object name, then read the
 * form, the port and the collected error texts. A port and a rate must be chosen before Open is
 * enabled, and the port list is dropped down first to fill it. The open sequence runs inside the
 * click, so results are checked as soon as it returns.
 */
#include "port/portlist.h"
#include "selftest/mainform.h"
#include "tests/selftest/testmodule.h"
#include "tests/support/fakeserialport.h"
#include "tests/support/moduleresponder.h"
#include "widgets/ledshape.h"
#include "widgets/windowparts.h"

#include <QAccessible>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::selftest;
using telvora::widgets::LedShape;
using telvora::selftest::testing::moveModule;
using telvora::selftest::testing::prepareModule;
using telvora::testing::FakeSerialPort;
using telvora::testing::ModuleResponder;

namespace {

// The port list drops down and closes again: the model refreshes its entries.
void dropDown(widgets::PortComboBox& combo)
{
    combo.showPopup();
    combo.hidePopup();
}

constexpr MonitorIntervals kShort{20, 300, 300};

class MainFormTest : public ::testing::Test {
protected:
    MainFormTest()
    {
        prepareModule(m_module);
        auto port = std::make_unique<FakeSerialPort>();
        // The form takes over the port, so this raw pointer is only for looking at it and holds
        // good only while the form exists.
        m_port = port.get();
        // The module and the responder are declared before m_form and so are destroyed after it,
        // which keeps them alive for frames the form sends.
        m_port->setResponder([this](const QByteArray& frame) { return m_responder(frame); });
        m_form = std::make_unique<TMainForm>(std::move(port), kShort);
        m_form->monitor().setErrorBox([this](const QString& text) { m_errors << text; });
        m_form->monitor().setPortDiscovery([](QStringList& list) {
            // A refresh may pass in a list that already has the entry; adding it again would show
            // sim0 twice.
            if (!list.contains(QStringLiteral("sim0")))
                list << QStringLiteral("sim0");
        });
        m_form->show();
    }

    template <typename T = QWidget> T* find(const QString& name)
    {
        T* w = m_form->findChild<T*>(name);
        // A miss is reported by name as a non-fatal failure and null is still returned, which is
        // why the loops over names follow up with an ASSERT before using the pointer.
        EXPECT_NE(w, nullptr) << qPrintable(name);
        return w;
    }

    void pickPortAndRate(int rateIndex = 3)
    {
        // Dropped down first so that discovery has filled the list; index 0 is then sim0, the port
        // the fixture offers.
        dropDown(m_form->portCombo());
        find<QComboBox>(QStringLiteral("ComboPort"))->setCurrentIndex(0);
        find<QComboBox>(QStringLiteral("ComboBaud"))->setCurrentIndex(rateIndex);
    }

    void clickOpen()
    {
        auto* open = find<QPushButton>(QStringLiteral("OpenPort"));
        // A click on a disabled button does nothing and would go unnoticed. ASSERT returns from
        // this helper only, so the calling test still goes on after the failure.
        ASSERT_TRUE(open->isEnabled());
        QTest::mouseClick(open, Qt::LeftButton);
    }

    sim::Module m_module;
    ModuleResponder m_responder{m_module};
    FakeSerialPort* m_port = nullptr;
    std::unique_ptr<TMainForm> m_form;
    QStringList m_errors;
};

} // namespace

TEST_F(MainFormTest, ControlsCarryTheirNamesCaptionsAndAccessibleNames)
{
    EXPECT_EQ(
        m_form->windowTitle(),
        QStringLiteral("TELVORA I/O (RS485 Control) Demo Selftest Version 1.00a [Update 15/October/2005]"));
    EXPECT_EQ(m_form->size(), QSize(566, 350));
    EXPECT_EQ(m_form->minimumSize(), m_form->maximumSize()) << "not resizable";

    for (int k = 1; k <= kLineCount; ++k) {
        const QString two = QString::asprintf("%02d", k);
        auto* led = find<LedShape>(QStringLiteral("led") + two);
        auto* out = find<QPushButton>(QStringLiteral("out") + two);
        ASSERT_TRUE(led && out);
        EXPECT_EQ(out->text(), two);
        EXPECT_EQ(led->accessibleName(), QStringLiteral("LED ") + two);
        EXPECT_EQ(out->accessibleName(), QStringLiteral("Line ") + two);
        EXPECT_EQ(led->colour(), LedColour::Menu) << "laid out black, unlit once created";
    }
    struct Named {
        const char* name;
        const char* caption; // button text, group title or label text; accessible name too
    };
    const Named named[] = {
        {"OpenPort", "Open"},
        {"ClosePort", "Close"},
        {"SetAllOutput", "SET ALL"},
        {"ResetAllOutput", "RESET ALL"},
        {"GroupBox2", "Output Control and LED STATUS"},
        {"GroupBox3", "Setup Communication Port"},
        {"Label1", "Com Port"},
        {"Label2", "Baudrate"},
        {"Label15", "BIOS Name"},
        {"Label14", "BIOS Version"},
        {"Label4", "Remote Status"},
        {"Label3", "Remote ID Code"},
        {"Label5", "Input \"0\""},
        {"Label6", "Output \"0\""},
    };
    for (const Named& n : named) {
        QWidget* w = find(QLatin1String(n.name));
        ASSERT_NE(w, nullptr);
        QString caption;
        // The caption is a different property for each widget type; a widget of another type
        // leaves it empty and fails the comparison.
        if (auto* b = qobject_cast<QPushButton*>(w))
            caption = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            caption = g->title();
        else if (auto* l = qobject_cast<QLabel*>(w))
            caption = l->text();
        EXPECT_EQ(caption, QLatin1String(n.caption)) << n.name;
        if (!qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(w->accessibleName(), QLatin1String(n.caption)) << n.name;
        }
    }
    // These boxes have no caption of their own, so their accessible name repeats the text of the
    // label that belongs to them, such as Baudrate from Label2.
    const std::pair<const char*, const char*> boxes[] = {
        {"ComboPort", "Com Port"},
        {"ComboBaud", "Baudrate"},
        {"ComboID", "Remote ID Code"},
        {"BiosNameDisplay", "BIOS Name"},
        {"BiosVersionDisplay", "BIOS Version"},
        {"StatusDisplay", "Remote Status"},
    };
    for (const auto& [name, label] : boxes)
        EXPECT_EQ(find(QLatin1String(name))->accessibleName(), QLatin1String(label)) << name;
    for (const char* name : {"GroupBox1", "GroupBox4", "Panel1", "Panel2", "Panel3", "Panel4", "Panel5",
                             "Panel6", "Panel7", "Panel8", "Shape1", "Shape2"}) {
        QWidget* w = find(QLatin1String(name));
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->accessibleName().isEmpty()) << name;
    }
    for (int n = 1; n <= kHeartbeatCount; ++n)
        EXPECT_FALSE(find(heartbeatName(n))->accessibleName().isEmpty());

    auto* baud = find<QComboBox>(QStringLiteral("ComboBaud"));
    EXPECT_EQ(baud->count(), 8);
    // No rate is preselected, so Open stays disabled until the user picks or types one.
    EXPECT_EQ(baud->currentIndex(), -1);
    auto* id = find<QComboBox>(QStringLiteral("ComboID"));
    // Index n holds address n + 1: index 0 is 01 and index 31 is 32.
    EXPECT_EQ(id->count(), 32);
    EXPECT_EQ(id->currentText(), QStringLiteral("01"));
    EXPECT_EQ(id->itemText(31), QStringLiteral("32"));
}

TEST_F(MainFormTest, NothingIsClippedOrOverlapping)
{
    const QList<QWidget*> widgets = m_form->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Widgets named qt_ are made by Qt itself and not laid out by the form. Unnamed ones are
        // skipped too, as a failure could not say which one it means.
        if (!w->isVisibleTo(m_form.get()) || w->objectName().isEmpty() ||
            w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QWidget* parent = w->parentWidget();
        EXPECT_TRUE(parent->rect().contains(w->geometry()))
            << qPrintable(w->objectName()) << " leaves " << qPrintable(parent->objectName());
        const QFontMetrics fm(w->font());
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_LE(fm.horizontalAdvance(l->text()), l->width()) << qPrintable(l->objectName());
        }
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            // The text must leave 4 pixels spare in a button and, below, 16 in a group title: a
            // caption 40 pixels wide needs a button of at least 44.
            EXPECT_LE(fm.horizontalAdvance(b->text()) + 4, b->width()) << qPrintable(b->objectName());
        }
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            EXPECT_LE(fm.horizontalAdvance(g->title()) + 16, g->width()) << qPrintable(g->objectName());
        }
    }
    // Siblings with names never overlap.
    for (QWidget* a : widgets) {
        for (QWidget* b : widgets) {
            // Comparing addresses takes each pair once and leaves out a widget with itself. Both
            // need the same parent, because only then are their geometries in one coordinate
            // system.
            if (a >= b || a->parentWidget() != b->parentWidget() || a->objectName().isEmpty() ||
                b->objectName().isEmpty() || a->objectName().startsWith(QLatin1String("qt_")) ||
                b->objectName().startsWith(QLatin1String("qt_")) || !a->isVisibleTo(m_form.get()) ||
                !b->isVisibleTo(m_form.get()))
                continue;
            // Widgets that merely touch pass: one at x 0 with width 10 covers 0 to 9, so a
            // neighbour may start at 10.
            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                << qPrintable(a->objectName()) << " overlaps " << qPrintable(b->objectName());
        }
    }
    // Bit 0 at the right of its row, each LED above its button.
    EXPECT_GT(find(QStringLiteral("out01"))->x(), find(QStringLiteral("out08"))->x());
    EXPECT_LT(find(QStringLiteral("led07"))->geometry().bottom(), find(QStringLiteral("out07"))->y());
    EXPECT_EQ(find(QStringLiteral("led07"))->x(), find(QStringLiteral("out07"))->x());
    EXPECT_LT(find(QStringLiteral("Panel1"))->y(), find(QStringLiteral("Panel7"))->y());
    EXPECT_LT(find(QStringLiteral("SetAllOutput"))->x(), find(QStringLiteral("ResetAllOutput"))->x());
}

TEST_F(MainFormTest, FontsAndColoursOfTheWindowParts)
{
    struct Case {
        const char* name;
        const char* family;
        int pixels;
        bool bold;
    };
    const Case cases[] = {
        {"MainForm", "MS Sans Serif", 11, false},   {"GroupBox1", "MS Sans Serif", 11, false},
        {"GroupBox4", "MS Sans Serif", 11, false},  {"GroupBox2", "Courier New", 13, true},
        {"Label5", "Courier New", 13, true},        {"out07", "Courier New", 13, true},
        {"GroupBox3", "Courier New", 13, true},     {"Label3", "Courier New", 13, true},
        {"StatusDisplay", "Courier New", 13, true}, {"OpenPort", "Courier New", 13, true},
        {"SetAllOutput", "Courier New", 13, true},  {"ResetAllOutput", "Courier New", 13, true},
        {"Panel8Caption", "Courier New", 15, true},
    };
    for (const Case& c : cases) {
        // findChild looks only below the form and cannot return the form itself, so that name is
        // resolved here.
        QWidget* w =
            QLatin1String(c.name) == QLatin1String("MainForm") ? m_form.get() : find(QLatin1String(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        // family() gives the requested name and not the font the system put in its place, so this
        // holds where the font is not installed. pixelSize() would be -1 for a font sized in
        // points.
        EXPECT_EQ(w->font().family(), QLatin1String(c.family)) << c.name;
        EXPECT_EQ(w->font().pixelSize(), c.pixels) << c.name;
        EXPECT_EQ(w->font().bold(), c.bold) << c.name;
    }
    EXPECT_EQ(find(QStringLiteral("Panel8Caption"))->palette().color(QPalette::WindowText),
              QColor(0xFF, 0, 0));
    EXPECT_EQ(m_form->backgroundRole(), QPalette::Button);
    EXPECT_EQ(find(QStringLiteral("Panel8"))->backgroundRole(), QPalette::Window) << "the unlit colour";
}

TEST_F(MainFormTest, OpenByClickThenSwitchAnOutputFromItsButton)
{
    auto* open = find<QPushButton>(QStringLiteral("OpenPort"));
    EXPECT_FALSE(open->isEnabled());
    pickPortAndRate();
    clickOpen();
    EXPECT_EQ(m_port->portName(), QStringLiteral("sim0"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("BiosNameDisplay"))->text(), sim::Module::biosName());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("StatusDisplay"))->text(), QStringLiteral("Ready"));
    // Opening does not enable the line buttons as a block: out01 stays disabled while out09 can be
    // clicked.
    EXPECT_FALSE(find(QStringLiteral("out01"))->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("out09"))->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("SetAllOutput"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("ComboPort"))->isEnabled());
    EXPECT_EQ(find<LedShape>(QStringLiteral("led13"))->colour(), LedColour::Red);

    auto* led09 = find<LedShape>(QStringLiteral("led09"));
    // Asks the accessibility interface, as a screen reader would, and does so anew on each call,
    // so the text has to follow the LED's colour.
    const auto description = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
    };
    EXPECT_EQ(description(led09), QStringLiteral("unlit"));
    // Drops the frames sent while opening, so the one found below was sent after this point.
    m_port->clearWrites();
    QTest::mouseClick(find<QPushButton>(QStringLiteral("out09")), Qt::LeftButton);
    EXPECT_TRUE(m_port->frames().contains(QStringLiteral("*01:4,09=00\r\n")));
    EXPECT_EQ(led09->colour(), LedColour::Red);
    EXPECT_EQ(description(led09), QStringLiteral("lit red"));

    QTest::mouseClick(find<QPushButton>(QStringLiteral("ClosePort")), Qt::LeftButton);
    EXPECT_FALSE(m_port->isOpen());
    EXPECT_TRUE(find(QStringLiteral("ComboID"))->isEnabled());
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("BiosNameDisplay"))->text().isEmpty());
    // The LED was red just before, so closing must reset it and not leave the last known level on
    // show.
    EXPECT_EQ(led09->colour(), LedColour::Menu);
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(MainFormTest, TypedBitRateStaysAsTypedAndIsUsed)
{
    dropDown(m_form->portCombo());
    find<QComboBox>(QStringLiteral("ComboPort"))->setCurrentIndex(0);
    auto* baud = find<QComboBox>(QStringLiteral("ComboBaud"));
    baud->setFocus();
    // The box starts with no selection, so these keys make up its whole text. Typing alone has to
    // enable Open, which clickOpen asserts, since no list entry is picked.
    QTest::keyClicks(baud, QStringLiteral("14400"));
    EXPECT_EQ(baud->currentText(), QStringLiteral("14400"));
    clickOpen();
    EXPECT_EQ(m_port->baudRate(), 14400);
    EXPECT_EQ(baud->currentText(), QStringLiteral("14400")) << "disabling the box keeps its text";
    QTest::mouseClick(find<QPushButton>(QStringLiteral("ClosePort")), Qt::LeftButton);
    EXPECT_EQ(baud->currentText(), QStringLiteral("14400")) << "enabling it again keeps it too";
    m_port->clearWrites();
    // Opens again without typing, so Open must accept the text that the box has kept.
    clickOpen();
    EXPECT_EQ(m_port->baudRate(), 14400);
}

TEST_F(MainFormTest, AddressPickedInComboIdIsUsed)
{
    pickPortAndRate();
    find<QComboBox>(QStringLiteral("ComboID"))->setCurrentIndex(4);
    // The module needs its new address before the click, because the first frames go out during
    // it. Index 4 chosen above is the entry 05.
    moveModule(m_module, 0x05);
    clickOpen();
    ASSERT_FALSE(m_port->frames().isEmpty());
    EXPECT_EQ(m_port->frames().first(), QStringLiteral("*05:0,00=00\r\n"));
    EXPECT_TRUE(find(QStringLiteral("SetAllOutput"))->isEnabled());
}

TEST_F(MainFormTest, PortDropDownRefreshesAndKeepsTheSelection)
{
    QStringList offered{QStringLiteral("sim0"), QStringLiteral("sim1"), QStringLiteral("ttyUSB0")};
    auto* combo = find<widgets::PortComboBox>(QStringLiteral("ComboPort"));
    // The list is captured by reference, so changing it below changes what the next drop-down
    // finds.
    m_form->monitor().setPortDiscovery([&](QStringList& list) { list = offered; });
    combo->showPopup();
    combo->hidePopup();
    EXPECT_EQ(combo->count(), 3);
    combo->setCurrentIndex(1);
    // With sim0 gone, sim1 moves from index 1 to 0. Keeping the index would select ttyUSB0, so the
    // selection has to follow the name.
    offered.removeFirst();
    dropDown(*combo);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("sim1"));
    // The model follows: with a rate picked, Open takes the port still selected.
    find<QComboBox>(QStringLiteral("ComboBaud"))->setCurrentIndex(3);
    clickOpen();
    EXPECT_EQ(m_port->portName(), QStringLiteral("sim1"));
}

TEST_F(MainFormTest, PortItemsCarryTheirDetailsAndOpenTakesThePortName)
{
    const QString adapter = QStringLiteral("usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0");
    // The second entry shows a device in brackets that is no part of the port name; the open at
    // the end must get the name alone.
    const QStringList items{QStringLiteral("sim0"), adapter + QStringLiteral(" (ttyUSB0)")};
    const QStringList details{QStringLiteral("Virtual port -> /dev/pts/3"),
                              QStringLiteral("Device: /dev/ttyUSB0\nDriver: ftdi_sio")};
    m_form->monitor().setPortDiscovery([&](PortList& list) {
        // Details are keyed by the whole entry text, brackets included, and not by the port name.
        list = items;
        list.details = {{items[0], details[0]}, {items[1], details[1]}};
    });
    auto* combo = find<widgets::PortComboBox>(QStringLiteral("ComboPort"));
    dropDown(*combo);
    ASSERT_EQ(combo->count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(combo->itemData(i, Qt::ToolTipRole).toString(), details[i]);
        EXPECT_EQ(combo->itemData(i, Qt::AccessibleDescriptionRole).toString(), details[i]);
    }
    EXPECT_EQ(combo->toolTip(), QString()) << "nothing picked yet";
    combo->setCurrentIndex(1);
    EXPECT_EQ(combo->toolTip(), items[1] + "\n" + details[1]) << "the whole entry, then its details";
    EXPECT_EQ(combo->accessibleDescription(), details[1]);
    find<QComboBox>(QStringLiteral("ComboBaud"))->setCurrentIndex(3);
    clickOpen();
    EXPECT_EQ(m_port->portName(), adapter);
}

TEST_F(MainFormTest, APortNameWiderThanTheBoxIsWholeInTheTooltip)
{
    const QString gateway = QStringLiteral("rfc2217://gateway-cabinet-3.plant.example:2217");
    m_form->monitor().setPortDiscovery([&](PortList& list) { list = QStringList{QStringLiteral("sim0"), gateway}; });
    auto* combo = find<widgets::PortComboBox>(QStringLiteral("ComboPort"));
    dropDown(*combo);
    combo->setCurrentIndex(1);
    // Makes sure of the premise: if the name fitted the box, the test would say nothing about
    // names that are cut.
    ASSERT_GT(combo->fontMetrics().horizontalAdvance(gateway), combo->width()) << "the name is cut in the box";
    EXPECT_EQ(combo->toolTip(), gateway);
}

TEST_F(MainFormTest, ClosingTheWindowDuringAWaitEndsIt)
{
    // The fixture's form is not used here, and its port goes with it, so m_port must not be
    // touched in this test.
    m_form.reset();
    auto port = std::make_unique<FakeSerialPort>();
    // This port gets no responder, and the last two intervals are 60000 instead of 300, so closing
    // the window can be told from a wait that simply runs out.
    TMainForm form(std::move(port), MonitorIntervals{20, 60000, 60000});
    form.monitor().setErrorBox([](const QString&) {});
    form.monitor().setPortDiscovery([](QStringList& list) { list = QStringList{QStringLiteral("sim0")}; });
    form.show();
    dropDown(form.portCombo());
    form.portCombo().setCurrentIndex(0);
    form.findChild<QComboBox*>(QStringLiteral("ComboBaud"))->setCurrentIndex(3);
    // Set up before the click, because the click does not return until the open sequence is over.
    // The timer fires from the event loop that runs during the wait, and closes the window from
    // there.
    QTimer::singleShot(50, &form, [&] { form.close(); });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("OpenPort")), Qt::LeftButton);
    // The close comes after about 50 ms; a limit of 500 leaves slack for a slow machine and is
    // still far below 60000.
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_FALSE(form.isVisible());
}
