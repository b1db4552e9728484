#include "windowcore/devicelink.h"

#include "port/errortext.h"

namespace telvora {

DeviceLink::DeviceLink(std::unique_ptr<SerialPort> port, QObject* parent)
    : QObject(parent), m_port(std::move(port))
{
    connect(m_port.get(), &SerialPort::received, this, &DeviceLink::ComPort1RxChar);
    // The system's text alone is often stale after a hang-up; name the port that went away.
    connect(m_port.get(), &SerialPort::lost, this, [this](const QString& error) {
        emit lost(portLostText(m_portName, error, m_port->lostBeforeReady()));
    });
}

DeviceLink::~DeviceLink()
{
    m_port->close();
}

bool DeviceLink::open(const QString& portName, qint32 baudRate, QString* error)
{
    m_portName = portName;
    return m_port->open(portName, baudRate, error);
}

void DeviceLink::close()
{
    m_port->close();
}

bool DeviceLink::isOpen() const
{
    return m_port->isOpen();
}

bool DeviceLink::SendFrame(const QString& frame, QString* error)
{
    const QByteArray bytes = frame.toLatin1();
    // One buffer for every byte; it is copied only if a port kept the previous one.
    QByteArray one(1, '\0');
    for (const char byte : bytes) {
        one[0] = byte;
        if (!m_port->write(one, error))
            return false;
    }
    if (m_recorder)
        m_recorder->recordSent(frame);
    return true;
}

void DeviceLink::setRecorder(traffic::Recorder* recorder)
{
    m_recorder = recorder;
    if (!recorder) {
        m_assembler.setDropHandler({});
        return;
    }
    m_assembler.setDropHandler([this](const QByteArray& bytes) { m_recorder->recordDropped(bytes); });
}

void DeviceLink::ComPort1RxChar(qint64 count)
{
    if (!m_recorder) {
        m_assembler.feed(m_port->read(count), m_dispatch);
        return;
    }
    m_assembler.feed(m_port->read(count), [this](const QString& text) {
        // Recorded before the dispatcher runs: it may wait for the next reply.
        if (m_recorder)
            m_recorder->recordReceived(text);
        if (m_dispatch)
            m_dispatch(text);
    });
}

} // namespace telvora
