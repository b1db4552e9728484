/*
 * Lets the user edit how one port's line is driven and stores the result under that port. A menu
 * command opens the dialog filled from LineChoices; on OK, settings() reads the widgets back, the
 * choices take the result and a callback hears the port. The dialog itself changes neither the
 * port nor the choices. In a program window the command sits in the Port menu, and the status bar
 * shows both the change and the link's notices. Choices and link are held by reference, so they
 * must outlive the parent widget.
 */
#include "widgets/linesettingsdialog.h"

#include "widgets/programwindow.h"
#include "windowcore/devicelink.h"
#include "windowcore/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

namespace telvora::widgets {

namespace {

// In the order of Rs485Mode and EchoMode.
// The word before the colon is the setting's name in files and on the command line.
const char* const kRs485Texts[] = {
    QT_TRANSLATE_NOOP("telvora::widgets::LineSettingsDialog",
                      "off: the adapter switches direction by itself"),
    QT_TRANSLATE_NOOP("telvora::widgets::LineSettingsDialog", "kernel: the driver's RS485 mode"),
    QT_TRANSLATE_NOOP("telvora::widgets::LineSettingsDialog",
                      "rts: this program switches RTS around each command")};
const char* const kEchoTexts[] = {
    QT_TRANSLATE_NOOP("telvora::widgets::LineSettingsDialog", "auto: recognised when it comes"),
    QT_TRANSLATE_NOOP("telvora::widgets::LineSettingsDialog", "on: every command's echo is expected"),
    QT_TRANSLATE_NOOP("telvora::widgets::LineSettingsDialog", "off: the line does not echo")};

// How long a note stays in the status bar.
constexpr int kNoteMs = 15000;

QSpinBox* msBox(QWidget* parent, const char* name, int most, int value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // The range goes in before the value: a new spin box allows 0 to 99, so a delay of 200 set
    // first would be cut to 99. A value above `most` is cut to `most`.
    box->setRange(0, most);
    box->setSuffix(QStringLiteral(" ms"));
    box->setValue(value);
    return box;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, bool on)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(on);
    return box;
}

} // namespace

LineSettingsDialog::LineSettingsDialog(const QString& port, const LineSettings& settings,
                                       const QString& driverReport, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("lineSettingsDialog"));
    setWindowTitle(tr("Line settings"));
    m_rs485 = new QComboBox(this);
    m_rs485->setObjectName(QStringLiteral("rs485"));
    // The tables hold untranslated text, looked up here under the same context they were marked
    // with. Each item's index is the enum's value, so table, enum and both casts must keep one
    // order.
    for (const char* text : kRs485Texts)
        m_rs485->addItem(tr(text));
    m_rs485->setCurrentIndex(int(settings.rs485));

    m_kernelBox = new QGroupBox(tr("RS485 levels and delays"), this);
    const Rs485Config& c = settings.config;
    m_rtsOnSend = checkBox(m_kernelBox, "rtsOnSend", tr("RTS &high while sending"), c.rtsOnSend);
    m_rtsAfterSend = checkBox(m_kernelBox, "rtsAfterSend", tr("RTS h&igh after sending"), c.rtsAfterSend);
    m_delayBefore = msBox(m_kernelBox, "delayBeforeSend", LineSettings::kMaxDelayMs, c.delayBeforeSendMs);
    m_delayAfter = msBox(m_kernelBox, "delayAfterSend", LineSettings::kMaxDelayMs, c.delayAfterSendMs);
    m_rxDuringTx =
        checkBox(m_kernelBox, "rxDuringTx", tr("&Receive while sending (the line echoes)"), c.rxDuringTx);
    auto* kernelForm = new QFormLayout(m_kernelBox);
    kernelForm->addRow(m_rtsOnSend);
    kernelForm->addRow(m_rtsAfterSend);
    kernelForm->addRow(tr("Delay &before sending:"), m_delayBefore);
    kernelForm->addRow(tr("Delay &after sending:"), m_delayAfter);
    kernelForm->addRow(m_rxDuringTx);
    // Any mode but Off enables the box. Disabled fields keep their values, and settings() still
    // reads them, so switching to Off does not lose the levels and delays.
    const auto showKernelBox = [this] {
        m_kernelBox->setEnabled(m_rs485->currentIndex() != int(Rs485Mode::Off));
    };
    // Called once by hand: the index was set before the signal is connected, so nothing else would
    // bring the box into its first state.
    showKernelBox();
    connect(m_rs485, &QComboBox::currentIndexChanged, this, showKernelBox);

    m_echo = new QComboBox(this);
    m_echo->setObjectName(QStringLiteral("echo"));
    for (const char* text : kEchoTexts)
        m_echo->addItem(tr(text));
    m_echo->setCurrentIndex(int(settings.echo));

    auto* portLabel = new QLabel(port.isEmpty() ? tr("no port picked") : port, this);
    portLabel->setObjectName(QStringLiteral("port"));
    auto* driverLabel =
        new QLabel(driverReport.isEmpty() ? tr("asked while the port is open") : driverReport, this);
    driverLabel->setObjectName(QStringLiteral("driver"));
    driverLabel->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(tr("Port:"), portLabel);
    form->addRow(tr("RS485 &direction:"), m_rs485);
    form->addRow(m_kernelBox);
    form->addRow(tr("&Echo:"), m_echo);
    form->addRow(tr("Driver:"), driverLabel);
    auto* note = new QLabel(tr("The settings apply from the next Open of this port."), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Without a port there is nothing to store the settings under, so the dialog can then only be
    // looked at and cancelled.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!port.isEmpty());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

// Builds a fresh LineSettings from the widgets at the moment of the call; the one given to the
// constructor is not kept. The combo indexes are cast straight back to the enums.
LineSettings LineSettingsDialog::settings() const
{
    LineSettings s;
    s.rs485 = Rs485Mode(m_rs485->currentIndex());
    s.config.rtsOnSend = m_rtsOnSend->isChecked();
    s.config.rtsAfterSend = m_rtsAfterSend->isChecked();
    s.config.delayBeforeSendMs = m_delayBefore->value();
    s.config.delayAfterSendMs = m_delayAfter->value();
    s.config.rxDuringTx = m_rxDuringTx->isChecked();
    s.echo = EchoMode(m_echo->currentIndex());
    return s;
}

QAction* addLineSettingsCommand(QMenu* menu, QWidget* parent, LineChoices& choices,
                                std::function<QString()> currentPort, std::function<QString()> driverReport,
                                std::function<void(const QString& port)> chosen)
{
    auto* action = menu->addAction(LineSettingsDialog::tr("&Line settings..."));
    action->setObjectName(QStringLiteral("lineSettingsAction"));
    action->setStatusTip(
        LineSettingsDialog::tr("RS485 direction, the adapter's echo and the guard time of the picked port"));
    // The callbacks are copied into the handler, while `choices` stays a reference. Port and
    // driver report are asked anew at each trigger, so the dialog shows the state at that moment.
    QObject::connect(action, &QAction::triggered, parent, [=, &choices] {
        const QString port = currentPort();
        auto* dialog = new LineSettingsDialog(port, choices.forPort(port), driverReport(), parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Keeps the port the dialog was opened for, even if another is picked meanwhile.
        // Delete-on-close defers the deletion to the event loop, so `dialog` can still be read
        // while accepted() is handled. The choice is stored before `chosen` runs, so the callback
        // finds the new settings in place.
        QObject::connect(dialog, &QDialog::accepted, parent, [dialog, port, &choices, chosen] {
            choices.choose(port, dialog->settings());
            if (chosen)
                chosen(port);
        });
        // open() returns at once, so the result can only be taken in the accepted() handler above.
        dialog->open();
    });
    return action;
}

void addLineSettings(ProgramWindow& window, LineChoices& choices, DeviceLink& link,
                     std::function<QString()> currentPort)
{
    QMenu* menu = window.portMenu();
    // Beside "Add network port...", above the separator before Quit.
    QAction* before = nullptr;
    // Runs to the end on purpose, to find the last separator: in a menu of Reconnect, separator,
    // Quit, the command lands between Reconnect and the separator.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            before = a;
    }
    QAction* action = addLineSettingsCommand(
        menu, &window, choices, std::move(currentPort), [&link] { return link.port().driverReport(); },
        [&window](const QString& port) {
            window.statusBar()->showMessage(
                LineSettingsDialog::tr("Line settings of %1 changed: they apply from its next Open")
                    .arg(port),
                kNoteMs);
        });
    // The command was appended at the end, after Quit, so it is moved. removeAction() takes it out
    // of the menu without deleting it. With no separator it stays last.
    if (before) {
        menu->removeAction(action);
        menu->insertAction(before, action);
    }
    // Worth knowing, no fault: not in the problem's red.
    QObject::connect(&link, &DeviceLink::noticed, &window,
                     [&window](const QString& text) { window.statusBar()->showMessage(text, kNoteMs); });
}

} // namespace telvora::widgets
