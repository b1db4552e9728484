#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

/// Frames the simulator logged whose text starts with `prefix`, from byte `from` of its log on.
inline int heardInLog(const QString& logPath, qint64 from, const QByteArray& prefix)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
        return 0;
    const QByteArray needle = "\"text\":\"" + prefix;
    const QByteArray text = log.readAll();
    int n = 0;
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1))
        ++n;
    return n;
}
