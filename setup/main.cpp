#include "mainform.h"
#include "systemserialport.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("telvora-setup"));
    QApplication::setDesktopFileName(QStringLiteral("telvora-setup"));
    telvora::setup::TMainForm form(std::make_unique<telvora::SystemSerialPort>());
    form.show();
    return app.exec();
}
