#include "sharedport.h"

#include <algorithm>

namespace telvora {

SharedPort::SharedPort(std::unique_ptr<SerialPort> device, QObject* parent)
    : QObject(parent), m_device(std::move(device))
{
    connect(m_device.get(), &SerialPort::received, this, &SharedPort::onReceived);
    connect(m_device.get(), &SerialPort::lost, this, &SharedPort::onLost);
}

SharedPort::~SharedPort()
{
    m_device->close();
}

std::unique_ptr<SerialPort> SharedPort::makeUser()
{
    auto user = std::make_unique<SharedPortUser>(*this);
    m_users.push_back(user.get());
    return user;
}

bool SharedPort::anyUserOpen() const
{
    return std::any_of(m_users.begin(), m_users.end(), [](const SharedPortUser* u) { return u->m_open; });
}

bool SharedPort::openFor(SharedPortUser* user, const QString& portName, qint32 rate, QString* error)
{
    if (m_device->isOpen() && portName != m_portName) {
        if (error)
            *error = QStringLiteral("%1 is shared with users of %2").arg(portName, m_portName);
        return false;
    }
    if (!m_device->isOpen()) {
        // The first user to open sets how the line is driven.
        m_device->setLineSettings(user->lineSettings());
        if (!m_device->open(portName, rate, error))
            return false;
        m_portName = portName;
        m_rate = rate;
    }
    user->m_open = true;
    user->m_rate = rate;
    return true;
}

void SharedPort::closeFor(SharedPortUser* user)
{
    if (!std::exchange(user->m_open, false))
        return;
    if (m_talking == user)
        m_talking = nullptr;
    if (!anyUserOpen())
        m_device->close();
}

bool SharedPort::writeFor(SharedPortUser* user, const QByteArray& data, QString* error)
{
    if (!user->m_open || !m_device->isOpen()) {
        if (error)
            *error = QStringLiteral("The port is not open");
        return false;
    }
    if (user->m_rate != m_rate) {
        // The serial port interface sets the rate at open; a turn at another rate opens it
        // again. No close first: a network port keeps its connection and only sets the rate.
        if (!m_device->open(m_portName, user->m_rate, error)) {
            onLost(error ? *error : QString());
            return false;
        }
        m_rate = user->m_rate;
    }
    m_talking = user;
    return m_device->write(data, error);
}

QByteArray SharedPort::readFor(SharedPortUser* user, qint64 maxCount)
{
    if (user != m_talking)
        return {};
    return m_device->read(maxCount);
}

void SharedPort::forget(SharedPortUser* user)
{
    closeFor(user);
    m_users.erase(std::remove(m_users.begin(), m_users.end(), user), m_users.end());
}

void SharedPort::onReceived(qint64 count)
{
    if (m_talking) {
        emit m_talking->received(count);
        return;
    }
    // Nobody asked: bytes for no one are dropped, not left for the next turn.
    m_device->read(count);
}

void SharedPort::onLost(const QString& error)
{
    m_talking = nullptr;
    m_device->close();
    // Copied: a user's handler may close or drop users.
    const std::vector<SharedPortUser*> users = m_users;
    for (SharedPortUser* user : users) {
        if (std::exchange(user->m_open, false))
            emit user->lost(error);
    }
    emit lost(error);
}

} // namespace telvora
