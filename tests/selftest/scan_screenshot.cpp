// Renders the scan dialog after a scan of a simulated three-module line to a PNG:
// scan_screenshot doc/screenshots/scan.png
#include "selftest/scandialog.h"

#include "port/portnames.h"
#include "port/systemserialport.h"
#include "sim/virtualport.h"
#include "tests/selftest/simline.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>

using namespace telvora;
using namespace telvora::selftest;

int main(int argc, char** argv)
{
    // Set before QApplication is built, since Qt picks its platform plugin there. A value the
    // caller already exported wins, otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
        return 2;
    }

    auto line = testing::SimLine::threeModules();
    QString error;
    if (!line->start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }
    // The line under the name a user would pick, in a private runtime folder.
    QTemporaryDir runtime;
    // The variable has to be in place before virtualPortDir() is called for the link. The folder
    // lives as long as `runtime`, which is until main returns.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    sim::VirtualPortLink link;
    if (!link.create(ports::virtualPortDir(true), QStringLiteral("sim0"), line->path(), &error)) {
        std::fprintf(stderr, "virtual port: %s\n", qPrintable(error));
        return 1;
    }
    ScanDialog dialog([](QStringList&) {}, QStringLiteral("sim0"), 9600,
                      [] { return std::make_unique<SystemSerialPort>(); });
    dialog.show();
    // Connected before the click, so a scan that ends early is still counted.
    QSignalSpy done(&dialog.scanner(), &BusScanner::finished);
    dialog.findChild<QPushButton*>(QStringLiteral("scanStart"))->click();
    // wait() gives false after 60 s without the signal, and the || then skips first(), which must
    // not be called on an empty spy. A scan that ended in another outcome also fails here.
    if (!done.wait(60000) || done.first().at(0).value<BusScanner::Outcome>() != BusScanner::Outcome::Completed) {
        std::fprintf(stderr, "the scan did not complete\n");
        return 1;
    }
    // Rows count from 0, so this highlights the second hit.
    dialog.findChild<QTableWidget*>(QStringLiteral("scanHits"))->selectRow(1);
    if (!dialog.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
