/*
 * Turns a bridge's JSON configuration file into a BridgeConfig and reads the secret files it
 * points to. readBridgeConfig takes the bus name from the file name, lets configFromJson check and
 * read the text, then adds names from the site file when one is given. The section readers share
 * one Reader: a problem is recorded there with its key path, reading may go on, and configFromJson
 * looks at it last, so a config holding a refused value is never returned. Order matters inside
 * configFromJson, since the broker rule, the prefixes and the client id build on what was read
 * before them.
 */
#include "bridge/bridgeconfig.h"

#include "bridge/listenaddress.h"

#include "bridge/mqttclient.h"
#include "files/jsonreader.h"
#include "files/sitefile.h"
#include "files/wholefile.h"
#include "port/netport.h"
#include "protocol/frame.h"
#include "protocol/modulefacts.h"
#include "protocol/outsidetext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

namespace telvora::bridge {

namespace {

// Gives the free functions here a tr() of their own. The struct's name is the translation context,
// so renaming it detaches the existing translations.
struct ConfigText {
    Q_DECLARE_TR_FUNCTIONS(ConfigText)
};

// One constant serves a key wherever it occurs: kPort is a string at the root and a TCP port
// number under the broker, and kListen and kMaxClients belong to both servers.
const QString kFormat = QStringLiteral("format");
const QString kVersion = QStringLiteral("version");
const QString kPort = QStringLiteral("port");
const QString kModules = QStringLiteral("modules");
const QString kId = QStringLiteral("id");
const QString kRate = QStringLiteral("rate");
const QString kName = QStringLiteral("name");
const QString kPollMs = QStringLiteral("pollMs");
const QString kBroker = QStringLiteral("broker");
const QString kHost = QStringLiteral("host");
const QString kClientId = QStringLiteral("clientId");
const QString kCaFile = QStringLiteral("caFile");
const QString kUser = QStringLiteral("user");
// Known only to be refused: readBroker answers this key with the advice to name a file.
const QString kPassword = QStringLiteral("password");
const QString kPasswordFile = QStringLiteral("passwordFile");
const QString kTopicPrefix = QStringLiteral("topicPrefix");
const QString kDiscoveryPrefix = QStringLiteral("discoveryPrefix");
const QString kBusId = QStringLiteral("busId");
const QString kReplyMs = QStringLiteral("replyMs");
const QString kModbus = QStringLiteral("modbus");
const QString kSite = QStringLiteral("site");
const QString kListen = QStringLiteral("listen");
const QString kMaxClients = QStringLiteral("maxClients");
const QString kIdleSeconds = QStringLiteral("idleSeconds");
const QString kHttp = QStringLiteral("http");
const QString kTokenFile = QStringLiteral("tokenFile");
const QString kCertFile = QStringLiteral("certFile");
const QString kKeyFile = QStringLiteral("keyFile");
const QString kRs485 = QStringLiteral("rs485");
const QString kMode = QStringLiteral("mode");
const QString kEcho = QStringLiteral("echo");
const QString kGuard = QStringLiteral("guard");

// Bounds the configuration file and the secret files alike, at 65536 bytes.
constexpr qint64 kMaxFileBytes = 64 * 1024;
// One hour, 3600000 ms, which fits the int that pollMs is narrowed to.
constexpr qint64 kMaxPollMs = 3600 * 1000;
constexpr qint64 kMinReplyMs = 10;
constexpr qint64 kMaxReplyMs = 10000;
constexpr int kMaxBusIdLength = 64;
/// An all-lines reply, the longest a poll gets.
constexpr int kAllLinesReplyBytes = 20 + module::kFrameEndBytes;

using json::Reader;
using json::shown;

std::optional<QString> optionalString(Reader& r, const QJsonObject& object, const QString& key,
                                      const QString& path)
{
    // An absent key leaves the Reader untouched, so callers keep their default. A key that is
    // there with the value null counts as present and goes through r.string.
    if (!object.contains(key))
        return std::nullopt;
    return r.string(object.value(key), path);
}

/// A topic or prefix that MQTT takes as a plain topic name.
bool validTopicPrefix(const QString& prefix)
{
    // The prefix is published under, so the wildcards + and # cannot be in it, nor the NUL that
    // MQTT forbids; a leading $ is set aside for the broker's own topics. A slash at either end or
    // a double one would make an empty level: "home/bus1" passes, "home//bus1" and "home/" do not.
    // An empty prefix passes this test, so the caller has to look for it first.
    return !prefix.contains(QLatin1Char('+')) && !prefix.contains(QLatin1Char('#')) &&
           !prefix.startsWith(QLatin1Char('/')) && !prefix.endsWith(QLatin1Char('/')) &&
           !prefix.startsWith(QLatin1Char('$')) && !prefix.contains(QLatin1String("//")) &&
           !prefix.contains(QChar(0));
}

// Changes `into` only for a value that was accepted. The caller puts the default there beforehand,
// and an absent key leaves it standing.
void readPrefix(Reader& r, const QJsonObject& root, const QString& key, bool emptyAllowed, QString& into)
{
    const std::optional<QString> value = optionalString(r, root, key, key);
    if (!value)
        return;
    // With emptyAllowed an empty string is a real choice and replaces the default, unlike an
    // absent key. Without it the same string is refused just below.
    if (value->isEmpty() && emptyAllowed) {
        into.clear();
        return;
    }
    if (value->isEmpty() || !validTopicPrefix(*value)) {
        r.fail(key, ConfigText::tr("%1 is not a topic prefix (levels without +, #, "
                                   "empty levels or a leading $ or /)")
                        .arg(shown(*value)));
        return;
    }
    // The longest topic under it is far shorter than the limit; the prefix takes the rest.
    if (const QString why = topicRefusal(*value + QStringLiteral("/x"), 1024); !why.isEmpty())
        r.fail(key, ConfigText::tr("%1 is not a topic prefix: it %2").arg(shown(*value), why));
    else
        into = *value;
}

void readModules(Reader& r, const QJsonObject& root, BridgeConfig& config)
{
    // A failure recorded by an earlier section also ends the function here, not only an absent
    // `modules`.
    const QJsonValue value = r.member(root, kModules, kModules);
    if (r.failed())
        return;
    if (!value.isArray()) {
        r.fail(kModules, ConfigText::tr("%1 is not an array").arg(shown(value)));
        return;
    }
    const QJsonArray modules = value.toArray();
    if (modules.isEmpty())
        r.fail(kModules, ConfigText::tr("names no module"));
    if (modules.size() > module::kLastAddress)
        r.fail(kModules, ConfigText::tr("%1 modules; a line has at most %2")
                             .arg(modules.size())
                             .arg(module::kLastAddress));
    // Addresses taken so far on this bus. Two entries with one address would stand for the same
    // module on the line.
    QSet<int> seen;
    // Stops after the first entry with a problem, so the half-filled entry it leaves is never
    // compared with later ones.
    for (int i = 0; i < modules.size() && !r.failed(); ++i) {
        const QString path = QStringLiteral("%1[%2]").arg(kModules).arg(i);
        const QJsonObject object = r.object(modules.at(i), path);
        const QString prefix = path + QLatin1Char('.');
        r.onlyKeys(object, prefix, {kId, kRate, kName});
        ModuleEntry entry;
        if (const auto id = r.string(r.member(object, kId, prefix + kId), prefix + kId)) {
            // Exactly two characters are asked for before the number is looked at: "05" gives 5,
            // while "5" and "005" are refused although their value would fit.
            const std::optional<int> address = id->size() == 2 ? decimalField(*id) : std::nullopt;
            if (!address || *address < module::kFirstAddress || *address > module::kLastAddress)
                r.fail(prefix + kId, ConfigText::tr("%1 is not an address \"01\"..\"32\"").arg(shown(*id)));
            else if (seen.contains(*address))
                r.fail(prefix + kId, ConfigText::tr("%1 is named twice").arg(shown(*id)));
            else
                entry.address = *address;
            // After a refusal this inserts the entry's default address, not the one in the file.
            // That has no effect, because the loop condition ends the loop before another lookup.
            seen.insert(entry.address);
        }
        if (object.contains(kRate)) {
            if (const auto rate = r.wholeNumber(object.value(kRate), prefix + kRate)) {
                // The range is tested before the cast, since a 64-bit number would otherwise wrap:
                // 4294976896 is 2^32 + 9600 and would pass as 9600. Only then is the rate looked
                // up among those a module can have.
                if (*rate > 0 && *rate <= INT32_MAX && module::bitRateIndex(static_cast<qint32>(*rate)))
                    entry.rate = static_cast<qint32>(*rate);
                else
                    r.fail(prefix + kRate, ConfigText::tr("%1 is not one of %2")
                                               .arg(*rate)
                                               .arg(module::bitRateTexts().join(QStringLiteral(", "))));
            }
        }
        if (const auto name = optionalString(r, object, kName, prefix + kName)) {
            if (name->trimmed().isEmpty())
                r.fail(prefix + kName, ConfigText::tr("is empty"));
            entry.name = *name;
        }
        config.modules << entry;
    }
}

void readBroker(Reader& r, const QJsonObject& root, BridgeConfig& config)
{
    const QJsonObject broker = r.object(r.member(root, kBroker, kBroker), kBroker);
    if (r.failed())
        return;
    const QString prefix = kBroker + QLatin1Char('.');
    // Stands before onlyKeys, whose list has no `password`, so that the user is told where the
    // password belongs. It returns at once and the value itself is not put into the message.
    if (broker.contains(kPassword)) {
        r.fail(prefix + kPassword,
               ConfigText::tr("a password is never kept in the configuration; name a file that holds "
                              "it in broker.passwordFile"));
        return;
    }
    r.onlyKeys(broker, prefix, {kHost, kPort, kClientId, kCaFile, kUser, kPasswordFile});
    BrokerSettings& b = config.broker;
    if (const auto host = r.string(r.member(broker, kHost, prefix + kHost), prefix + kHost)) {
        if (host->trimmed().isEmpty())
            r.fail(prefix + kHost, ConfigText::tr("is empty"));
        b.host = *host;
    }
    if (const auto file = optionalString(r, broker, kCaFile, prefix + kCaFile)) {
        if (file->isEmpty())
            r.fail(prefix + kCaFile, ConfigText::tr("is empty"));
        b.caFile = *file;
    }
    // The default depends on the CA file, so caFile is read before this and an explicit port after
    // it. With a caFile and no port the result is 8883, the usual MQTT port over TLS; without
    // either it is 1883.
    b.port = b.caFile.isEmpty() ? 1883 : 8883;
    if (broker.contains(kPort)) {
        if (const auto port = r.wholeNumber(broker.value(kPort), prefix + kPort)) {
            if (*port < 1 || *port > 65535)
                r.fail(prefix + kPort,
                       ConfigText::tr("%1 is not a TCP port 1..65535 (out of range)").arg(*port));
            // Stored even when out of range; the failure just recorded keeps the configuration
            // from being returned. The other readers here do the same with refused values.
            b.port = static_cast<int>(*port);
        }
    }
    if (const auto id = optionalString(r, broker, kClientId, prefix + kClientId)) {
        // An empty id is refused rather than taken as "not given": configFromJson reads an empty
        // clientId as the sign to derive one.
        if (id->isEmpty())
            r.fail(prefix + kClientId, ConfigText::tr("%1 is not a client id").arg(shown(*id)));
        else if (const QString why = clientIdRefusal(*id); !why.isEmpty())
            r.fail(prefix + kClientId, ConfigText::tr("%1 is not a client id: it %2").arg(shown(*id), why));
        b.clientId = *id;
    }
    if (const auto user = optionalString(r, broker, kUser, prefix + kUser)) {
        if (user->isEmpty())
            r.fail(prefix + kUser, ConfigText::tr("is empty"));
        b.user = *user;
    }
    // Read after the user, because the check below needs b.user: a password file without a user
    // name is refused.
    if (const auto file = optionalString(r, broker, kPasswordFile, prefix + kPasswordFile)) {
        if (file->isEmpty())
            r.fail(prefix + kPasswordFile, ConfigText::tr("is empty"));
        else if (b.user.isEmpty())
            r.fail(prefix + kPasswordFile, ConfigText::tr("needs broker.user"));
        b.passwordFile = *file;
    }
}

/// A server's `listen` address, when given.
void readListen(Reader& r, const QJsonObject& object, const QString& prefix, QString& into)
{
    if (const auto listen = optionalString(r, object, kListen, prefix + kListen)) {
        QString why;
        // The parsed address is dropped and the text is kept; Bridge parses the text again when it
        // sets up the Modbus server. There a text that does not parse leaves the default address
        // in place without a message, so this is where the user learns of a mistake.
        if (!parseListenAddress(*listen, &why))
            r.fail(prefix + kListen, QStringLiteral("%1 %2").arg(shown(*listen), why));
        into = *listen;
    }
}

/// A whole number `key` of low..high, when given.
void readRanged(Reader& r, const QJsonObject& object, const QString& prefix, const QString& key, int low, int high,
                int& into)
{
    // An absent key keeps the value already in `into`, the default of the caller's struct.
    if (!object.contains(key))
        return;
    if (const auto n = r.wholeNumber(object.value(key), prefix + key)) {
        if (*n < low || *n > high)
            r.fail(prefix + key,
                   ConfigText::tr("%1 is not %2..%3 (out of range)").arg(*n).arg(low).arg(high));
        into = static_cast<int>(*n);
    }
}

void readModbus(Reader& r, const QJsonObject& root, BridgeConfig& config)
{
    // The presence of the object switches the server on: without it config.modbus stays empty and
    // Bridge creates no server, while "modbus": {} creates one with the defaults.
    if (!root.contains(kModbus))
        return;
    const QJsonObject modbus = r.object(root.value(kModbus), kModbus);
    if (r.failed())
        return;
    const QString prefix = kModbus + QLatin1Char('.');
    r.onlyKeys(modbus, prefix, {kListen, kMaxClients, kIdleSeconds});
    ModbusConfig m;
    readListen(r, modbus, prefix, m.listen);
    readRanged(r, modbus, prefix, kMaxClients, 1, 64, m.maxClients);
    // Bridge multiplies the seconds by 1000 in int arithmetic; the upper bound gives 3600000, far
    // inside its range. Raising the bound needs a look at that product.
    readRanged(r, modbus, prefix, kIdleSeconds, 1, 3600, m.idleSeconds);
    config.modbus = m;
}

void readHttp(Reader& r, const QJsonObject& root, BridgeConfig& config)
{
    if (!root.contains(kHttp))
        return;
    const QJsonObject http = r.object(root.value(kHttp), kHttp);
    if (r.failed())
        return;
    const QString prefix = kHttp + QLatin1Char('.');
    // Tested ahead of onlyKeys for the same reason as the broker's password: the answer names the
    // key to use instead.
    if (http.contains(QStringLiteral("token"))) {
        r.fail(prefix + QStringLiteral("token"),
               ConfigText::tr("a token is never kept in the configuration; name a file that holds it in "
                              "http.tokenFile"));
        return;
    }
    r.onlyKeys(http, prefix, {kListen, kTokenFile, kCertFile, kKeyFile, kMaxClients});
    HttpConfig h;
    readListen(r, http, prefix, h.listen);
    // The three file keys share one rule, so each is paired with the member it fills. A key that
    // is given must not be empty, hence an empty member afterwards means the key was absent, which
    // the certificate check below relies on.
    for (const auto& [key, into] : {std::pair{kTokenFile, &h.tokenFile}, std::pair{kCertFile, &h.certFile},
                                    std::pair{kKeyFile, &h.keyFile}}) {
        if (const auto file = optionalString(r, http, key, prefix + key)) {
            if (file->isEmpty())
                r.fail(prefix + key, ConfigText::tr("is empty"));
            *into = *file;
        }
    }
    // One without the other is a mistake, not plain HTTP.
    if (h.certFile.isEmpty() != h.keyFile.isEmpty())
        r.fail(prefix + (h.certFile.isEmpty() ? kCertFile : kKeyFile),
               ConfigText::tr("is missing: HTTPS needs both http.certFile and http.keyFile"));
    readRanged(r, http, prefix, kMaxClients, 1, 1024, h.maxClients);
    config.http = h;
}

/// The port's line: "rs485": {"mode": "kernel", "RTS_DELAY_BEFORE_SEND": 2, ...}, "echo": "auto",
/// "guard": ms. The values go through the parser the command lines use.
void readLine(Reader& r, const QJsonObject& root, LineSettings& line)
{
    QString why;
    if (root.contains(kRs485)) {
        const QJsonObject rs485 = r.object(root.value(kRs485), kRs485);
        const QString prefix = kRs485 + QLatin1Char('.');
        // `mode` may come anywhere among the keys, so its absence can be judged only after the
        // loop. The first problem ends the loop and keeps its own message.
        for (auto it = rs485.begin(); it != rs485.end() && !r.failed(); ++it) {
            // The key is text from the file and goes into messages, so it is escaped first.
            const QString path = prefix + outsideText(it.key());
            if (it.key() == kMode) {
                if (const auto mode = r.string(it.value(), path);
                    mode && !parseRs485Mode(*mode, &line.rs485, &why))
                    r.fail(path, why);
                continue;
            }
            // setRs485ConfigKey takes text, as from a command line, so JSON values are turned into
            // it: true becomes "1", false "0" and the number 2 "2". If the value is neither a
            // boolean nor a whole number, the text stays empty and the failed() test below keeps
            // it from being passed on.
            QString value;
            if (it.value().isBool())
                value = QString::number(int(it.value().toBool()));
            else if (const auto n = r.wholeNumber(it.value(), path))
                value = QString::number(*n);
            if (!r.failed() && !setRs485ConfigKey(it.key(), value, &line.config, &why))
                r.fail(path, why);
        }
        if (!r.failed() && !rs485.contains(kMode))
            r.fail(prefix + kMode, ConfigText::tr("missing (off, kernel or rts)"));
    }
    if (const auto echo = optionalString(r, root, kEcho, kEcho);
        echo && !parseEchoMode(*echo, &line.echo, &why))
        r.fail(kEcho, why);
    if (root.contains(kGuard) && !r.failed()) {
        if (const auto ms = r.wholeNumber(root.value(kGuard), kGuard)) {
            if (*ms < 0 || *ms > LineSettings::kMaxGuardMs)
                r.fail(kGuard, ConfigText::tr("%1 is not 0..%2 ms (out of range)")
                                   .arg(*ms)
                                   .arg(LineSettings::kMaxGuardMs));
            else
                line.guardMs = int(*ms);
        }
    }
}

} // namespace

QString ModuleEntry::id() const
{
    return IntToStr2(address);
}

// Makes a file's base name fit for one topic level, because the default topic prefix is built from
// it without passing readPrefix. Each character outside the set becomes an underscore: "boiler
// room" gives "boiler_room". An empty name, as of a file called ".json", becomes "bus".
QString busNameOf(const QString& baseName)
{
    QString name = baseName;
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_.-]"));
    name.replace(other, QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("bus") : name;
}

// The time one round of polls takes on the wire at least: for each module a command and the
// longest reply, at that module's own rate.
int minimumPollMs(const QList<ModuleEntry>& modules)
{
    qint64 us = 0;
    for (const ModuleEntry& m : modules)
        us += module::lineTimeUs(module::kCommandBytes + kAllLinesReplyBytes, m.rate);
    // Rounds up once, over the whole sum, so that no module's fraction is lost: 12345 us gives 13
    // ms. An empty list gives 0.
    return static_cast<int>((us + 999) / 1000);
}

std::optional<BridgeConfig> configFromJson(const QByteArray& json, const QString& busName, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // `error` may be null; the caller then learns only that the configuration was refused.
    const auto refuse = [error](const QString& text) {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (parseError.error != QJsonParseError::NoError)
        return refuse(
            ConfigText::tr("not JSON (%1 at byte %2)").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
        return refuse(ConfigText::tr("not a JSON object"));
    const QJsonObject root = document.object();
    Reader r;
    const std::optional<QString> format = r.string(r.member(root, kFormat, kFormat), kFormat);
    if (format && *format != kConfigFormat)
        r.fail(kFormat, ConfigText::tr("%1 is not \"%2\"").arg(shown(*format), kConfigFormat));
    const std::optional<qint64> version = r.wholeNumber(r.member(root, kVersion, kVersion), kVersion);
    if (version && *version > kConfigVersion)
        r.fail(kVersion,
               ConfigText::tr("%1 is newer than this program reads (%2)").arg(*version).arg(kConfigVersion));
    else if (version && *version < 1)
        r.fail(kVersion, ConfigText::tr("%1 is not a version").arg(*version));
    r.onlyKeys(root, QString(),
               {kFormat, kVersion, kPort, kModules, kPollMs, kReplyMs, kBroker, kModbus, kHttp, kTopicPrefix,
                kDiscoveryPrefix, kBusId, kSite, kRs485, kEcho, kGuard});

    BridgeConfig config;
    config.busName = busName;
    if (const auto port = r.string(r.member(root, kPort, kPort), kPort)) {
        if (port->trimmed().isEmpty())
            r.fail(kPort, ConfigText::tr("is empty"));
        QString why;
        // Only network port names have a form that can be checked here. Another name is kept as it
        // is, and whether such a port exists is not tested.
        if (net::isNetworkPortName(*port) && !net::parse(*port, &why))
            r.fail(kPort, why);
        config.port = *port;
    }
    readLine(r, root, config.line);
    readModules(r, root, config);
    if (root.contains(kPollMs) && !r.failed()) {
        if (const auto ms = r.wholeNumber(root.value(kPollMs), kPollMs)) {
            if (*ms < 1 || *ms > kMaxPollMs)
                r.fail(kPollMs, ConfigText::tr("%1 is not 1..%2 ms (out of range)").arg(*ms).arg(kMaxPollMs));
            config.pollMs = static_cast<int>(*ms);
        }
    }
    if (root.contains(kReplyMs) && !r.failed()) {
        if (const auto ms = r.wholeNumber(root.value(kReplyMs), kReplyMs)) {
            if (*ms < kMinReplyMs || *ms > kMaxReplyMs)
                r.fail(kReplyMs, ConfigText::tr("%1 is not %2..%3 ms (out of range)")
                                     .arg(*ms)
                                     .arg(kMinReplyMs)
                                     .arg(kMaxReplyMs));
            config.replyMs = static_cast<int>(*ms);
        }
    }
    // Both servers are read before the broker, since whether a broker is required depends on them.
    // With none of the three, readBroker still runs and its r.member call asks for the absent key.
    readModbus(r, root, config);
    readHttp(r, root, config);
    if (const auto site = optionalString(r, root, kSite, kSite)) {
        if (site->trimmed().isEmpty())
            r.fail(kSite, ConfigText::tr("is empty"));
        config.site = *site;
    }
    // A bus served over Modbus or the web alone needs no broker.
    config.hasBroker = root.contains(kBroker) || (!config.modbus && !config.http);
    if (config.hasBroker)
        readBroker(r, root, config);
    // The default has to be in place before readPrefix, which leaves it alone when the key is
    // absent: for the file boiler.json it is "telvora/boiler".
    config.topicPrefix = QStringLiteral("telvora/") + busName;
    readPrefix(r, root, kTopicPrefix, false, config.topicPrefix);
    config.discoveryPrefix = QStringLiteral("homeassistant");
    readPrefix(r, root, kDiscoveryPrefix, true, config.discoveryPrefix);
    if (const auto id = optionalString(r, root, kBusId, kBusId)) {
        static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]+$"));
        if (id->size() > kMaxBusIdLength || !valid.match(*id).hasMatch())
            r.fail(kBusId, ConfigText::tr("%1 is not a bus id (1 to %2 letters, digits, '_' or '-')")
                               .arg(shown(*id))
                               .arg(kMaxBusIdLength));
        else
            config.busId = *id;
    }
    // Comes after the prefix and busId, which the id is derived from: busId when given, else the
    // topic prefix. An id from the broker section is left as it is.
    if (config.broker.clientId.isEmpty()) {
        // Unique per bus and machine: a second bridge elsewhere, or another bus here, never
        // takes this one's session over.
        QByteArray machine = QSysInfo::machineUniqueId();
        // Qt returns an empty id where the system has none to offer; the host name then tells the
        // machines apart.
        if (machine.isEmpty())
            machine = QSysInfo::machineHostName().toUtf8();
        config.broker.clientId =
            defaultClientId(config.busId.isEmpty() ? config.topicPrefix : config.busId, machine);
    }
    // The one gate for everything the Reader recorded above. A new check needs only r.fail, but
    // nothing may return the config ahead of this.
    if (r.failed())
        return refuse(r.error());
    return config;
}

std::optional<BridgeConfig> readBridgeConfig(const QString& path, QString* error)
{
    const QString bus = busNameOf(QFileInfo(path).completeBaseName());
    std::optional<BridgeConfig> config = json::readJsonFile(
        path, kMaxFileBytes,
        [&](const QByteArray& data, QString* text) { return configFromJson(data, bus, text); }, error);
    // Two cases leave here: a refused file, for which readJsonFile was given `error` to fill, and
    // a good one that names no site.
    if (!config || config->site.isEmpty())
        return config;
    QString problem;
    // A relative site path counts from the configuration file's directory, not from the working
    // directory: "plant.json" named in /etc/bridge/boiler.json is /etc/bridge/plant.json. An
    // absolute path is used as it stands.
    const std::optional<site::Site> site =
        site::readSiteFile(QFileInfo(path).absoluteDir().filePath(config->site), &problem);
    // A site file that is named but cannot be read refuses the whole configuration, rather than
    // starting without the names.
    if (!site) {
        if (error)
            *error = QStringLiteral("%1: site: %2").arg(outsideText(path), problem);
        return std::nullopt;
    }
    for (const ModuleEntry& entry : config->modules) {
        // The module on this bus's port; a site that names another port for it (an adapter
        // name where the bridge has a gateway) still names its lines.
        const site::Module* named = site->module(entry.address, config->port);
        if (!named)
            named = site->module(entry.address);
        if (!named)
            continue;
        // Reached only for a module the site knows, so the others get no entry in siteNames. The
        // name from the configuration stays in entry.name; the site's name is kept beside it, not
        // over it.
        SiteNames& names = config->siteNames[entry.address];
        names.module = named->name;
        for (const site::Line& line : named->lines)
            names.lines.insert(line.line, line.tag);
    }
    return config;
}

QString credentialPath(const QString& path, const QString& credentialsDir)
{
    // An empty path means that no file was named and has to stay empty; joined, it would become
    // the directory itself. With the directory /run/creds, "broker.pass" becomes
    // /run/creds/broker.pass, and /etc/broker.pass stays as it is.
    if (credentialsDir.isEmpty() || path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir(credentialsDir).filePath(path);
}

std::optional<QByteArray> readPasswordFile(const QString& path, QString* warning, QString* error)
{
    return readSecretFile(kBroker + QLatin1Char('.') + kPasswordFile, ConfigText::tr("password"), path,
                          warning, error);
}

std::optional<QByteArray> readSecretFile(const QString& key, const QString& what, const QString& path,
                                         QString* warning, QString* error)
{
    // Messages carry the key and the path, never anything of the file's content.
    const auto refuse = [&](const QString& text) {
        if (error)
            *error = QStringLiteral("%1: %2: %3").arg(key, outsideText(path), text);
        return std::nullopt;
    };
    QString problem;
    const std::optional<QByteArray> data =
        readSmallFile(path, kMaxFileBytes, ConfigText::tr("a %1 file").arg(what), &problem);
    if (!data)
        return refuse(problem);
    // The secret is the first line only, so a file may end in a newline or hold notes below.
    // "abc\r\nnote" is cut to "abc\r", and the loop then takes off the carriage return. Spaces are
    // kept as part of the secret.
    QByteArray secret = data->left(data->indexOf('\n') < 0 ? data->size() : data->indexOf('\n'));
    while (secret.endsWith('\n') || secret.endsWith('\r'))
        secret.chop(1);
    // Also reached when the first line is blank and text follows on a later one.
    if (secret.isEmpty())
        return refuse(ConfigText::tr("holds no %1").arg(what));
    // Loose permissions only give a warning and the secret is still returned. A caller that passes
    // no `warning` skips the check.
    if (warning && (QFileInfo(path).permissions() & QFileDevice::ReadOther))
        *warning = ConfigText::tr("%1: %2 can be read by every user of this machine; make it readable by "
                                  "the bridge's user only (chmod 600)")
                       .arg(key, outsideText(path));
    return secret;
}

} // namespace telvora::bridge
