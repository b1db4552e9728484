/*
 * Runs the guided checkout of a module's points from a window, singly or for each module of a site
 * in turn. Start opens the port, builds an engine and a checkout on top of it, and the checkout
 * then calls back into this window to show the module, ask for a verdict, add a row and report the
 * end. The buttons feed proceed, answer, pause and abort back to it. A progress file per module
 * address lets a later Start resume, and its state decides what Start will do. The checkout and
 * its engine are released from the event loop after the end has been reported.
 */
#include "selftest/checkoutwindow.h"

#include "checkout/phrases.h"
#include "checkout/report.h"
#include "port/serialport.h"
#include "protocol/frame.h"
#include "selftest/startup.h"
#include "windowcore/settings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace telvora::selftest {

using checkout::Verdict;

namespace {

// Counts from 0 and has to match both the "Result" header set in the constructor and the place of
// the verdict's word in the cells of addRow().
constexpr int kResultColumn = 5; // of the points table

// The parent owns the button. The object name stays the same in every language, unlike the text,
// so the button can be looked up by it.
QPushButton* button(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Translates each difference by itself and puts one on a line; an empty list gives an empty
// string.
QString shownDifferences(const QStringList& differences)
{
    QStringList shown;
    for (const QString& difference : differences)
        shown << checkout::shown(difference);
    return shown.join(QLatin1Char('\n'));
}

} // namespace

CheckoutWindow::CheckoutWindow(const site::Site& site, const site::Module& module, const QString& port,
                               qint32 rate, traffic::Recorder* recorder,
                               std::function<std::unique_ptr<SerialPort>()> makePort, const QString& folder,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), m_site(site), m_module(module), m_port(port), m_rate(rate),
      m_recorder(recorder), m_makePort(std::move(makePort)), m_folder(folder)
{
    setObjectName(QStringLiteral("CheckoutWindow"));
    setWindowTitle(tr("Checkout - %1").arg(m_module.title()));
    resize(900, 560);
    auto* layout = new QVBoxLayout(this);
    // The bold tag makes the label read its text as HTML, so the names are escaped: a site called
    // "A<B" is written as "A&lt;B" and shown as it stands. A module without a location gets no
    // trailing comma.
    m_header = new QLabel(
        tr("<b>%1</b>: %2 on %3 at %4 bit/s%5")
            .arg(m_site.name.toHtmlEscaped(), m_module.title().toHtmlEscaped(), m_port.toHtmlEscaped())
            .arg(m_rate)
            .arg(m_module.location.isEmpty() ? QString()
                                             : QStringLiteral(", ") + m_module.location.toHtmlEscaped()),
        this);
    layout->addWidget(m_header);
    auto* form = new QFormLayout;
    // The last operator, or the user's login name the first time.
    const QString lastOperator = ProgramSettings(kProgramName).lastOperator();
    m_operator = new QLineEdit(lastOperator.isEmpty() ? qEnvironmentVariable("USER") : lastOperator, this);
    m_operator->setObjectName(QStringLiteral("operatorEdit"));
    form->addRow(tr("&Operator:"), m_operator);
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paperCombo"));
    // The order matters: ended() and showSiteModule() take index 0 as A4 and anything else as
    // Letter.
    m_paper->addItems({QStringLiteral("A4"), tr("Letter", "paper size")});
    form->addRow(tr("&Report paper:"), m_paper);
    layout->addLayout(form);
    m_moduleText = new QLabel(this);
    m_moduleText->setObjectName(QStringLiteral("moduleText"));
    m_moduleText->setWordWrap(true);
    layout->addWidget(m_moduleText);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, int(m_module.lines.size()));
    m_progress->setValue(0);
    m_progress->setFormat(tr("%v of %m points"));
    layout->addWidget(m_progress);
    m_table = new QTableWidget(0, 7, this);
    m_table->setObjectName(QStringLiteral("pointsTable"));
    m_table->setHorizontalHeaderLabels(
        {tr("Point"), tr("Tag"), tr("Text"), tr("Expected"), tr("Observed"), tr("Result"), tr("Note")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The table mirrors the record; typing into a cell would change the view and not what is
    // written as evidence.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_table, 1);
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("promptText"));
    m_prompt->setWordWrap(true);
    QFont big = m_prompt->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    m_prompt->setFont(big);
    layout->addWidget(m_prompt);
    auto* noteRow = new QFormLayout;
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("noteEdit"));
    noteRow->addRow(tr("&Note:"), m_note);
    layout->addLayout(noteRow);
    auto* buttons = new QHBoxLayout;
    m_start = button(tr("&Start"), QStringLiteral("startButton"), this);
    m_pass = button(tr("&Pass"), QStringLiteral("passButton"), this);
    m_fail = button(tr("&Fail"), QStringLiteral("failButton"), this);
    m_skip = button(tr("S&kip"), QStringLiteral("skipButton"), this);
    m_pause = button(tr("Pa&use"), QStringLiteral("pauseButton"), this);
    m_abort = button(tr("&Abort"), QStringLiteral("abortButton"), this);
    for (QPushButton* b : {m_start, m_pass, m_fail, m_skip, m_pause, m_abort})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("resultText"));
    m_result->setWordWrap(true);
    // Lets the operator copy the file paths and the SHA-256 that ended() shows here.
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_result);

    // Start has two meanings. Without a checkout it opens the port and begins or resumes one; with
    // a checkout, which moduleChecked() leaves waiting, it lets that one go on to the first point.
    connect(m_start, &QPushButton::clicked, this, [this] {
        if (m_checkout)
            m_checkout->proceed();
        else
            start();
    });
    connect(m_pass, &QPushButton::clicked, this, [this] { answer(Verdict::Pass); });
    connect(m_fail, &QPushButton::clicked, this, [this] { answer(Verdict::Fail); });
    connect(m_skip, &QPushButton::clicked, this, [this] { answer(Verdict::Skip); });
    connect(m_pause, &QPushButton::clicked, this, [this] {
        if (m_checkout)
            m_checkout->pause();
    });
    connect(m_abort, &QPushButton::clicked, this, [this] {
        if (m_checkout)
            m_checkout->abort();
    });
    showPrompt({}, true, false, false);
    m_pause->setEnabled(false);
    m_abort->setEnabled(false);
    // Comes last because it writes to the prompt, the operator field and the table built above.
    lookForSavedCheckout(false);
}

CheckoutWindow::~CheckoutWindow() = default;

QString CheckoutWindow::promptText() const
{
    return m_prompt->text();
}

QString CheckoutWindow::resultText() const
{
    return m_result->text();
}

// Decides what the next Start does. No progress file leaves m_resume empty and m_startNew false; a
// resumable record goes into m_resume; an unreadable or unsuitable one sets m_startNew. With
// afterEnd the table already holds the rows and the prompt tells how the checkout ended, so
// neither is touched.
void CheckoutWindow::lookForSavedCheckout(bool afterEnd)
{
    const checkout::Files files = checkout::filesFor(m_folder, m_module.address);
    // Cleared before any return: a site run calls this for one module after another, and a record
    // left from the previous module would otherwise be resumed on the next.
    m_resume.reset();
    m_startNew = false;
    if (!QFileInfo::exists(files.progress)) {
        if (!afterEnd)
            m_prompt->setText(tr("Start reads the module and compares it with the site file."));
        return;
    }
    QString error;
    std::optional<checkout::Record> saved = checkout::readRecordFile(files.progress, &error);
    QString why;
    if (saved && checkout::Checkout::resumable(*saved, m_site, m_module, &why)) {
        // From here on the record is read through m_resume, since saved has been moved from.
        m_resume = std::move(saved);
        m_operator->setText(m_resume->operatorName);
        if (afterEnd)
            return;
        for (const checkout::PointRecord& p : m_resume->points)
            addRow(p);
        m_prompt->setText(tr("A checkout started %1 by %2 has %3 points recorded: Start resumes it.")
                              .arg(m_resume->started.wall, m_resume->operatorName)
                              .arg(m_resume->points.size()));
        return;
    }
    m_startNew = true;
    // A file that could not be read gives the read error as the reason; one that was read but does
    // not fit gives the reason from resumable().
    const QString offer =
        tr("The checkout saved here is not resumed (%1); its records stay. Start begins a new one.")
            .arg(saved ? why : error);
    // Added below the result, so the counts and file paths that ended() has just shown stay
    // readable.
    if (afterEnd)
        m_result->setText(m_result->text() + QLatin1Char('\n') + offer);
    else
        m_prompt->setText(offer);
}

// Opens the port and hands control to a new checkout. If the port does not open, no checkout is
// made, so the next click on Start comes here again; in a site run the module is entered as
// unreachable and the next one is shown.
void CheckoutWindow::start()
{
    m_result->clear();
    // When resuming, the rows of the recorded points are already in the table and new ones follow
    // them; a new checkout starts with an empty table.
    if (!m_resume)
        m_table->setRowCount(0);
    // Each start asks the factory for a port of its own, because the previous engine is dropped
    // when its checkout ends.
    m_engine = std::make_unique<engine::Engine>(m_makePort());
    m_engine->setRecorder(m_recorder);
    QString error;
    if (!m_engine->open(m_port, m_rate, &error)) {
        m_result->setText(error);
        m_engine.reset();
        if (m_wholeSite) {
            m_result->setText(tr("%1 not reached: %2").arg(m_module.title(), error));
            siteModuleDone(checkout::unreachableModule(m_site, m_module, error));
        }
        return;
    }
    // A copy, so that the path and operator of this run do not stay in m_options when a site run
    // moves to another module.
    checkout::Options options = m_options;
    options.progressPath = checkout::filesFor(m_folder, m_module.address).progress;
    options.operatorName = m_operator->text().trimmed();
    ProgramSettings(kProgramName).rememberOperator(options.operatorName);
    // The checkout is given the engine itself and this window as the receiver of its calls. The
    // engine must therefore outlive it, which is why m_checkout is reset before m_engine wherever
    // both go.
    m_checkout = std::make_unique<checkout::Checkout>(*m_engine, m_recorder, m_site, m_module, *this, options);
    m_operator->setEnabled(false);
    m_start->setEnabled(false);
    m_pause->setEnabled(true);
    m_abort->setEnabled(true);
    // Set before start(), so that a prompt shown by a callback during that call is not
    // overwritten.
    m_prompt->setText(tr("Reading the module..."));
    m_checkout->start(m_resume);
}

// Sets the prompt and the buttons together, so each step states which answers it accepts. An empty
// text keeps the present prompt. The note can be edited only while a verdict is asked for, and
// Pass needs passAllowed as well. Pause and Abort are not handled here: start() and ended() switch
// them.
void CheckoutWindow::showPrompt(const QString& text, bool start, bool verdicts, bool passAllowed)
{
    if (!text.isEmpty())
        m_prompt->setText(text);
    m_start->setEnabled(start);
    m_pass->setEnabled(verdicts && passAllowed);
    m_fail->setEnabled(verdicts);
    m_skip->setEnabled(verdicts);
    m_note->setEnabled(verdicts);
}

void CheckoutWindow::answer(Verdict verdict)
{
    if (!m_checkout)
        return;
    // The buttons are turned off before the verdict is passed on: a second click cannot answer the
    // same point twice, and a next prompt shown during answer() is not replaced by the dots.
    showPrompt(QStringLiteral("..."), false, false, false);
    m_checkout->answer({verdict, m_note->text().trimmed()});
    m_note->clear();
}

void CheckoutWindow::moduleChecked(const checkout::Record& r)
{
    QString text = tr("BIOS %1 %2, status %3. ").arg(r.biosName, r.biosVersion, r.status);
    text += r.differences.isEmpty()
                ? tr("Directions as in the site file.")
                : tr("Differences to the site file (these points fail without being switched):") +
                      QLatin1Char('\n') + shownDifferences(r.differences);
    m_moduleText->setText(text);
    // For a resumed checkout the bar begins at the points already recorded: with 3 of 16 done it
    // reads "3 of 16 points".
    m_progress->setValue(int(r.points.size()));
    // The checkout exists by now, so this Start reaches proceed() and not start().
    showPrompt(tr("Start switches the first point."), true, false, false);
}

void CheckoutWindow::confirmOutput(const site::Line& line)
{
    showPrompt(tr("Output %1%2 is at %3: did its field device act?")
                   .arg(site::pointName(line.line, &line),
                        line.text.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(line.text))
                   .arg(line.active),
               false, true, true);
}

// Pass stays off here, unlike for an output: the operator can answer an input only with Fail or
// Skip.
void CheckoutWindow::actuateInput(const site::Line& line)
{
    showPrompt(tr("Actuate the field device of input %1%2 and release it.")
                   .arg(site::pointName(line.line, &line),
                        line.text.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(line.text)),
               false, true, false);
}

void CheckoutWindow::addRow(const checkout::PointRecord& p)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // The record keeps its sentences in English; the table shows them in the reader's language.
    const QStringList cells{IntToStr2(p.line),
                            p.tag,
                            p.text,
                            checkout::shown(p.expected),
                            checkout::shown(p.observed),
                            checkout::verdictText(p.result),
                            p.note};
    // The table takes ownership of each item. The result cell has to exist before its colour and
    // font are set below.
    for (int c = 0; c < cells.size(); ++c)
        m_table->setItem(row, c, new QTableWidgetItem(cells[c]));
    // The report's colours: green pass, red fail, amber skip.
    static const QColor kColours[] = {QColor(0x1a, 0x7f, 0x37), QColor(0xcf, 0x22, 0x2e), QColor(0x9a, 0x67, 0x00)};
    QTableWidgetItem* result = m_table->item(row, kResultColumn);
    // The verdict's number is the index, so the colours must keep the order of the enum, and a
    // further verdict would need a further colour.
    result->setForeground(kColours[int(p.result)]);
    QFont bold = result->font();
    bold.setBold(true);
    result->setFont(bold);
    // The verdict's word is longer in some languages than the column's first width.
    m_table->resizeColumnToContents(kResultColumn);
    m_table->scrollToBottom();
}

void CheckoutWindow::recorded(const checkout::PointRecord& p)
{
    addRow(p);
    m_progress->setValue(m_checkout ? m_checkout->pointsDone() : m_progress->value() + 1);
    showPrompt(QStringLiteral("..."), false, false, false);
}

// Appended to the module's text, so several faults add up below each other until moduleChecked()
// replaces the text.
void CheckoutWindow::wiringFault(const checkout::WiringFault& f)
{
    m_moduleText->setText(m_moduleText->text() + QLatin1Char('\n') + tr("Wiring fault: %1").arg(f.text));
}

// Handles every end of a checkout. A finished or aborted one is written as evidence and report;
// otherwise the prompt offers to resume. In a site run, a written or unreachable module fills
// siteReport and the run moves on. Without siteReport the window stays on the same module, for
// instance after a pause with points recorded or when the records could not be written.
void CheckoutWindow::ended(const checkout::Record& r, const QString& error)
{
    m_pause->setEnabled(false);
    m_abort->setEnabled(false);
    m_operator->setEnabled(true);
    showPrompt({}, true, false, false);
    QString text;
    std::optional<checkout::ModuleReport> siteReport; // a whole site: this module's part, once known
    if (r.state == checkout::State::Finished || r.state == checkout::State::Aborted) {
        const checkout::Files files = checkout::filesFor(m_folder, m_module.address);
        QString problem;
        const std::optional<checkout::Written> written = checkout::writeRecords(
            files, r, m_paper->currentIndex() == 0 ? QPageSize::A4 : QPageSize::Letter, &problem);
        const checkout::Summary s = r.summary();
        if (written) {
            m_prompt->setText(r.state == checkout::State::Finished ? tr("The checkout is finished.")
                                                                   : tr("The checkout was aborted."));
            if (m_wholeSite)
                siteReport = checkout::ModuleReport{r, QFileInfo(written->evidence).fileName(), written->sha256,
                                                    checkout::numberOf(written->evidence), {}, {}};
            // The counts go in first and the three strings last, in one call, so a "%1" inside a
            // path is not taken for a place to fill.
            text = tr("%1 passed, %2 failed, %3 skipped, %4 wiring faults.\nEvidence: %5 (SHA-256 "
                      "%6)\nReport: %7")
                       .arg(s.passed)
                       .arg(s.failed)
                       .arg(s.skipped)
                       .arg(s.wiringFaults)
                       .arg(written->evidence, written->sha256, written->report);
        } else {
            // The state is changed in a copy and saved to the progress file, so the points survive
            // although the evidence could not be written.
            checkout::Record again = r;
            again.state = checkout::State::Running; // Start writes them again
            QString ignored;
            checkout::writeRecordFile(files.progress, again, &ignored);
            m_prompt->setText(tr("The records could not be written."));
            text = problem;
        }
    } else {
        m_prompt->setText(tr("Paused: Start resumes where it stopped."));
        text = error;
    }
    m_result->setText(text);
    // A whole site goes on: with the next module once this one is written, or past one that
    // could not be reached (nothing recorded, no answer or no port).
    const checkout::Failure failure = m_checkout ? m_checkout->failure() : checkout::Failure::None;
    // All of this must hold to skip a module: a site run, a pause with no point recorded, nothing
    // resumed, and a failure of the port or the answer. A pause by the operator, or one after the
    // first point, keeps the module current.
    if (m_wholeSite && r.state == checkout::State::Paused && r.points.empty() && !m_resume &&
        (failure == checkout::Failure::NoAnswer || failure == checkout::Failure::PortFailed)) {
        QFile::remove(checkout::filesFor(m_folder, m_module.address).progress); // nothing to resume
        m_result->setText(tr("%1 not reached: %2").arg(m_module.title(), error));
        siteReport = checkout::unreachableModule(m_site, m_module, error);
    }
    if (siteReport) {
        // Queued, because the checkout that is to be deleted is still making this call. The report
        // is copied into the lambda, as the local one is gone by the time it runs.
        QMetaObject::invokeMethod(
            this,
            [this, report = *siteReport] {
                m_checkout.reset();
                m_engine.reset();
                siteModuleDone(report);
            },
            Qt::QueuedConnection);
        return;
    }
    // The engine goes once this call is over: the checkout is still on the stack.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_checkout.reset();
            m_engine.reset();
            // Reads the progress file again, so that m_resume and m_startNew fit what this
            // checkout left behind before the next Start.
            lookForSavedCheckout(true);
            // Works only after the reset above: closeEvent() refuses to close while m_checkout is
            // set.
            if (m_closeWhenEnded)
                close();
        },
        Qt::QueuedConnection);
}

// Prepares the run and shows the first module; reading it still waits for Start.
void CheckoutWindow::checkWholeSite()
{
    m_wholeSite = true;
    m_siteIndex = 0;
    m_siteReport = {m_site.name, QString::fromLatin1(m_site.sha256), {}};
    showSiteModule();
}

// Shows the module at m_siteIndex and leaves it waiting for Start, or writes the site report when
// the index has passed the last module.
void CheckoutWindow::showSiteModule()
{
    if (m_siteIndex >= m_site.modules.size()) {
        // Takes the first free number, so earlier site reports are kept: with checkout-site-1.pdf
        // and checkout-site-2.pdf in the folder, the path ends in checkout-site-3.pdf.
        const QString path = [this] {
            for (int n = 1;; ++n) {
                const QString p = QDir(m_folder).filePath(QStringLiteral("checkout-site-%1.pdf").arg(n));
                if (!QFileInfo::exists(p))
                    return p;
            }
        }();
        QString problem;
        const bool written = checkout::writePdf(
            path,
            checkout::siteReportPdf(m_siteReport, m_paper->currentIndex() == 0 ? QPageSize::A4 : QPageSize::Letter),
            &problem);
        m_prompt->setText(tr("The site's checkout is over."));
        m_result->setText(written ? tr("Site report: %1").arg(path) : problem);
        // The last module is still the current one, so Start would check it again after the
        // report.
        m_start->setEnabled(false);
        return;
    }
    // From here start(), ended() and the file names follow this module, with the port and rate of
    // the site file in place of those given to the constructor.
    m_module = m_site.modules[m_siteIndex];
    m_port = m_module.port;
    m_rate = m_module.rate;
    setWindowTitle(tr("Checkout - %1 - module %2 of %3")
                       .arg(m_module.title())
                       .arg(m_siteIndex + 1)
                       .arg(m_site.modules.size()));
    m_header->setText(
        tr("<b>%1</b>: %2 on %3 at %4 bit/s%5 (module %6 of %7)")
            .arg(m_site.name.toHtmlEscaped(), m_module.title().toHtmlEscaped(), m_port.toHtmlEscaped())
            .arg(m_rate)
            .arg(m_module.location.isEmpty() ? QString()
                                             : QStringLiteral(", ") + m_module.location.toHtmlEscaped())
            .arg(m_siteIndex + 1)
            .arg(m_site.modules.size()));
    m_table->setRowCount(0);
    m_moduleText->clear();
    m_progress->setRange(0, int(m_module.lines.size()));
    m_progress->setValue(0);
    showPrompt({}, true, false, false);
    lookForSavedCheckout(false);
    // Checked already: its latest evidence stands for it.
    if (m_startNew && !m_resume) {
        const checkout::Files files = checkout::filesFor(m_folder, m_module.address);
        QString error;
        // Read again because lookForSavedCheckout() does not keep a record it cannot resume.
        const std::optional<checkout::Record> saved = checkout::readRecordFile(files.progress, &error);
        // Only a finished checkout counts as done. An aborted one, or a finished one without
        // evidence in the folder, leaves the module waiting for Start.
        if (saved && saved->state == checkout::State::Finished) {
            if (std::optional<checkout::ModuleReport> latest = checkout::latestEvidence(m_folder, m_module.address)) {
                m_result->setText(
                    tr("%1: checked already (%2).").arg(m_module.title(), latest->evidenceName));
                // This comes back into showSiteModule() for the next module, so nothing may follow
                // it here. With the first two of three modules checked, the index goes from 0 to 1
                // to 2 and the window stops at "module 3 of 3".
                siteModuleDone(*latest);
            }
        }
    }
}

// The one place where a site run advances. Checked, already checked and unreachable modules all
// pass through it, so the report gets one entry for each, in the order of the site file.
void CheckoutWindow::siteModuleDone(const checkout::ModuleReport& report)
{
    m_siteReport.modules << report;
    ++m_siteIndex;
    showSiteModule();
}

// While a checkout exists, a request to close becomes a pause and the window stays open; with no
// checkout it closes at once.
void CheckoutWindow::closeEvent(QCloseEvent* event)
{
    if (m_checkout) {
        // Outputs go back as found before the window goes.
        m_closeWhenEnded = true;
        m_checkout->pause();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace telvora::selftest
