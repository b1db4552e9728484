// telvora: the command-line twin of the monitor and setup windows.
#include "filelimits.h"
#include "stopsignals.h"
#include "telvora.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A file-size limit is an error the program reports, not a silent death.
    telvora::ignoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    telvora::cli::RunHooks hooks;
    hooks.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    hooks.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    // For tests only: a short reply wait, so that a silent module fails fast.
    if (const int ms = qEnvironmentVariableIntValue("TELVORA_TEST_WAIT_MS"); ms > 0) {
        hooks.replyMs = ms;
        hooks.configWaitMs = ms;
    }
    telvora::cli::StopSignals stopSignals;
    hooks.stopping = [&stopSignals](const std::function<void(int)>& stop) {
        QObject::connect(&stopSignals, &telvora::cli::StopSignals::stopRequested, &stopSignals, stop);
    };

    QTextStream out(stdout);
    QTextStream err(stderr);
    int status = telvora::cli::runTelvora(arguments, out, err, hooks);
    out.flush();
    // Output a script relies on that never arrived is a failure, whatever the command did.
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        err << "telvora: cannot write standard output: " << std::strerror(errno ? errno : EIO) << '\n';
        if (status == telvora::cli::kDone)
            status = telvora::cli::kOutputFailed;
    }
    err.flush();
    return status;
}
