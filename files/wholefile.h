#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace telvora {

/// Replaces the file at `path` with `data` atomically (QSaveFile): afterwards it holds either
/// all of `data` or what it held before, also on a full disk or a file-size limit.
/// On failure returns false with the system's reason (without the path) in `problem`.
bool writeWholeFile(const QString& path, const QByteArray& data, QString* problem);

/// What reading a small file found: its bytes, or why not.
struct RegularFileRead {
    enum class Outcome { Read, Missing, NotRegular, TooLarge, Failed };
    Outcome outcome = Outcome::Failed;
    QByteArray data;
    unsigned mode = 0;   ///< st_mode of what is there, for NotRegular
    qint64 size = 0;     ///< its size, for TooLarge
    QString systemError; ///< the system's reason, for Missing and Failed
};

/// Reads a regular file of at most `limit` bytes. It opens without blocking and then looks at
/// what it opened, so a FIFO or a device put at the path cannot stall it or be read.
RegularFileRead readRegularFile(const QString& path, qint64 limit);

/// readRegularFile for a file the user names: `kind` says what it should be ("a configuration
/// file"). On failure nullopt with the reason (without the path) in `problem`.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 maxBytes, const QString& kind, QString* problem);

} // namespace telvora
