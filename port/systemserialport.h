#pragma once

#include "port/rs485control.h"
#include "port/serialport.h"

#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>

#include <memory>

struct termios;

namespace telvora {

/// The real serial port. Names are resolved to the device itself first (virtual
/// port links included), so exclusive use holds whichever name was picked.
class SystemSerialPort final : public SerialPort {
    Q_OBJECT
public:
    explicit SystemSerialPort(QObject* parent = nullptr);
    ~SystemSerialPort() override;

    bool open(const QString& portName, qint32 baudRate, QString* error) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& data, QString* error) override;
    QByteArray read(qint64 maxCount) override;
    void setReadGathering(int bytes) override;
    void pauseReceiving(bool paused) override;
    /// The calls that switch the line's direction; tests put a fake in. Not owned.
    void setLineCalls(LineCalls& calls)
    {
        m_calls = &calls;
        m_direction.setCalls(calls);
    }
    QString driverReport() override;

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    QString m_devicePath;
    QString m_lostText; // why the port was lost during the write under way
    int m_gathering = 1;  // the VMIN this port set; 1: it set none
    int m_vminAtOpen = 0; // what to put back
    std::unique_ptr<termios> m_termios; // the line's settings while gathering
    bool m_paused = false;
    QPointer<QSocketNotifier> m_readNotifier; // QSerialPort's own; found when first paused
    bool m_pausable = false;                  // its descriptor does not block
    LineCalls* m_calls = &LineCalls::system();
    DirectionControl m_direction;
};

} // namespace telvora
