#pragma once

#include "port/linesettings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The bridge's configuration file: one RS485 bus, its modules, the MQTT broker and the Modbus server.
namespace telvora::bridge {

inline const QString kConfigFormat = QStringLiteral("telvora-bridge-config");
constexpr int kConfigVersion = 1;
constexpr int kDefaultPollMs = 250;

struct ModuleEntry {
    int address = 1;    ///< 1..32
    qint32 rate = 9600; ///< one of the module's rates
    QString name;       ///< empty: none given
    QString id() const; ///< "01".."32"
};

/// What a site file calls a module of the bus.
struct SiteNames {
    QString module;            ///< empty: no name there
    QHash<int, QString> lines; ///< the tags, by line 1..40
};

struct BrokerSettings {
    QString host;
    int port = 1883;
    QString clientId;     ///< defaultClientId() of the bus and machine when not given
    QString caFile;       ///< empty: no TLS
    QString user;         ///< empty: anonymous
    QString passwordFile; ///< empty: no password
};

/// The bus as a Modbus TCP server.
struct ModbusConfig {
    QString listen = QStringLiteral("127.0.0.1:1502"); ///< address:port, checked when read
    int maxClients = 8;
    int idleSeconds = 60;
};

/// The bridge's web face: the bus as a page, JSON and metrics.
struct HttpConfig {
    QString listen = QStringLiteral("127.0.0.1:8080"); ///< address:port, checked when read
    QString tokenFile; ///< empty: no switching from the web
    QString certFile;  ///< with keyFile: HTTPS
    QString keyFile;
    int maxClients = 32;
};

struct BridgeConfig {
    QString busName; ///< the file's base name: names the bus in topics and discovery
    QString port;
    LineSettings line; ///< "rs485", "echo" and "guard" of the port
    QList<ModuleEntry> modules;
    int pollMs = kDefaultPollMs;
    /// The wait for a module's reply beyond the reply's own time on the line.
    int replyMs = 100;
    BrokerSettings broker;
    bool hasBroker = true; ///< false: no MQTT, a Modbus gateway alone
    std::optional<ModbusConfig> modbus;
    std::optional<HttpConfig> http;
    QString topicPrefix;     ///< no trailing '/'
    QString discoveryPrefix; ///< empty: discovery off
    QString busId;           ///< the bus in discovery ids; empty: derived from topicPrefix
    QString site;            ///< the site file naming the lines, as given; empty: none
    QHash<int, SiteNames> siteNames; ///< by module address, read from `site`
};

/// The configuration in `json` for the bus `busName`; nullopt with `error` naming the
/// offending key otherwise ("modules[1].id: ...").
std::optional<BridgeConfig> configFromJson(const QByteArray& json, const QString& busName, QString* error);

/// Reads a configuration file; the bus name is the file's base name ("hall-a.json" -> "hall-a").
/// A site file it names (relative to the configuration's folder) gives the modules their
/// tags. Errors start with the file name.
std::optional<BridgeConfig> readBridgeConfig(const QString& path, QString* error);

/// The bus name for a file's base name: characters a topic level or a discovery id cannot
/// carry become '_'.
QString busNameOf(const QString& baseName);

/// The shortest poll period the line allows for these modules: one input read of each (command
/// and all-lines reply at its rate) in turn, rounded up to whole milliseconds.
int minimumPollMs(const QList<ModuleEntry>& modules);

/// Where a file named in the configuration is: a relative name in systemd's credentials
/// folder (`credentialsDir`, $CREDENTIALS_DIRECTORY) when there is one, else as given.
QString credentialPath(const QString& path, const QString& credentialsDir);

/// The password in `path`: its first line. A file others may read gives a `warning`.
std::optional<QByteArray> readPasswordFile(const QString& path, QString* warning, QString* error);

/// The secret in `path` (a "password", a "token": `what`), its first line, from the file named by
/// configuration key `key`: messages start with the key. A file others may read gives a `warning`.
std::optional<QByteArray> readSecretFile(const QString& key, const QString& what, const QString& path,
                                         QString* warning, QString* error);

} // namespace telvora::bridge
