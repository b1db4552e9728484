#pragma once

#include "files/wholefile.h"
#include "protocol/outsidetext.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>

// Strict reading of the programs' JSON files: the first error wins and names its key.
namespace telvora::json {

/// A value as an error message shows it: strings quoted (as outside text: control characters as
/// \xHH, cut when long), containers by their kind.
inline QString shown(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return quotedOutsideText(value.toString());
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QCoreApplication::translate("JsonReader", "an array");
    case QJsonValue::Object:
        return QCoreApplication::translate("JsonReader", "an object");
    case QJsonValue::Undefined:
        break;
    }
    return QCoreApplication::translate("JsonReader", "nothing");
}

/// Collects the first error; every check after it is a no-op.
class Reader {
public:
    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    void fail(const QString& key, const QString& text)
    {
        if (!failed())
            m_error = key + QStringLiteral(": ") + text;
    }

    /// Refuses any key of `object` not in `known`, with `text` or else "unknown key".
    void onlyKeys(const QJsonObject& object, const QString& prefix, const QStringList& known,
                  const QString& text = QString())
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!known.contains(it.key()))
                fail(prefix + outsideText(it.key()),
                     text.isNull() ? QCoreApplication::translate("JsonReader", "unknown key") : text);
        }
    }

    QJsonValue member(const QJsonObject& object, const QString& key, const QString& path)
    {
        if (!object.contains(key)) {
            fail(path, QCoreApplication::translate("JsonReader", "missing"));
            return {};
        }
        return object.value(key);
    }

    std::optional<QString> string(const QJsonValue& value, const QString& path)
    {
        if (failed())
            return std::nullopt;
        if (!value.isString()) {
            fail(path, QCoreApplication::translate("JsonReader", "%1 is not a string").arg(shown(value)));
            return std::nullopt;
        }
        return value.toString();
    }

    std::optional<qint64> wholeNumber(const QJsonValue& value, const QString& path)
    {
        if (failed())
            return std::nullopt;
        const double d = value.toDouble();
        if (!value.isDouble() || std::floor(d) != d) {
            fail(path,
                 QCoreApplication::translate("JsonReader", "%1 is not a whole number").arg(shown(value)));
            return std::nullopt;
        }
        if (std::fabs(d) > 1e15) {
            fail(path, QCoreApplication::translate("JsonReader", "%1 is out of range").arg(shown(value)));
            return std::nullopt;
        }
        return static_cast<qint64>(d);
    }

    /// Two hexadecimal digits in either case.
    std::optional<quint8> hexByte(const QJsonValue& value, const QString& path)
    {
        const std::optional<QString> text = string(value, path);
        if (!text)
            return std::nullopt;
        bool ok = false;
        const uint byte = text->toUInt(&ok, 16);
        if (text->size() != 2 || !ok || !isHexDigit(text->at(0)) || !isHexDigit(text->at(1))) {
            fail(path, QCoreApplication::translate("JsonReader", "%1 is not two hexadecimal digits")
                           .arg(shown(value)));
            return std::nullopt;
        }
        return static_cast<quint8>(byte);
    }

    QJsonObject object(const QJsonValue& value, const QString& path)
    {
        if (failed())
            return {};
        if (!value.isObject()) {
            fail(path, QCoreApplication::translate("JsonReader", "%1 is not an object").arg(shown(value)));
            return {};
        }
        return value.toObject();
    }

private:
    static bool isHexDigit(QChar c)
    {
        // toUInt alone would take "+F" or " F".
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    }

    QString m_error;
};

/// Reads the configuration file at `path` (at most `maxBytes`) and parses it with
/// `parse(data, &text)`; an error of either comes in `error` after the path.
template <typename Parse>
auto readJsonFile(const QString& path, qint64 maxBytes, const Parse& parse, QString* error)
{
    QString text;
    const std::optional<QByteArray> data = readSmallFile(
        path, maxBytes, QCoreApplication::translate("JsonReader", "a configuration file"), &text);
    decltype(parse(QByteArray(), &text)) result;
    if (data)
        result = parse(*data, &text);
    if (!result && error)
        *error = outsideText(path, 4096) + QStringLiteral(": ") + text;
    return result;
}

} // namespace telvora::json
