#include "statefile.h"


#include "frame.h"
#include "safefile.h"
#include "wholefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace telvora::sim::statefile {

namespace {

bool readHexByte(const QJsonValue& v, quint8& out)
{
    const QString s = v.toString();
    if (s.size() != 2)
        return false;
    bool ok = false;
    const uint n = s.toUInt(&ok, 16);
    if (!ok)
        return false;
    out = quint8(n);
    return true;
}

bool readPorts(const QJsonValue& v, std::array<quint8, module::kPortCount>& out)
{
    const QJsonArray a = v.toArray();
    if (a.size() != module::kPortCount)
        return false;
    std::array<quint8, module::kPortCount> bytes{};
    for (int i = 0; i < module::kPortCount; ++i) {
        if (!readHexByte(a[i], bytes[size_t(i)]))
            return false;
    }
    out = bytes;
    return true;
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

bool moduleFromJson(const QJsonObject& o, Configuration& config)
{
    Configuration c;
    const QJsonValue baud = o.value(QStringLiteral("baudIndex"));
    const int baudIndex = baud.toInt(-1);
    if (!readHexByte(o.value(QStringLiteral("idCode")), c.idCode) || !baud.isDouble() || baudIndex < 0 ||
        baudIndex > 7 || baud.toDouble() != baudIndex ||
        !readPorts(o.value(QStringLiteral("direction")), c.direction) ||
        !readPorts(o.value(QStringLiteral("powerOnDefault")), c.powerOnDefault))
        return false;
    c.baudIndex = quint8(baudIndex);
    config = c;
    return true;
}

} // namespace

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
    if (!doc.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not a JSON object");
        return false;
    }
    const QJsonObject o = doc.object();
    // Before buses the file was one module's object.
    const QJsonArray list =
        o.contains(QStringLiteral("modules")) ? o.value(QStringLiteral("modules")).toArray() : QJsonArray{o};
    QList<Configuration> read;
    for (const QJsonValue& entry : list) {
        Configuration c;
        if (!entry.isObject() || !moduleFromJson(entry.toObject(), c)) {
            if (error)
                *error =
                    QStringLiteral("module %1 needs idCode (two hex digits), baudIndex 0-7, and five hex "
                                   "bytes in direction and powerOnDefault")
                        .arg(read.size() + 1);
            return false;
        }
        read << c;
    }
    if (read.isEmpty() || read.size() > kMaxModules) {
        if (error)
            *error = QStringLiteral("\"modules\" needs 1 to %1 modules").arg(kMaxModules);
        return false;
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
    if (!fromJson(json, modules, &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

bool save(const QString& path, const QList<Configuration>& modules, QString* error)
{
    // QSaveFile would put a regular file in place of a link it cannot follow to its end.
    const safefile::DataFile target = safefile::inspect(path);
    if (!target.usable) {
        if (error)
            *error = target.error;
        return false;
    }
    QString problem;
    if (!writeWholeFile(target.target, toJson(modules), &problem)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, problem);
        return false;
    }
    return true;
}

} // namespace telvora::sim::statefile
