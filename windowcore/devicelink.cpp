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
    if (portName != m_portName)
        m_echoNamed = false;
    m_echoAwaited.clear();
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
    if (m_port->lineSettings().rs485 == Rs485Mode::Rts) {
        // RTS goes up and down around each write: the frame goes in one, or each byte would
        // wait for the line to drain on its own.
        if (!m_port->write(bytes, error))
            return false;
        return sent(frame);
    }
    // One buffer for every byte; it is copied only if a port kept the previous one.
    QByteArray one(1, '\0');
    for (const char byte : bytes) {
        one[0] = byte;
        if (!m_port->write(one, error))
            return false;
    }
    return sent(frame);
}

bool DeviceLink::sent(const QString& frame)
{
    if (m_recorder)
        m_recorder->recordSent(frame);
    m_echoAwaited = m_port->lineSettings().echo == EchoMode::Off ? QString() : frame.trimmed();
    return true;
}

bool DeviceLink::takeEcho(const QString& text)
{
    if (m_echoAwaited.isEmpty() || text != std::exchange(m_echoAwaited, QString()))
        return false;
    if (m_recorder)
        m_recorder->recordEcho(text);
    if (m_port->lineSettings().echo == EchoMode::Auto && !std::exchange(m_echoNamed, true))
        emit noticed(tr("%1: the adapter echoes what is sent").arg(m_portName));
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
    if (!m_recorder && m_port->lineSettings().echo == EchoMode::Off) {
        m_assembler.feed(m_port->read(count), m_dispatch);
        return;
    }
    m_assembler.feed(m_port->read(count), [this](const QString& text) {
        if (takeEcho(text))
            return;
        // Recorded before the dispatcher runs: it may wait for the next reply.
        if (m_recorder)
            m_recorder->recordReceived(text);
        if (m_dispatch)
            m_dispatch(text);
    });
}

} // namespace telvora
