/*
 * Words the errors of a port that fails to open, to write or while in use. The open and write
 * texts start from fixed English plus the system's code, while the lost-port texts go through
 * spoken(). portLostText and isPortLostText share lostTemplate, so a changed wording is still
 * recognised.
 */
#include "port/errortext.h"

#include "port/portdoctor.h"
#include "protocol/wording.h"

#include <QCoreApplication>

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
    // Only a null portName falls back to the path; an empty one that is not null is passed on.
    return QStringLiteral("Unable to open com port") + systemErrorSuffix(code) +
           doctor::advice(code, portName.isNull() ? devicePath : portName, devicePath);
}

QString writeErrorText(int code)
{
    return QStringLiteral("WriteFile function failed") + systemErrorSuffix(code);
}

namespace {

const char* lostTemplate(bool neverReady)
{
    return neverReady ? QT_TRANSLATE_NOOP("PortErrors", "Could not connect to %1: %2")
                      : QT_TRANSLATE_NOOP("PortErrors", "Connection to %1 lost: %2");
}

} // namespace

QString portLostText(const QString& portName, const QString& reason, bool neverReady)
{
    return spoken(Speech::Reader, "PortErrors", lostTemplate(neverReady)).arg(portName, reason);
}

// Rebuilds the start of each wording, such as "Connection to ttyS0 lost: ", and compares it with
// the start of the text.
bool isPortLostText(const QString& text, const QString& portName)
{
    for (const bool neverReady : {false, true}) {
        for (const Speech speech : {Speech::English, Speech::Reader}) {
            // What comes before the reason; a wording that puts the reason first is not told apart.
            const QString head =
                spoken(speech, "PortErrors", lostTemplate(neverReady)).section(QStringLiteral("%2"), 0, 0);
            // A head without %1 is passed over, since an empty one would match every text.
            if (head.contains(QStringLiteral("%1")) && text.startsWith(head.arg(portName)))
                return true;
        }
    }
    return false;
}

} // namespace telvora
