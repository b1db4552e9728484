/*
 * Carries one command from its start to its exit status. EngineRun::exec() enters the event loop,
 * where the port is opened, the plan adds its steps and the sequence runs; the done callback then
 * has to call finish(), which closes the port and ends the loop. Failures and signals are turned
 * into a status and a text here, and Output writes them as plain text or JSON.
 */
#include "cli/run.h"

#include "port/portfactory.h"
#include "traffic/trafficlog.h"

#include <QJsonDocument>
#include <QTimer>

#include <csignal>

namespace telvora::cli {

int Output::finish(int status, QJsonObject document, const QString& message)
{
    m_finished = true;
    if (!message.isEmpty())
        m_err << message << '\n';
    QString errorText = message;
    // Only a success can become 5 here; a command that already failed keeps its own status and
    // message.
    if (status == kDone && m_logProblem) {
        errorText = m_logProblem();
        if (!errorText.isEmpty())
            status = kOutputFailed;
    }
    // Comes after the log check, so a log problem still changes the status of a command that
    // printed its own document. The flag also keeps a second call from printing another one.
    if (!m_json || m_printed)
        return status;
    if (status != kDone)
        document.insert(QStringLiteral("error"),
                        QJsonObject{{QStringLiteral("exit"), status}, {QStringLiteral("message"), errorText}});
    m_out << QJsonDocument(document).toJson(QJsonDocument::Indented);
    m_printed = true;
    return status;
}

QString padded(const QString& text, int columns)
{
    int width = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Range ends are included. The count goes by UTF-16 unit, so a character above U+FFFF
        // counts as two surrogates of one column each.
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                          (u >= 0xFFE0 && u <= 0xFFE6);
        width += wide ? 2 : 1;
    }
    // Text that is too wide is returned whole, not cut. Two CJK characters padded to 6 columns get
    // two spaces.
    return width >= columns ? text : text + QString(columns - width, QLatin1Char(' '));
}

int stoppedStatus(int signal)
{
    // The shell's convention for a command ended by a signal; it also keeps clear of the statuses
    // in ExitStatus.
    return 128 + signal;
}

QString stoppedText(int signal)
{
    return Cli::tr("Stopped by %1.")
        .arg(signal == SIGTERM  ? QStringLiteral("SIGTERM")
             : signal == SIGINT ? QStringLiteral("SIGINT")
                                : Cli::tr("signal %1").arg(signal));
}

int CommandLoop::exec(const std::function<void()>& start)
{
    if (m_hook) {
        // The hook may keep this function longer than the loop lives, so it captures the shared
        // pointer instead of this. The destructor nulls what it points to.
        m_hook([alive = m_alive](int signal) {
            if (CommandLoop* self = *alive)
                self->stop(signal);
        });
    }
    // Queued so that it runs inside the loop: quit() has no effect on a loop that is not running
    // yet, and a finish() called straight from start would be lost.
    QTimer::singleShot(0, &m_loop, start);
    // The hook may have delivered a stop already; entering the loop after that would wait for a
    // quit() that has passed.
    if (!m_finished)
        m_loop.exec();
    return m_status;
}

void CommandLoop::stop(int signal)
{
    if (m_finished)
        return;
    const bool again = m_signal != 0;
    // Set before the handler runs, so that failureOf() sees the signal when the sequence ends
    // because of it.
    m_signal = signal;
    if (again || !m_stopHandler)
        finish(stoppedStatus(signal));
    else
        m_stopHandler();
}

void CommandLoop::finish(int status)
{
    // The first status stands; a request that completes after a second Ctrl-C cannot replace it.
    if (m_finished)
        return;
    m_finished = true;
    m_status = status;
    m_loop.quit();
}

QString thrownAwayText(int count, const QString& what)
{
    if (count <= 0)
        return QString();
    return (count == 1
                ? Cli::tr("%1 reply came that did not match %2 and was thrown away (another module, "
                          "operation, line or length); --log FILE records them.")
                : Cli::tr("%1 replies came that did not match %2 and were thrown away (another module, "
                          "operation, line or length); --log FILE records them."))
        .arg(count)
        .arg(what);
}

Failure failureOf(const engine::Result& result, const engine::Sequence& sequence, int stopSignal,
                  const QString& timeOut)
{
    Failure f;
    switch (result.outcome) {
    case engine::Outcome::Answered:
        // An answered request gets here when a step refused its reply, so the words are the step's
        // own.
        f = {kModuleError, sequence.problem()};
        break;
    case engine::Outcome::TimedOut:
        // Disagreeing replies also arrive as a time-out, but the module side did speak: status 1,
        // not 4.
        if (!result.disagreeing.isEmpty()) {
            f = {kModuleError, Cli::tr("Different replies came to one command (%1): %2; asking once more "
                                       "did not settle which is the module's.")
                                   .arg(result.sent, result.disagreeing.join(QStringLiteral(", ")))};
            break;
        }
        f = {kNoAnswer, timeOut};
        if (result.thrownAway > 0)
            f.message += QLatin1Char('\n') + thrownAwayText(result.thrownAway, Cli::tr("the request"));
        break;
    case engine::Outcome::PortFailed:
        f = {kPortFailed, result.error};
        break;
    case engine::Outcome::Cancelled:
        // Keeps status 0 and no message, so after a stop the signal's text stands alone.
        break;
    }
    if (stopSignal == 0)
        return f;
    // The user stopped it: that is the outcome, whatever the last request did meanwhile.
    const QString stopped = stoppedText(stopSignal);
    // A time-out followed by Ctrl-C gives 130, with the time-out text first and "Stopped by
    // SIGINT." on the next line.
    return {stoppedStatus(stopSignal),
            f.message.isEmpty() ? stopped : f.message + QLatin1Char('\n') + stopped};
}

EngineRun::EngineRun(const Setup& setup, Output& io)
    : m_io(io), m_loop(setup.stopping), m_engine(setup.makePort ? setup.makePort() : makeSerialPort()),
      m_sequence(m_engine)
{
    m_recorder.setProtocol(setup.protocol);
    m_engine.setRecorder(&m_recorder);
    // A late earlier reply to the same command must not pass for the module's answer.
    m_engine.setConfirmReplies(true);
    m_engine.setRestMarginMs(setup.restMarginMs);
    if (setup.log)
        setup.log->attach(m_recorder);
    // This only winds the sequence down; the loop goes on until the done callback calls finish().
    m_loop.setStopHandler([this] { m_sequence.stopAfterCurrent(); });
    // Flushed at once because the command may run on for long, and sent to standard error so that
    // the JSON stays whole.
    for (const auto said : {&engine::Engine::flooded, &engine::Engine::noticed})
        QObject::connect(&m_engine, said, &m_engine,
                         [this](const QString& text) { m_io.err() << "telvora: " << text << '\n' << Qt::flush; });
}

int EngineRun::exec(const QString& port, qint32 rate, const std::function<void()>& plan,
                    const std::function<void(const engine::Result*)>& done)
{
    return m_loop.exec([this, port, rate, plan, done] {
        QString error;
        // When the port does not open, neither plan nor done is called, and the command ends here
        // with status 3.
        if (!m_engine.open(port, rate, &error)) {
            finish(m_io.fail(kPortFailed, error));
            return;
        }
        plan();
        m_sequence.start(done);
    });
}

void EngineRun::finish(int status)
{
    m_engine.close();
    m_loop.finish(status);
}

} // namespace telvora::cli
