#include "statefile.h"

#include "frame.h"
#include "safefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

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

} // namespace

QByteArray toJson(const Configuration& config)
{
    QJsonObject o;
    o.insert(QStringLiteral("idCode"), HexByteToStr2(config.idCode));
    o.insert(QStringLiteral("baudIndex"), int(config.baudIndex));
    o.insert(QStringLiteral("direction"), writePorts(config.direction));
    o.insert(QStringLiteral("powerOnDefault"), writePorts(config.powerOnDefault));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool fromJson(const QByteArray& json, Configuration& config, QString* error)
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
    Configuration c;
    const QJsonValue baud = o.value(QStringLiteral("baudIndex"));
    const int baudIndex = baud.toInt(-1);
    if (!readHexByte(o.value(QStringLiteral("idCode")), c.idCode) || !baud.isDouble() || baudIndex < 0 ||
        baudIndex > 7 || baud.toDouble() != baudIndex ||
        !readPorts(o.value(QStringLiteral("direction")), c.direction) ||
        !readPorts(o.value(QStringLiteral("powerOnDefault")), c.powerOnDefault)) {
        if (error)
            *error = QStringLiteral("needs idCode (two hex digits), baudIndex 0-7, and five hex bytes in "
                                    "direction and powerOnDefault");
        return false;
    }
    c.baudIndex = quint8(baudIndex);
    config = c;
    return true;
}

bool load(const QString& path, Configuration& config, QString* error)
{
    QByteArray json;
    if (!safefile::readRegularFile(path, safefile::kStateFileLimit, &json, error))
        return false;
    QString why;
    if (!fromJson(json, config, &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

bool save(const QString& path, const Configuration& config, QString* error)
{
    // QSaveFile would put a regular file in place of a link it cannot follow to its end.
    const safefile::DataFile target = safefile::inspect(path);
    if (!target.usable) {
        if (error)
            *error = target.error;
        return false;
    }
    QSaveFile file(target.target);
    if (!file.open(QIODevice::WriteOnly) || file.write(toJson(config)) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace telvora::sim::statefile
