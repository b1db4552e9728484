/*
 * Writes a byte array to a file as one replacement and reads a file under a size limit; both
 * report failure through the return value and an optional reason text.
 */
#include "wholefile.h"

#include <QFile>
#include <QFileInfo>

#include <QSaveFile>

namespace telvora {

bool writeWholeFile(const QString& path, const QByteArray& data, QString* problem)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // Flushed here: commit() ignores a failing flush of its buffer and would put a
        // truncated file in place of the old one.
        if (file.write(data) == data.size() && file.flush() && file.commit())
            return true;
        file.cancelWriting();
    }
    if (problem)
        *problem = file.errorString();
    return false;
}

std::optional<QByteArray> readSmallFile(const QString& path, qint64 maxBytes, const QString& kind, QString* problem)
{
    const auto refuse = [&](const QString& text) {
        if (problem)
            *problem = text;
        return std::nullopt;
    };
    // Links are followed, so a dangling one counts as no such file and one to a folder as a
    // folder.
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(QStringLiteral("no such file"));
    if (info.isDir())
        return refuse(QStringLiteral("is a folder, not %1").arg(kind));
    if (!info.isFile())
        return refuse(QStringLiteral("is not a regular file"));
    // The limit itself passes: with maxBytes 100, a size of 100 is accepted and 101 refused.
    if (info.size() > maxBytes)
        return refuse(QStringLiteral("is too large to be %1 (%2 bytes)").arg(kind).arg(info.size()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    QByteArray data = file.read(maxBytes + 1);
    // read() returns an empty array on failure too, so only the error state tells that from an
    // empty file.
    if (file.error() != QFileDevice::NoError)
        return refuse(file.errorString());
    return data;
}

} // namespace telvora
