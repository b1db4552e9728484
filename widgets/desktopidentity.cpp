/*
 * Sets process-wide state: the desktop file name and window icon through Qt, and an environment
 * default that leaves a variable already set, even empty, untouched.
 */
#include "widgets/desktopidentity.h"

#include <QApplication>
#include <QIcon>

namespace telvora::widgets {

void setDesktopIdentity(const QString& desktopId)
{
    QGuiApplication::setDesktopFileName(desktopId);
    const QIcon builtIn(QStringLiteral(":/icons/%1.svg").arg(desktopId));
    QApplication::setWindowIcon(QIcon::fromTheme(desktopId, builtIn));
}

void preferPlainImageTransfer()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

} // namespace telvora::widgets
