// Renders both program windows, connected to the simulated module, with their menus, status
// bar and a few dialogs, in one language:
//     i18n_window_screenshots de doc/screenshots
// writes selftest-de.png, setup-de.png, traffic-de.png, scan-de.png, linesettings-de.png and
// helpmenu-de.png into the folder.
#include "i18n/language.h"
#include "port/systemserialport.h"
#include "selftest/mainform.h"
#include "selftest/programmenus.h"
#include "selftest/scandialog.h"
#include "selftest/sitenames.h"
#include "selftest/startup.h"
#include "setup/mainform.h"
#include "setup/programmenus.h"
#include "setup/startup.h"
#include "sim/module.h"
#include "sim/ptyserver.h"
#include "widgets/linesettingsdialog.h"
#include "widgets/programwindow.h"
#include "windowcore/settings.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace telvora;

namespace {

// Draws the widget as it stands now into a pixmap and writes it, the .png suffix picking the
// format. The folder is not created here, so a missing one ends in the message and false. Nothing
// is thrown or ended, so the caller can go on with the next picture.
bool save(QWidget* widget, const QDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    if (widget->grab().save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is loaded by the QApplication constructor, so the choice has to be in
    // the environment before it. A platform the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings of the user's own stay untouched.
    QTemporaryDir config;
    // Set before the first ProgramSettings is opened. The folder is declared first in main and so
    // is removed last, after every window and settings object is gone.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    // QApplication has already taken its own options, such as -platform, out of argc, so 3 means
    // program, language and folder. The count is tested first, so argv[1] is read only when it is
    // there. The language is set before any window is built.
    if (argc != 3 || !i18n::useLanguage(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: %s en|de|zh_CN <folder>\n", argv[0]);
        return 2;
    }
    const QString language = QString::fromLocal8Bit(argv[1]);
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    QFont font(language == QLatin1String("zh_CN") ? QStringLiteral("WenQuanYi Micro Hei")
                                                  : QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    QApplication::setFont(font);
    bool ok = true;

    {
        QApplication::setApplicationName(selftest::kProgramName);
        QApplication::setApplicationDisplayName(QStringLiteral("Demo Selftest"));
        // Destruction runs backwards through this block: the window goes before the server and
        // module it talks to.
        sim::Module module;
        for (int line : {21, 23, 26, 27, 33, 36, 40})
            module.setInputLevel(line, false);
        sim::PtyServer server(module);
        QString error;
        if (!server.start(&error)) {
            std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
            return 1;
        }
        ProgramSettings settings(selftest::kProgramName);
        LineChoices lines(settings, {});
        auto* form = new selftest::TMainForm(std::make_unique<SystemSerialPort>());
        selftest::Monitor& monitor = form->monitor();
        // The port list holds the simulator's terminal and no real port of this machine.
        monitor.setPortDiscovery([&](QStringList& list) { list = QStringList{server.slavePath()}; });
        widgets::ProgramWindow window(form);
        selftest::SiteNames names(*form, monitor);
        selftest::addProgramCommands(window, *form, settings, lines, names,
                                     [] { return std::make_unique<SystemSerialPort>(); });
        window.show();
        // The same order as by hand: fill the list, choose port and rate, then open.
        monitor.ComboPortDropDown();
        monitor.selectPort(server.slavePath(), true);
        monitor.selectBitRate(9600);
        monitor.OpenPortClick();
        for (const char* out : {"out02", "out05", "out06", "out11", "out18"})
            QTest::mouseClick(form->findChild<QPushButton*>(QLatin1String(out)), Qt::LeftButton);
        // The wait runs the event loop, which a plain sleep would not. 1500 ms leaves room for at
        // least one of the once-a-second updates.
        QTest::qWait(1500); // polls, and the status bar's line once a second
        // The &= calls save each time, even after a failure, where && would skip the remaining
        // pictures.
        ok &= save(&window, folder, QStringLiteral("selftest-%1.png").arg(language));

        window.showTraffic();
        QTest::qWait(700);
        ok &= save(window.trafficWindow(), folder, QStringLiteral("traffic-%1.png").arg(language));

        // popup() returns at once, unlike exec(), so both menus can be open while they are
        // grabbed.
        window.helpMenu()->popup(window.mapToGlobal(QPoint(300, 20)));
        window.languageMenu()->popup(window.mapToGlobal(QPoint(300, 60)));
        QTest::qWait(100);
        ok &= save(window.helpMenu(), folder, QStringLiteral("helpmenu-%1.png").arg(language));
        ok &= save(window.languageMenu(), folder, QStringLiteral("languagemenu-%1.png").arg(language));
        window.languageMenu()->hide();
        window.helpMenu()->hide();

        // The port is released first, as the scan dialog gets the same path and a factory for
        // serial ports of its own.
        monitor.ClosePortClick();
        selftest::ScanDialog scan(
            monitor.portDiscovery(), server.slavePath(), 9600,
            [] { return std::make_unique<SystemSerialPort>(); }, &window);
        scan.show();
        QTest::qWait(50);
        ok &= save(&scan, folder, QStringLiteral("scan-%1.png").arg(language));
        widgets::LineSettingsDialog lineSettings(server.slavePath(), {}, {}, &window);
        lineSettings.show();
        QTest::qWait(50);
        ok &= save(&lineSettings, folder, QStringLiteral("linesettings-%1.png").arg(language));
    }
    {
        QApplication::setApplicationName(setup::kProgramName);
        // The display name is application-wide and would carry over from the first block. Empty,
        // it falls back to the application name.
        QApplication::setApplicationDisplayName(QString());
        sim::Module module(sim::Mode::Setup);
        sim::Configuration configuration;
        configuration.idCode = 0x07;
        configuration.direction = {0x0F, 0x00, 0xF0, 0xFF, 0x3C};
        configuration.powerOnDefault = {0xFF, 0xA5, 0xFF, 0x00, 0xFF};
        // Given to the module before the server starts, so the values are in place when the window
        // reads them.
        module.setConfiguration(configuration);
        sim::PtyServer server(module);
        QString error;
        if (!server.start(&error)) {
            std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
            return 1;
        }
        ProgramSettings settings(setup::kProgramName);
        LineChoices lines(settings, {});
        auto* form = new setup::TMainForm(std::make_unique<SystemSerialPort>());
        setup::SetupModel& model = form->model();
        model.setPortDiscovery([&](QStringList& list) { list = QStringList{server.slavePath()}; });
        widgets::ProgramWindow window(form);
        setup::addProgramCommands(window, *form, settings, lines);
        window.show();
        model.ComboPortDropDown();
        // Index 0 is the simulator, the one entry the discovery above supplies.
        model.ComboPortChange(0);
        model.OpenPortClick();
        // Reading needs the open port; the replies come in during the wait that follows.
        model.ReadConfigClick();
        QTest::qWait(1200);
        ok &= save(&window, folder, QStringLiteral("setup-%1.png").arg(language));
        model.ClosePortClick();
    }
    // 0 when every picture was written, 1 when one failed; a wrong call has already returned 2.
    return ok ? 0 : 1;
}
