/*
 * Builds the bus scan dialog and puts its command in a menu. startScan() turns the widgets' values
 * into ScanOptions and starts m_scanner, whose signals then drive the window: progress moves the
 * bar, found adds a row, finished ends in onFinished(). setIdle() locks the choices while a scan
 * runs. Activating a row stores its rate and address, stops the scan, emits chosen() and accepts;
 * addScanBusCommand() uses that signal to set the monitor's port, rate and address. m_rateNote is
 * shared by startScan() and the status texts, so it is settled before the scanner starts.
 */
#include "selftest/scandialog.h"

#include "port/portfactory.h"
#include "port/portlist.h"
#include "port/portnames.h"
#include "protocol/frame.h"
#include "widgets/windowparts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace telvora::selftest {

namespace {

// The order has to match the header labels and the texts in addRow(). ColumnCount stays last, so
// that it equals the number of columns.
enum Column { AddressColumn, RateColumn, NameColumn, VersionColumn, ColumnCount };
// Rows carry the rate and address as data, because the address cell of a module in setup mode
// shows words instead of an address.
constexpr int kRateRole = Qt::UserRole;
constexpr int kAddressRole = Qt::UserRole + 1;
constexpr int kMinPatienceMs = 10;
constexpr int kMaxPatienceMs = 5000;

// Index and address differ by one: address 32 sits at index 31, and startScan() adds the one back.
// `selected` has to be from 1 to 32.
QComboBox* addressBox(const QString& name, int selected)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    for (int a = 1; a <= 32; ++a)
        box->addItem(IntToStr2(a));
    box->setCurrentIndex(selected - 1);
    return box;
}

} // namespace

ScanDialog::ScanDialog(PortDiscovery discover, const QString& currentPort, qint32 currentRate,
                       SerialPortFactory factory, QWidget* parent)
    : QDialog(parent), m_scanner(std::move(factory)), m_discover(std::move(discover)),
      m_currentRate(currentRate)
{
    setWindowTitle(tr("Scan bus"));

    m_port = new widgets::PortComboBox;
    m_port->setObjectName(QStringLiteral("scanPort"));
    // Added before refreshPorts(), which keeps the current text even if discovery does not offer
    // it. The first item put into an empty box becomes the current one.
    if (!currentPort.isEmpty())
        m_port->addItem(currentPort);
    refreshPorts();
    // findText() gives -1 when the port is not listed; qMax() then picks the first entry.
    m_port->setCurrentIndex(qMax(0, m_port->findText(currentPort)));
    connect(m_port, &widgets::PortComboBox::dropDown, this, &ScanDialog::refreshPorts);

    auto* rates = new QGroupBox(tr("Bit rates"));
    auto* rateGrid = new QGridLayout(rates);
    int i = 0;
    for (const qint32 rate : module::kBitRates) {
        auto* box = new QCheckBox(QString::number(rate));
        box->setObjectName(QStringLiteral("scanRate%1").arg(rate));
        box->setChecked(true);
        if (rate == currentRate)
            box->setToolTip(tr("The current rate: probed first"));
        m_rateBoxes[rate] = box;
        // Four boxes to a row: the sixth, i = 5, lands in row 1, column 1.
        rateGrid->addWidget(box, i / 4, i % 4);
        ++i;
    }
    // The hint appears only if the current rate is one a module can have. It sits in grid row 2,
    // which is free as long as there are at most eight rates.
    if (module::bitRateIndex(currentRate)) {
        auto* first = new QLabel(tr("%1 bit/s, the current rate, is probed first.").arg(currentRate));
        first->setEnabled(false);
        rateGrid->addWidget(first, 2, 0, 1, 4);
    }

    m_from = addressBox(QStringLiteral("scanFrom"), 1);
    m_to = addressBox(QStringLiteral("scanTo"), 32);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(new QLabel(tr("from", "addresses from ... to ...")));
    addressRow->addWidget(m_from);
    addressRow->addWidget(new QLabel(tr("to", "addresses from ... to ...")));
    addressRow->addWidget(m_to);
    addressRow->addStretch();

    // USB adapters hand bytes over in batches, gateways and some firmware answer late.
    m_patience = new QSpinBox;
    m_patience->setObjectName(QStringLiteral("scanPatience"));
    m_patience->setRange(kMinPatienceMs, kMaxPatienceMs);
    m_patience->setSingleStep(50);
    m_patience->setSuffix(QStringLiteral(" ms"));
    // The range is set first, as the spin box clamps a value to the range it has at that moment.
    m_patience->setValue(m_scanner.patienceMs());
    const QString patienceTip =
        tr("How long a module may take to start its reply. Raise it for a slow adapter, gateway or module.");
    m_patience->setToolTip(patienceTip);
    auto* patienceHint = new QLabel(tr("for a reply to start"));
    patienceHint->setEnabled(false);
    auto* patienceRow = new QHBoxLayout;
    patienceRow->addWidget(m_patience);
    patienceRow->addWidget(patienceHint);
    patienceRow->addStretch();

    auto* form = new QFormLayout;
    form->addRow(tr("Port:"), m_port);
    form->addRow(tr("Addresses:"), addressRow);
    form->addRow(tr("Patience:"), patienceRow);
    if (QWidget* label = form->labelForField(patienceRow))
        label->setToolTip(patienceTip);

    // Enter belongs to the table's rows, so no button takes it.
    m_start = new QPushButton(tr("Start"));
    m_start->setObjectName(QStringLiteral("scanStart"));
    m_start->setAutoDefault(false);
    m_cancel = new QPushButton(tr("Cancel"));
    m_cancel->setObjectName(QStringLiteral("scanCancel"));
    m_cancel->setAutoDefault(false);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("scanProgress"));
    m_progress->setValue(0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);

    m_status = new QLabel(tr("Double-click a module to use its rate and address."));
    m_status->setObjectName(QStringLiteral("scanStatus"));
    m_status->setWordWrap(true);

    m_table = new QTableWidget(0, ColumnCount);
    m_table->setObjectName(QStringLiteral("scanHits"));
    m_table->setHorizontalHeaderLabels({tr("Address"), tr("Bit rate"), tr("BIOS name"), tr("Version")});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(rates);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    layout->addWidget(m_table, 1);
    resize(460, 440);

    connect(m_start, &QPushButton::clicked, this, &ScanDialog::startScan);
    // Cancel has two meanings: during a scan it stops the scan and leaves the dialog open with its
    // hits; otherwise it closes the dialog.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_scanner.isRunning())
            m_scanner.cancel();
        else
            reject();
    });
    // Double click and Enter both activate, as the platform's item views do.
    connect(m_table, &QTableWidget::activated, this,
            [this](const QModelIndex& index) { onActivated(index.row()); });
    connect(&m_scanner, &BusScanner::progress, this, [this](int done, int total) {
        // The maximum goes first: QProgressBar ignores a value above its maximum, so 150 of 200
        // would be lost while the maximum is still the default 100.
        m_progress->setMaximum(total);
        m_progress->setValue(done);
    });
    connect(&m_scanner, &BusScanner::rateStarted, this, [this](qint32 rate) {
        m_status->setText(tr("Scanning at %1 bit/s...%2").arg(rate).arg(m_rateNote));
    });
    connect(&m_scanner, &BusScanner::found, this, &ScanDialog::addRow);
    connect(&m_scanner, &BusScanner::finished, this, &ScanDialog::onFinished);
}

ScanDialog::~ScanDialog() = default;

// Rebuilds the list from the entries shown, what discovery makes of them and the selected port.
// Runs once in the constructor and again on each drop-down.
void ScanDialog::refreshPorts()
{
    const QString selected = m_port->currentText();
    PortList list;
    for (int i = 0; i < m_port->count(); ++i)
        list << m_port->itemText(i);
    if (m_discover)
        m_discover(list);
    // The program itself may hold the selected port, so discovery no longer offers it.
    if (!selected.isEmpty() && !list.contains(selected))
        list << selected;
    m_port->clear();
    for (const QString& item : std::as_const(list)) {
        m_port->addItem(item);
        const QString details = list.details.value(item);
        m_port->setItemData(m_port->count() - 1, details, Qt::ToolTipRole);
        // The details are also set as the accessible description, so a screen reader gets what the
        // tooltip shows. An entry without details gets an empty text.
        m_port->setItemData(m_port->count() - 1, details, Qt::AccessibleDescriptionRole);
    }
    // clear() dropped the selection, so it is looked up again by text; with nothing selected
    // before, the first entry is taken.
    m_port->setCurrentIndex(qMax(0, m_port->findText(selected)));
}

// Checks the choices before touching the results: if the port or the rates are missing, the status
// line says so and the hits of the previous scan stay in the table.
void ScanDialog::startScan()
{
    ScanOptions options;
    options.portName = ports::portNameOf(m_port->currentText());
    options.rates.clear();
    for (const qint32 rate : BusScanner::ratesCurrentFirst(m_currentRate)) {
        // at() throws for a rate without a checkbox, so ratesCurrentFirst() may return only rates
        // from module::kBitRates.
        if (m_rateBoxes.at(rate)->isChecked())
            options.rates << rate;
    }
    // The two boxes may be set in either order: from 20 to 5 gives indexes 19 and 4, and so
    // addresses 5 to 20.
    options.firstAddress = qMin(m_from->currentIndex(), m_to->currentIndex()) + 1;
    options.lastAddress = qMax(m_from->currentIndex(), m_to->currentIndex()) + 1;
    if (options.portName.isEmpty() || options.rates.isEmpty()) {
        m_status->setText(options.portName.isEmpty() ? tr("Choose a port.")
                                                     : tr("Choose at least one bit rate."));
        return;
    }
    // Cleared on each start, or the note of an earlier gateway scan would show up in the status of
    // this one.
    m_rateNote.clear();
    if (!canSetRate(options.portName)) {
        // A raw TCP gateway keeps the rate it was set to.
        const qint32 rate = module::bitRateIndex(m_currentRate) ? m_currentRate : options.rates.first();
        options.rates = {rate};
        m_rateNote = tr(" (a raw TCP gateway keeps its own rate: %1 bit/s only)").arg(rate);
    }
    m_table->setRowCount(0);
    m_progress->setValue(0);
    m_scanner.setPatienceMs(m_patience->value());
    // The choices are locked only if the scanner did start; otherwise they stay open for another
    // try.
    if (m_scanner.start(options))
        setIdle(false);
}

// Escape, the close box and the idle Cancel button come through here, so the dialog does not close
// over a running scan.
void ScanDialog::reject()
{
    m_scanner.cancel();
    QDialog::reject();
}

// Appends one hit while the scan goes on. Every cell gets the rate and address as data, and a
// module in setup mode gets a tooltip saying why it cannot be used.
void ScanDialog::addRow(const ScanHit& hit)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    const QStringList texts{hit.setupMode ? tr("A module in setup mode") : hit.address,
                            QString::number(hit.rate), hit.biosName, hit.version};
    for (int c = 0; c < ColumnCount; ++c) {
        auto* item = new QTableWidgetItem(texts[c]);
        item->setData(kRateRole, hit.rate);
        item->setData(kAddressRole, hit.address);
        if (hit.setupMode)
            item->setToolTip(tr("Answers the setup program only; move its jumper to use it here"));
        m_table->setItem(row, c, item);
    }
    // The Version column is left out, as the header stretches the last section to fill the width.
    for (int c = AddressColumn; c < VersionColumn; ++c)
        m_table->resizeColumnToContents(c);
}

// Frees the choices and reports the outcome. The hits stay in the table after a cancelled or
// failed scan too, so a module found before the end can still be picked.
void ScanDialog::onFinished(BusScanner::Outcome outcome, const QString& error)
{
    setIdle(true);
    // The rows are this scan's hits, since startScan() emptied the table.
    const int n = m_table->rowCount();
    switch (outcome) {
    case BusScanner::Outcome::Completed:
        m_status->setText(
            (n == 0 ? tr("No module answered.")
             : n == 1
                 ? tr("One module answered. Double-click a module to use its rate and address.")
                 : tr("%1 modules answered. Double-click a module to use its rate and address.").arg(n)) +
            m_rateNote + skippedNote());
        break;
    case BusScanner::Outcome::Cancelled:
        m_status->setText(tr("Scan cancelled."));
        break;
    case BusScanner::Outcome::OpenFailed:
    case BusScanner::Outcome::WriteFailed:
    case BusScanner::Outcome::PortLost:
        // The three failures differ only in the scanner's own error text, which is shown as it is.
        m_status->setText(error);
        break;
    }
}

// The text begins with a space because onFinished() appends it directly to a finished sentence.
QString ScanDialog::skippedNote() const
{
    QStringList rates;
    for (const SkippedRate& s : m_scanner.skipped())
        rates << QString::number(s.rate);
    if (rates.isEmpty())
        return {};
    return tr(" The gateway refuses %1 bit/s: not scanned.").arg(rates.join(QStringLiteral(", ")));
}

// A row can be activated while the scan still runs. The choice is stored before chosen() is
// emitted, so a receiver can already read it from the dialog; accept() comes last.
void ScanDialog::onActivated(int row)
{
    const QTableWidgetItem* item = m_table->item(row, AddressColumn);
    if (!item || item->data(kAddressRole).toString().isEmpty())
        return; // a module in setup mode has no address to talk to
    m_chosenRate = item->data(kRateRole).toInt();
    m_chosenAddress = item->data(kAddressRole).toString();
    m_scanner.cancel();
    emit chosen(m_chosenRate, m_chosenAddress);
    accept();
}

// Converts the list's text just as startScan() does. The list is disabled during a scan, so a
// module picked then belongs to the port being scanned.
QString ScanDialog::chosenPort() const
{
    return ports::portNameOf(m_port->currentText());
}

// The table and the Cancel button are left out on purpose: both have to work during a scan.
void ScanDialog::setIdle(bool idle)
{
    m_start->setEnabled(idle);
    m_port->setEnabled(idle);
    m_from->setEnabled(idle);
    m_to->setEnabled(idle);
    m_patience->setEnabled(idle);
    for (auto& [rate, box] : m_rateBoxes)
        box->setEnabled(idle);
}

QAction* addScanBusCommand(QMenu* menu, Monitor& monitor, SerialPortFactory factory, QWidget* parent)
{
    auto* action = new QAction(ScanDialog::tr("Scan bus..."), menu);
    action->setObjectName(QStringLiteral("scanBusAction"));
    action->setStatusTip(ScanDialog::tr("Find the modules on a port: their addresses and bit rates"));
    // value(0) is null for an empty menu; insertAction() then appends, and no separator is needed.
    QAction* first = menu->actions().value(0);
    menu->insertAction(first, action);
    if (first)
        menu->insertSeparator(first);
    // `parent` is the context object, so the connection ends with it. The monitor is held by
    // reference and has to live as long; the factory is copied.
    QObject::connect(action, &QAction::triggered, parent, [&monitor, factory, parent] {
        if (monitor.form().ClosePort().enabled())
            monitor.ClosePortClick();
        bool isRate = false;
        // If the rate box holds no number, the dialog starts with module::kSetupLineRate.
        const qint32 rate = monitor.form().ComboBaud().text().toInt(&isRate);
        auto* dialog = new ScanDialog(monitor.portDiscovery(), monitor.selectedPortName(),
                                      isRate ? rate : module::kSetupLineRate, factory, parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Set before the dialog opens, so the scan's traffic goes to the monitor's recorder from
        // the first frame.
        dialog->scanner().setRecorder(&monitor.recorder());
        QObject::connect(dialog, &ScanDialog::chosen, &monitor,
                         [&monitor, dialog](qint32 rate, const QString& address) {
                             // The dialog still exists here, because onActivated() emits chosen()
                             // before it accepts. The port is selected before the rate, the same
                             // order as in applyStartChoices().
                             monitor.selectPort(dialog->chosenPort(), true);
                             monitor.selectBitRate(rate);
                             monitor.selectAddress(address.toInt());
                         });
        // open() returns at once, so the dialog lives on the heap and deletes itself on closing.
        dialog->open();
    });
    return action;
}

} // namespace telvora::selftest
