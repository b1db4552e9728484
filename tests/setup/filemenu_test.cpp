// The File menu of the setup program: its dialogs, driven as a user would, and what they do.
#include "files/configfile.h"
#include "setup/filemenu.h"
#include "setup/mainform.h"
#include "tests/setup/testmodule.h"
#include "tests/support/fakeserialport.h"
#include "tests/support/moduleresponder.h"
#include "tests/support/waitfor.h"
#include "widgets/programwindow.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::setup;
using telvora::setup::testing::fileConfiguration;
using telvora::testing::waitFor;

namespace {

// Puts the form in a complete program window with the File menu added. Messages from the model and
// errors from the menu both land in m_errors, so one check covers both sources.
class FileMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module.setConfiguration(setup::testing::testConfiguration());
        auto port = std::make_unique<telvora::testing::FakeSerialPort>();
        // The form takes over the port on the next line, so this plain pointer is the test's way
        // to script replies and look at frames. It must not be used after the form is gone.
        m_port = port.get();
        m_form = new TMainForm(std::move(port));
        m_form->setMessageBox([this](SetupModel::Message, const QString& text) { m_errors << text; });
        model().setWaitInterval(40);
        model().setPortDiscovery([](QStringList& list) { list = {QStringLiteral("sim0")}; });
        m_window = std::make_unique<widgets::ProgramWindow>(m_form);
        m_menu = addFileMenu(*m_window, model(), {false, [this](const QString& text) { m_errors << text; }});
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    SetupModel& model() { return m_form->model(); }

    // The drop-down has to come first, since it fills the list from which entry 0 is picked. The
    // writes are cleared at the end so that tests count only the frames they cause themselves.
    void connectModule()
    {
        m_port->setResponder([this](const QByteArray& frame) { return m_responder(frame); });
        model().ComboPortDropDown();
        model().ComboPortChange(0);
        model().OpenPortClick();
        ASSERT_EQ(model().StatusConnect().text(), QStringLiteral("Connect OK"));
        m_port->clearWrites();
    }

    /// Triggers `action` as the menu would and answers its file dialog with `file`.
    void chooseFile(QAction* action, const QString& file)
    {
        // Emitted by hand because the items' enabled state is refreshed when the menu is about to
        // show; without it, Compare could still be disabled from before the connection.
        m_menu.menu->aboutToShow();
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        // trigger() returns with the dialog still open, which is why it can be found and answered
        // here without a nested event loop or a timer.
        auto* dialog = m_window->findChild<QFileDialog*>(QStringLiteral("configFileDialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_TRUE(dialog->isVisible());
        dialog->selectFile(file);
        // QFileDialog declares accept() protected, while QDialog has it public. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    }

    QString text(const char* lineEdit) { return m_form->findChild<QLineEdit*>(lineEdit)->text(); }

    QTemporaryDir m_dir;
    telvora::testing::FakeSerialPort* m_port = nullptr;
    // Declared before m_responder, which is constructed from it.
    sim::Module m_module{sim::Mode::Setup};
    telvora::testing::ModuleResponder m_responder{m_module};
    TMainForm* m_form = nullptr;
    std::unique_ptr<widgets::ProgramWindow> m_window;
    FileMenu m_menu;
    QStringList m_errors;
};

} // namespace

// Also fixes the order of the menu bar, File, Port and Help, and checks which items depend on a
// connected module.
TEST_F(FileMenuTest, FileComesBeforePortWithItsThreeItems)
{
    const QList<QAction*> menus = m_window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->menu(), m_menu.menu);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(menus[1]->menu(), m_window->portMenu());
    EXPECT_EQ(menus[2]->text(), QStringLiteral("&Help"));
    QStringList items;
    for (QAction* a : m_menu.menu->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"&Load configuration...", "&Save configuration as...",
                                  "&Compare with module..."}));

    // Compare needs a module; loading and saving do not.
    m_menu.menu->aboutToShow();
    EXPECT_TRUE(m_menu.load->isEnabled());
    EXPECT_TRUE(m_menu.saveAs->isEnabled());
    EXPECT_FALSE(m_menu.compare->isEnabled());
    connectModule();
    // The connection alone is not enough; the signal has to come again before Compare is looked
    // at.
    m_menu.menu->aboutToShow();
    EXPECT_TRUE(m_menu.compare->isEnabled());

    // The window with the menu open, for a look; the menu is a window of its own.
    m_menu.menu->popup(m_window->mapToGlobal(m_window->menuBar()->actionGeometry(menus[0]).bottomLeft()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_menu.menu));
    // Grabbing the window leaves the menu out, so the menu is grabbed separately and painted at
    // its position, converted from screen to window coordinates.
    QPixmap shot = m_window->grab();
    QPainter painter(&shot);
    painter.drawPixmap(m_window->mapFromGlobal(m_menu.menu->pos()), m_menu.menu->grab());
    painter.end();
    EXPECT_TRUE(shot.save(QStringLiteral("setup-file-menu.png")));
    m_menu.menu->hide();
}

TEST_F(FileMenuTest, LoadWhileClosedFillsTheBoxesAndSendsNothing)
{
    const QString file = m_dir.filePath(QStringLiteral("pump.json"));
    ASSERT_TRUE(config::writeConfigFile(file, fileConfiguration(), nullptr));

    chooseFile(m_menu.load, file);
    // Polls instead of checking at once, so the test does not depend on the load finishing inside
    // accept(). The remaining boxes are checked right after the ID appears and must be filled by
    // then.
    ASSERT_TRUE(waitFor([this] { return text("IDDisplay") == QStringLiteral("07"); }, 2000));
    EXPECT_EQ(text("P2_DIR"), QStringLiteral("01"));
    EXPECT_EQ(text("P5_DEF"), QStringLiteral("C3"));
    EXPECT_EQ(model().ComboBaud().itemText(), QStringLiteral("57600"));
    EXPECT_TRUE(m_port->frames().isEmpty());
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
}

TEST_F(FileMenuTest, SaveAsWritesWhatTheWindowShows)
{
    connectModule();
    // Without this read the ID and rate would be empty and the save refused, as the test of the
    // errors shows.
    model().ReadConfigClick();
    const QString file = m_dir.filePath(QStringLiteral("read.json"));

    chooseFile(m_menu.saveAs, file);
    ASSERT_TRUE(waitFor([&file] { return QFileInfo::exists(file); }, 2000));
    QString error;
    // Reading the file back checks the content through the program's own reader, not the exact
    // layout of the text.
    EXPECT_EQ(config::readConfigFile(file, &error), setup::testing::testConfiguration()) << qPrintable(error);
}

TEST_F(FileMenuTest, ErrorsAreShownAndChangeNothing)
{
    // Saving without an ID code or a rate: no dialog at all.
    m_menu.saveAs->trigger();
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors[0].contains(QLatin1String("The Remote ID Code is empty.")))
        << qPrintable(m_errors[0]);
    EXPECT_TRUE(m_errors[0].endsWith(QLatin1String("Nothing was saved.")));
    EXPECT_EQ(m_window->findChild<QFileDialog*>(), nullptr);

    // Loading a file that is no configuration.
    const QString notes = m_dir.filePath(QStringLiteral("notes.json"));
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The format name is the expected one, so it is the version, 3 against a highest known 1, that
    // gets the file refused.
    f.write(R"({"format": "telvora-module-config", "version": 3})");
    f.close();
    // Otherwise the message from the refused save would satisfy the wait below at once.
    m_errors.clear();
    chooseFile(m_menu.load, notes);
    ASSERT_TRUE(waitFor([this] { return !m_errors.isEmpty(); }, 2000));
    EXPECT_EQ(m_errors[0], notes + QStringLiteral(": version: 3 is newer than this program reads (1)"));
    // The box was empty before the load and has to stay so, since a refused file must not be shown
    // in part.
    EXPECT_EQ(text("IDDisplay"), QString());
}

TEST_F(FileMenuTest, CompareReadsTheModuleAndMarksTheDifferences)
{
    connectModule();
    // The file starts as a copy of what the module holds and differs in two fields: 19200 (index
    // 4) against the module's 9600, and P2 direction 0F against F0.
    module::Configuration inFile = setup::testing::testConfiguration();
    inFile.baudIndex = 4;
    inFile.direction[2] = 0x0F;
    const QString file = m_dir.filePath(QStringLiteral("pump.json"));
    ASSERT_TRUE(config::writeConfigFile(file, inFile, nullptr));

    chooseFile(m_menu.compare, file);
    QDialog* dialog = nullptr;
    // Waits longer than the other tests because the module is read before the dialog opens. The
    // lambda stores the pointer it finds, so dialog is set once the wait succeeds.
    ASSERT_TRUE(waitFor(
        [&] { return (dialog = m_window->findChild<QDialog*>(QStringLiteral("compareDialog"))); }, 3000));
    // READ CONFIG ran: the window shows the module.
    EXPECT_EQ(text("P2_DIR"), QStringLiteral("F0"));
    // Counted from the end of connectModule, so these are the frames of the comparison's own read.
    EXPECT_EQ(m_port->frames().size(), 14);

    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("compareTable"));
    ASSERT_NE(table, nullptr);
    // One row per setting: the ID code, the rate and the ten port bytes.
    ASSERT_EQ(table->rowCount(), 12);
    QStringList marked;
    for (int r = 0; r < table->rowCount(); ++r) {
        // Column 3 is filled just for rows that differ. Columns 0 to 2 hold the setting, the
        // file's value and the module's value, which gives "03 Baud rate 19200/9600".
        if (!table->item(r, 3)->text().isEmpty())
            marked << table->item(r, 0)->text() + QLatin1Char(' ') + table->item(r, 1)->text() +
                          QLatin1Char('/') + table->item(r, 2)->text();
    }
    EXPECT_EQ(marked, (QStringList{"03 Baud rate 19200/9600", "06 P2 direction 0F/F0"}));
    // The summary uses the bare file name, although the dialog was given the full path.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("compareSummary"))->text(),
              QStringLiteral("The module differs from pump.json in: Baud rate, P2 direction."));
    EXPECT_TRUE(dialog->grab().save(QStringLiteral("setup-compare.png")));
    dialog->close();
}
