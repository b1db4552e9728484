#pragma once

#include "port/linesettings.h"

#include <QSettings>
#include <QString>

#include <optional>

namespace telvora {

/// The last connection a program opened (port name, not the list entry's text).
struct RememberedConnection {
    QString port;
    std::optional<qint32> rate; ///< the monitor's bit rate
    std::optional<int> address; ///< the monitor's module address, 1..32
};

/// What a program keeps between runs: its last connection and whether it reconnects by
/// itself. QSettings with organisation "telvora" and the program's name in the native
/// format, so $XDG_CONFIG_HOME/telvora/<program>.conf on Linux. Values that do not read
/// back as valid are treated as absent.
class ProgramSettings {
public:
    explicit ProgramSettings(const QString& program);

    RememberedConnection lastConnection() const;
    void rememberConnection(const RememberedConnection& connection);

    /// On unless the user turned it off.
    bool autoReconnect() const;
    void setAutoReconnect(bool on);

    /// How the line of `port` is driven (Port > Line settings...); the defaults for a port
    /// never set or whose entry does not read back.
    LineSettings lineSettings(const QString& port) const;
    void rememberLineSettings(const QString& port, const LineSettings& settings);

    /// Who ran the last checkout; empty when nobody did.
    QString lastOperator() const;
    void rememberOperator(const QString& name);

    /// The language chosen in Help > Language, as a code ("de"); empty or "system" to follow
    /// the locale. Takes effect at the next start.
    QString language() const;
    void rememberLanguage(const QString& code);

    QString fileName() const { return m_settings.fileName(); }

private:
    mutable QSettings m_settings;
};

/// A window's line settings per port: those remembered for the port, the start options over
/// them until the user picks settings in the window.
class LineChoices {
public:
    LineChoices(ProgramSettings& settings, const LineOptionValues& startOptions)
        : m_settings(settings), m_startOptions(startOptions)
    {
    }
    LineSettings forPort(const QString& port) const;
    /// Remembers `settings` for `port`; the start options no longer count.
    void choose(const QString& port, const LineSettings& settings);

private:
    ProgramSettings& m_settings;
    LineOptionValues m_startOptions;
};

} // namespace telvora
