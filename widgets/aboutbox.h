#pragma once

#include <QString>

class QMainWindow;
class QMenu;
class QMessageBox;
class QWidget;

namespace telvora::widgets {

/// The text of Help > About: the program's name and version, its licence and the file its
/// settings are kept in, all of the running application (its name picks the settings file).
QString aboutText();

/// Opens the About box over `parent` (window-modal, deleted on close) and returns it.
QMessageBox* showAboutBox(QWidget* parent);

/// Adds the Help menu with "About <program>..." to the end of `window`'s menu bar.
QMenu* addHelpMenu(QMainWindow& window);

/// Adds a menu titled `title` before the Help menu, so that Help stays last; at the end when
/// the window has no Help menu.
QMenu* addMenuBeforeHelp(QMainWindow& window, const QString& title);

} // namespace telvora::widgets
