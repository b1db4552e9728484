// The monitor's form inside the program window: size, title, the Port menu, and a close that
// ends the running wait.
#include "selftest/mainform.h"
#include "selftest/scandialog.h"
#include "tests/selftest/testmodule.h"
#include "tests/support/configdir.h"
#include "tests/support/fakeserialport.h"
#include "tests/support/moduleresponder.h"
#include "widgets/programwindow.h"
#include "widgets/windowparts.h"
#include "windowcore/settings.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::selftest;
using telvora::testing::FakeSerialPort;
using telvora::widgets::ProgramWindow;

namespace {

// Drives the monitor's form as the program shows it, hosted in a ProgramWindow but talking to a
// FakeSerialPort. Tests act through the window's actions, the form's child widgets or the Monitor
// itself, then check the result on the other side. The port is handed over to the form, so the
// fixture keeps plain pointers to port and form and deletes neither. Those pointers are good only
// while the window and form stand. Several tests depend on nested event loops: a click on Open
// returns only when its wait or error box has ended, so whatever ends it must be scheduled
// beforehand.
class MonitorWindow : public ::testing::Test {
protected:
    MonitorWindow()
    {
        auto port = std::make_unique<FakeSerialPort>();
        // Taken before the move below, which leaves the local unique_ptr null.
        m_port = port.get();
        // The two 60000 ms limits are far longer than a test should run, so a wait that ends early
        // was ended by something other than its timeout.
        m_form = new TMainForm(std::move(port), MonitorIntervals{20, 60000, 60000});
        // A fixed list keeps the tests independent of the machine's serial devices and puts sim0
        // at index 0.
        m_form->monitor().setPortDiscovery(
            [](QStringList& list) { list = QStringList{QStringLiteral("sim0")}; });
        m_window = std::make_unique<ProgramWindow>(m_form);
        m_window->show();
    }

    FakeSerialPort* m_port;
    TMainForm* m_form;
    std::unique_ptr<ProgramWindow> m_window;
};

} // namespace

TEST_F(MonitorWindow, TheFormKeepsItsSizeBelowTheMenuBar)
{
    const QSize form(566, 350);
    EXPECT_EQ(m_form->size(), form);
    const int bar = m_window->menuBar()->height();
    EXPECT_GT(bar, 0);
    // The menu bar's height is added to the form's: with a bar of 22 pixels the window must be 566
    // by 372.
    EXPECT_EQ(m_window->size(), QSize(form.width(), form.height() + bar));
    EXPECT_EQ(m_window->minimumSize(), m_window->maximumSize()) << "fixed size";
    EXPECT_EQ(m_form->geometry().topLeft(), QPoint(0, bar));
    EXPECT_EQ(m_window->windowTitle(), m_form->windowTitle());

    const QString shot = QStringLiteral("selftest-window.png");
    EXPECT_TRUE(m_window->grab().save(shot));
    // popup() returns at once, unlike exec(), so the test can go on; the wait below runs the event
    // loop so that the menu is drawn before it is grabbed.
    m_window->portMenu()->popup(m_window->mapToGlobal(QPoint(0, bar)));
    QTest::qWait(50);
    EXPECT_TRUE(m_window->portMenu()->grab().save(QStringLiteral("selftest-portmenu.png")));
    m_window->portMenu()->hide();
}

TEST_F(MonitorWindow, PortMenuHasReconnectOnByDefaultAndQuitOnCtrlQ)
{
    QStringList texts;
    for (QAction* action : m_window->portMenu()->actions()) {
        // Separators are actions too and would add entries to the list of texts.
        if (!action->isSeparator())
            texts << action->text();
    }
    EXPECT_EQ(texts, QStringList({"&Reconnect automatically", "&Quit"}));
    EXPECT_TRUE(m_window->reconnectAction()->isCheckable());
    EXPECT_TRUE(m_window->reconnectAction()->isChecked());
    EXPECT_EQ(m_window->quitAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    m_window->addMenu(QStringLiteral("&View"));
    // The View menu added above is one of the three.
    EXPECT_EQ(m_window->menuBar()->actions().size(), 3);
    EXPECT_EQ(m_window->size().height(), 350 + m_window->menuBar()->height());
    // A status bar below the form grows the window, not the form.
    m_window->statusBar()->showMessage(QStringLiteral("Connected"));
    // Lets the layout events run, as the window's new height is settled there.
    QTest::qWait(20);
    EXPECT_EQ(m_form->size(), QSize(566, 350));
    EXPECT_EQ(m_window->size().height(),
              350 + m_window->menuBar()->height() + m_window->statusBar()->height());
}

TEST_F(MonitorWindow, QuitDuringAWaitEndsItAndClosesTheWindow)
{
    QComboBox* port = m_form->findChild<QComboBox*>(QStringLiteral("ComboPort"));
    // Dropping the list down comes first because index 0 needs an entry to select.
    m_form->portCombo().showPopup();
    m_form->portCombo().hidePopup();
    port->setCurrentIndex(0);
    m_form->findChild<QComboBox*>(QStringLiteral("ComboBaud"))->setCurrentIndex(3);
    // The module never answers: Open waits up to a minute for the BIOS reply.
    QTimer::singleShot(50, m_window.get(), [this] { m_window->quitAction()->trigger(); });
    QElapsedTimer clock;
    clock.start();
    // The click returns only when the Open handler does, so the clock covers the whole wait. Quit
    // fires after 50 ms from the event loop inside that wait; 500 ms leaves room for a slow
    // machine yet is far below the 60000 ms limit.
    QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("OpenPort")), Qt::LeftButton);
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_TRUE(m_form->monitor().waitControl().isShutDown());
}

TEST_F(MonitorWindow, TheOpenLostBoxSaysWhenTheDeviceIsBack)
{
    QString shown;
    // Queued before the open because OpenPortClick() blocks in the error box. The box's own event
    // loop runs this lambda, and accept() in it lets the click return.
    QTimer::singleShot(0, m_form, [&] {
        emit m_form->monitor().errorBoxNote(Monitor::backText(QStringLiteral("sim0")));
        QMessageBox* box = m_form->openErrorBox();
        // A failed ASSERT leaves only the lambda; the text then stays empty and the check at the
        // end of the test fails as well.
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->grab().save(QStringLiteral("selftest-lostbox.png"));
        box->accept();
    });
    // The window's own box, raised here by an open failure.
    m_port->setOpenError(
        QStringLiteral("Unable to open com port (error code: 2: No such file or directory)"));
    m_form->monitor().selectPort(QStringLiteral("ttyUSB7"), true);
    m_form->monitor().selectBitRate(9600);
    m_form->monitor().OpenPortClick();
    EXPECT_TRUE(shown.endsWith(QLatin1String("\nsim0 is back; polling again."))) << qPrintable(shown);
}

TEST_F(MonitorWindow, ReconnectItemShowsAndKeepsTheRememberedChoice)
{
    // Drops a choice stored by an earlier run, so the test starts from the same state each time.
    telvora::testing::forgetSettings(QStringLiteral("telvora-selftest"));
    ProgramSettings settings(QStringLiteral("telvora-selftest"));
    settings.setAutoReconnect(false);
    // Binding must carry the stored false to both the menu item and the monitor, which the next
    // two checks confirm before anything is clicked.
    m_window->bindReconnectSetting(settings, [this](bool on) { m_form->monitor().setAutoReconnect(on); });
    EXPECT_FALSE(m_window->reconnectAction()->isChecked());
    EXPECT_FALSE(m_form->monitor().autoReconnect());

    m_window->reconnectAction()->trigger();
    EXPECT_TRUE(m_form->monitor().autoReconnect());
    // Read through a new object, so the choice must have reached the store and not just the bound
    // settings object.
    EXPECT_TRUE(ProgramSettings(QStringLiteral("telvora-selftest")).autoReconnect());
}

TEST_F(MonitorWindow, ScanBusClosesTheConnectionAndHandsTheChosenModuleToTheMonitor)
{
    sim::Module module;
    telvora::selftest::testing::prepareModule(module);
    telvora::testing::ModuleResponder responder(module);
    m_port->setResponder([&](const QByteArray& frame) { return responder(frame); });
    Monitor& monitor = m_form->monitor();
    monitor.ComboPortDropDown();
    monitor.ComboPortChange(0);
    monitor.selectBitRate(9600);
    monitor.OpenPortClick();
    ASSERT_TRUE(monitor.form().ClosePort().enabled()) << "connected";

    // The scan gets a factory for ports of its own, so it does not talk through the monitor's
    // m_port.
    QAction* scan = addScanBusCommand(m_window->portMenu(), monitor,
                                      [] { return std::make_unique<FakeSerialPort>(); }, m_window.get());
    EXPECT_EQ(m_window->portMenu()->actions().first(), scan) << "first in the Port menu";
    scan->trigger();
    EXPECT_FALSE(m_port->isOpen()) << "the scan needs the port at other rates";
    EXPECT_TRUE(monitor.form().OpenPort().enabled());
    auto* dialog = m_window->findChild<ScanDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->chosenPort(), QStringLiteral("sim0")) << "starts on the monitor's port";

    // Plays the user's pick by emitting the signal directly; no scan has to find a module at 19200
    // first.
    emit dialog->chosen(19200, QStringLiteral("05"));
    EXPECT_EQ(monitor.selectedPortName(), QStringLiteral("sim0"));
    EXPECT_EQ(monitor.form().ComboBaud().text(), QStringLiteral("19200"));
    EXPECT_EQ(monitor.address(), QStringLiteral("05"));
    dialog->reject();
}
