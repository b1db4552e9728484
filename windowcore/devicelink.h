#pragma once

#include "port/serialport.h"
#include "protocol/packetassembler.h"
#include "traffic/traffic.h"

#include <QObject>

#include <memory>

namespace telvora {

/// One program's connection: the port, the byte-wise sender and the receive assembler
/// that hands each reply text to the program's dispatcher (AnalysisPacket).
class DeviceLink : public QObject {
    Q_OBJECT
public:
    /// Takes ownership of `port`.
    explicit DeviceLink(std::unique_ptr<SerialPort> port, QObject* parent = nullptr);
    ~DeviceLink() override;

    void setDispatcher(PacketAssembler::Dispatch dispatch) { m_dispatch = std::move(dispatch); }

    /// Records each frame written (once its last byte is accepted), each reply before it is
    /// dispatched and the bytes the assembler throws away. Null stops recording; the recorder
    /// must outlive the link or be taken away first.
    void setRecorder(traffic::Recorder* recorder);
    traffic::Recorder* recorder() const { return m_recorder; }

    bool open(const QString& portName, qint32 baudRate, QString* error);
    /// The port name of the last open.
    const QString& portName() const { return m_portName; }
    void close();
    bool isOpen() const;

    /// Writes the frame one byte per write, each handed to the device before the next (in one
    /// write with rs485 rts, whose direction switch goes around each write).
    bool SendFrame(const QString& frame, QString* error);

    /// The receive event's handler: reads up to `count` bytes and assembles them.
    void ComPort1RxChar(qint64 count);

    const QString& PacketBuffer() const { return m_assembler.buffer(); }
    SerialPort& port() { return *m_port; }

signals:
    /// The device failed while open and has been closed (unplugged adapter, far end gone).
    /// `text` is the user's message: "Connection to <port> lost: <reason>".
    void lost(const QString& text);
    /// Told once per port: with echo auto, that the adapter echoes what is sent.
    void noticed(const QString& text);

private:
    /// Records a frame written and awaits its echo.
    bool sent(const QString& frame);
    /// The adapter's echo of the last frame sent (echo on or auto): recorded as such, not dispatched.
    bool takeEcho(const QString& text);

    std::unique_ptr<SerialPort> m_port;
    PacketAssembler m_assembler;
    PacketAssembler::Dispatch m_dispatch;
    traffic::Recorder* m_recorder = nullptr;
    QString m_portName;
    QString m_echoAwaited; // the last frame sent, until its echo or another frame came
    bool m_echoNamed = false;
};

} // namespace telvora
