#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace telvora {

/// Replaces the file at `path` with `data` atomically (QSaveFile): afterwards it holds either
/// all of `data` or what it held before, also on a full disk or a file-size limit.
/// On failure returns false with the system's reason (without the path) in `problem`.
bool writeWholeFile(const QString& path, const QByteArray& data, QString* problem);

/// Reads a small regular file whole: `kind` names what it should be ("a configuration file").
/// On failure nullopt with the reason (without the path) in `problem`: no such file, a folder,
/// not a regular file (a FIFO would block, a device never end), too large, or the system's reason.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 maxBytes, const QString& kind, QString* problem);

} // namespace telvora
