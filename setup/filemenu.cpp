/*
 * Adds the load, save and compare commands to the window's File menu and shows the comparison
 * result. Each command opens a non-blocking file dialog whose callback runs from the event loop
 * after the dialog has closed. Loading passes a parsed file to the model, saving takes the
 * configuration the model shows, and comparing reads the file first, then the module, and hands
 * both to the comparison table. Failures end in the one showError callback, which the handlers
 * copy.
 */
#include "setup/filemenu.h"

#include "setup/setupmodel.h"
#include "widgets/programwindow.h"
#include "widgets/windowparts.h"

#include <QAction>
#include <QColor>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace telvora::setup {

namespace {

const QString kTitle = QStringLiteral("Setup Configuration");
QString filter()
{
    return QCoreApplication::translate("FileMenu", "Module configurations (*.json);;All files (*)");
}

/// A file dialog that calls `chosen` with the file once it has closed, outside its signal.
void askForFile(QWidget* parent, const FileMenuOptions& options, const QString& caption,
                QFileDialog::AcceptMode mode, std::function<void(const QString&)> chosen)
{
    auto* dialog = new QFileDialog(parent, caption, QString(), filter());
    dialog->setObjectName(QStringLiteral("configFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(mode);
    // Opening insists on a file that exists, while saving must also accept a name that does not
    // exist yet.
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // A name typed without an extension gets one: "board" becomes "board.json".
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, !options.nativeDialogs);
    // Cancelling emits no fileSelected, so the callback then never runs. The parent is the context
    // of both the connection and the timer, so destroying it drops work still pending. The
    // callback and file name are copied because the dialog may already be deleted when the timer
    // fires.
    QObject::connect(dialog, &QFileDialog::fileSelected, parent, [parent, chosen](const QString& file) {
        // Compare runs READ CONFIG, a nested wait: not inside the dialog that is closing.
        QTimer::singleShot(0, parent, [chosen, file] { chosen(file); });
    });
    dialog->open();
}

} // namespace

FileMenu addFileMenu(widgets::ProgramWindow& window, SetupModel& model, FileMenuOptions options)
{
    // The handlers below copy the options when they are connected, so the default has to be filled
    // in before that.
    if (!options.showError) {
        options.showError = [&window](const QString& text) { widgets::showErrorBox(&window, kTitle, text); };
    }
    FileMenu m;
    m.menu = window.fileMenu();

    m.load = m.menu->addAction(QCoreApplication::translate("FileMenu", "&Load configuration..."));
    m.load->setObjectName(QStringLiteral("loadConfigurationAction"));
    m.load->setShortcut(QKeySequence::Open);
    m.saveAs = m.menu->addAction(QCoreApplication::translate("FileMenu", "&Save configuration as..."));
    m.saveAs->setObjectName(QStringLiteral("saveConfigurationAction"));
    m.saveAs->setShortcut(QKeySequence::SaveAs);
    m.compare = m.menu->addAction(QCoreApplication::translate("FileMenu", "&Compare with module..."));
    m.compare->setObjectName(QStringLiteral("compareWithModuleAction"));

    // While a chain runs it reads and fills the boxes: nothing may change them under it.
    QObject::connect(m.menu, &QMenu::aboutToShow, &window, [m, &model] {
        // Evaluated each time the menu opens. Comparing needs more than an idle model: it reads
        // the module, so it follows the state of the READ CONFIG button as well.
        m.load->setEnabled(!model.busy());
        m.saveAs->setEnabled(!model.busy());
        m.compare->setEnabled(!model.busy() && model.ReadConfig().enabled());
    });

    QObject::connect(m.load, &QAction::triggered, &window, [&window, &model, options] {
        askForFile(&window, options, QCoreApplication::translate("FileMenu", "Load configuration"),
                   QFileDialog::AcceptOpen, [&model, options](const QString& file) {
                       QString error;
                       const std::optional<module::Configuration> config =
                           config::readConfigFile(file, &error);
                       // A file that cannot be read leaves the model untouched. Time has passed
                       // since the command was chosen, so the model can still refuse a good file,
                       // and that refusal gets its own message.
                       if (!config)
                           options.showError(error);
                       else if (!model.loadConfiguration(*config))
                           options.showError(QCoreApplication::translate(
                               "FileMenu", "The window is busy with the module; nothing was loaded."));
                   });
    });

    QObject::connect(m.saveAs, &QAction::triggered, &window, [&window, &model, options] {
        QString missing;
        // Checked before asking for a file, so the user does not pick a name for a configuration
        // that cannot be saved. The text in `missing` says why and is shown with the note that
        // nothing was saved.
        if (!model.shownConfiguration(&missing)) {
            options.showError(missing + QLatin1Char('\n') +
                              QCoreApplication::translate("FileMenu", "Nothing was saved."));
            return;
        }
        askForFile(&window, options, QCoreApplication::translate("FileMenu", "Save configuration as"),
                   QFileDialog::AcceptSave, [&model, options](const QString& file) {
                       QString error;
                       // Taken afresh after the dialog has closed: the file gets what is shown
                       // now, not what was shown when the command was chosen.
                       const std::optional<module::Configuration> config = model.shownConfiguration(&error);
                       // The short circuit keeps an absent configuration from being dereferenced,
                       // and one error text serves both failures.
                       if (!config || !config::writeConfigFile(file, *config, &error))
                           options.showError(error);
                   });
    });

    QObject::connect(m.compare, &QAction::triggered, &window, [&window, &model, options] {
        askForFile(&window, options, QCoreApplication::translate("FileMenu", "Compare with module"),
                   QFileDialog::AcceptOpen, [&window, &model, options](const QString& file) {
                       QString error;
                       const std::optional<module::Configuration> inFile =
                           config::readConfigFile(file, &error);
                       // The file is settled first, so a bad one costs no exchange with the
                       // module.
                       if (!inFile) {
                           options.showError(error);
                           return;
                       }
                       const std::optional<module::Configuration> inModule =
                           model.readModuleConfiguration(&error);
                       if (!inModule) {
                           options.showError(error);
                           return;
                       }
                       showComparison(&window, file, config::compareConfigurations(*inFile, *inModule));
                   });
    });
    return m;
}

// The dialog deletes itself on closing, so a caller must not use the returned pointer after that.
QDialog* showComparison(QWidget* parent, const QString& fileName,
                        const std::vector<config::RegisterDifference>& rows)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("compareDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QCoreApplication::translate("FileMenu", "Compare with module"));

    // An empty text means that no register differs and selects the first wording. The second
    // wording fills both places in a single arg call, so a file name that happens to contain "%2"
    // is not expanded again.
    const QString differing = config::differingRegisters(rows, Speech::Reader);
    auto* summary =
        new QLabel(differing.isEmpty()
                       ? QCoreApplication::translate("FileMenu", "The module holds the configuration of %1.")
                             .arg(QFileInfo(fileName).fileName())
                       : QCoreApplication::translate("FileMenu", "The module differs from %1 in: %2.")
                             .arg(QFileInfo(fileName).fileName(), differing),
                   dialog);
    summary->setObjectName(QStringLiteral("compareSummary"));
    summary->setWordWrap(true);

    auto* table = new QTableWidget(int(rows.size()), 4, dialog);
    table->setObjectName(QStringLiteral("compareTable"));
    table->setHorizontalHeaderLabels({QCoreApplication::translate("FileMenu", "Register"),
                                      QCoreApplication::translate("FileMenu", "File"),
                                      QCoreApplication::translate("FileMenu", "Module"), QString()});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    for (int r = 0; r < int(rows.size()); ++r) {
        const config::RegisterDifference& row = rows[size_t(r)];
        // The register number is padded to two decimal digits, so register 4 starts its row with
        // "04".
        const QStringList cells{QStringLiteral("%1 %2")
                                    .arg(row.reg, 2, 10, QLatin1Char('0'))
                                    .arg(config::registerName(row.reg, Speech::Reader)),
                                row.left, row.right,
                                row.differs ? QCoreApplication::translate("FileMenu", "differs") : QString()};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Differing rows are marked three ways, by the word in the last column, bold type and
            // a background colour, so the mark does not depend on colour alone.
            if (row.differs) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setBackground(QColor(255, 214, 214));
            }
            // The table takes ownership of the item.
            table->setItem(r, c, item);
        }
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    // Must follow resizeColumnsToContents, because the header's length is the sum of the column
    // widths. The row header is hidden, but its length still gives the sum of the row heights for
    // the minimum height.
    table->setMinimumWidth(table->horizontalHeader()->length() + 40);
    table->setMinimumHeight(table->verticalHeader()->length() + table->horizontalHeader()->height() + 4);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(summary);
    layout->addWidget(table);
    layout->addWidget(buttons);
    dialog->open();
    return dialog;
}

} // namespace telvora::setup
