/*
 * Turns serial frames into compact JSON lines appended to a log, and wraps a port so that the
 * frames crossing it can be observed. The wrapper passes bytes on unchanged and feeds a copy to
 * one assembler per direction, whose frames go to the observer. An observer handed out by the log
 * holds the log's address, so the log must outlive it.
 */
#include "framelog.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <time.h>

namespace telvora::cli {

namespace {

// Seconds are widened to 64 bits before the multiplication, and nanoseconds are cut to whole
// microseconds: 2 s and 1999 ns give 2000001.
qint64 monotonicUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

} // namespace

bool FrameLog::open(const QString& path, QString* error)
{
    m_file.setFileName(path);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return true;
    *error = QStringLiteral("cannot open log file %1: %2").arg(path, m_file.errorString());
    return false;
}

void FrameLog::write(bool sent, const QString& frame)
{
    const QJsonObject line{{QStringLiteral("dir"), sent ? QStringLiteral("tx") : QStringLiteral("rx")},
                           {QStringLiteral("t_us"), monotonicUs()},
                           {QStringLiteral("text"), frame}};
    m_file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    // A watch ends by a signal: what was logged must be on disk by then.
    m_file.flush();
}

DeviceLink::FrameObserver FrameLog::observer()
{
    // Checked once, here: an observer taken before open() stays empty even if the log is opened
    // later.
    if (!isOpen())
        return {};
    return [this](bool sent, const QString& frame) { write(sent, frame); };
}

ObservedSerialPort::ObservedSerialPort(std::unique_ptr<SerialPort> port, DeviceLink::FrameObserver observer)
    : m_port(std::move(port)), m_observer(std::move(observer))
{
    connect(m_port.get(), &SerialPort::received, this, &SerialPort::received);
    connect(m_port.get(), &SerialPort::lost, this, &SerialPort::lost);
}

bool ObservedSerialPort::open(const QString& portName, qint32 baudRate, QString* error)
{
    return m_port->open(portName, baudRate, error);
}

bool ObservedSerialPort::write(const QByteArray& data, QString* error)
{
    // A write the inner port refused leaves no tx frame.
    if (!m_port->write(data, error))
        return false;
    if (m_observer)
        m_sent.feed(data, [this](const QString& frame) { m_observer(true, frame); });
    return true;
}

QByteArray ObservedSerialPort::read(qint64 maxCount)
{
    // Frames are observed when they are read, not when the bytes arrive.
    const QByteArray bytes = m_port->read(maxCount);
    if (m_observer)
        m_received.feed(bytes, [this](const QString& frame) { m_observer(false, frame); });
    return bytes;
}

} // namespace telvora::cli
