#pragma once

#include "serialport.h"

#include <QSerialPort>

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

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    QString m_devicePath;
};

} // namespace telvora
