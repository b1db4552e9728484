#include "desktopidentity.h"

#include <QApplication>
#include <QIcon>

namespace telvora::widgets {

void setDesktopIdentity(const QString& desktopId)
{
    QGuiApplication::setDesktopFileName(desktopId);
    const QIcon builtIn(QStringLiteral(":/icons/%1.svg").arg(desktopId));
    QApplication::setWindowIcon(QIcon::fromTheme(desktopId, builtIn));
}

} // namespace telvora::widgets
