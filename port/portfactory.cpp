/*
 * Picks the port implementation from the port's name and can put off that choice until open. A
 * wrapper port owns one inner port, hands calls on to it and re-emits its signals, so callers keep
 * one object and one set of connections while the user moves between serial devices and gateways.
 * Line settings are stored on the wrapper and reach the inner port at the next open.
 */
#include "port/portfactory.h"

#include "port/netport.h"
#include "port/systemserialport.h"

#include <QCoreApplication>

namespace telvora {

namespace {

/// Forwards to a system or a network port, chosen again at each open.
class AnySerialPort final : public SerialPort {
public:
    using LineFor = std::function<LineSettings(const QString& portName)>;
    explicit AnySerialPort(LineFor lineFor = {}) : m_lineFor(std::move(lineFor)) {}

    bool open(const QString& portName, qint32 baudRate, QString* error) override
    {
        // Runs before the inner port is touched, so the settings looked up for this name replace
        // those set on the wrapper earlier.
        if (m_lineFor)
            setLineSettings(m_lineFor(portName));
        const bool network = net::isNetworkPortName(portName);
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
        // Repeated at each open, since a reused port would otherwise keep the settings of the
        // previous one.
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
            *error = QCoreApplication::translate("PortErrors", "The port is not open");
        return false;
    }
    QByteArray read(qint64 maxCount) override { return m_port ? m_port->read(maxCount) : QByteArray(); }
    QString driverReport() override { return m_port ? m_port->driverReport() : QString(); }
    // True before the first open, when no port yet rules it out.
    bool canSetRate() const override { return !m_port || m_port->canSetRate(); }
    // The engine's hints reach the port they are for.
    void setReadGathering(int bytes) override
    {
        if (m_port)
            m_port->setReadGathering(bytes);
    }
    void pauseReceiving(bool paused) override
    {
        if (m_port)
            m_port->pauseReceiving(paused);
    }

private:
    std::unique_ptr<SerialPort> m_port;
    bool m_network = false;
    LineFor m_lineFor;
};

} // namespace

std::unique_ptr<SerialPort> makeSerialPort(const QString& portName)
{
    if (net::isNetworkPortName(portName))
        return std::make_unique<NetworkPort>();
    return std::make_unique<SystemSerialPort>();
}

PortMaker portMakerWith(const LineSettings& settings, PortMaker make)
{
    // Settings are captured by copy, so the maker can outlive the caller's object and be called
    // repeatedly.
    return [settings, make = std::move(make)] {
        std::unique_ptr<SerialPort> port = make ? make() : makeSerialPort();
        port->setLineSettings(settings);
        return port;
    };
}

bool canSetRate(const QString& portName)
{
    const std::optional<net::Address> a = net::parse(portName);
    // A name that does not parse as a network address counts as settable.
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

} // namespace telvora
