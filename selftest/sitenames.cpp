/*
 * Puts the names of a site file on the monitor's widgets and adds the File commands that load the
 * file and start checkouts. load() stores the site, gives the recorder a function that adds tags
 * to its words, and calls apply(), which writes tooltips, accessible names, marks and the title.
 * The event filter calls apply() again when a line button or ClosePort is enabled or disabled, as
 * those states tell direction and connection. The loaded signal enables the checkout commands,
 * which close the monitor's connection before they open a CheckoutWindow.
 */
#include "selftest/sitenames.h"

#include "protocol/frame.h"
#include "selftest/checkoutwindow.h"
#include "selftest/form.h"
#include "selftest/monitor.h"
#include "widgets/programwindow.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace telvora::selftest {

namespace {

const QString kMarkStyle = QStringLiteral("QPushButton { border: 2px solid #cf222e; }");

} // namespace

// m_caption keeps the title as it was without a module, so apply() builds each new title from it
// instead of adding to the last one.
SiteNames::SiteNames(QWidget& form, Monitor& monitor, QObject* parent)
    : QObject(parent), m_form(form), m_monitor(monitor), m_caption(form.windowTitle())
{
    // A button is enabled for an output once Open has read the directions: each change is
    // looked at again, once per turn of the event loop.
    for (int line = 1; line <= module::kLineCount; ++line) {
        if (QWidget* button = m_form.findChild<QPushButton*>(outName(line)))
            button->installEventFilter(this);
    }
    // ClosePort is watched too, because apply() marks differences only while a connection is open.
    if (QWidget* close = m_form.findChild<QPushButton*>(QStringLiteral("ClosePort")))
        close->installEventFilter(this);
}

// Opening a port can change many buttons at once: the first change queues one apply(), and the
// others find m_applyQueued set. Without a site there is nothing to show, so changes are ignored.
// The event itself is passed on.
bool SiteNames::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && m_site && !m_applyQueued) {
        m_applyQueued = true;
        QTimer::singleShot(0, this, [this] {
            // Reset before apply(), so that a change made during it would queue another run.
            m_applyQueued = false;
            apply();
        });
    }
    return QObject::eventFilter(watched, event);
}

// The recorder's function holds `this`, so it has to be removed before the object goes.
SiteNames::~SiteNames()
{
    m_monitor.recorder().setNames({});
}

// Reads into a local first, so a failure leaves the site, path and names untouched. A successful
// load replaces m_site, and pointers obtained earlier from module() must not be used after it.
bool SiteNames::load(const QString& path, QString* error)
{
    std::optional<site::Site> site = site::readSiteFile(path, error);
    if (!site)
        return false;
    m_site = std::move(site);
    m_path = path;
    // The function reads m_site at each call, so m_site has to be set before this point.
    m_monitor.recorder().setNames([this](const QString& frame, const QString& words) {
        return site::wordsWithTag(*m_site, frame, words);
    });
    apply();
    emit loaded();
    return true;
}

// An entry for this address on the selected port wins; failing that, one is looked up by address
// alone. Null means no site is loaded or no module matches.
const site::Module* SiteNames::module() const
{
    if (!m_site)
        return nullptr;
    const int address = m_monitor.address().toInt();
    const site::Module* m = m_site->module(address, m_monitor.selectedPortName());
    return m ? m : m_site->module(address);
}

// Runs over all lines and rewrites every text, named or not, so nothing remains from the previous
// module or site. A line whose LED or button is missing on the form is skipped.
void SiteNames::apply()
{
    const site::Module* m = module();
    const bool connected = m_monitor.form().ClosePort().enabled();
    m_differing.clear();
    for (int line = 1; line <= module::kLineCount; ++line) {
        QWidget* led = m_form.findChild<QWidget*>(ledName(line));
        auto* button = m_form.findChild<QPushButton*>(outName(line));
        if (!led || !button)
            continue;
        const site::Line* named = m ? m->find(line) : nullptr;
        const QString number = IntToStr2(line);
        QString tip;
        if (named) {
            tip = named->tag;
            if (!named->text.isEmpty())
                tip += QStringLiteral(": ") + named->text;
            tip += named->direction == site::Direction::Output ? tr(" (output)") : tr(" (input)");
        }
        // An enabled button means an output on the module. If the file says output and the button
        // is disabled, the line is marked and its tooltip says the module has an input there.
        // Without a connection no line is marked.
        const bool moduleOutput = m_monitor.form().out(line).enabled();
        const bool differs =
            named && connected && moduleOutput != (named->direction == site::Direction::Output);
        if (differs) {
            m_differing << line;
            tip +=
                QLatin1Char('\n') + (moduleOutput ? tr("Differs from the site file: an output on the module")
                                                  : tr("Differs from the site file: an input on the module"));
        }
        led->setToolTip(tip);
        button->setToolTip(tip);
        led->setAccessibleName(named ? tr("LED %1 %2").arg(number, named->tag) : tr("LED %1").arg(number));
        button->setAccessibleName(named ? tr("Line %1 %2").arg(number, named->tag)
                                        : tr("Line %1").arg(number));
        // An empty style sheet takes the mark off once the line agrees again.
        button->setStyleSheet(differs ? kMarkStyle : QString());
    }
    m_form.setWindowTitle(m ? QStringLiteral("%1 - %2").arg(m_caption, m->title()) : m_caption);
}

void addSiteCommands(widgets::ProgramWindow& window, Monitor& monitor, SiteNames& names,
                     std::function<std::unique_ptr<SerialPort>()> makePort)
{
    QMenu* file = window.fileMenu();
    QAction* first = file->actions().value(0);
    auto* open = new QAction(SiteNames::tr("Open &site..."), file);
    open->setObjectName(QStringLiteral("openSiteAction"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    open->setStatusTip(SiteNames::tr("Name the lines from a site file"));
    auto* checkout = new QAction(SiteNames::tr("&Checkout..."), file);
    checkout->setObjectName(QStringLiteral("checkoutAction"));
    checkout->setStatusTip(SiteNames::tr("Check every named line of the module end to end, with a record"));
    // Both checkouts stay disabled until a site has been loaded.
    checkout->setEnabled(false);
    auto* wholeSite = new QAction(SiteNames::tr("Checkout of all &modules..."), file);
    wholeSite->setObjectName(QStringLiteral("siteCheckoutAction"));
    wholeSite->setStatusTip(
        SiteNames::tr("Check every module of the site file in turn, with a record for the site"));
    wholeSite->setEnabled(false);
    file->insertAction(first, open);
    file->insertAction(first, checkout);
    // Each action is inserted before the same old first entry, so they appear in the order of
    // these calls. In an empty menu `first` is null and they are appended.
    file->insertAction(first, wholeSite);
    if (first)
        file->insertSeparator(first);

    QObject::connect(open, &QAction::triggered, &window, [&window, &names] {
        auto* dialog = new QFileDialog(&window, SiteNames::tr("Open site file"), QString(),
                                       SiteNames::tr("Site files (*.json);;All files (*)"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        QObject::connect(dialog, &QFileDialog::fileSelected, &window, [&window, &names](const QString& path) {
            QString error;
            // On failure the message box shows the reader's error text, and the previous site
            // stays in use.
            if (!names.load(path, &error)) {
                auto* box = new QMessageBox(QMessageBox::Warning, SiteNames::tr("Open site file"), error,
                                            QMessageBox::Ok, &window);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            }
        });
        dialog->open();
    });
    QObject::connect(&names, &SiteNames::loaded, checkout, [checkout, wholeSite] {
        checkout->setEnabled(true);
        wholeSite->setEnabled(true);
    });
    QObject::connect(wholeSite, &QAction::triggered, &window, [&window, &monitor, &names, makePort] {
        if (!names.site() || names.site()->modules.empty())
            return;
        // Each module on the site file's own port: the checkout needs the ports to itself.
        if (monitor.form().ClosePort().enabled())
            monitor.ClosePortClick();
        // The start port and rate come from the site file, not from the monitor's choices.
        const site::Module& first = names.site()->modules.front();
        auto* w = new CheckoutWindow(*names.site(), first, first.port, first.rate, &monitor.recorder(), makePort,
                                     QFileInfo(names.path()).absolutePath(), &window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->checkWholeSite();
        w->show();
    });
    QObject::connect(checkout, &QAction::triggered, &window, [&window, &monitor, &names, makePort] {
        // Looked up at the click, since the monitor's address and port may have changed since the
        // site was loaded.
        const site::Module* m = names.module();
        if (!names.site() || !m) {
            auto* box =
                new QMessageBox(QMessageBox::Information, SiteNames::tr("Checkout"),
                                SiteNames::tr("The site file has no module %1.").arg(monitor.address()),
                                QMessageBox::Ok, &window);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
            return;
        }
        // The checkout needs the port to itself.
        const QString port = monitor.selectedPortName().isEmpty() ? m->port : monitor.selectedPortName();
        if (monitor.form().ClosePort().enabled())
            monitor.ClosePortClick();
        auto* w = new CheckoutWindow(*names.site(), *m, port, m->rate, &monitor.recorder(), makePort,
                                     QFileInfo(names.path()).absolutePath(), &window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    });
}

} // namespace telvora::selftest
