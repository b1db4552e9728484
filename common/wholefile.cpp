#include "wholefile.h"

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

} // namespace telvora
