#pragma once

#include "serialport.h"

#include <memory>
#include <vector>

namespace telvora {

class SharedPortUser;

/// One serial device shared by users that take turns: the modules of one RS485 line, each
/// with its own link and possibly its own bit rate. The device is open while any user has it
/// open. A user's write sets the line to that user's rate first (by reopening the device), and
/// the bytes received afterwards go to the user that wrote last: on a half-duplex line only
/// the module just addressed answers. The users must not outlive the shared port.
class SharedPort final : public QObject {
    Q_OBJECT
public:
    /// Takes ownership of `device`.
    explicit SharedPort(std::unique_ptr<SerialPort> device, QObject* parent = nullptr);
    ~SharedPort() override;

    /// A new user; closed until it is opened.
    std::unique_ptr<SerialPort> makeUser();

    SerialPort& device() { return *m_device; }
    /// The rate the device is open at now, 0 when it is closed.
    qint32 lineRate() const { return m_device->isOpen() ? m_rate : 0; }

signals:
    /// The device failed while open; every user has been closed and told.
    void lost(const QString& error);

private:
    friend class SharedPortUser;

    bool openFor(SharedPortUser* user, const QString& portName, qint32 rate, QString* error);
    void closeFor(SharedPortUser* user);
    bool writeFor(SharedPortUser* user, const QByteArray& data, QString* error);
    QByteArray readFor(SharedPortUser* user, qint64 maxCount);
    void forget(SharedPortUser* user);
    void onReceived(qint64 count);
    void onLost(const QString& error);
    bool anyUserOpen() const;

    std::unique_ptr<SerialPort> m_device;
    std::vector<SharedPortUser*> m_users;
    SharedPortUser* m_talking = nullptr;
    QString m_portName;
    qint32 m_rate = 0;
};

/// One user's side of a SharedPort.
class SharedPortUser final : public SerialPort {
    Q_OBJECT
public:
    explicit SharedPortUser(SharedPort& shared) : m_shared(shared) {}
    ~SharedPortUser() override { m_shared.forget(this); }

    bool open(const QString& portName, qint32 baudRate, QString* error) override
    {
        return m_shared.openFor(this, portName, baudRate, error);
    }
    void close() override { m_shared.closeFor(this); }
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray& data, QString* error) override
    {
        return m_shared.writeFor(this, data, error);
    }
    QByteArray read(qint64 maxCount) override { return m_shared.readFor(this, maxCount); }
    bool canSetRate() const override { return m_shared.device().canSetRate(); }

private:
    friend class SharedPort;

    SharedPort& m_shared;
    bool m_open = false;
    qint32 m_rate = 0;
};

} // namespace telvora
