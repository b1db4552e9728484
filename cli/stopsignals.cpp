#include "stopsignals.h"

#include <QList>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace telvora::cli {

namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_signalled = 0;
volatile sig_atomic_t g_taken = 0; // the event loop took the first signal: it is not stuck

void onSignal(int signal)
{
    // A second signal ends the command at once: through the event loop, which still says how
    // it ended, when that loop is seen to run; a third one, or a second while the first
    // waits untaken, ends the process here.
    if (g_signalled >= 2 || (g_signalled == 1 && !g_taken))
        ::_exit(128 + signal);
    ++g_signalled;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        ssize_t n = 0;
        QList<int> signals_;
        while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                signals_ << bytes[i];
        }
        g_taken = 1;
        for (const int signal : signals_)
            emit stopRequested(signal);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

StopSignals::~StopSignals()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

} // namespace telvora::cli
