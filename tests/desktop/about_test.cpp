// Help > About in both windows: the last menu, and a box with the build's version, the licence
// and the real path of the program's settings file.
#include "setup/filemenu.h"
#include "tests/support/configdir.h"
#include "tests/support/fakeserialport.h"
#include "version.h"
#include "widgets/aboutbox.h"
#include "widgets/desktopidentity.h"
#include "widgets/programwindow.h"

#include "selftest/mainform.h"
#include "setup/mainform.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace telvora;
using telvora::testing::FakeSerialPort;
using telvora::widgets::ProgramWindow;

namespace {

// One row per program. An empty displayName means the program sets none, and the check for it in
// the box is then left out.
struct Case {
    const char* program;
    const char* displayName;
    // A function rather than a window, because kCases is filled during static initialisation,
    // before SetUp has set the config folder and the application name that the window is tested
    // with.
    std::function<std::unique_ptr<ProgramWindow>()> makeWindow;
};

std::unique_ptr<ProgramWindow> monitorWindow()
{
    return std::make_unique<ProgramWindow>(new selftest::TMainForm(std::make_unique<FakeSerialPort>()));
}

std::unique_ptr<ProgramWindow> setupWindow()
{
    // The static_cast below relies on form() handing back the setup::TMainForm created here.
    auto window = std::make_unique<ProgramWindow>(new setup::TMainForm(std::make_unique<FakeSerialPort>()));
    // A menu the program adds after the shell's own still comes before Help.
    auto* form = static_cast<setup::TMainForm*>(window->form());
    setup::addFileMenu(*window, form->model());
    window->addMenu(QStringLiteral("&View"));
    return window;
}

// Test names show the row, not the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.program;
}

const Case kCases[] = {
    {"telvora-selftest", "Demo Selftest", monitorWindow},
    {"telvora-setup", "", setupWindow},
};

class AboutBox : public ::testing::TestWithParam<Case> {
protected:
    // Runs before the window is made, so that the window and its About box see the private config
    // folder and this row's names.
    void SetUp() override
    {
        telvora::testing::privateConfigHome();
        QCoreApplication::setApplicationName(QLatin1String(GetParam().program));
        QGuiApplication::setApplicationDisplayName(QLatin1String(GetParam().displayName));
    }
    // The display name is process-wide, so it is cleared to keep one row's name out of the tests
    // that follow.
    void TearDown() override { QGuiApplication::setApplicationDisplayName(QString()); }
};

} // namespace

TEST_P(AboutBox, HelpIsLastAndTheBoxNamesVersionLicenceAndSettingsFile)
{
    const QString program = QLatin1String(GetParam().program);
    std::unique_ptr<ProgramWindow> window = GetParam().makeWindow();
    window->show();

    const QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    // Taking the last entry, not searching by title, is what proves that Help comes after the
    // menus added later, such as View in the setup window.
    QMenu* help = menus.last()->menu();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->title(), QStringLiteral("&Help"));
    ASSERT_EQ(help->actions().size(), 1);
    QAction* about = help->actions().first();
    EXPECT_EQ(about->text(), QStringLiteral("&About %1...").arg(program));

    about->trigger();
    // trigger() has returned while the box is still on screen, so the box must not block in a loop
    // of its own. It is found by object name among the window's children.
    auto* box = window->findChild<QMessageBox*>(QStringLiteral("aboutBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About %1").arg(program));

    // For the setup row this is the private config folder followed by /telvora/telvora-setup.conf.
    const QString settingsFile =
        telvora::testing::privateConfigHome() + QStringLiteral("/telvora/%1.conf").arg(program);
    const QString text = box->text();
    EXPECT_TRUE(text.contains(QStringLiteral("<b>%1</b> %2").arg(program, QLatin1String(kVersion))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Licence: MIT"))) << text.toStdString();
    EXPECT_TRUE(text.contains(settingsFile)) << text.toStdString() << " lacks " << settingsFile.toStdString();
    // Tests the first character, which is the terminating zero for the setup row. Searching for an
    // empty string would succeed in any text and prove nothing.
    if (*GetParam().displayName) {
        EXPECT_TRUE(text.contains(QLatin1String(GetParam().displayName))) << text.toStdString();
    }

    // Leaves a picture such as about-telvora-setup.png in the working directory, and fails the
    // test if it cannot be written.
    EXPECT_TRUE(box->grab().save(QStringLiteral("about-%1.png").arg(program)));
    box->accept();
    QTest::qWait(0);
    // Deferred deletion normally waits for control to return to a running event loop, and a test
    // body has none around it. Delivering those events by hand lets the next line see whether the
    // closed box is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChild<QMessageBox*>(QStringLiteral("aboutBox")), nullptr) << "deleted on close";
}

INSTANTIATE_TEST_SUITE_P(BothWindows, AboutBox, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Drops the eight characters of "telvora-". The hyphen has to go
                             // because GoogleTest accepts only letters, digits and underscores in
                             // these names.
                             return std::string(info.param.program).substr(8); // "selftest", "setup"
                         });

TEST(DesktopIdentity, NamesTheEntryAndFallsBackToTheBuiltInIcon)
{
    widgets::setDesktopIdentity(QStringLiteral("io.telvora.Selftest"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("io.telvora.Selftest"));
    // No icon theme here holds our icon: the SVG built into the program is drawn instead.
    const QImage icon = QApplication::windowIcon().pixmap(64, 64).toImage();
    ASSERT_FALSE(icon.isNull()) << "the SVG icon did not load (is the Qt SVG plug-in installed?)";
    // Two points on the middle column of the 64 by 64 image tell a real drawing from a blank or
    // solidly filled one: (32, 4) must be fully transparent and (32, 40) fully opaque.
    EXPECT_EQ(icon.pixelColor(32, 4).alpha(), 0) << "above the module";
    EXPECT_EQ(icon.pixelColor(32, 40).alpha(), 255) << "the module's face";

    // The About box shows it.
    QCoreApplication::setApplicationName(QStringLiteral("telvora-selftest"));
    // The window icon set through setDesktopIdentity has to be in place already, since the box is
    // expected to show it.
    ProgramWindow window(new selftest::TMainForm(std::make_unique<FakeSerialPort>()));
    QMessageBox* box = widgets::showAboutBox(&window);
    EXPECT_FALSE(box->iconPixmap().isNull());
    box->accept();
    // The icon belongs to the whole application, so it is reset for whatever test runs next.
    QApplication::setWindowIcon(QIcon());
}
