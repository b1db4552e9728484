/*
 * Asks for an Ethernet gateway and accepts it only after a trial connection has succeeded.
 * portName() turns the fields into a port name, check() opens a probe on it, and the probe's ready
 * or lost signal ends in finishCheck(), which unlocks the fields and closes the dialog on success.
 * m_probe doubles as the busy flag: while it is set, no second check starts. The menu command
 * opens the dialog and hands the accepted name to its caller.
 */
#include "widgets/networkportdialog.h"

#include "port/netport.h"
#include "port/networkportbook.h"
#include "port/portfactory.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace telvora::widgets {

namespace {
/// The rate of the check; a raw gateway keeps its own, an RFC 2217 one is set to it.
constexpr qint32 kCheckRate = 9600;
} // namespace

NetworkPortDialog::NetworkPortDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("networkPortDialog"));
    setWindowTitle(tr("Add network port"));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("kind"));
    m_kind->addItem(tr("Raw TCP (the gateway's TCP server mode)"), QStringLiteral("tcp"));
    m_kind->addItem(tr("RFC 2217 (Telnet COM port control)"), QStringLiteral("rfc2217"));
    m_host = new QLineEdit(this);
    m_host->setObjectName(QStringLiteral("host"));
    m_host->setPlaceholderText(tr("192.168.1.20 or gateway name"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("port"));
    m_port->setRange(1, 65535);
    m_port->setValue(4001);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_status->setText(tr("The gateway is checked by connecting once."));

    auto* form = new QFormLayout;
    form->addRow(tr("Kind:"), m_kind);
    form->addRow(tr("Host:"), m_host);
    form->addRow(tr("Port:"), m_port);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_add = buttons->addButton(tr("Check and add"), QDialogButtonBox::AcceptRole);
    m_add->setObjectName(QStringLiteral("add"));
    m_add->setEnabled(false);
    // The accept button starts the check instead of closing the dialog; accept() is called from
    // finishCheck() once the gateway has answered.
    connect(buttons, &QDialogButtonBox::accepted, this, &NetworkPortDialog::check);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_host, &QLineEdit::textChanged, this,
            [this] { m_add->setEnabled(!portName().isEmpty() && !m_probe); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

// Defaulted here, where NetworkPort is a complete type: the unique_ptr needs that to delete the
// probe, and the header only declares the class.
NetworkPortDialog::~NetworkPortDialog() = default;

QString NetworkPortDialog::portName() const
{
    QString host = m_host->text().trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QStringLiteral("[%1]").arg(host); // an IPv6 address as typed
    const QString name =
        QStringLiteral("%1://%2:%3").arg(m_kind->currentData().toString(), host).arg(m_port->value());
    const std::optional<net::Address> a = net::parse(name);
    return a ? a->name() : QString();
}

QString NetworkPortDialog::statusText() const
{
    return m_status->text();
}

void NetworkPortDialog::check()
{
    QString why;
    const QString name = portName();
    // check() can be called directly, not only through the button, so it tests for an empty name
    // and a running probe itself.
    if (name.isEmpty() || m_probe) {
        m_status->setText(tr("Type the gateway's host name or address."));
        return;
    }
    m_probe = std::make_unique<NetworkPort>();
    m_probe->setConnectTimeout(m_timeoutMs);
    // The handler uses the name captured at the start of the check. m_added is set before
    // finishCheck(), because accept() emits accepted() and listeners read addedName() there.
    connect(m_probe.get(), &NetworkPort::ready, this, [this, name](const QString& address) {
        NetworkPortBook::remember({name, address});
        m_added = name;
        finishCheck(true, tr("%1 answered (%2).").arg(name, address));
    });
    connect(m_probe.get(), &SerialPort::lost, this,
            [this](const QString& text) { finishCheck(false, text); });
    for (QWidget* w : std::initializer_list<QWidget*>{m_kind, m_host, m_port, m_add})
        w->setEnabled(false);
    m_status->setText(tr("Connecting to %1...").arg(name));
    adjustSize();
    // The fields are locked before this call, so an immediate failure takes the same way out as a
    // later one and unlocks them.
    if (!m_probe->open(name, kCheckRate, &why))
        finishCheck(false, why);
}

void NetworkPortDialog::finishCheck(bool ok, const QString& text)
{
    // The probe is deleted from the event loop: this runs inside its own signal.
    if (m_probe) {
        m_probe->close();
        // release() empties m_probe at once, so a new check can begin while the old object still
        // waits for its deletion.
        m_probe.release()->deleteLater();
    }
    m_status->setText(text);
    adjustSize(); // the doctor's advice takes a few lines
    // The button needs no new parse: the fields were locked after a valid name had been read from
    // them.
    for (QWidget* w : std::initializer_list<QWidget*>{m_kind, m_host, m_port, m_add})
        w->setEnabled(true);
    if (ok)
        accept();
}

QAction* addNetworkPortCommand(QMenu* menu, QWidget* parent, std::function<void(const QString& name)> added)
{
    auto* action = menu->addAction(NetworkPortDialog::tr("Add network port..."));
    action->setObjectName(QStringLiteral("addNetworkPortAction"));
    action->setStatusTip(
        NetworkPortDialog::tr("A serial line behind an Ethernet gateway (raw TCP or RFC 2217)"));
    QObject::connect(action, &QAction::triggered, parent, [parent, added] {
        auto* dialog = new NetworkPortDialog(parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Runs before the delete-on-close dialog is gone, so its name can still be read. An empty
        // `added` is allowed.
        QObject::connect(dialog, &QDialog::accepted, parent, [dialog, added] {
            if (added)
                added(dialog->addedName());
        });
        dialog->open();
    });
    return action;
}

} // namespace telvora::widgets
