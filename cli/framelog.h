#pragma once

#include "devicelink.h"
#include "packetassembler.h"
#include "serialport.h"

#include <QFile>

#include <memory>

namespace telvora::cli {

/// The --log file: one JSON line per frame, as the simulator writes its own:
/// {"dir":"tx"|"rx","t_us":N,"text":"*01:2,99=00"}, t_us on CLOCK_MONOTONIC.
class FrameLog {
public:
    /// Appends to `path`; false with the user's text in `error` when it cannot be opened.
    bool open(const QString& path, QString* error);
    bool isOpen() const { return m_file.isOpen(); }
    void write(bool sent, const QString& frame);
    /// Writes here while the log is open; nothing otherwise.
    DeviceLink::FrameObserver observer();

private:
    QFile m_file;
};

/// A port that shows the frames passing through it to an observer, for code that makes its
/// own link from a port factory. Frames are cut as the link cuts replies, in both directions.
class ObservedSerialPort final : public SerialPort {
    Q_OBJECT
public:
    ObservedSerialPort(std::unique_ptr<SerialPort> port, DeviceLink::FrameObserver observer);

    bool open(const QString& portName, qint32 baudRate, QString* error) override;
    void close() override { m_port->close(); }
    bool isOpen() const override { return m_port->isOpen(); }
    bool write(const QByteArray& data, QString* error) override;
    QByteArray read(qint64 maxCount) override;

private:
    std::unique_ptr<SerialPort> m_port;
    DeviceLink::FrameObserver m_observer;
    PacketAssembler m_sent;
    PacketAssembler m_received;
};

} // namespace telvora::cli
