/*
 * Converts a module's configuration to and from strict JSON and compares two configurations
 * register by register. Reading passes from readConfigFile() through json::readJsonFile() to
 * fromJson(), where one Reader keeps the first error; writing passes from toJson() to
 * writeWholeFile(). The comparison builds rows of display strings, which differingRegisters()
 * reduces to a list of names. Error pointers may be null throughout.
 */
#include "files/configfile.h"

#include "files/jsonkeys.h"
#include "files/jsonreader.h"
#include "files/wholefile.h"
#include "protocol/frame.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace telvora::config {

namespace {

// toJson() and fromJson() share these keys, and the paths in error messages are built from them,
// so changing one changes the file format as well as the messages.
const QString kKeyFormat = QStringLiteral("format");
const QString kKeyVersion = QStringLiteral("version");
const QString kKeyIdCode = QStringLiteral("idCode");
const QString kKeyBaudRate = QStringLiteral("baudRate");
const QString kKeyPorts = QStringLiteral("ports");
const QString kKeyDirection = QStringLiteral("direction");
const QString kKeyDefault = QStringLiteral("default");

/// A real configuration is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxFileBytes = 64 * 1024;

using json::Reader;
using json::shown;

QString bitRateList()
{
    return module::bitRateTexts().join(QStringLiteral(", "));
}

// Serves both as the set of keys allowed under "ports" and as the list shown when another key
// turns up there.
QStringList portNames()
{
    QStringList names;
    for (const module::PortRow& row : module::kPorts)
        names << QLatin1String(row.name);
    return names;
}

} // namespace

QByteArray toJson(const module::Configuration& config)
{
    QJsonObject ports;
    for (int p = 0; p < module::kPortCount; ++p) {
        // Ports are stored under their names, not their indexes. QJsonObject keeps its keys
        // sorted, so the order of insertion does not affect the file.
        ports.insert(QLatin1String(module::port(p).name),
                     QJsonObject{{kKeyDirection, HexByteToStr2(config.direction[p])},
                                 {kKeyDefault, HexByteToStr2(config.powerOnDefault[p])}});
    }
    // The rate itself is written, not its index, so the file does not depend on the order of
    // kBitRates. baudIndex must lie within that table, as at() does not accept anything beyond it.
    const QJsonObject root{
        {kKeyFormat, kFormat},
        {kKeyVersion, kVersion},
        {kKeyIdCode, HexByteToStr2(config.idCode)},
        {kKeyBaudRate, static_cast<qint64>(module::kBitRates.at(config.baudIndex))},
        {kKeyPorts, ports},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<module::Configuration> fromJson(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QCoreApplication::translate("JsonReader", "not JSON (%1 at byte %2)")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (error)
            *error = QCoreApplication::translate("JsonReader", "not a JSON object");
        return std::nullopt;
    }
    // Works on the raw bytes because the parsed document has already dropped one of the two
    // entries. It must come after the parse check, since duplicateKey() expects valid JSON.
    if (const std::optional<QString> twice = json::duplicateKey(json)) {
        if (error)
            *error = QCoreApplication::translate("JsonReader", "%1: the key appears twice").arg(*twice);
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    // Reader ignores failures after the first, so the order of the checks below decides which
    // message the user gets.
    Reader r;
    // Format and version first: a file of another kind gets that answer, not a list of its keys.
    const std::optional<QString> format = r.string(r.member(root, kKeyFormat, kKeyFormat), kKeyFormat);
    // `format` is empty when the key is missing or not a string; the Reader then already holds
    // that error.
    if (format && *format != kFormat)
        r.fail(kKeyFormat,
               QCoreApplication::translate("JsonReader", "%1 is not \"%2\"").arg(shown(*format), kFormat));
    const std::optional<qint64> version =
        r.wholeNumber(r.member(root, kKeyVersion, kKeyVersion), kKeyVersion);
    // With kVersion 1, version 2 is reported as too new and 0 as no version at all.
    if (version && *version > kVersion)
        r.fail(kKeyVersion,
               QCoreApplication::translate("JsonReader", "%1 is newer than this program reads (%2)")
                   .arg(*version)
                   .arg(kVersion));
    else if (version && *version < 1)
        r.fail(kKeyVersion, QCoreApplication::translate("JsonReader", "%1 is not a version").arg(*version));
    r.onlyKeys(root, QString(), {kKeyFormat, kKeyVersion, kKeyIdCode, kKeyBaudRate, kKeyPorts});

    module::Configuration config;
    if (const auto id = r.hexByte(r.member(root, kKeyIdCode, kKeyIdCode), kKeyIdCode))
        config.idCode = *id;
    if (const auto rate = r.wholeNumber(r.member(root, kKeyBaudRate, kKeyBaudRate), kKeyBaudRate)) {
        // The range is checked before the cast because wholeNumber() lets through values up to
        // 1e15: 4294976896 narrowed to 32 bits would become 9600 and pass as a valid rate.
        const std::optional<int> index =
            *rate > 0 && *rate <= INT32_MAX ? module::bitRateIndex(static_cast<qint32>(*rate)) : std::nullopt;
        if (index)
            config.baudIndex = static_cast<quint8>(*index);
        else
            r.fail(kKeyBaudRate, QCoreApplication::translate("JsonReader", "%1 is not one of %2")
                                     .arg(*rate)
                                     .arg(bitRateList()));
    }
    const QJsonObject ports = r.object(r.member(root, kKeyPorts, kKeyPorts), kKeyPorts);
    const QString portsPrefix = kKeyPorts + QLatin1Char('.');
    // After an earlier error onlyKeys() could not report anything; the test spares building the
    // port message.
    if (!r.failed())
        r.onlyKeys(ports, portsPrefix, portNames(),
                   QCoreApplication::translate("ConfigFile", "unknown port (the ports are %1)")
                       .arg(portNames().join(QStringLiteral(", "))));
    for (int p = 0; p < module::kPortCount; ++p) {
        const QString path = portsPrefix + QLatin1String(module::port(p).name);
        const QJsonObject port = r.object(r.member(ports, QLatin1String(module::port(p).name), path), path);
        // `port` is an empty object after a failure, and later ports could not change the error,
        // so the loop ends here.
        if (r.failed())
            break;
        const QString prefix = path + QLatin1Char('.');
        r.onlyKeys(port, prefix, {kKeyDirection, kKeyDefault});
        // The path passed along gives messages such as "ports.P2.direction: missing".
        if (const auto d =
                r.hexByte(r.member(port, kKeyDirection, prefix + kKeyDirection), prefix + kKeyDirection))
            config.direction[p] = *d;
        if (const auto d = r.hexByte(r.member(port, kKeyDefault, prefix + kKeyDefault), prefix + kKeyDefault))
            config.powerOnDefault[p] = *d;
    }
    // The one exit for all Reader errors: `config` may be partly filled by now and is dropped, so
    // callers get a complete configuration or none.
    if (r.failed()) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    return config;
}

std::optional<module::Configuration> readConfigFile(const QString& path, QString* error)
{
    // fromJson() leaves the path out of its messages; readJsonFile() puts it in front.
    return json::readJsonFile(path, kMaxFileBytes, fromJson, error);
}

bool writeConfigFile(const QString& path, const module::Configuration& config, QString* error)
{
    const QByteArray data = toJson(config);
    QString problem;
    if (writeWholeFile(path, data, &problem))
        return true;
    if (error)
        *error = path + QStringLiteral(": ") + problem;
    return false;
}

QString registerName(int reg, Speech speech)
{
    if (reg == module::kRegIdCode)
        return spoken(speech, "ConfigFile", QT_TRANSLATE_NOOP("ConfigFile", "ID code"));
    if (reg == module::kRegBaudRate)
        return spoken(speech, "ConfigFile", QT_TRANSLATE_NOOP("ConfigFile", "Baud rate"));
    for (int p = 0; p < module::kPortCount; ++p) {
        const module::PortRow& row = module::port(p);
        // The port name is inserted after translation, so a translation can place %1 where its
        // grammar needs it.
        if (reg == row.directionRegister)
            return spoken(speech, "ConfigFile", QT_TRANSLATE_NOOP("ConfigFile", "%1 direction"))
                .arg(QLatin1String(row.name));
        if (reg == row.defaultRegister)
            return spoken(speech, "ConfigFile", QT_TRANSLATE_NOOP("ConfigFile", "%1 power-on default"))
                .arg(QLatin1String(row.name));
    }
    // Reached for a register that is neither of the two single ones nor any port's; callers get an
    // empty name, not an error.
    return {};
}

std::vector<RegisterDifference> compareConfigurations(const module::Configuration& left,
                                                      const module::Configuration& right)
{
    std::vector<RegisterDifference> rows;
    // `differs` compares the displayed strings, and the name is stored in English through
    // registerName()'s default argument.
    const auto add = [&rows](int reg, const QString& l, const QString& r) {
        rows.push_back({reg, registerName(reg), l, r, l != r});
    };
    add(module::kRegIdCode, HexByteToStr2(left.idCode), HexByteToStr2(right.idCode));
    // An index outside the table is shown as "?", so a configuration with an unknown rate can
    // still be listed.
    const auto rate = [](quint8 index) {
        return index < module::kBitRates.size() ? QString::number(module::kBitRates.at(index))
                                                : QStringLiteral("?");
    };
    add(module::kRegBaudRate, rate(left.baudIndex), rate(right.baudIndex));
    // Going by register number outside and by port inside keeps the rows in register order,
    // however the ports' registers are interleaved. The ID code and baud rate rows were added
    // above.
    for (int reg = module::kRegBaudRate + 1; reg <= module::kLastRegister; ++reg) {
        for (int p = 0; p < module::kPortCount; ++p) {
            const module::PortRow& row = module::port(p);
            if (reg != row.directionRegister && reg != row.defaultRegister)
                continue;
            // The test above leaves only registers that belong to a port, which the dereference of
            // portRegisterByte() relies on.
            add(reg, HexByteToStr2(*module::portRegisterByte(left, reg)),
                HexByteToStr2(*module::portRegisterByte(right, reg)));
        }
    }
    return rows;
}

QString differingRegisters(const std::vector<RegisterDifference>& rows, Speech speech)
{
    QStringList names;
    for (const RegisterDifference& row : rows) {
        // Looked up again by number because row.name is always English, while `speech` may ask for
        // another wording.
        if (row.differs)
            names << registerName(row.reg, speech);
    }
    return names.join(QStringLiteral(", "));
}

} // namespace telvora::config
