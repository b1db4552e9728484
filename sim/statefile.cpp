/*
 * Converts the modules' configurations to and from JSON text and keeps that text in a file.
 * Loading runs from a size-limited read through parsing to one configuration per module, with a
 * single json::Reader carrying the failure state through all the nested helpers. The caller's list
 * is replaced only after everything has passed, so a refused file leaves it as it was. Saving
 * first resolves the path and then writes the whole text to the resolved target.
 */
#include "sim/statefile.h"


#include "files/jsonreader.h"
#include "files/wholefile.h"
#include "protocol/frame.h"
#include "sim/safefile.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace telvora::sim::statefile {

namespace {

struct StateText {
    Q_DECLARE_TR_FUNCTIONS(StateText)
};

// Five port bytes, each two hexadecimal digits.
std::optional<std::array<quint8, module::kPortCount>> readPorts(json::Reader& r, const QJsonObject& o,
                                                                const QString& key, const QString& path)
{
    // `path` is used only for messages, while `key` does the lookup: for the third module they are
    // "modules[2].direction" and "direction".
    const QJsonValue v = r.member(o, key, path);
    if (r.failed())
        return std::nullopt;
    const QJsonArray a = v.toArray();
    // toArray() gives an empty array for any other type. Checking the length here keeps a[i] in
    // range below.
    if (!v.isArray() || a.size() != module::kPortCount) {
        r.fail(path,
               StateText::tr("%1 is not an array of %2 bytes").arg(json::shown(v)).arg(module::kPortCount));
        return std::nullopt;
    }
    std::array<quint8, module::kPortCount> bytes{};
    for (int i = 0; i < module::kPortCount; ++i) {
        const std::optional<quint8> b = r.hexByte(a[i], QStringLiteral("%1[%2]").arg(path).arg(i));
        if (!b)
            return std::nullopt;
        bytes[size_t(i)] = *b;
    }
    return bytes;
}

QJsonArray writePorts(const std::array<quint8, module::kPortCount>& bytes)
{
    QJsonArray a;
    for (quint8 b : bytes)
        a.append(HexByteToStr2(b));
    return a;
}

QJsonObject moduleToJson(const Configuration& config)
{
    QJsonObject o;
    o.insert(QStringLiteral("idCode"), HexByteToStr2(config.idCode));
    o.insert(QStringLiteral("baudIndex"), int(config.baudIndex));
    o.insert(QStringLiteral("direction"), writePorts(config.direction));
    o.insert(QStringLiteral("powerOnDefault"), writePorts(config.powerOnDefault));
    return o;
}

// These names serve both the lookups and the error paths. moduleToJson and toJson spell the same
// keys as literals, so a change on one side needs the same change on the other or saved files no
// longer load.
const QString kIdCode = QStringLiteral("idCode");
const QString kBaudIndex = QStringLiteral("baudIndex");
const QString kDirection = QStringLiteral("direction");
const QString kPowerOnDefault = QStringLiteral("powerOnDefault");
const QString kModules = QStringLiteral("modules");

// One module's object; `path` is its place in the file ("modules[2]." or "").
std::optional<Configuration> moduleFromJson(json::Reader& r, const QJsonObject& o, const QString& path)
{
    // A failure does not end the function at once: the remaining members are still visited and the
    // one check at the end discards the half-filled configuration.
    r.onlyKeys(o, path, {kIdCode, kBaudIndex, kDirection, kPowerOnDefault});
    Configuration c;
    if (const auto id = r.hexByte(r.member(o, kIdCode, path + kIdCode), path + kIdCode))
        c.idCode = *id;
    if (const auto baud = r.wholeNumber(r.member(o, kBaudIndex, path + kBaudIndex), path + kBaudIndex)) {
        if (*baud < 0 || *baud > 7)
            r.fail(path + kBaudIndex, StateText::tr("%1 is not 0..7 (out of range)").arg(*baud));
        // Narrowing is harmless for a value out of range: 300 would become 44 here, but the
        // failure just recorded keeps `c` from being returned.
        c.baudIndex = quint8(*baud);
    }
    if (const auto d = readPorts(r, o, kDirection, path + kDirection))
        c.direction = *d;
    if (const auto p = readPorts(r, o, kPowerOnDefault, path + kPowerOnDefault))
        c.powerOnDefault = *p;
    if (r.failed())
        return std::nullopt;
    return c;
}

} // namespace

// Uses the "modules" array even for a single module, so an old one-module file takes the new form
// at its next save. Nothing is checked here: the caller has to pass 1 to kMaxModules modules with
// distinct ID codes, or fromJson refuses the result.
QByteArray toJson(const QList<Configuration>& modules)
{
    QJsonArray a;
    for (const Configuration& config : modules)
        a.append(moduleToJson(config));
    QJsonObject o;
    o.insert(QStringLiteral("modules"), a);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool fromJson(const QByteArray& json, QList<Configuration>& modules, QString* error)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    const auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Valid JSON of another type, such as an array, has no parse error to show and gets the fixed
    // text instead.
    if (!doc.isObject())
        return refuse(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                   : StateText::tr("not a JSON object"));
    const QJsonObject o = doc.object();
    json::Reader r;
    QList<Configuration> read;
    if (!o.contains(kModules)) { // before buses the file was one module's object
        if (const auto c = moduleFromJson(r, o, QString()))
            read << *c;
    } else {
        r.onlyKeys(o, QString(), {kModules});
        const QJsonArray list = o.value(kModules).toArray();
        // A "modules" value that is not an array also ends up here, as an empty list. The recorded
        // failure then keeps the loop from starting.
        if (list.isEmpty() || list.size() > kMaxModules)
            r.fail(kModules, StateText::tr("needs 1 to %1 modules").arg(kMaxModules));
        for (qsizetype i = 0; i < list.size() && !r.failed(); ++i) {
            const QString path = QStringLiteral("modules[%1]").arg(i);
            // Puts the module's number into the path itself, "modules[2] (module 3)"; the
            // rewording at the end looks for "(module " so as not to number such an error twice.
            const QJsonObject entry = r.object(list.at(i), path + QStringLiteral(" (module %1)").arg(i + 1));
            const std::optional<Configuration> c =
                r.failed() ? std::nullopt : moduleFromJson(r, entry, path + QLatin1Char('.'));
            if (!c)
                break;
            // Compares with every module accepted so far, as a shared ID code would leave two
            // modules answering to one address. If modules[2] repeats the code of modules[0], k is
            // 0 and the message names module 1.
            for (qsizetype k = 0; k < read.size(); ++k) {
                if (read[k].idCode == c->idCode)
                    r.fail(path + QLatin1Char('.') + kIdCode,
                           StateText::tr("\"%1\" is module %2's ID code too; each module needs its own")
                               .arg(HexByteToStr2(c->idCode))
                               .arg(k + 1));
            }
            read << *c;
        }
    }
    if (r.failed()) {
        // The module's number, as the start messages count them.
        static const QRegularExpression index(QStringLiteral("^modules\\[(\\d+)\\]"));
        // An error starting with "modules[2].baudIndex" captures 2 and is shown with "module 3, "
        // in front. Errors from a one-module file have no such index and pass through unchanged.
        const QRegularExpressionMatch m = index.match(r.error());
        return refuse(m.hasMatch() && !r.error().contains(QLatin1String("(module "))
                          ? StateText::tr("module %1, %2").arg(m.captured(1).toInt() + 1).arg(r.error())
                          : r.error());
    }
    modules = read;
    return true;
}

bool load(const QString& path, QList<Configuration>& modules, QString* error)
{
    QByteArray json;
    if (!safefile::readRegularFile(path, safefile::kStateFileLimit, &json, error))
        return false;
    QString why;
    // Parse errors know nothing of the file, so the path is added here; the messages from
    // readRegularFile already contain it.
    if (!fromJson(json, modules, &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(outsideText(path, 4096), why);
        return false;
    }
    return true;
}

bool save(const QString& path, const QList<Configuration>& modules, QString* error)
{
    // QSaveFile would put a regular file in place of a link it cannot follow to its end.
    const safefile::DataFile target = safefile::inspect(path);
    // With the default limit of inspect(), an existing file above kStateFileLimit is refused here
    // rather than overwritten.
    if (!target.usable) {
        if (error)
            *error = target.error;
        return false;
    }
    QString problem;
    // Writes to the resolved target, so a link given as `path` stays a link, while the message
    // keeps the path the caller knows.
    if (!writeWholeFile(target.target, toJson(modules), &problem)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, problem);
        return false;
    }
    return true;
}

} // namespace telvora::sim::statefile
