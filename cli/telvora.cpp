#include "telvora.h"

#include "busscanner.h"
#include "checkoutcommand.h"
#include "commandline.h"
#include "configcommand.h"
#include "control.h"
#include "frame.h"
#include "linelog.h"
#include "modulefacts.h"
#include "modulestate.h"
#include "netport.h"
#include "portfactory.h"
#include "sitefile.h"
#include "trafficlog.h"
#include "version.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace telvora::cli {

using engine::Engine;
using engine::ModuleState;
using engine::Outcome;
using engine::Result;
using engine::Sequence;

namespace {

constexpr int kHeartbeatCount = 10;

const QString kExitStatuses =
    QStringLiteral("Exit status:\n"
                   "  0   done\n"
                   "  1   the module answered with an error (status Error, a level other than the one asked\n"
                   "      for, an input line given to set, a register not kept, different replies to one\n"
                   "      command that asking once more did not settle) or a verify or diff found a difference\n"
                   "  2   bad usage or a bad file (also --log - with --json, an -o file that cannot be written,\n"
                   "      a network port such as tcp://host:99999 that cannot be)\n"
                   "  3   the port cannot be opened or was lost, or a gateway never reached the line\n"
                   "  4   no answer in time (replies that came and did not match are counted in the message)\n"
                   "  5   standard output or an output file could not be written, or --log lost lines\n"
                   "      (watch: standard output was not read or failed)\n"
                   "  6   a checkout was paused or aborted\n"
                   "  130 stopped by SIGINT (Ctrl-C), 143 by SIGTERM: the request on the line completes,\n"
                   "      nothing new is sent, what was done is printed; a second signal stops at once,\n"
                   "      still saying how (with --json its document)\n"
                   "With --json every command but watch prints one JSON document, also on errors:\n"
                   "  {\"error\": {\"exit\": 3, \"message\": \"...\"}} (beside the command's own keys).");

const QString kDescription =
    QStringLiteral("Command line for TELVORA remote I/O modules: what the monitor and setup windows do.\n"
                   "\n"
                   "Commands (telvora COMMAND --help for each):\n"
                   "  ports                 the port list with details\n"
                   "  info                  BIOS name and version, status, the lines' directions\n"
                   "  read                  the 40 lines: direction and level\n"
                   "  set LINE|all 0|1      switch outputs; prints the levels the module reports\n"
                   "  watch                 live view of the lines until Ctrl-C\n"
                   "  scan                  find the modules on the line\n"
                   "  config ...            read, write, compare the setup registers (see: config --help)\n"
                   "  checkout              the loop check of a module of a site file, with its record\n"
                   "\n") +
    kExitStatuses;

struct CommandHelp {
    const char* name;
    const char* usage;
    const char* text;
};

const CommandHelp kCommandHelp[] = {
    {"ports", "telvora ports [--json]",
     "The port list with details; the first word of each entry is the name --port takes."},
    {"info", "telvora info --port NAME [--rate N] [--id NN] [--json] [--log FILE]",
     "BIOS name and version, status and the direction byte of each port (set bit = input).\n"
     "Exit status 1 when the module reports status Error."},
    {"read", "telvora read --port NAME [--rate N] [--id NN] [--site FILE] [--json] [--log FILE]",
     "The 40 lines: direction and level (an output's latch, an input's level). With --site the\n"
     "named lines are listed by their tags (in JSON a \"tag\" key), and the module's port and\n"
     "rate come from the site file when --port is not given."},
    {"set", "telvora set LINE|TAG|all 0|1 --port NAME [--rate N] [--id NN] [--site FILE] [--json] [--log FILE]",
     "Switches one output line (1..40, or its tag with --site: telvora set \"P-101 RUN\" 0 --site F,\n"
     "which also picks the module, its port and rate) or every output (all) and prints the levels the module\n"
     "reports. An input line is refused and nothing is sent. Exit status 1 when a reported\n"
     "level differs from the one asked for."},
    {"watch", "telvora watch --port NAME [--rate N] [--id NN] [--site FILE] [--json] [--log FILE]",
     "Polls the inputs every 250 ms until Ctrl-C or SIGTERM (exit status 0): redrawn in place\n"
     "on a terminal, one frame (or JSON line) per change otherwise. A silent module shows\n"
     "\"Time-Out\"; piped, one line when it goes silent and one when it answers again; with\n"
     "--json {\"status\": \"timeout\", ...}. Standard output never holds the watch up: what a\n"
     "pipe nobody reads cannot take is dropped and counted (exit status 5 at the end), a write\n"
     "that fails ends it with status 5, a reader that has gone ends it by SIGPIPE."},
    {"scan", "telvora scan --port NAME [--rate N]... [--ids NN[-MM]] [--patience MS] [--json] [--log FILE]",
     "Asks each address at each rate for its BIOS and lists the modules found, also a module\n"
     "in setup mode. Nothing is written. --rate may repeat (default: all eight rates; a rate\n"
     "given twice counts once); --ids limits the addresses (default 01-32); --patience is how\n"
     "long a reply's first byte may take after the probe (default 100 ms)."},
};

QString commandHelp(const CommandHelp& help)
{
    return QStringLiteral(
               "Usage: %1\n\n%2\n\n"
               "Options:\n"
               "  --port NAME     the port (a name of 'telvora ports')\n"
               "  --rate N        bit rate (default 9600)\n"
               "  --id NN         module address 01..32 (default 01)\n"
               "  --site FILE     read, set, watch: the lines' tags from a site file\n"
               "  --json          one JSON document on standard output\n"
               "  --log FILE      append the traffic as JSON lines to FILE ('-': standard output;\n"
               "                  refused with --json, whose document is standard output's)\n"
               "  --rs485 MODE    who switches an RS485 line's direction: off (default), kernel, rts\n"
               "  --rs485-config KEY=VALUE,...  RTS_ON_SEND, RTS_AFTER_SEND (0|1), RTS_DELAY_BEFORE_SEND,\n"
               "                  RTS_DELAY_AFTER_SEND (ms), RX_DURING_TX (0|1)\n"
               "  --echo MODE     the adapter's echo: auto (default), on, off\n"
               "  --guard MS      quiet time after a reply before the next command (default 0)\n\n")
               .arg(QLatin1String(help.usage), QLatin1String(help.text)) +
           kExitStatuses + QLatin1Char('\n');
}

struct Common {
    /// The module's names from --site; null without one.
    const site::Module* named = nullptr;
    const site::Site* site = nullptr;
    QString port;
    qint32 rate = 9600;
    int address = 1;
    bool json = false;
};

QString portName(int portIndex)
{
    return QString::fromLatin1(module::port(portIndex).name);
}

QString lineName(int line, const site::Module* named = nullptr)
{
    const site::Line* l = named ? named->find(line) : nullptr;
    return QStringLiteral("line %1 (%2.%3)%4")
        .arg(line)
        .arg(portName(module::portOfLine(line)))
        .arg(module::bitOfLine(line))
        .arg(l ? QStringLiteral(" ") + l->tag : QString());
}

/// One module behind --port, on the engine, for one command.
class ModuleRun {
public:
    ModuleRun(const Common& common, const RunHooks& hooks, traffic::LogWriter& log, Output& io)
        : m_common(common), m_hooks(hooks), m_io(io), m_loop(hooks.stopping),
          m_engine(hooks.makePort ? hooks.makePort() : makeSerialPort()), m_sequence(m_engine)
    {
        m_recorder.setProtocol(traffic::Protocol::Monitor);
        if (const site::Site* site = common.site)
            m_recorder.setNames([site](const QString& frame, const QString& words) {
                return site::wordsWithTag(*site, frame, words);
            });
        m_engine.setRecorder(&m_recorder);
        // A late earlier reply to the same command must not pass for the module's answer.
        m_engine.setConfirmReplies(true);
        m_engine.setRestMarginMs(hooks.restMarginMs);
        if (log.isOpen())
            log.attach(m_recorder);
        m_loop.setStopHandler([this] { m_sequence.stopAfterCurrent(); });
        for (const auto said : {&Engine::flooded, &Engine::noticed})
            QObject::connect(&m_engine, said, &m_engine, [this](const QString& text) {
                m_io.err() << "telvora: " << text << '\n' << Qt::flush;
            });
    }

    Engine& engine() { return m_engine; }
    Sequence& sequence() { return m_sequence; }
    CommandLoop& loop() { return m_loop; }
    ModuleState& state() { return m_state; }
    Output& io() { return m_io; }
    const Common& common() const { return m_common; }
    const RunHooks& hooks() const { return m_hooks; }

    /// Opens the port and runs the open sequence (plus the input read), then `then`; a
    /// failure ends the command.
    int exec(bool readInputs, const std::function<void()>& then)
    {
        return m_loop.exec([this, readInputs, then] {
            QString error;
            if (!m_engine.open(m_common.port, m_common.rate, &error)) {
                finish(m_io.fail(kPortFailed, error));
                return;
            }
            addOpenSequence(m_sequence, m_common.address, m_hooks.replyMs, m_state);
            if (readInputs)
                addInputRead(m_sequence, m_common.address, m_hooks.replyMs, m_state);
            m_sequence.start([this, then](const Result* stoppedBy) {
                if (stoppedBy)
                    finish(fail(*stoppedBy));
                else
                    then();
            });
        });
    }

    void finish(int status)
    {
        m_engine.close();
        m_loop.finish(status);
    }

    /// Reports a request that failed; the exit status.
    int fail(const Result& r, QJsonObject document = {})
    {
        const Failure f = failureOf(r, m_sequence, m_loop.stopSignal(), timeOutText());
        return m_io.finish(f.status, document, f.message);
    }

    QString timeOutText() const
    {
        return module::kTimeOut + QStringLiteral(": module %1 did not answer on %2 at %3 bit/s")
                                      .arg(IntToStr2(m_common.address), m_common.port)
                                      .arg(m_common.rate);
    }

    /// The status to end with once the module answered everything: 1 for status Error.
    int statusExit(QJsonObject document = {})
    {
        if (m_state.status == module::kStatusError)
            return m_io.finish(kModuleError, document, QStringLiteral("The module reports status Error."));
        return m_io.finish(kDone, document);
    }

    QJsonObject lineObject(int line, int level) const
    {
        QJsonObject object{{QStringLiteral("line"), line},
                           {QStringLiteral("port"), portName(module::portOfLine(line))},
                           {QStringLiteral("bit"), module::bitOfLine(line)},
                           {QStringLiteral("direction"),
                            m_state.isOutput(line) ? QStringLiteral("output") : QStringLiteral("input")},
                           {QStringLiteral("level"), level}};
        if (const site::Line* l = m_common.named ? m_common.named->find(line) : nullptr)
            object.insert(QStringLiteral("tag"), l->tag);
        return object;
    }

    QJsonArray allLines() const
    {
        QJsonArray lines;
        for (int k = 1; k <= module::kLineCount; ++k)
            lines.append(lineObject(k, m_state.level(k)));
        return lines;
    }

    /// Five rows of eight as in the window: the port's name, then bits 7..0, "o" output,
    /// "i" input, with the level.
    QStringList lineRows() const
    {
        QStringList rows{QStringLiteral("      7  6  5  4  3  2  1  0   (o output, i input; level)")};
        for (int p = 0; p < module::kPortCount; ++p) {
            QString row = portName(p).leftJustified(4);
            for (int bit = module::kLinesPerPort - 1; bit >= 0; --bit) {
                const int k = module::port(p).firstLine + bit;
                row += QStringLiteral(" %1%2")
                           .arg(m_state.isOutput(k) ? QLatin1Char('o') : QLatin1Char('i'))
                           .arg(m_state.level(k));
            }
            rows << row;
        }
        if (m_common.named) {
            for (const site::Line& l : m_common.named->lines)
                rows << QStringLiteral("%1 %2 %3%4")
                            .arg(IntToStr2(l.line), l.tag.leftJustified(20))
                            .arg(m_state.isOutput(l.line) ? QLatin1Char('o') : QLatin1Char('i'))
                            .arg(m_state.level(l.line));
        }
        return rows;
    }

    QString directionByte(int portIndex) const
    {
        return HexByteToStr2(m_state.directions[size_t(portIndex)]);
    }

private:
    Common m_common;
    const RunHooks& m_hooks;
    Output& m_io;
    CommandLoop m_loop;
    traffic::Recorder m_recorder;
    Engine m_engine;
    Sequence m_sequence;
    ModuleState m_state;
};

// ---- subcommands -----------------------------------------------------------------

int portsCommand(const RunHooks& hooks, Output& io)
{
    const ports::PortRoots roots = hooks.portRoots.value_or(ports::PortRoots::system());
    PortList list;
    ports::discoverPorts(list, list.details, roots);
    QJsonArray entries;
    for (const QString& item : list) {
        const QString name = ports::portNameOf(item);
        const QString details = list.details.value(item);
        entries.append(QJsonObject{{QStringLiteral("name"), name},
                                   {QStringLiteral("item"), item},
                                   {QStringLiteral("device"), ports::devicePath(name, roots)},
                                   {QStringLiteral("details"), details}});
        if (!io.json()) {
            io.out() << item << '\n';
            for (const QString& line : details.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                io.out() << "    " << line << '\n';
        }
    }
    if (!io.json() && list.isEmpty())
        io.out() << "No ports found.\n";
    return io.finish(kDone, {{QStringLiteral("ports"), entries}});
}

int infoCommand(ModuleRun& run)
{
    return run.exec(false, [&run] {
        const ModuleState& s = run.state();
        Output& io = run.io();
        QJsonObject directions;
        for (int p = 0; p < module::kPortCount; ++p)
            directions.insert(portName(p), run.directionByte(p));
        if (!io.json()) {
            io.out() << "BIOS:    " << s.biosName << ' ' << s.biosVersion << '\n';
            io.out() << "Status:  " << s.status << '\n';
            io.out() << "Directions (set bit = input):";
            for (int p = 0; p < module::kPortCount; ++p)
                io.out() << ' ' << portName(p) << '=' << run.directionByte(p);
            io.out() << '\n';
        }
        run.finish(
            run.statusExit({{QStringLiteral("bios"), QJsonObject{{QStringLiteral("name"), s.biosName},
                                                                 {QStringLiteral("version"), s.biosVersion}}},
                            {QStringLiteral("status"), s.status},
                            {QStringLiteral("directions"), directions}}));
    });
}

int readCommand(ModuleRun& run)
{
    return run.exec(true, [&run] {
        if (!run.io().json()) {
            for (const QString& row : run.lineRows())
                run.io().out() << row << '\n';
        }
        run.finish(run.statusExit({{QStringLiteral("port"), run.common().port},
                                   {QStringLiteral("id"), IntToStr2(run.common().address)},
                                   {QStringLiteral("status"), run.state().status},
                                   {QStringLiteral("lines"), run.allLines()}}));
    });
}

int setCommand(ModuleRun& run, const QStringList& args, Output& io)
{
    if (args.size() != 2 || (args[1] != QLatin1String("0") && args[1] != QLatin1String("1")))
        return io.fail(kBadUsage, QStringLiteral("usage: telvora set LINE|all 0|1"));
    const bool all = args[0].compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
    bool isNumber = false;
    const int line = all ? module::kAllLines : args[0].toInt(&isNumber);
    if (!all && (!isNumber || line < 1 || line > module::kLineCount))
        return io.fail(kBadUsage, QStringLiteral("telvora: LINE is 1..40 or all, not '%1'").arg(args[0]));
    const int asked = args[1].toInt();
    bool reported = false; // the module answered the switch: what it reports is printed, stopped or not
    return run.exec(false, [&run, &reported, all, line, asked] {
        ModuleState& state = run.state();
        if (!all && !state.isOutput(line)) {
            run.finish(run.io().fail(kModuleError,
                                     QStringLiteral("%1 is an input: nothing was sent").arg(lineName(line, run.common().named))));
            return;
        }
        engine::Request request =
            engine::monitorRequest(run.common().address, module::kOpWriteOutput, line, asked);
        request.patienceMs = run.hooks().replyMs;
        run.sequence().add(request, [&run, &state, &reported](const Result& r) {
            if (!ModuleState::takeLevels(r, state.outputs)) {
                run.sequence().setProblem(
                    QStringLiteral("The module's reply %1 is not an output level.").arg(r.reply));
                return false;
            }
            reported = true;
            return true;
        });
        run.sequence().start([&run, &reported, all, line, asked](const Result* stoppedBy) {
            if (stoppedBy && !reported) {
                run.finish(run.fail(*stoppedBy));
                return;
            }
            QJsonArray lines;
            QStringList differing;
            for (int k = 1; k <= module::kLineCount; ++k) {
                if (!(all ? run.state().isOutput(k) : k == line))
                    continue;
                const int level = run.state().level(k);
                QJsonObject object = run.lineObject(k, level);
                object.insert(QStringLiteral("asked"), asked);
                lines.append(object);
                if (level != asked)
                    differing << QString::number(k);
                if (!run.io().json())
                    run.io().out() << QStringLiteral("%1 output level %2\n").arg(lineName(k, run.common().named)).arg(level);
            }
            const QJsonObject document{{QStringLiteral("lines"), lines}};
            if (stoppedBy) {
                // The switch went out and was answered before the stop.
                run.finish(run.fail(*stoppedBy, document));
                return;
            }
            if (!differing.isEmpty()) {
                run.finish(
                    run.io().finish(kModuleError, document,
                                    QStringLiteral("The module reports a level other than %1 for line %2.")
                                        .arg(asked)
                                        .arg(differing.join(QStringLiteral(", ")))));
                return;
            }
            run.finish(run.statusExit(document));
        });
    });
}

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
            m_direct.setDescription(QStringLiteral("standard output"));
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
            m_run.finish(m_io.fail(
                kOutputFailed,
                QStringLiteral("telvora: %1 writes to standard output were dropped: it was not being read")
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
        m_run.finish(m_io.fail(kOutputFailed,
                               QStringLiteral("telvora: cannot write standard output: %1").arg(systemErrorText(code))));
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
        return QStringLiteral("Status: %1   Heartbeat: %2").arg(statusText.leftJustified(8), heartbeatText());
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
                    out << QStringLiteral("Module %1 answers again.\n")
                               .arg(IntToStr2(m_run.common().address));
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

std::optional<std::pair<int, int>> parseIds(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() > 2)
        return std::nullopt;
    const std::optional<int> first = parseAddress(parts.first());
    const std::optional<int> last = parseAddress(parts.last());
    if (!first || !last || *first > *last)
        return std::nullopt;
    return std::make_pair(*first, *last);
}

int scanCommand(const Common& common, const QList<qint32>& rates, const QString& ids,
                std::optional<int> patienceMs, const RunHooks& hooks, traffic::LogWriter& log, Output& io)
{
    selftest::ScanOptions options;
    options.portName = common.port;
    if (!rates.isEmpty()) {
        options.rates.clear();
        for (const qint32 rate : rates) {
            if (!options.rates.contains(rate))
                options.rates << rate;
        }
    }
    if (!canSetRate(common.port) && (options.rates.size() != 1 || options.rates.first() != common.rate)) {
        // A raw TCP gateway keeps the rate it was set to; only that one can be scanned.
        io.err() << QStringLiteral("telvora: %1 cannot change the line's rate; scanning at %2 bit/s only "
                                   "(the gateway's rate, given with --rate)\n")
                        .arg(common.port)
                        .arg(common.rate);
        options.rates = {common.rate};
    }
    if (!ids.isEmpty()) {
        const auto range = parseIds(ids);
        if (!range)
            return io.fail(
                kBadUsage,
                QStringLiteral("telvora: --ids takes NN or NN-MM within 01-32, not '%1'").arg(ids));
        options.firstAddress = range->first;
        options.lastAddress = range->second;
    }
    // Each rate's link records here, for the log alone; made first, it outlives the links.
    traffic::Recorder recorder;
    recorder.setProtocol(traffic::Protocol::Monitor);
    if (log.isOpen())
        log.attach(recorder);
    // Whole replies thrown away: a scan that finds nothing says that something did answer.
    int thrownAway = 0;
    QObject::connect(&recorder, &traffic::Recorder::appended, &recorder, [&recorder, &thrownAway] {
        const traffic::Entry& e = recorder.at(recorder.size() - 1);
        if (e.kind == traffic::Kind::Dropped && e.text.startsWith(QLatin1Char('*')))
            ++thrownAway;
    });
    selftest::BusScanner scanner(hooks.makePort ? hooks.makePort : [] { return makeSerialPort(); });
    scanner.setPatienceMs(patienceMs.value_or(hooks.scanPatienceMs));
    scanner.setRecorder(&recorder);
    if (!scanner.start(options))
        return io.fail(
            kBadUsage,
            QStringLiteral("telvora: scan needs rates of the module (1200..115200) and addresses 01..32"));
    CommandLoop loop(hooks.stopping);
    loop.setStopHandler([&scanner] { scanner.cancel(); });
    selftest::BusScanner::Outcome outcome = selftest::BusScanner::Outcome::Completed;
    QString error;
    qint32 rate = 0;
    bool progressShown = false;
    QObject::connect(&scanner, &selftest::BusScanner::rateStarted, &scanner, [&](qint32 r) { rate = r; });
    QObject::connect(&scanner, &selftest::BusScanner::flooded, &scanner,
                     [&io](const QString& text) { io.err() << "telvora: " << text << '\n' << Qt::flush; });
    QObject::connect(&scanner, &selftest::BusScanner::rateSkipped, &scanner, [&](const selftest::SkippedRate& s) {
        if (progressShown)
            io.err() << "\r\x1b[2K";
        io.err() << QStringLiteral("telvora: %1 refuses %2 bit/s: not scanned\n").arg(common.port).arg(s.rate)
                 << Qt::flush;
    });
    if (hooks.errIsTerminal) {
        QObject::connect(&scanner, &selftest::BusScanner::progress, &scanner, [&](int done, int total) {
            io.err() << QStringLiteral("\r\x1b[2KScanning at %1 bit/s: %2/%3, %4 found")
                            .arg(rate)
                            .arg(done)
                            .arg(total)
                            .arg(scanner.hits().size());
            io.err().flush();
            progressShown = true;
        });
    }
    QObject::connect(&scanner, &selftest::BusScanner::finished, &scanner,
                     [&](selftest::BusScanner::Outcome o, const QString& e) {
                         outcome = o;
                         error = e;
                         loop.finish(kDone);
                     });
    loop.exec([] {});
    if (progressShown) {
        // The progress line is ended before anything else is printed.
        io.err() << "\r\x1b[2K";
        io.err().flush();
    }
    QJsonArray modules;
    for (const selftest::ScanHit& hit : scanner.hits()) {
        QJsonObject module{
            {QStringLiteral("rate"), hit.rate},
            {QStringLiteral("mode"), hit.setupMode ? QStringLiteral("setup") : QStringLiteral("run")},
            {QStringLiteral("bios"),
             QJsonObject{{QStringLiteral("name"), hit.biosName}, {QStringLiteral("version"), hit.version}}}};
        if (!hit.setupMode)
            module.insert(QStringLiteral("address"), hit.address);
        modules.append(module);
        if (!io.json())
            io.out() << (hit.setupMode ? QStringLiteral("--") : hit.address) << "  "
                     << QString::number(hit.rate).rightJustified(6) << " bit/s  "
                     << (hit.setupMode ? "setup" : "run  ") << "  " << hit.biosName << ' ' << hit.version
                     << '\n';
    }
    QJsonObject document{{QStringLiteral("modules"), modules}};
    if (!scanner.skipped().isEmpty()) {
        QJsonArray skipped;
        for (const selftest::SkippedRate& s : scanner.skipped())
            skipped.append(QJsonObject{{QStringLiteral("rate"), s.rate}, {QStringLiteral("reason"), s.reason}});
        document.insert(QStringLiteral("skipped"), skipped);
    }
    if (outcome == selftest::BusScanner::Outcome::Cancelled && loop.stopSignal() != 0)
        return io.finish(stoppedStatus(loop.stopSignal()), document, stoppedText(loop.stopSignal()));
    if (outcome != selftest::BusScanner::Outcome::Completed)
        return io.finish(kPortFailed, document, error);
    if (!io.json() && modules.isEmpty())
        io.out() << "No modules found.\n";
    if (modules.isEmpty() && thrownAway > 0)
        io.err() << thrownAwayText(thrownAway, QStringLiteral("any probe")) << '\n';
    return io.finish(kDone, document);
}

// ---- command line ------------------------------------------------------------------

const QStringList kValueOptions{
    QStringLiteral("port"),         QStringLiteral("rate"),   QStringLiteral("id"),
    QStringLiteral("log"),          QStringLiteral("ids"),    QStringLiteral("patience"),
    QStringLiteral("site"),         QStringLiteral("module"), QStringLiteral("operator"),
    QStringLiteral("dir"),          QStringLiteral("paper"),  QStringLiteral("rs485"),
    QStringLiteral("rs485-config"), QStringLiteral("echo"),   QStringLiteral("guard")};

bool takesValue(const QString& token)
{
    return token.startsWith(QLatin1String("--")) && !token.contains(QLatin1Char('=')) &&
           kValueOptions.contains(token.mid(2));
}

/// Splits `telvora [options] config ARGS`: our options anywhere go to `ours`, the rest after
/// "config" to the config command.
bool splitConfig(const QStringList& arguments, QStringList& ours, QStringList& config)
{
    bool inConfig = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& token = arguments[i];
        const QString name =
            token.startsWith(QLatin1String("--")) ? token.mid(2).section(QLatin1Char('='), 0, 0) : QString();
        const bool ourOption = kValueOptions.contains(name) || name == QLatin1String("json");
        if (inConfig && !ourOption) {
            config << token;
            continue;
        }
        if (!inConfig && token == QLatin1String("config")) {
            inConfig = true;
            continue;
        }
        ours << token;
        if (takesValue(token) && i + 1 < arguments.size())
            ours << arguments[++i];
    }
    return inConfig;
}

} // namespace

int runTelvora(const QStringList& arguments, QTextStream& out, QTextStream& err, const RunHooks& given)
{
    RunHooks hooks = given; // its ports get the line settings of the options
    QStringList ours;
    QStringList configArgs;
    const bool config = splitConfig(arguments, ours, configArgs);
    const bool json = ours.contains(QStringLiteral("--json"));
    Output io(out, err, json);

    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("This help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("The program's version."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("The port (a name of `telvora ports`)."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption rate(QStringLiteral("rate"), QStringLiteral("Bit rate (default 9600)."),
                                  QStringLiteral("N"));
    const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("Module address 01..32 (default 01)."),
                                QStringLiteral("NN"));
    const QCommandLineOption jsonOption(
        QStringLiteral("json"), QStringLiteral("One JSON document on standard output, also on errors."));
    const QCommandLineOption log(
        QStringLiteral("log"),
        QStringLiteral("Append the traffic as JSON lines to FILE ('-': standard output, not with "
                       "--json): frames with their meaning and reply times, bytes thrown away, time-outs."),
        QStringLiteral("FILE"));
    const QCommandLineOption ids(QStringLiteral("ids"), QStringLiteral("scan: the addresses, NN or NN-MM."),
                                 QStringLiteral("RANGE"));
    const QCommandLineOption patience(
        QStringLiteral("patience"),
        QStringLiteral("scan: how long a reply's first byte may take (default 100)."), QStringLiteral("MS"));
    const QCommandLineOption siteOption(QStringLiteral("site"), QStringLiteral("checkout: the site file."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption moduleOption(QStringLiteral("module"),
                                          QStringLiteral("checkout: the module's address in the site file."),
                                          QStringLiteral("ID"));
    const QCommandLineOption operatorOption(QStringLiteral("operator"), QStringLiteral("checkout: who checks."),
                                            QStringLiteral("NAME"));
    const QCommandLineOption dirOption(QStringLiteral("dir"),
                                       QStringLiteral("checkout: where its files go (default: here)."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption newOption(QStringLiteral("new"),
                                       QStringLiteral("checkout: start another over a finished one."));
    const QCommandLineOption allOption(QStringLiteral("all"),
                                       QStringLiteral("checkout: every module of the site file, in its order."));
    const QCommandLineOption paperOption(QStringLiteral("paper"), QStringLiteral("checkout: a4 or letter."),
                                         QStringLiteral("SIZE"));
    parser.addOptions({help, version, port, rate, id, jsonOption, log, ids, patience, siteOption, moduleOption,
                       operatorOption, dirOption, newOption, paperOption, allOption});
    parser.addOptions(lineOptions(true));
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("ports, info, read, set, watch, scan, config, checkout"));

    if (!parser.parse(QStringList{QStringLiteral("telvora")} + ours))
        return io.fail(kBadUsage,
                       QStringLiteral("telvora: %1\nTry 'telvora --help'.").arg(parser.errorText()));
    if (parser.isSet(version)) {
        out << "telvora " << kVersion << '\n';
        return kDone;
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(help) && !config) {
        if (positional.value(0) == QLatin1String("checkout")) {
            out << checkoutHelp();
            return kDone;
        }
        for (const CommandHelp& c : kCommandHelp) {
            if (positional.value(0) == QLatin1String(c.name)) {
                out << commandHelp(c);
                return kDone;
            }
        }
        // The parser names the program by the path it was started with.
        QString text = parser.helpText();
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Usage: telvora [options] command [arguments]"));
        out << text;
        return kDone;
    }

    Common common;
    common.port = parser.value(port);
    common.json = json;
    // A network port that cannot be is a mistake in the command, not a fault of the line.
    if (QString error; net::isNetworkPortName(common.port) && !net::parse(common.port, &error))
        return io.fail(kBadUsage, QStringLiteral("telvora: --port %1").arg(error));
    QList<qint32> rates;
    for (const QString& text : parser.values(rate)) {
        const std::optional<qint32> r = parseBitRate(text);
        if (!r)
            return io.fail(kBadUsage,
                           QStringLiteral("telvora: --rate takes a positive bit rate, not '%1'").arg(text));
        rates << *r;
    }
    if (!rates.isEmpty())
        common.rate = rates.last();
    if (parser.isSet(id)) {
        const std::optional<int> address = parseAddress(parser.value(id));
        if (!address)
            return io.fail(kBadUsage,
                           QStringLiteral("telvora: --id takes 01..32, not '%1'").arg(parser.value(id)));
        common.address = *address;
    }
    LineSettings line;
    if (QString error; !applyLineOptions(lineOptionValues(parser), &line, &error))
        return io.fail(kBadUsage, QStringLiteral("telvora: ") + error);
    hooks.makePort = portMakerWith(line, given.makePort);
    std::optional<int> patienceMs;
    if (parser.isSet(patience)) {
        bool ok = false;
        const int ms = parser.value(patience).toInt(&ok);
        if (!ok || ms < 0 || ms > 60000)
            return io.fail(kBadUsage, QStringLiteral("telvora: --patience takes 0..60000 ms, not '%1'")
                                          .arg(parser.value(patience)));
        patienceMs = ms;
    }

    traffic::LogWriter frameLog;
    QString logProblem;
    if (parser.isSet(log)) {
        if (json && parser.value(log) == QLatin1String("-"))
            return io.fail(kBadUsage, QStringLiteral("telvora: --log - and --json would both write to standard "
                                                     "output; give --log a file"));
        QString error;
        if (!frameLog.open(parser.value(log), &error))
            return io.fail(kBadUsage, QStringLiteral("telvora: %1").arg(error));
        QObject::connect(&frameLog, &traffic::LogWriter::writeFailed, &frameLog,
                         [&err, &logProblem](const QString& message) {
                             logProblem = message;
                             err << "telvora: " << message << '\n' << Qt::flush;
                         });
        io.setLogProblem([&frameLog, &logProblem] {
            if (frameLog.droppedLines() > 0 && !frameLog.failed())
                return QStringLiteral("%1 log lines were dropped").arg(frameLog.droppedLines());
            return frameLog.failed() ? logProblem : QString();
        });
    }
    // A log that lost lines is output lost: the command does not end as done. A second signal
    // ends the command before it could say so: it is said here.
    const auto logChecked = [&](int status) {
        if (!io.finished() && (status == stoppedStatus(SIGINT) || status == stoppedStatus(SIGTERM)))
            io.fail(status, stoppedText(status - 128));
        if (frameLog.failed() || frameLog.droppedLines() > 0) {
            if (frameLog.droppedLines() > 0)
                err << "telvora: " << frameLog.droppedLines() << " log lines were dropped\n";
            if (status == kDone)
                return int(kOutputFailed);
        }
        return status;
    };
    if (config) {
        ConfigContext context;
        context.portName = common.port;
        context.makePort = hooks.makePort ? hooks.makePort : [] { return makeSerialPort(); };
        context.io = &io;
        context.waitMs = hooks.configWaitMs;
        context.restMarginMs = hooks.restMarginMs;
        context.stopping = hooks.stopping;
        if (frameLog.isOpen())
            context.log = &frameLog;
        return logChecked(runConfigCommand(configArgs, context));
    }

    if (positional.isEmpty())
        return io.fail(kBadUsage, QStringLiteral("telvora: a command is needed.\nTry 'telvora --help'."));
    const QString command = positional.first();
    QStringList args = positional.mid(1);
    static const QStringList kCommands{QStringLiteral("ports"), QStringLiteral("info"),
                                       QStringLiteral("read"),  QStringLiteral("set"),
                                       QStringLiteral("watch"), QStringLiteral("scan"),
                                       QStringLiteral("checkout")};
    if (!kCommands.contains(command))
        return io.fail(kBadUsage,
                       QStringLiteral("telvora: unknown command '%1'\nTry 'telvora --help'.").arg(command));
    if (command != QLatin1String("set") && command != QLatin1String("checkout") && !args.isEmpty())
        return io.fail(kBadUsage, QStringLiteral("telvora: %1 takes no arguments").arg(command));
    if (command == QLatin1String("ports"))
        return portsCommand(hooks, io);
    if (command == QLatin1String("checkout")) {
        if (args.size() > 1)
            return io.fail(kBadUsage, QStringLiteral("telvora: checkout takes at most one subcommand, report"));
        CheckoutContext context;
        context.subcommand = args.value(0);
        context.all = parser.isSet(allOption);
        context.sitePath = parser.value(siteOption);
        context.moduleId = parser.value(moduleOption);
        context.port = common.port;
        if (!rates.isEmpty())
            context.rate = common.rate;
        context.operatorName = parser.value(operatorOption);
        context.folder = parser.value(dirOption);
        context.startNew = parser.isSet(newOption);
        context.paper = parser.value(paperOption);
        context.io = &io;
        context.makePort = hooks.makePort ? hooks.makePort : [] { return makeSerialPort(); };
        context.log = frameLog.isOpen() ? &frameLog : nullptr;
        context.stopping = hooks.stopping;
        context.replyMs = hooks.replyMs;
        context.pollMs = hooks.pollMs;
        context.inputWaitMs = hooks.inputWaitMs;
        context.inFd = hooks.inFd;
        context.inIsTerminal = hooks.inIsTerminal;
        return logChecked(runCheckoutCommand(context));
    }
    // The site file names the lines, and knows the port and rate of its modules.
    std::optional<site::Site> siteFile;
    if (parser.isSet(siteOption) && command != QLatin1String("checkout") && command != QLatin1String("scan")) {
        QString error;
        siteFile = site::readSiteFile(parser.value(siteOption), &error);
        if (!siteFile)
            return io.fail(kBadUsage, QStringLiteral("telvora: ") + error);
        const site::Module* named = nullptr;
        if (command == QLatin1String("set") && !args.isEmpty()) {
            bool number = false;
            args[0].toInt(&number);
            if (!number && args[0].compare(QLatin1String("all"), Qt::CaseInsensitive) != 0) {
                const auto [m, line] = siteFile->findTag(args[0]);
                if (!m)
                    return io.fail(kBadUsage,
                                   QStringLiteral("telvora: no line is tagged '%1' in the site file").arg(args[0]));
                named = m;
                common.address = m->address;
                args[0] = QString::number(line->line);
            }
        }
        if (!named)
            named = siteFile->module(common.address, common.port);
        if (!named && common.port.isEmpty())
            named = siteFile->module(common.address);
        if (named && common.port.isEmpty()) {
            common.port = named->port;
            if (rates.isEmpty())
                common.rate = named->rate;
        }
        common.named = named;
        common.site = &*siteFile;
    }
    if (common.port.isEmpty())
        return io.fail(kBadUsage,
                       QStringLiteral("telvora: %1 needs --port NAME (see 'telvora ports')").arg(command));

    if (command == QLatin1String("scan"))
        return logChecked(scanCommand(common, rates, parser.value(ids), patienceMs, hooks, frameLog, io));

    ModuleRun run(common, hooks, frameLog, io);
    if (command == QLatin1String("info"))
        return logChecked(infoCommand(run));
    if (command == QLatin1String("read"))
        return logChecked(readCommand(run));
    if (command == QLatin1String("set"))
        return logChecked(setCommand(run, args, io));
    Watch watch(run);
    return logChecked(watch.exec());
}

} // namespace telvora::cli
