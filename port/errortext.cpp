#include "port/errortext.h"

#include "port/portdoctor.h"

#include <cerrno>
#include <cstring>

namespace telvora {

QString systemErrorSuffix(int code)
{
#ifdef Q_OS_WIN
    return QStringLiteral(" (win error code: %1)").arg(code);
#else
    return QStringLiteral(" (error code: %1: %2)").arg(code).arg(QString::fromLocal8Bit(std::strerror(code)));
#endif
}

QString openErrorText(int code, const QString& devicePath, const QString& portName)
{
    return QStringLiteral("Unable to open com port") + systemErrorSuffix(code) +
           doctor::advice(code, portName.isNull() ? devicePath : portName, devicePath);
}

QString writeErrorText(int code)
{
    return QStringLiteral("WriteFile function failed") + systemErrorSuffix(code);
}

QString portLostText(const QString& portName, const QString& reason, bool neverReady)
{
    return (neverReady ? QStringLiteral("Could not connect to %1: %2") : QStringLiteral("Connection to %1 lost: %2"))
        .arg(portName, reason);
}

} // namespace telvora
