// telvora: the command-line twin of the monitor and setup windows.
#include "stopsignals.h"
#include "telvora.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    telvora::cli::RunHooks hooks;
    hooks.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    hooks.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    // For tests only: a short reply wait, so that a silent module fails fast.
    if (const int ms = qEnvironmentVariableIntValue("TELVORA_TEST_WAIT_MS"); ms > 0) {
        hooks.intervals.commandMs = ms;
        hooks.intervals.scanMs = ms;
        hooks.configWaitMs = ms;
    }
    telvora::cli::StopSignals stopSignals;
    hooks.watching = [&stopSignals](const std::function<void()>& stop) {
        QObject::connect(&stopSignals, &telvora::cli::StopSignals::stopRequested, &stopSignals, stop);
    };

    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = telvora::cli::runTelvora(arguments, out, err, hooks);
    out.flush();
    err.flush();
    return status;
}
