// Port > Line settings...: the dialog's fields, what it remembers per port, and the start
// options that count until it is used.
#include "tests/support/configdir.h"
#include "tests/support/fakeserialport.h"
#include "traffic/traffic.h"
#include "widgets/linesettingsdialog.h"
#include "widgets/linkstatusbar.h"
#include "widgets/programwindow.h"
#include "windowcore/devicelink.h"
#include "windowcore/settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvora;

namespace {

// Follows line settings along their path: option texts are parsed into LineSettings, the dialog
// shows and edits them, LineChoices lays the start options over what ProgramSettings remembers for
// a port, and a menu command joins these steps. The tests that store settings share the name
// kProgram, so each calls forgetSettings before it makes its ProgramSettings; otherwise a port
// kept by one test would show up in the next. The last test also runs a DeviceLink over a fake
// port, to see its notice reach the window.
const QString kProgram = QStringLiteral("linesettings-test");

// Starts from the defaults and lets applyLineOptions fill in the rest. EXPECT_TRUE only records a
// text that does not parse: s is returned all the same and the test goes on with it.
LineSettings parsed(const LineOptionValues& values)
{
    LineSettings s;
    QString error;
    EXPECT_TRUE(applyLineOptions(values, &s, &error)) << error.toStdString();
    return s;
}

} // namespace

TEST(LineSettingsDialog, ShowsTheSettingsAndGivesBackWhatWasPicked)
{
    const LineSettings start = parsed({"kernel", "RTS_DELAY_BEFORE_SEND=3,RX_DURING_TX=1", "on", {}});
    widgets::LineSettingsDialog dialog(QStringLiteral("/dev/ttyAMA0"), start,
                                       QStringLiteral("no RS485 mode in its driver"));
    auto* rs485 = dialog.findChild<QComboBox*>("rs485");
    auto* box = dialog.findChild<QGroupBox*>();
    ASSERT_TRUE(rs485 && box);
    EXPECT_EQ(dialog.settings(), start);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(dialog.findChild<QLabel*>("driver")->text(), "no RS485 mode in its driver");

    // Rows are picked by the number of the enumerator, which works only while the items stand in
    // the order of Rs485Mode; the same holds for EchoMode below.
    rs485->setCurrentIndex(int(Rs485Mode::Off));
    EXPECT_FALSE(box->isEnabled()) << "levels and delays mean nothing with rs485 off";
    rs485->setCurrentIndex(int(Rs485Mode::Rts));
    dialog.findChild<QCheckBox*>("rtsOnSend")->setChecked(false);
    dialog.findChild<QCheckBox*>("rtsAfterSend")->setChecked(true);
    dialog.findChild<QSpinBox*>("delayAfterSend")->setValue(250); // past the ceiling: held at it
    dialog.findChild<QComboBox*>("echo")->setCurrentIndex(int(EchoMode::Off));
    // Fields left alone keep what the dialog started with, here the delay of 3 before sending and
    // RX_DURING_TX=1, while the 250 entered above has become 100.
    EXPECT_EQ(lineSettingsText(dialog.settings()).toStdString(),
              "rs485 rts (RTS_ON_SEND=0,RTS_AFTER_SEND=1,RTS_DELAY_BEFORE_SEND=3,RTS_DELAY_AFTER_SEND=100,"
              "RX_DURING_TX=1), echo off, guard 0 ms");
}

TEST(LineSettingsDialog, NoPortPickedNothingToKeep)
{
    widgets::LineSettingsDialog dialog(QString(), {}, QString());
    EXPECT_EQ(dialog.findChild<QLabel*>("port")->text(), "no port picked");
    // With OK disabled, no settings can be accepted under an empty port name.
    EXPECT_FALSE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
}

TEST(LineChoices, RememberedPerPortWithTheStartOptionsOverThemUntilChosen)
{
    telvora::testing::forgetSettings(kProgram);
    ProgramSettings settings(kProgram);
    const QString usb = QStringLiteral("usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0");
    const QString board = QStringLiteral("/dev/ttyAMA0");
    const LineSettings kernel = parsed({"kernel", "RTS_DELAY_AFTER_SEND=2", {}, {}});
    settings.rememberLineSettings(board, kernel);
    EXPECT_EQ(ProgramSettings(kProgram).lineSettings(board), kernel) << "read back by another instance";
    EXPECT_TRUE(settings.lineSettings(usb).isDefault());

    // Only the echo field of the start options is set. Over the remembered kernel settings it
    // changes the echo alone, and a port with nothing remembered gets it on top of the defaults.
    LineChoices choices(settings, {{}, {}, "off", {}});
    LineSettings expected = kernel;
    expected.echo = EchoMode::Off;
    EXPECT_EQ(choices.forPort(board), expected) << "the start option over the remembered port";
    EXPECT_EQ(choices.forPort(usb).echo, EchoMode::Off);

    // Picked in the dialog: remembered, and the start options no longer count.
    widgets::LineSettingsDialog dialog(usb, choices.forPort(usb), QString());
    dialog.findChild<QComboBox*>("echo")->setCurrentIndex(int(EchoMode::On));
    choices.choose(usb, dialog.settings());
    EXPECT_EQ(choices.forPort(usb).echo, EchoMode::On);
    // The choice was made for the other port, yet the echo from the start options is gone here
    // too: one choice ends them for both.
    EXPECT_EQ(choices.forPort(board), kernel);
    // Back to the defaults: nothing is kept for the port.
    choices.choose(board, {});
    EXPECT_TRUE(settings.lineSettings(board).isDefault());
    // Looks at the stored keys, since isDefault() gives the same answer for a removed entry and
    // for one that holds the defaults. Searching for the last part of the path avoids depending on
    // how its slashes are written in a key.
    EXPECT_FALSE(QSettings(QSettings::NativeFormat, QSettings::UserScope, "telvora", kProgram)
                     .allKeys()
                     .join(' ')
                     .contains("ttyAMA0"));
}

TEST(LineChoices, AnEntryThatDoesNotReadBackCountsAsNone)
{
    telvora::testing::forgetSettings(kProgram);
    {
        // The inner scope destroys raw, which writes its values out before ProgramSettings reads
        // them.
        QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "telvora", kProgram);
        // Four texts, as the options have, but the delay of 900 is far above the 100 at which the
        // dialog stops. The whole entry is dropped, the kernel mode with it.
        raw.setValue("lines/sim0", QStringList{"kernel", "RTS_DELAY_AFTER_SEND=900", "auto", "0"});
        // A single text where the other entry has four: it too counts as none, not as a partly
        // filled entry.
        raw.setValue("lines/sim1", QStringLiteral("kernel"));
    }
    ProgramSettings settings(kProgram);
    EXPECT_TRUE(settings.lineSettings("sim0").isDefault());
    EXPECT_TRUE(settings.lineSettings("sim1").isDefault());
}

TEST(LineSettingsCommand, OpensTheDialogForThePickedPortAndKeepsWhatIsChosen)
{
    telvora::testing::forgetSettings(kProgram);
    ProgramSettings settings(kProgram);
    LineChoices choices(settings, {});
    QWidget parent;
    QMenu menu;
    QString told;
    // The first callback names the port, the second gives the driver text that the dialog shows,
    // and the third has been told the port by the time the dialog is accepted.
    QAction* action = widgets::addLineSettingsCommand(
        &menu, &parent, choices, [] { return QStringLiteral("sim0"); },
        [] { return QStringLiteral("RS485 mode off (RTS_ON_SEND=1)"); },
        [&told](const QString& port) { told = port; });
    // trigger() returns with the dialog still open as a child of parent, so the test can reach its
    // fields; a blocking exec() would never get to the next line.
    action->trigger();
    auto* dialog = parent.findChild<widgets::LineSettingsDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>("driver")->text(), "RS485 mode off (RTS_ON_SEND=1)");
    dialog->findChild<QComboBox*>("rs485")->setCurrentIndex(int(Rs485Mode::Kernel));
    dialog->accept();
    EXPECT_EQ(told, "sim0");
    EXPECT_EQ(settings.lineSettings("sim0").rs485, Rs485Mode::Kernel);
}

TEST(LineSettingsCommand, SitsInThePortMenuAndTheLinksNoticesReachTheStatusBar)
{
    telvora::testing::forgetSettings(kProgram);
    ProgramSettings settings(kProgram);
    LineChoices choices(settings, {});
    widgets::ProgramWindow window(new QWidget);
    traffic::Recorder recorder;
    window.attachTraffic(recorder, QStringLiteral("Traffic"));
    auto fake = std::make_unique<telvora::testing::FakeSerialPort>();
    // Taken before the fake moves into the link, which owns it from then on; the reference is good
    // only as long as the link lives.
    telvora::testing::FakeSerialPort& port = *fake;
    DeviceLink link(std::move(fake));
    widgets::addLineSettings(window, choices, link, [] { return QStringLiteral("sim0"); });
    QStringList texts;
    for (const QAction* a : window.portMenu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("--") : a->text());
    const qsizetype at = texts.indexOf("&Line settings...");
    ASSERT_GE(at, 0) << texts.join(", ").toStdString();
    // value() gives an empty string instead of reading past the end if the command came last.
    EXPECT_EQ(texts.value(at + 1), "--")
        << "above the separator before Quit: " << texts.join(", ").toStdString();
    EXPECT_EQ(texts.constLast(), "&Quit");

    QString error;
    ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
    ASSERT_TRUE(link.SendFrame(QStringLiteral("*01:1,00=00\r\n"), &error));
    // The frame just sent comes back unchanged, which the link takes for an echo.
    port.feed("*01:1,00=00\r\n");
    EXPECT_EQ(window.linkStatusBar()->currentMessage(), "sim0: the adapter echoes what is sent");
}
