#pragma once

#include "port/linesettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace telvora {

/// What the programs need of a serial port. Implementations deliver `received` on the thread
/// that owns the object (the GUI thread).
class SerialPort : public QObject {
    Q_OBJECT
public:
    /// Received bytes a port keeps waiting to be read, far above any reply: what comes past it
    /// before the program reads is thrown away and reported through `overflowed`, so a line or
    /// gateway that floods cannot take the program's memory.
    static constexpr qint64 kMaxWaiting = 64 * 1024;

    using QObject::QObject;
    ~SerialPort() override = default;

    /// Opens `portName` at `baudRate` with 8N1, no flow control, DTR and RTS inactive,
    /// for exclusive use. On failure returns false and puts the user's text in `error`.
    /// Input waiting from before the open is discarded. Opening an open port opens it again
    /// (a network port keeps its connection to the same gateway and sets the new rate).
    virtual bool open(const QString& portName, qint32 baudRate, QString* error) = 0;
    /// Closing a port that is not open does nothing.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    /// Bytes written now leave for the line at once. A port that must first connect and set the
    /// line (a gateway) is open before it is ready, holds what is written meanwhile and emits
    /// `ready` when it becomes so.
    virtual bool isReady() const { return isOpen(); }
    /// The last `lost` came before the port was ever ready: the line was never reached.
    virtual bool lostBeforeReady() const { return false; }
    /// The last `lost` was a rate the far end refused, not a fault of the connection.
    virtual bool lostOnRate() const { return false; }
    /// Hands `data` to the device; on failure returns false with the user's text in `error`.
    virtual bool write(const QByteArray& data, QString* error) = 0;
    /// Returns at once with up to `maxCount` waiting bytes.
    virtual QByteArray read(qint64 maxCount) = 0;
    /// Whether open() sets the line's bit rate. A raw TCP gateway keeps the rate set in it.
    virtual bool canSetRate() const { return true; }
    /// A hint: `received` may wait until `bytes` bytes are waiting (1: every arrival), so that
    /// a reply paced at its bit rate wakes the program once, not once per byte. read() still
    /// returns whatever is waiting. Open resets it to 1; ports that cannot gather ignore it.
    virtual void setReadGathering(int bytes) { Q_UNUSED(bytes) }
    /// While paused the device is not watched and `received` is not emitted: the caller reads
    /// when it chooses (a reply's rest when it is due on the line). Open and close resume.
    virtual void pauseReceiving(bool paused) { Q_UNUSED(paused) }

    /// How the line is driven from the next open on. The port applies the direction part (a
    /// network port's gateway switches direction itself and refuses it); the echo and the guard
    /// are for whoever talks over the port.
    void setLineSettings(const LineSettings& settings) { m_lineSettings = settings; }
    const LineSettings& lineSettings() const { return m_lineSettings; }
    /// While open: whether the device's driver has RS485 mode and what it holds; empty where
    /// the question does not arise (a network port, a port that is not open).
    virtual QString driverReport() { return {}; }

signals:
    /// Bytes are waiting; `count` of them.
    void received(qint64 count);
    /// The port became ready; `peer` names the far end where there is one (a gateway's address).
    void ready(const QString& peer);
    /// `bytes` received bytes were thrown away because kMaxWaiting were already waiting.
    void overflowed(qint64 bytes);
    /// The device failed while open (adapter unplugged, far end gone). The port is closed by then.
    void lost(const QString& error);

private:
    LineSettings m_lineSettings;
};

} // namespace telvora
