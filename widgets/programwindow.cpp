/*
 * Wraps a program's form in a main window with menus, a status bar and traffic recording. The
 * constructor builds the Port and Help menus; the bind methods tie menu actions to the settings,
 * and attachTraffic() adds the health bar, the log command and the traffic view. showTraffic() and
 * saveSessionLog() do nothing while m_recorder is null. Settings and recorder are not copied, so
 * they must outlive the window. Quit goes through close(), so it takes the same path through
 * closeEvent() as the window's own close button.
 */
#include "widgets/programwindow.h"

#include "i18n/language.h"
#include "widgets/aboutbox.h"
#include "widgets/linkstatusbar.h"
#include "widgets/trafficmodel.h"
#include "widgets/windowparts.h"
#include "windowcore/settings.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>

namespace telvora::widgets {

ProgramWindow::ProgramWindow(QWidget* form, QWidget* parent) : QMainWindow(parent), m_form(form)
{
    setObjectName(QStringLiteral("ProgramWindow"));
    setCentralWidget(m_form);
    setWindowTitle(m_form->windowTitle());
    // The title was copied once above; this keeps the shell's title in step when the form changes
    // its own.
    connect(m_form, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);

    m_portMenu = menuBar()->addMenu(tr("&Port"));
    m_portMenu->setObjectName(QStringLiteral("portMenu"));
    m_reconnect = m_portMenu->addAction(tr("&Reconnect automatically"));
    m_reconnect->setObjectName(QStringLiteral("reconnectAction"));
    m_reconnect->setCheckable(true);
    m_reconnect->setChecked(true);
    m_portMenu->addSeparator();
    m_quit = m_portMenu->addAction(tr("&Quit"));
    m_quit->setObjectName(QStringLiteral("quitAction"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Application-wide, so Ctrl+Q also works while another window of the program, such as the
    // traffic window, has the focus.
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_quit, &QAction::triggered, this, &QWidget::close);
    m_helpMenu = addHelpMenu(*this);

    // The form keeps its fixed size; the shell grows by whatever bars it gets.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Applies the stored value by hand before connecting: setChecked() emits nothing when the state is
// already the same, and the stored value need not be written back. Later toggles are applied
// first, then saved.
void ProgramWindow::bindReconnectSetting(ProgramSettings& settings, const std::function<void(bool)>& apply)
{
    m_reconnect->setChecked(settings.autoReconnect());
    apply(m_reconnect->isChecked());
    connect(m_reconnect, &QAction::toggled, this, [&settings, apply](bool on) {
        apply(on);
        settings.setAutoReconnect(on);
    });
}

void ProgramWindow::bindLanguageSetting(ProgramSettings& settings)
{
    m_languageMenu = new QMenu(tr("&Language"), m_helpMenu);
    m_languageMenu->setObjectName(QStringLiteral("languageMenu"));
    // Puts the language menu first and a separator after it: a help menu holding only About
    // becomes Language, separator, About. value(0) gives null for an empty menu, and inserting
    // before null appends.
    m_helpMenu->insertMenu(m_helpMenu->actions().value(0), m_languageMenu);
    m_helpMenu->insertSeparator(m_helpMenu->actions().value(1));
    auto* group = new QActionGroup(m_languageMenu);
    const QString chosen = i18n::supportedLanguage(settings.language());
    const auto add = [&](const QString& code, const QString& text) {
        QAction* action = m_languageMenu->addAction(text);
        action->setObjectName(QStringLiteral("language_%1").arg(code));
        action->setData(code);
        action->setCheckable(true);
        action->setChecked(code == chosen);
        group->addAction(action);
    };
    add(QStringLiteral("system"), tr("System default"));
    m_languageMenu->addSeparator();
    // Each in its own words: a reader of it finds it whatever the window speaks now.
    for (const i18n::Language& language : i18n::languages())
        add(language.code, language.nativeName);
    // If the chosen code matches no entry, the first one, System default, is checked, so the group
    // starts with a selection.
    if (!group->checkedAction())
        group->actions().constFirst()->setChecked(true);
    connect(group, &QActionGroup::triggered, this, [this, &settings](QAction* action) {
        const QString code = action->data().toString();
        // The group also reports a click on the entry already checked. An empty stored language
        // counts as "system", so picking System default then neither writes the setting nor shows
        // the message.
        if (code == settings.language() || (code == QLatin1String("system") && settings.language().isEmpty()))
            return;
        settings.rememberLanguage(code);
        auto* box = new QMessageBox(QMessageBox::Information, tr("Language"),
                                    tr("The language changes when the program is started again."),
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("languageChangedBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}

QMenu* ProgramWindow::addMenu(const QString& title)
{
    return addMenuBeforeHelp(*this, title);
}

// Made on first call and placed left of Port; later calls return the same menu, so several callers
// can add to it.
QMenu* ProgramWindow::fileMenu()
{
    if (!m_fileMenu) {
        m_fileMenu = new QMenu(tr("&File"), this);
        m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
        menuBar()->insertMenu(m_portMenu->menuAction(), m_fileMenu);
    }
    return m_fileMenu;
}

void ProgramWindow::attachTraffic(traffic::Recorder& recorder, const QString& programName, TrafficOptions options)
{
    m_recorder = &recorder;
    m_programName = programName;
    // Guarantees a callable showError, so saveSessionLog() can call it without a test. A handler
    // given by the caller is kept.
    if (!options.window.showError) {
        options.window.showError = [this](const QString& text) { showErrorBox(this, windowTitle(), text); };
    }
    m_trafficOptions = std::move(options);

    // From here on the options are read from the member, since `options` has been moved from.
    m_statusBar = new LinkStatusBar(recorder, m_trafficOptions.healthIntervalMs, this);
    setStatusBar(m_statusBar);

    QMenu* file = fileMenu();
    if (!file->isEmpty())
        file->addSeparator();
    m_saveSessionLog = file->addAction(tr("Save session &log..."));
    m_saveSessionLog->setObjectName(QStringLiteral("saveSessionLogAction"));
    connect(m_saveSessionLog, &QAction::triggered, this, [this] {
        askForLogFile(this, tr("Save session log"), m_trafficOptions.window.nativeDialogs,
                      [this](const QString& file) { saveSessionLog(file); });
    });

    m_viewMenu = new QMenu(tr("&View"), this);
    m_viewMenu->setObjectName(QStringLiteral("viewMenu"));
    // Inserted before Port like the File menu, which already exists by now, so the order is File,
    // View, Port.
    menuBar()->insertMenu(m_portMenu->menuAction(), m_viewMenu);
    m_traffic = m_viewMenu->addAction(tr("&Traffic"));
    m_traffic->setObjectName(QStringLiteral("trafficAction"));
    m_traffic->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(m_traffic, &QAction::triggered, this, &ProgramWindow::showTraffic);
}

void ProgramWindow::showTraffic()
{
    if (!m_recorder)
        return;
    if (!m_trafficWindow) {
        // Made on first use: until then nothing follows the ring.
        m_trafficWindow = new TrafficWindow(*m_recorder, m_programName, m_trafficOptions.window, this);
        // Beside the program's window, not over it.
        const QRect frame = frameGeometry();
        // Places the window 8 pixels right of the frame on creation only; when it is shown again
        // it stays where the user moved it.
        m_trafficWindow->move(frame.topRight() + QPoint(8, 0));
    }
    m_trafficWindow->show();
    m_trafficWindow->raise();
    m_trafficWindow->activateWindow();
}

// Writes every entry the recorder gives to `path`. A failed write is reported through showError;
// with no recorder it returns false without a message.
bool ProgramWindow::saveSessionLog(const QString& path)
{
    if (!m_recorder)
        return false;
    QString error;
    if (traffic::writeLog(path, traffic::allEntries(*m_recorder), &error))
        return true;
    m_trafficOptions.window.showError(error);
    return false;
}

void ProgramWindow::closeEvent(QCloseEvent* event)
{
    // The form ends every wait on its close; without that a running handler keeps the program.
    m_form->close();
    QMainWindow::closeEvent(event);
    // Follows the program's window only when the close was accepted; a refused close leaves the
    // traffic window open.
    if (event->isAccepted() && m_trafficWindow)
        m_trafficWindow->close();
}

// Centres the window at its first show, when the frame can be measured with its bars; m_centred
// keeps later shows from undoing the user's placement. A 400 by 300 frame in a free area of 1920
// by 1040 starting at 0,0 goes to 760,370.
void ProgramWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_centred && screen()) {
        m_centred = true;
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace telvora::widgets
