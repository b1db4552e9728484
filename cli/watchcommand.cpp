#include "cli/modulecommands.h"

#include <QJsonDocument>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace telvora::cli {

namespace {

constexpr int kHeartbeatCount = 10;

/// The live view: a poll every pollMs, one request at a time, drawn after each answer.
class Watch {
public:
    explicit Watch(ModuleRun& run) : m_run(run), m_io(run.io())
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
        run.loop().setStopHandler([this] { stop(); });
        if (const int fd = run.hooks().outFd; fd >= 0) {
            // A reader that stops reading must not stop the polling, nor the signals with it.
            if (fd == STDOUT_FILENO)
                m_direct.open(QStringLiteral("-"), nullptr);
            else
                m_direct.openDescriptor(fd, QString());
            m_direct.setDescription(Cli::tr("standard output"));
            m_direct.onProblem = [this](const QString& message) {
                if (m_direct.errorCode() == 0) // a failure is named as the watch ends
                    m_io.err() << "telvora: " << message << Qt::endl;
            };
        }
    }

    int exec()
    {
        m_io.documentPrinted(); // a JSON line per change, no closing document
        return m_run.exec(true, [this] {
            QObject::connect(&m_run.engine(), &Engine::lost, &m_timer, [this](const QString& text) {
                m_timer.stop();
                m_run.finish(m_io.fail(kPortFailed, text));
            });
            m_heartbeat = 1;
            m_answered = true;
            if (draw())
                m_timer.start(m_run.hooks().pollMs);
        });
    }

private:
    void stop()
    {
        m_timer.stop();
        m_run.engine().cancelAll();
        if (const qint64 dropped = m_direct.droppedLines(); dropped > 0) {
            m_run.finish(
                m_io.fail(kOutputFailed,
                          Cli::tr("telvora: %1 writes to standard output were dropped: it was not being read")
                              .arg(dropped)));
            return;
        }
        m_run.finish(m_run.state().status == module::kStatusError ? kModuleError : kDone);
    }

    /// Hands `text` to standard output; false when the watch ended because it cannot be written.
    bool show(const QString& text)
    {
        if (!m_direct.isOpen()) {
            m_io.out() << text;
            m_io.out().flush();
            return true;
        }
        if (m_direct.writeLine(text.toUtf8()) != LineLog::Outcome::Failed)
            return true;
        const int code = m_direct.errorCode();
        if (code == EPIPE) {
            // Its reader has gone (watch | head -1): ended by SIGPIPE, as any filter is.
            std::signal(SIGPIPE, SIG_DFL);
            std::raise(SIGPIPE);
        }
        m_timer.stop();
        m_run.engine().cancelAll();
        m_run.finish(m_io.fail(
            kOutputFailed, Cli::tr("telvora: cannot write standard output: %1").arg(systemErrorText(code))));
        return false;
    }

    void poll()
    {
        m_heartbeat = m_heartbeat % kHeartbeatCount + 1;
        engine::Request r =
            engine::monitorRequest(m_run.common().address, module::kOpReadInput, module::kAllLines);
        r.patienceMs = m_run.hooks().replyMs;
        m_run.engine().submit(r, [this](const Result& result) {
            if (result.outcome == Outcome::Cancelled || result.outcome == Outcome::PortFailed)
                return; // stopped, or the loss is reported by its own signal
            m_answered = result.answered() && ModuleState::takeLevels(result, m_run.state().inputs);
            if (draw())
                m_timer.start(m_run.hooks().pollMs);
        });
    }

    QString heartbeatText() const
    {
        QString beats(kHeartbeatCount, QLatin1Char('x'));
        if (m_answered)
            beats[m_heartbeat - 1] = QLatin1Char('#');
        return beats;
    }

    QString statusLine(const QString& statusText) const
    {
        return Cli::tr("Status: %1   Heartbeat: %2").arg(statusText.leftJustified(8), heartbeatText());
    }

    /// False when standard output failed and the watch ended.
    bool draw()
    {
        QString text;
        QTextStream out(&text);
        const QString statusText = m_answered ? m_run.state().status : module::kTimeOut;
        if (m_io.json()) {
            const QJsonObject line =
                m_answered ? QJsonObject{{QStringLiteral("status"), statusText},
                                         {QStringLiteral("lines"), m_run.allLines()}}
                           : QJsonObject{{QStringLiteral("status"), QStringLiteral("timeout")},
                                         {QStringLiteral("port"), m_run.common().port},
                                         {QStringLiteral("id"), IntToStr2(m_run.common().address)}};
            const QString json = QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
            if (json == m_shown)
                return true;
            m_shown = json;
            return show(json + QLatin1Char('\n'));
        }
        if (!m_run.hooks().outIsTerminal) {
            // Piped: a frame per change of the lines, a line when the module goes silent or
            // answers again.
            if (!m_answered) {
                if (m_wasAnswered)
                    out << m_run.timeOutText() << '\n';
            } else {
                if (!m_wasAnswered && !m_shown.isEmpty())
                    out << Cli::tr("Module %1 answers again.").arg(IntToStr2(m_run.common().address)) << '\n';
                const QString state = m_run.lineRows().join(QLatin1Char('\n')) + statusText;
                if (state != m_shown) {
                    m_shown = state;
                    for (const QString& row : m_run.lineRows())
                        out << row << '\n';
                    out << statusLine(statusText) << "\n\n";
                }
            }
            m_wasAnswered = m_answered;
            out.flush();
            return text.isEmpty() || show(text);
        }
        QStringList frame = m_run.lineRows();
        frame << statusLine(statusText);
        if (m_drawnRows > 0)
            out << "\x1b[" << m_drawnRows << 'A';
        for (const QString& row : frame)
            out << "\x1b[2K" << row << '\n';
        out.flush();
        const qint64 droppedBefore = m_direct.droppedLines();
        if (!show(text))
            return false;
        if (m_direct.droppedLines() == droppedBefore)
            m_drawnRows = int(frame.size()); // a frame the terminal did not take is not there to move over
        return true;
    }

    ModuleRun& m_run;
    Output& m_io;
    QTimer m_timer;
    LineLog m_direct; // standard output itself, when the program has one
    QString m_shown;
    int m_drawnRows = 0;
    int m_heartbeat = 0;
    bool m_answered = false;
    bool m_wasAnswered = true;
};

} // namespace

int watchCommand(ModuleRun& run)
{
    Watch watch(run);
    return watch.exec();
}

} // namespace telvora::cli
