// The scan dialog on the real serial port against a simulated three-module line.
#include "selftest/scandialog.h"

#include "port/netport.h"
#include "port/systemserialport.h"
#include "sim/module.h"
#include "tests/selftest/simline.h"
#include "tests/support/fakeserialport.h"
#include "tests/support/gatewaystandin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::selftest;
using telvora::testing::SimLine;

namespace {

// Gives each test its own simulated line and a dialog set to it. The dialog is declared after the
// line, so it is destroyed first and the pseudo-terminal outlives the port that uses it.
class ScanDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_line->start(&error)) << qPrintable(error);
        // Discovery adds just ttyUSB9. The line's own path comes in as the current port, and 19200
        // as the current rate, which decides the order of the hits.
        m_dialog = std::make_unique<ScanDialog>([](QStringList& list) { list << QStringLiteral("ttyUSB9"); },
                                                m_line->path(), 19200,
                                                [] { return std::make_unique<SystemSerialPort>(); });
        // The line answers within a few ms: a short patience keeps the test short.
        find<QSpinBox>("scanPatience")->setValue(20);
        // Nobody listens at the other rates (the scanner's own test covers them); they only take time.
        for (const char* rate :
             {"scanRate1200", "scanRate2400", "scanRate4800", "scanRate57600", "scanRate115200"})
            find<QCheckBox>(rate)->setChecked(false);
        m_dialog->show();
    }

    // Looks a widget up by object name. EXPECT is used because gtest's ASSERT macros need a
    // function returning void, so a wrong name is reported here before the caller uses the null
    // pointer.
    template <typename T> T* find(const char* name)
    {
        T* w = m_dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QTableWidget* table() { return find<QTableWidget>("scanHits"); }

    // Runs one whole scan and returns when it has finished. A failed ASSERT leaves just this
    // helper, not the calling test, so the tests assert the row count before they read cells.
    void scan()
    {
        // The spy must exist before the click, or an early finish would be missed.
        QSignalSpy done(&m_dialog->scanner(), &BusScanner::finished);
        QTest::mouseClick(find<QPushButton>("scanStart"), Qt::LeftButton);
        ASSERT_TRUE(done.wait(30000));
    }

    // Collects the texts of one row from left to right, to compare with a whole expected list.
    // Each cell needs an item, because item() returns null for an empty one.
    QStringList row(int r)
    {
        QStringList texts;
        for (int c = 0; c < table()->columnCount(); ++c)
            texts << table()->item(r, c)->text();
        return texts;
    }

    // The events go to the viewport because an item view takes its mouse input there, and
    // visualItemRect() is in viewport coordinates too.
    void doubleClick(int r)
    {
        const QRect rect = table()->visualItemRect(table()->item(r, 0));
        // A double click is a click and a second press: QTest::mouseDClick sends only the second half.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    std::unique_ptr<SimLine> m_line = SimLine::threeModules();
    std::unique_ptr<ScanDialog> m_dialog;
};

} // namespace

// The three modules answer at three different rates. The current rate is scanned first, then 9600
// and 38400 in rising order.
TEST_F(ScanDialogTest, RowsOfTheModulesThatAnswered)
{
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Scan bus"));
    scan();
    ASSERT_EQ(table()->rowCount(), 3);
    const QString name = sim::Module::biosName();
    const QString version = sim::Module::biosVersion();
    // 19200 is the current rate, so 05 comes first.
    EXPECT_EQ(row(0), (QStringList{"05", "19200", name, version}));
    // This is the third module of the line, configured as 09. In setup mode it shows up at 9600
    // without an address.
    EXPECT_EQ(row(1), (QStringList{"A module in setup mode", "9600", name, version}));
    EXPECT_EQ(row(2), (QStringList{"17", "38400", name, version}));
    EXPECT_TRUE(find<QPushButton>("scanStart")->isEnabled());
}

TEST_F(ScanDialogTest, DoubleClickOnAModuleChoosesItsRateAndAddress)
{
    scan();
    ASSERT_EQ(table()->rowCount(), 3);
    QSignalSpy chosen(m_dialog.get(), &ScanDialog::chosen);

    // Row 1 is the module in setup mode: the double click must neither emit chosen nor close the
    // dialog.
    doubleClick(1);
    EXPECT_TRUE(chosen.isEmpty()) << "a module in setup mode has no address to use";
    EXPECT_TRUE(m_dialog->isVisible());

    doubleClick(2);
    // ASSERT, because first() on an empty spy would be invalid.
    ASSERT_EQ(chosen.size(), 1);
    // The signal carries the rate as a number and the address as two-digit text, the same pair
    // that chosenRate() and chosenAddress() return afterwards.
    EXPECT_EQ(chosen.first(), (QVariantList{38400, QStringLiteral("17")}));
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->chosenRate(), 38400);
    EXPECT_EQ(m_dialog->chosenAddress(), QStringLiteral("17"));
}

TEST_F(ScanDialogTest, EnterOnAModuleChoosesIt)
{
    scan();
    ASSERT_EQ(table()->rowCount(), 3);
    QSignalSpy chosen(m_dialog.get(), &ScanDialog::chosen);
    // Created after scan(), so the rates of the first scan do not count. Return in a QDialog can
    // also press a default button, and a start button pressed that way would show up here as a new
    // rate.
    QSignalSpy restarted(&m_dialog->scanner(), &BusScanner::rateStarted);
    table()->setFocus();
    table()->setCurrentCell(0, 0);
    QTest::keyClick(table(), Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first(), (QVariantList{19200, QStringLiteral("05")}));
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(restarted.isEmpty()) << "Enter starts no scan";
}

// One button has two roles: the first press ends a running scan and leaves the dialog open, the
// second press, with no scan running, rejects the dialog.
TEST_F(ScanDialogTest, CancelStopsTheScanThenClosesTheDialog)
{
    QSignalSpy done(&m_dialog->scanner(), &BusScanner::finished);
    QTest::mouseClick(find<QPushButton>("scanStart"), Qt::LeftButton);
    ASSERT_TRUE(m_dialog->scanner().isRunning());
    // Runs the event loop for a moment, so that the cancel hits a scan already under way and not
    // one that was just requested.
    QTest::qWait(50);
    QTest::mouseClick(find<QPushButton>("scanCancel"), Qt::LeftButton);
    // There is no wait before this check: finished has to be emitted during the click itself.
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.first().at(0).value<BusScanner::Outcome>(), BusScanner::Outcome::Cancelled);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_TRUE(find<QPushButton>("scanStart")->isEnabled());

    QTest::mouseClick(find<QPushButton>("scanCancel"), Qt::LeftButton);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
}

TEST_F(ScanDialogTest, ThePatienceFieldIsTheScansPatience)
{
    auto* patience = find<QSpinBox>("scanPatience");
    // The fixture has already set its own dialog to 20, so the default is read from a fresh dialog
    // that has no port.
    EXPECT_EQ(
        ScanDialog([](QStringList&) {}, QString(), 9600, [] { return std::make_unique<SystemSerialPort>(); })
            .findChild<QSpinBox*>(QStringLiteral("scanPatience"))
            ->value(),
        BusScanner::kDefaultPatienceMs);
    // 350 differs from the fixture's 20, so the scanner can have it from the field alone.
    patience->setValue(350);
    QTest::mouseClick(find<QPushButton>("scanStart"), Qt::LeftButton);
    ASSERT_TRUE(m_dialog->scanner().isRunning());
    EXPECT_EQ(m_dialog->scanner().patienceMs(), 350);
    EXPECT_FALSE(patience->isEnabled()) << "fixed while the scan runs";
    // Cancelling through the scanner, not the button, must unlock the field as well.
    m_dialog->scanner().cancel();
    EXPECT_TRUE(patience->isEnabled());
}

TEST(ScanDialogGateway, ARawTcpGatewayIsScannedAtItsOwnRateAndTheDialogSaysSo)
{
    const QString gateway = QStringLiteral("tcp://127.0.0.1:4001");
    ScanDialog dialog([&](QStringList& list) { list << gateway; }, gateway, 19200,
                      [] { return std::make_unique<telvora::testing::FakeSerialPort>(); });
    QSignalSpy started(&dialog.scanner(), &BusScanner::rateStarted);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("scanStart")), Qt::LeftButton);
    ASSERT_TRUE(dialog.scanner().isRunning());
    // No rate box is changed in this test, yet the total is 1 x 32 probes: for such a port the
    // current rate replaces the ticked ones.
    EXPECT_EQ(dialog.scanner().total(), 32) << "one rate, 32 addresses";
    // The first rate starts from the event loop after the click has returned, hence the wait.
    ASSERT_TRUE(started.wait(5000));
    EXPECT_EQ(started.first().first().toInt(), 19200);
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("scanStatus"))
                    ->text()
                    .contains(QStringLiteral("a raw TCP gateway keeps its own rate: 19200 bit/s only")))
        << qPrintable(dialog.findChild<QLabel*>(QStringLiteral("scanStatus"))->text());
    dialog.scanner().cancel();
}

// With RFC 2217 the client asks the gateway for a line rate, so a rate can be refused. The scan
// must go on with the other rates and name the refused one in the final status.
TEST(ScanDialogGateway, ARateTheGatewayRefusesIsNamedAtTheEnd)
{
    telvora::testing::GatewayStandIn gw(telvora::testing::GatewayStandIn::Mode::Rfc2217);
    gw.refusedRates = {1200};
    ScanDialog dialog([&](QStringList& list) { list << gw.name(); }, gw.name(), 9600,
                      [] { return std::make_unique<NetworkPort>(); });
    dialog.findChild<QSpinBox*>(QStringLiteral("scanPatience"))->setValue(20);
    // Leaves two rates in play: 1200, ticked below and refused, and 9600, the dialog's current
    // rate, whose box is not touched.
    for (const char* rate : {"scanRate2400", "scanRate4800", "scanRate19200", "scanRate38400", "scanRate57600",
                             "scanRate115200"})
        dialog.findChild<QCheckBox*>(QLatin1String(rate))->setChecked(false);
    dialog.findChild<QCheckBox*>(QStringLiteral("scanRate1200"))->setChecked(true);
    QSignalSpy done(&dialog.scanner(), &BusScanner::finished);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("scanStart")), Qt::LeftButton);
    ASSERT_TRUE(done.wait(30000));
    const QString status = dialog.findChild<QLabel*>(QStringLiteral("scanStatus"))->text();
    // The answer comes from 9600, so the refusal did not end the scan.
    EXPECT_TRUE(status.startsWith("One module answered.")) << qPrintable(status);
    EXPECT_TRUE(status.endsWith("The gateway refuses 1200 bit/s: not scanned.")) << qPrintable(status);
}

TEST_F(ScanDialogTest, PortListPreselectsTheCurrentPort)
{
    auto* port = find<QComboBox>("scanPort");
    // The path is not among the discovered names, so the dialog has to list and select the current
    // port itself, next to what discovery found.
    EXPECT_EQ(port->currentText(), m_line->path());
    EXPECT_NE(port->findText(QStringLiteral("ttyUSB9")), -1);
}

// The window's Scan bus... command: what the scan sends and hears is in the monitor's traffic.
TEST(ScanBusCommand, TheScanIsRecordedInTheMonitorsTraffic)
{
    auto line = SimLine::threeModules();
    QString error;
    ASSERT_TRUE(line->start(&error)) << qPrintable(error);
    Monitor monitor(std::make_unique<SystemSerialPort>());
    monitor.FormCreate();
    // The list is replaced, not extended, so the simulated line is sure to be entry 0.
    monitor.setPortDiscovery([&](QStringList& list) { list = QStringList{line->path()}; });
    // The drop-down runs the discovery and fills the list, so it must come before entry 0 is
    // selected.
    monitor.ComboPortDropDown();
    monitor.ComboPortChange(0);
    monitor.ComboBaudChange(4, QStringLiteral("19200"));
    QWidget window;
    QMenu menu;
    // The scan gets its own port from the factory, while the monitor's port is never opened here.
    // The dialog becomes a child of `window`, which is how it is found below.
    QAction* scanBus = addScanBusCommand(
        &menu, monitor, [] { return std::make_unique<SystemSerialPort>(); }, &window);
    scanBus->trigger();
    auto* dialog = window.findChild<ScanDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Leaves 19200 as the one ticked rate, so module 05 is the one module that can answer: 17
    // listens at 38400 and the setup-mode one at 9600.
    for (QCheckBox* rate : dialog->findChildren<QCheckBox*>())
        rate->setChecked(rate->objectName() == QLatin1String("scanRate19200"));
    dialog->findChild<QSpinBox*>(QStringLiteral("scanPatience"))->setValue(20);
    QSignalSpy done(&dialog->scanner(), &BusScanner::finished);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("scanStart")), Qt::LeftButton);
    ASSERT_TRUE(done.wait(30000));

    // Keeps the received frames and drops what was sent. The first four characters are the reply's
    // address part, such as "*05:", and the decoded text follows after a space.
    QStringList heard;
    for (qsizetype i = 0; i < monitor.recorder().size(); ++i) {
        const traffic::Entry& e = monitor.recorder().at(i);
        if (e.kind == traffic::Kind::Frame && !e.sent)
            heard << e.text.left(4) + ' ' + e.decoded;
    }
    const QString bios = "BIOS: " + sim::Module::biosName() + ' ' + sim::Module::biosVersion();
    EXPECT_EQ(heard, (QStringList{"*05: " + bios, "*05: " + bios})) << "module 05 read twice";
    EXPECT_GE(monitor.recorder().size(), 32) << "a probe for each address";
}
