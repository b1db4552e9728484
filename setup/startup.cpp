/*
 * Passes the start arguments to the shared parser, puts the remembered and requested ports into
 * the setup model, and carries each opened port back into the settings.
 */
#include "setup/startup.h"

#include <QCoreApplication>

namespace telvora::setup {

CommandLine parseCommandLine(const QStringList& arguments)
{
    return telvora::parseCommandLine(
        arguments,
        {kProgramName,
         QCoreApplication::translate(
             "CommandLine", "Setup of a TELVORA RS485 remote I/O module (in setup mode, 9600 bit/s)."),
         false});
}

void applyStartChoices(SetupModel& model, const RememberedConnection& remembered, const StartOptions& options)
{
    selectStartPort(model, remembered.port, options);
}

void rememberChoices(SetupModel& model, ProgramSettings& settings)
{
    // The lambda keeps a reference to settings, so settings must outlive the model, whose
    // destruction ends the connection.
    QObject::connect(&model, &SetupModel::portOpened, &model, [&settings](const QString& port) {
        settings.rememberConnection({port, {}, {}});
    });
}

} // namespace telvora::setup
