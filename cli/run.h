#pragma once

#include "engine.h"
#include "exitstatus.h"
#include "sequence.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QTextStream>

#include <functional>
#include <memory>

namespace telvora::cli {

/// Called once a command runs, with the function that stops it (Ctrl-C, SIGTERM, a test) for
/// a signal number.
using StopHook = std::function<void(const std::function<void(int signal)>& stop)>;

/// Where a command's words go: text on the two streams, or with --json exactly one JSON
/// document on standard output, errors included.
class Output {
public:
    Output(QTextStream& out, QTextStream& err, bool json) : m_out(out), m_err(err), m_json(json) {}

    bool json() const { return m_json; }
    QTextStream& out() { return m_out; }
    QTextStream& err() { return m_err; }

    /// Ends the command with `status`: `message` on standard error, and with --json the
    /// document, with {"error": {"exit": N, "message": ...}} in it when the status is not 0.
    int finish(int status, QJsonObject document = {}, const QString& message = {});
    int fail(int status, const QString& message) { return finish(status, {}, message); }
    /// With --json the document is printed by finish(); a command that printed its own
    /// (watch) says so here.
    void documentPrinted() { m_printed = true; }
    /// finish() was called: the command said how it ended.
    bool finished() const { return m_finished; }
    /// Asked by finish() for a status 0: a log's problem (its text, already on standard error
    /// when it happened) makes it 5, and the document carries it as its error.
    void setLogProblem(std::function<QString()> problem) { m_logProblem = std::move(problem); }

private:
    QTextStream& m_out;
    QTextStream& m_err;
    bool m_json;
    bool m_printed = false;
    bool m_finished = false;
    std::function<QString()> m_logProblem;
};

/// The exit status after signal `signal`: 130 for SIGINT, 143 for SIGTERM.
int stoppedStatus(int signal);
/// "Stopped by SIGINT."
QString stoppedText(int signal);

/// One command's event loop, the only one the program runs: it runs until finish(). The first
/// stop request calls the command's stop handler, which lets the request on the line complete
/// and sends nothing new; a second one ends the loop at once.
class CommandLoop {
public:
    explicit CommandLoop(const StopHook& hook) : m_hook(hook) {}
    ~CommandLoop() { *m_alive = nullptr; }
    CommandLoop(const CommandLoop&) = delete;
    CommandLoop& operator=(const CommandLoop&) = delete;

    /// Runs `start` from the loop and returns the status given to finish().
    int exec(const std::function<void()>& start);
    void finish(int status);
    /// What a stop request does, instead of ending at once.
    void setStopHandler(std::function<void()> handler) { m_stopHandler = std::move(handler); }
    /// The signal that stopped the command; 0 while none came.
    int stopSignal() const { return m_signal; }

private:
    void stop(int signal);

    StopHook m_hook;
    // A stop that comes after the command is over finds nothing to stop.
    std::shared_ptr<CommandLoop*> m_alive = std::make_shared<CommandLoop*>(this);
    QEventLoop m_loop;
    std::function<void()> m_stopHandler;
    int m_status = kDone;
    int m_signal = 0;
    bool m_finished = false;
};

/// The exit status and text of a request that failed; `problem` for an answer a step refused,
/// `timeOut` for a silent module.
struct Failure {
    int status = kDone;
    QString message;
};
/// "" for none, else a line that says `count` replies came and were thrown away as not
/// matching `what` ("the request", "any probe"), and where to see them.
QString thrownAwayText(int count, const QString& what);
Failure failureOf(const engine::Result& result, const engine::Sequence& sequence, int stopSignal,
                  const QString& timeOut);

} // namespace telvora::cli
