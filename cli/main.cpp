// telvora: the command-line twin of the monitor and setup windows.
#include "cli/telvora.h"
#include "files/filelimits.h"
#include "i18n/language.h"
#include "port/netport.h"
#include "port/stopsignals.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A file-size limit is an error the program reports, not a silent death.
    telvora::ignoreFileSizeSignal();
    // The checkout's report needs fonts, hence a GUI application; it never shows a window.
    bool checkout = false;
    for (int i = 1; i < argc; ++i)
        checkout = checkout || std::strcmp(argv[i], "checkout") == 0;
    if (checkout && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app =
        checkout ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    // Before any text is made: --help's texts too are made after this.
    telvora::i18n::useLanguage(
        telvora::cli::languageFor(arguments, QProcessEnvironment::systemEnvironment()));

    telvora::cli::RunHooks hooks;
    hooks.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    hooks.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    hooks.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
    hooks.outFd = STDOUT_FILENO;
    // For tests only: a short reply wait, so that a silent module fails fast.
    if (const int ms = qEnvironmentVariableIntValue("TELVORA_TEST_WAIT_MS"); ms > 0) {
        hooks.replyMs = ms;
        hooks.configWaitMs = ms;
    }
    if (const int ms = qEnvironmentVariableIntValue("TELVORA_TEST_POLL_MS"); ms > 0)
        hooks.pollMs = ms;
    if (const int ms = qEnvironmentVariableIntValue("TELVORA_TEST_INPUT_WAIT_MS"); ms > 0)
        hooks.inputWaitMs = ms;
    telvora::StopSignals stopSignals;
    hooks.stopping = [&stopSignals](const std::function<void(int)>& stop) {
        QObject::connect(&stopSignals, &telvora::StopSignals::stopRequested, &stopSignals, stop);
    };

    QTextStream out(stdout);
    QTextStream err(stderr);
    int status = telvora::cli::runTelvora(arguments, out, err, hooks);
    out.flush();
    // Output a script relies on that never arrived is a failure, whatever the command did.
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno ? errno : EIO; // before the translation can touch errno
        err << QCoreApplication::translate("Cli", "telvora: cannot write standard output: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(error)))
            << '\n';
        if (status == telvora::cli::kDone)
            status = telvora::cli::kOutputFailed;
    }
    err.flush();
    return telvora::net::exitStatusNow(status);
}
