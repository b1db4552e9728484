/*
 * Covers the program's start: reading the command line, setting the monitor's first choices and
 * saving them for next time. Rate and address fall back separately, so a rate given at the start
 * can go with a remembered address.
 */
#include "selftest/startup.h"

#include <QCoreApplication>

namespace telvora::selftest {

CommandLine parseCommandLine(const QStringList& arguments)
{
    return telvora::parseCommandLine(
        arguments,
        {kProgramName,
         QCoreApplication::translate("CommandLine", "Monitor of a TELVORA RS485 remote I/O module."), true});
}

void applyStartChoices(Monitor& monitor, const RememberedConnection& remembered, const StartOptions& options)
{
    selectStartPort(monitor, remembered.port, options);
    // The rate after the port: a typed rate offers Open only once a port is picked.
    if (const std::optional<qint32> rate = options.rate ? options.rate : remembered.rate)
        monitor.selectBitRate(*rate);
    if (const std::optional<int> address = options.address ? options.address : remembered.address)
        monitor.selectAddress(*address);
}

void rememberChoices(Monitor& monitor, ProgramSettings& settings)
{
    // Saved once a port has opened, not on each selection. The settings are held by reference and
    // have to outlive the monitor.
    QObject::connect(&monitor, &Monitor::portOpened, &monitor,
                     [&settings](const QString& port, qint32 rate, int address) {
                         settings.rememberConnection({port, rate, address});
                     });
}

} // namespace telvora::selftest
