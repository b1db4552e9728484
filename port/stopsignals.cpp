/*
 * Carries stop signals from the handler into the Qt event loop through a pipe. onSignal() runs in
 * signal context, so it only counts, writes one byte or ends the process; the notifier's lambda
 * reads the bytes and emits stopRequested() for each. The state is global because a handler has no
 * object to reach.
 */
#include "port/stopsignals.h"

#include <QList>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace telvora {

namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_signalled = 0;
volatile sig_atomic_t g_taken = 0; // the event loop took the first signal: it is not stuck
volatile sig_atomic_t g_secondEnds = 0;

void onSignal(int signal)
{
    // _exit() may be called from a signal handler, unlike exit(); SIGINT, being 2, gives status
    // 130.
    if (g_signalled >= 2 || (g_signalled == 1 && (g_secondEnds || !g_taken)))
        ::_exit(128 + signal);
    ++g_signalled;
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(Second second, Hangup hangup, QObject* parent)
    : QObject(parent), m_hangup(hangup == Hangup::Stops)
{
    // Made once and reused by later objects. O_NONBLOCK ends the read loop at an empty pipe.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_signalled = 0;
    g_taken = 0;
    g_secondEnds = second == Second::EndsProcess;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        ssize_t n = 0;
        QList<int> signals_;
        while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                signals_ << bytes[i];
        }
        // Set before emitting, so that under PassedOn a second signal arriving while a slot runs
        // is queued instead of ending the process.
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
    if (m_hangup)
        sigaction(SIGHUP, &action, nullptr);
}

StopSignals::~StopSignals()
{
    if (!m_notifier)
        return;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (m_hangup)
        std::signal(SIGHUP, SIG_DFL);
}

} // namespace telvora
