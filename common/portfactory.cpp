/*
 * Creates serial ports by name and stores the list of remembered network ports. makeSerialPort()
 * with a name returns a network or a system port at once; without one it returns a forwarding port
 * that makes this choice at open() and relays the inner port's signals as its own. In the book,
 * remember() and forget() read the whole list, change it in memory and write it back, matching
 * names in the canonical form that net::parse() leads to.
 */
#include "portfactory.h"

#include "netport.h"
#include "systemserialport.h"

#include <QSettings>

namespace telvora {

namespace {

/// Forwards to a system or a network port, chosen again at each open.
class AnySerialPort final : public SerialPort {
public:
    using LineFor = std::function<LineSettings(const QString& portName)>;
    explicit AnySerialPort(LineFor lineFor = {}) : m_lineFor(std::move(lineFor)) {}

    bool open(const QString& portName, qint32 baudRate, QString* error) override
    {
        // Asked again at each open, as the settings depend on the name. Without lineFor, the
        // settings already given to this object stay.
        if (m_lineFor)
            setLineSettings(m_lineFor(portName));
        const bool network = net::isNetworkPortName(portName);
        // The inner port is replaced only when the kind changes, so opening ttyUSB0 and then
        // ttyUSB1 reuses one object and its connections.
        if (!m_port || network != m_network) {
            if (m_port)
                m_port->close();
            m_port = makeSerialPort(portName);
            m_network = network;
            connect(m_port.get(), &SerialPort::received, this, &SerialPort::received);
            connect(m_port.get(), &SerialPort::lost, this, &SerialPort::lost);
            connect(m_port.get(), &SerialPort::ready, this, &SerialPort::ready);
            connect(m_port.get(), &SerialPort::overflowed, this, &SerialPort::overflowed);
        }
        // The inner port may be new or hold the settings of an earlier open, so it gets the
        // current ones before it opens.
        m_port->setLineSettings(lineSettings());
        return m_port->open(portName, baudRate, error);
    }
    void close() override
    {
        if (m_port)
            m_port->close();
    }
    bool isOpen() const override { return m_port && m_port->isOpen(); }
    bool isReady() const override { return m_port && m_port->isReady(); }
    bool lostBeforeReady() const override { return m_port && m_port->lostBeforeReady(); }
    bool lostOnRate() const override { return m_port && m_port->lostOnRate(); }
    bool write(const QByteArray& data, QString* error) override
    {
        if (m_port)
            return m_port->write(data, error);
        if (error)
            *error = QStringLiteral("The port is not open");
        return false;
    }
    QByteArray read(qint64 maxCount) override { return m_port ? m_port->read(maxCount) : QByteArray(); }
    QString driverReport() override { return m_port ? m_port->driverReport() : QString(); }
    // Before the first open there is no port to ask, and the rate counts as settable.
    bool canSetRate() const override { return !m_port || m_port->canSetRate(); }
    // The engine's hints reach the port they are for.
    void setReadGathering(int bytes) override
    {
        // A hint that comes before the first open is not kept for later.
        if (m_port)
            m_port->setReadGathering(bytes);
    }
    void pauseReceiving(bool paused) override
    {
        if (m_port)
            m_port->pauseReceiving(paused);
    }

private:
    // Null until the first open(). close() keeps the object, so the queries still reach the last
    // port used.
    std::unique_ptr<SerialPort> m_port;
    bool m_network = false;
    LineFor m_lineFor;
};

QSettings bookSettings()
{
    // QSettings can be neither copied nor moved, so it has to be constructed directly in the
    // return statement.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("telvora"),
                     QStringLiteral("network-ports"));
}

const QString kGroup = QStringLiteral("ports");

} // namespace

std::unique_ptr<SerialPort> makeSerialPort(const QString& portName)
{
    if (net::isNetworkPortName(portName))
        return std::make_unique<NetworkPort>();
    return std::make_unique<SystemSerialPort>();
}

PortMaker portMakerWith(const LineSettings& settings, PortMaker make)
{
    // Settings and maker are captured by value, so the returned function can outlive this call and
    // run repeatedly.
    return [settings, make = std::move(make)] {
        std::unique_ptr<SerialPort> port = make ? make() : makeSerialPort();
        port->setLineSettings(settings);
        return port;
    };
}

bool canSetRate(const QString& portName)
{
    const std::optional<net::Address> a = net::parse(portName);
    // A name that does not parse as a network address belongs to a system port, whose rate can be
    // set.
    return !a || a->kind != net::Kind::Raw;
}

std::unique_ptr<SerialPort> makeSerialPort()
{
    return std::make_unique<AnySerialPort>();
}

std::unique_ptr<SerialPort> makeSerialPort(std::function<LineSettings(const QString& portName)> lineFor)
{
    return std::make_unique<AnySerialPort>(std::move(lineFor));
}

QList<NetworkPortEntry> NetworkPortBook::entries()
{
    QSettings s = bookSettings();
    QList<NetworkPortEntry> out;
    const int n = s.beginReadArray(kGroup);
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        const std::optional<net::Address> a = net::parse(s.value(QStringLiteral("name")).toString());
        if (!a)
            continue;
        // The canonical name, so one gateway is listed once however it was typed.
        if (std::any_of(out.cbegin(), out.cend(),
                        [&](const NetworkPortEntry& e) { return e.name == a->name(); }))
            continue;
        // Of several entries with the same canonical name, the first one's address is kept.
        out.append({a->name(), s.value(QStringLiteral("address")).toString()});
    }
    s.endArray();
    return out;
}

static void write(const QList<NetworkPortEntry>& list)
{
    QSettings s = bookSettings();
    // Without this, going from three entries to two would leave the third one's keys in the file.
    s.remove(kGroup);
    s.beginWriteArray(kGroup, int(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("name"), list.at(i).name);
        s.setValue(QStringLiteral("address"), list.at(i).address);
    }
    s.endArray();
}

void NetworkPortBook::remember(const NetworkPortEntry& entry)
{
    const std::optional<net::Address> a = net::parse(entry.name);
    if (!a)
        return;
    QList<NetworkPortEntry> list = entries();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const NetworkPortEntry& e) { return e.name == a->name(); });
    // The new address replaces the old one even when it is empty.
    if (it != list.end())
        it->address = entry.address;
    else
        list.append({a->name(), entry.address});
    write(list);
}

void NetworkPortBook::forget(const QString& name)
{
    const std::optional<net::Address> a = net::parse(name);
    QList<NetworkPortEntry> list = entries();
    // A name that does not parse matches nothing. The list is written back all the same, without
    // the invalid and repeated entries that entries() skipped.
    list.removeIf([&](const NetworkPortEntry& e) { return a && e.name == a->name(); });
    write(list);
}

QString NetworkPortBook::details(const QString& name)
{
    const std::optional<net::Address> a = net::parse(name);
    if (!a)
        return {};
    QString text =
        QStringLiteral("Network port (%1)\nHost: %2\nPort: %3").arg(a->kindText(), a->host).arg(a->port);
    // The book only adds the resolved address, so a name that was never remembered still gets its
    // kind, host and port.
    for (const NetworkPortEntry& e : entries()) {
        if (e.name == a->name() && !e.address.isEmpty())
            text += QStringLiteral("\nAddress: %1").arg(e.address);
    }
    if (a->kind == net::Kind::Raw)
        text += QStringLiteral("\nThe bit rate is set in the gateway");
    return text;
}

} // namespace telvora
