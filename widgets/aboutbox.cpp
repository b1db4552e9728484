/*
 * Builds the About box and the Help menu that opens it, and places other menus in front of Help.
 * The menus find each other through an object name: addHelpMenu() sets it and addMenuBeforeHelp()
 * looks it up, so Help has to be added first for the order to hold.
 */
#include "widgets/aboutbox.h"

#include "version.h"
#include "windowcore/settings.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace telvora::widgets {

namespace {

const QString kHelpMenuName = QStringLiteral("helpMenu");

QMenu* helpMenuOf(QMainWindow& window)
{
    // Null when addHelpMenu() has not run for this window. The name, unlike the title, does not
    // change with the language.
    return window.menuBar()->findChild<QMenu*>(kHelpMenuName, Qt::FindDirectChildrenOnly);
}

} // namespace

QString aboutText()
{
    const QString program = QCoreApplication::applicationName();
    const QString display = QGuiApplication::applicationDisplayName();
    QString heading = QStringLiteral("<b>%1</b> %2").arg(program.toHtmlEscaped(), QLatin1String(kVersion));
    // Qt gives the application name when no display name is set, so the second heading line
    // appears only when the two differ.
    if (display != program)
        heading = QStringLiteral("<b>%1</b><br>%2").arg(display.toHtmlEscaped(), heading);
    // One arg() call fills all the places at once, so a "%1" inside the settings path is not taken
    // for a placeholder. Names and path are escaped because the box shows rich text.
    return QStringLiteral("<p>%1</p><p>%2<br>%3</p><p>%4<br><tt>%5</tt></p>")
        .arg(heading, QCoreApplication::translate("AboutBox", "Tools for TELVORA RS485 remote I/O modules."),
             QCoreApplication::translate("AboutBox", "Licence: MIT"),
             QCoreApplication::translate("AboutBox", "Settings are kept in:"),
             ProgramSettings(program).fileName().toHtmlEscaped());
}

QMessageBox* showAboutBox(QWidget* parent)
{
    const QString title =
        QCoreApplication::translate("AboutBox", "About %1").arg(QCoreApplication::applicationName());
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, aboutText(), QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setTextFormat(Qt::RichText);
    box->setTextInteractionFlags(Qt::TextBrowserInteraction);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        box->setIconPixmap(icon.pixmap(64, 64));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once, without waiting for the user. As the box deletes itself on close, a caller
    // must not keep the pointer beyond that.
    box->open();
    return box;
}

QMenu* addHelpMenu(QMainWindow& window)
{
    QMenu* help = window.menuBar()->addMenu(QCoreApplication::translate("AboutBox", "&Help"));
    help->setObjectName(kHelpMenuName);
    QAction* about = help->addAction(
        QCoreApplication::translate("AboutBox", "&About %1...").arg(QCoreApplication::applicationName()));
    about->setObjectName(QStringLiteral("aboutAction"));
    // On macOS this role moves the action to the application menu.
    about->setMenuRole(QAction::AboutRole);
    QObject::connect(about, &QAction::triggered, &window, [&window] { showAboutBox(&window); });
    return help;
}

QMenu* addMenuBeforeHelp(QMainWindow& window, const QString& title)
{
    QMenuBar* bar = window.menuBar();
    QMenu* help = helpMenuOf(window);
    if (!help)
        return bar->addMenu(title);
    auto* menu = new QMenu(title, bar);
    // insertMenu() does not take ownership, hence the bar as parent above. Menus added in turn
    // keep their order, each going directly before Help.
    bar->insertMenu(help->menuAction(), menu);
    return menu;
}

} // namespace telvora::widgets
