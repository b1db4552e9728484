#pragma once

#include <QByteArray>
#include <QString>

namespace telvora {

/// Replaces the file at `path` with `data` atomically (QSaveFile): afterwards it holds either
/// all of `data` or what it held before, also on a full disk or a file-size limit.
/// On failure returns false with the system's reason (without the path) in `problem`.
bool writeWholeFile(const QString& path, const QByteArray& data, QString* problem);

} // namespace telvora
