/*
 * Builds the messages for failed port operations from a fixed sentence and the system's error
 * code, with a hint added for two Linux open errors.
 */
#include "errortext.h"

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#endif

namespace telvora {

QString systemErrorSuffix(int code)
{
#ifdef Q_OS_WIN
    return QStringLiteral(" (win error code: %1)").arg(code);
#else
    // The message goes in last, so a percent sign inside it is not taken for a marker.
    return QStringLiteral(" (error code: %1: %2)").arg(code).arg(QString::fromLocal8Bit(std::strerror(code)));
#endif
}

QString openErrorText(int code, const QString& devicePath)
{
    QString text = QStringLiteral("Unable to open com port") + systemErrorSuffix(code);
#ifdef Q_OS_LINUX
    if (code == EACCES) {
        // Stays in use when the device cannot be examined or its group id has no name.
        QString groupName = QStringLiteral("dialout");
        struct stat st {};
        if (::stat(devicePath.toLocal8Bit().constData(), &st) == 0) {
            if (const struct group* g = ::getgrgid(st.st_gid))
                groupName = QString::fromLocal8Bit(g->gr_name);
        }
        // Both texts are filled in one pass, so a "%2" within the path is left alone.
        text += QStringLiteral("\n%1 belongs to the group \"%2\". Add your user to it "
                               "(sudo usermod -aG %2 $USER) and log in again.")
                    .arg(devicePath, groupName);
    } else if (code == EBUSY) {
        text += QStringLiteral("\nAnother program holds %1. Close it and try again.").arg(devicePath);
    }
#else
    Q_UNUSED(devicePath);
#endif
    return text;
}

QString writeErrorText(int code)
{
    return QStringLiteral("WriteFile function failed") + systemErrorSuffix(code);
}

} // namespace telvora
