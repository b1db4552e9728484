#pragma once

#include "files/configfile.h"

#include <QString>

#include <functional>
#include <vector>

class QAction;
class QDialog;
class QMenu;
class QWidget;

namespace telvora::widgets {
class ProgramWindow;
}

namespace telvora::setup {

class SetupModel;

struct FileMenuOptions {
    /// Off in tests: the toolkit's own dialog can be driven there, a desktop one cannot.
    bool nativeDialogs = true;
    /// Shows an error; the program's error box when empty.
    std::function<void(const QString& text)> showError;
};

struct FileMenu {
    QMenu* menu = nullptr;
    QAction* load = nullptr;
    QAction* saveAs = nullptr;
    QAction* compare = nullptr;
};

/// Adds the File menu before the Port menu: Load configuration..., Save configuration as...
/// and Compare with module.... The file dialogs open without blocking; their work runs once
/// the dialog has closed.
FileMenu addFileMenu(widgets::ProgramWindow& window, SetupModel& model, FileMenuOptions options = {});

/// The comparison of a file with the module, register by register, differences marked.
/// Opens without blocking and deletes itself when closed.
QDialog* showComparison(QWidget* parent, const QString& fileName,
                        const std::vector<config::RegisterDifference>& rows);

} // namespace telvora::setup
