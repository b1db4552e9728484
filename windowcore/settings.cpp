/*
 * Stores a program's choices in QSettings and checks numbers and line options as they are read
 * back. An unreadable number becomes an empty optional and an unreadable line entry becomes the
 * defaults, so callers need no error path. Readers that call sync() first see what other processes
 * wrote; the rest answer from what is already loaded. LineChoices sits on top and lays the start
 * options over the stored line settings until a choice is made.
 */
#include "windowcore/settings.h"

#include "protocol/modulefacts.h"

#include <QUrl>

#include <limits>

namespace telvora {

namespace {

// These strings are the stored format: changing one makes values saved under the old key read as
// absent.
const QString kPortKey = QStringLiteral("connection/port");
const QString kRateKey = QStringLiteral("connection/rate");
const QString kAddressKey = QStringLiteral("connection/address");
const QString kReconnectKey = QStringLiteral("connection/reconnectAutomatically");
const QString kOperatorKey = QStringLiteral("checkout/operator");
const QString kLanguageKey = QStringLiteral("window/language");

// Goes through text because toInt() then reports a missing or non-numeric entry through `ok`. Both
// bounds are allowed: with min 1, "1" is kept and "0" gives nullopt.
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
    // A missing value removes its key, or the rate or address of an earlier connection would be
    // read back with the new port.
    for (const auto& [key, value] :
         {std::pair{kRateKey, connection.rate}, std::pair{kAddressKey, connection.address}}) {
        if (value)
            m_settings.setValue(key, *value);
        else
            m_settings.remove(key);
    }
    m_settings.sync();
}

namespace {
// A port name holds slashes, which QSettings takes for groups.
QString lineKey(const QString& port)
{
    // Percent-encoding keeps each port a single key: "/dev/ttyUSB0" becomes
    // "lines/%2Fdev%2FttyUSB0".
    return QStringLiteral("lines/") + QString::fromLatin1(QUrl::toPercentEncoding(port));
}
} // namespace

LineSettings ProgramSettings::lineSettings(const QString& port) const
{
    m_settings.sync();
    const QStringList stored = m_settings.value(lineKey(port)).toStringList();
    LineSettings settings;
    // The size test must come first, as it guards the four indexes. The order is mode, config,
    // echo, guard time, just as rememberLineSettings() writes them.
    if (stored.size() != 4 ||
        !applyLineOptions({stored[0], stored[1], stored[2], stored[3]}, &settings, nullptr))
        return {};
    return settings;
}

void ProgramSettings::rememberLineSettings(const QString& port, const LineSettings& settings)
{
    // Defaults need no entry, since lineSettings() returns them when the key is missing.
    if (settings.isDefault())
        m_settings.remove(lineKey(port));
    else
        m_settings.setValue(lineKey(port),
                            QStringList{rs485ModeName(settings.rs485), rs485ConfigText(settings.config),
                                        echoModeName(settings.echo), QString::number(settings.guardMs)});
    m_settings.sync();
}

LineSettings LineChoices::forPort(const QString& port) const
{
    LineSettings settings = m_settings.lineSettings(port);
    // Checked when the command line was read: nothing can fail here.
    applyLineOptions(m_startOptions, &settings, nullptr);
    return settings;
}

void LineChoices::choose(const QString& port, const LineSettings& settings)
{
    m_settings.rememberLineSettings(port, settings);
    // Clears the options for every port, not just this one: forPort() on another port then gives
    // its stored settings alone.
    m_startOptions = {};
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
    // Trimmed, so a name of blanks reads back as empty, the same as no operator.
    m_settings.setValue(kOperatorKey, name.trimmed());
}

QString ProgramSettings::language() const
{
    m_settings.sync();
    return m_settings.value(kLanguageKey).toString().trimmed();
}

void ProgramSettings::rememberLanguage(const QString& code)
{
    // Both spellings of "follow the locale" remove the key, so language() then returns an empty
    // string.
    if (code.isEmpty() || code == QLatin1String("system"))
        m_settings.remove(kLanguageKey);
    else
        m_settings.setValue(kLanguageKey, code);
    m_settings.sync();
}

} // namespace telvora
