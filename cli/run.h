#pragma once

#include "cli/exitstatus.h"
#include "engine/engine.h"
#include "engine/sequence.h"
#include "port/portnames.h"
#include "port/serialport.h"
#include "traffic/traffic.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QTextStream>

#include <functional>
#include <memory>

namespace telvora::traffic {
class LogWriter;
}

namespace telvora::cli {

/// telvora's words for a person, in the catalogs under one context. What a script reads (the
/// JSON, the exit statuses, the evidence) never goes through it.
struct Cli {
    Q_DECLARE_TR_FUNCTIONS(Cli)
};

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

/// `text` filled with spaces to `columns` columns of a terminal, where a CJK character takes two.
QString padded(const QString& text, int columns);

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

/// One command's work with a module on the engine: the port, the traffic recorded in the words
/// of `protocol` (and to the --log), every reply held for the rest margin so that a late earlier
/// reply cannot pass for the module's answer, and a stop that lets the request on the line
/// complete. The commands (module commands, config) add their steps to sequence().
class EngineRun {
public:
    struct Setup {
        traffic::Protocol protocol = traffic::Protocol::Monitor;
        std::function<std::unique_ptr<SerialPort>()> makePort; ///< none: the port the name asks for
        int restMarginMs = 0;
        traffic::LogWriter* log = nullptr; ///< an open --log, or none
        StopHook stopping;
    };
    EngineRun(const Setup& setup, Output& io);
    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;

    engine::Engine& engine() { return m_engine; }
    engine::Sequence& sequence() { return m_sequence; }
    CommandLoop& loop() { return m_loop; }
    Output& io() { return m_io; }
    traffic::Recorder& recorder() { return m_recorder; }

    /// Opens `port` at `rate`, lets `plan` add the command's steps and runs them; `done` gets
    /// the result that stopped them, or null. A port that cannot be opened ends the command.
    /// Returns the status given to finish().
    int exec(const QString& port, qint32 rate, const std::function<void()>& plan,
             const std::function<void(const engine::Result*)>& done);
    void finish(int status);

private:
    Output& m_io;
    CommandLoop m_loop;
    traffic::Recorder m_recorder; // outlives the engine, which records into it
    engine::Engine m_engine;
    engine::Sequence m_sequence;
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

/// What the program decides from its surroundings; tests put in short waits, fake folders and
/// a module stand-in.
struct RunHooks {
    int replyMs = 2500;      ///< run mode: the first byte of a reply within this time
    int pollMs = 250;        ///< watch: the input poll
    int configWaitMs = 5000; ///< setup mode: the first byte of a reply within this time
    /// The rest margin: a reply's rest may come this much after its line time, and an answer
    /// is taken once this long passed without a second, different reply to the same command.
    int restMarginMs = engine::Engine::kDefaultRestMarginMs;
    /// The scan's default patience for a reply's first byte; --patience overrides it.
    int scanPatienceMs = 100;
    /// The folders `ports` reads; the machine's when unset.
    std::optional<ports::PortRoots> portRoots;
    int inputWaitMs = 300000; ///< checkout: an input that does not change within this time fails
    int inFd = 0;               ///< checkout: the operator's answers
    bool inIsTerminal = false;  ///< checkout: prompts for a person
    bool outIsTerminal = false; ///< watch redraws in place
    bool errIsTerminal = false; ///< scan shows its progress line
    /// watch: standard output's descriptor, written without ever blocking (lines it cannot
    /// take are dropped and counted); -1 writes to the stream given to runTelvora.
    int outFd = -1;
    /// Called once a command runs, with the function that stops it (Ctrl-C, SIGTERM, a test).
    StopHook stopping;
    /// The port behind --port; the system's serial port when unset.
    std::function<std::unique_ptr<SerialPort>()> makePort;
};

} // namespace telvora::cli
