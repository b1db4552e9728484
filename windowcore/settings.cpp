#include "windowcore/settings.h"

#include "protocol/modulefacts.h"

#include <limits>

namespace telvora {

namespace {

const QString kPortKey = QStringLiteral("connection/port");
const QString kRateKey = QStringLiteral("connection/rate");
const QString kAddressKey = QStringLiteral("connection/address");
const QString kReconnectKey = QStringLiteral("connection/reconnectAutomatically");
const QString kOperatorKey = QStringLiteral("checkout/operator");

std::optional<int> readInt(const QSettings& settings, const QString& key, int min, int max)
{
    bool ok = false;
    const int value = settings.value(key).toString().toInt(&ok, 10);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

ProgramSettings::ProgramSettings(const QString& program)
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("telvora"), program)
{
}

RememberedConnection ProgramSettings::lastConnection() const
{
    m_settings.sync(); // another instance of the program may have written since
    RememberedConnection out;
    out.port = m_settings.value(kPortKey).toString();
    out.rate = readInt(m_settings, kRateKey, 1, std::numeric_limits<qint32>::max());
    out.address = readInt(m_settings, kAddressKey, module::kFirstAddress, module::kLastAddress);
    return out;
}

void ProgramSettings::rememberConnection(const RememberedConnection& connection)
{
    m_settings.setValue(kPortKey, connection.port);
    for (const auto& [key, value] :
         {std::pair{kRateKey, connection.rate}, std::pair{kAddressKey, connection.address}}) {
        if (value)
            m_settings.setValue(key, *value);
        else
            m_settings.remove(key);
    }
    m_settings.sync();
}

bool ProgramSettings::autoReconnect() const
{
    return m_settings.value(kReconnectKey, true).toBool();
}

void ProgramSettings::setAutoReconnect(bool on)
{
    m_settings.setValue(kReconnectKey, on);
    m_settings.sync();
}

QString ProgramSettings::lastOperator() const
{
    return m_settings.value(kOperatorKey).toString().trimmed();
}

void ProgramSettings::rememberOperator(const QString& name)
{
    m_settings.setValue(kOperatorKey, name.trimmed());
}

} // namespace telvora
