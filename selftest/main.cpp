#include "mainform.h"
#include "systemserialport.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("telvora-selftest"));
    QApplication::setApplicationDisplayName(QStringLiteral("Demo Selftest"));
    QApplication::setDesktopFileName(QStringLiteral("telvora-selftest"));

    telvora::selftest::TMainForm window(std::make_unique<telvora::SystemSerialPort>());
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    return QApplication::exec();
}
