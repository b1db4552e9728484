// telvora-sim: I/O modules on one line, a pseudo-terminal registered as a virtual port.
#include "files/filelimits.h"
#include "i18n/language.h"
#include "port/portnames.h"
#include "port/stopsignals.h"
#include "protocol/frame.h"
#include "protocol/outsidetext.h"
#include "sim/bus.h"
#include "sim/controlinput.h"
#include "sim/controller.h"
#include "sim/ptyserver.h"
#include "sim/replay.h"
#include "sim/safefile.h"
#include "sim/statefile.h"
#include "sim/virtualport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using namespace telvora;
using namespace telvora::sim;

namespace {

// Gives the free functions and main() a tr() with a translation context of their own, without a
// QObject class.
struct SimText {
    Q_DECLARE_TR_FUNCTIONS(SimText)
};

// A replay file this large takes a noticeable while to read: the user is told first.
constexpr qint64 kAnnouncedReplayBytes = qint64(8) << 20;
// The exit status when the log lost lines (telvora's status for output that was not written).
constexpr int kLogLinesLost = 5;

// Prints one line on standard output. An empty text prints nothing, not a blank line, so commands
// without an answer can be passed straight in. The flush matters when output goes to a pipe, where
// the text would otherwise sit in the buffer.
void say(const QString& text)
{
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout); // all of it, a NUL included
    std::fflush(stdout);
}

// What the module answers as, for the start message.
QString modeText(const Module& m)
{
    if (m.mode() == Mode::Setup)
        return SimText::tr("setup mode");
    if (m.address().isEmpty())
        return SimText::tr("run mode, ID code %1 gives no address")
            .arg(HexByteToStr2(m.configuration().idCode));
    return SimText::tr("run mode, address %1").arg(m.address());
}

// Errors and warnings go to standard error, apart from standard output, which may be carrying the
// log's JSON lines.
void complain(const QString& text)
{
    std::fprintf(stderr, "telvora-sim: %s\n", text.toLocal8Bit().constData());
}

// The control lines of a replay: the log decides every answer, so only these make sense.
QString replayControl(const AnswerBook& book, const QString& line, QCoreApplication& app)
{
    // Outer blanks go and inner runs shrink to one, so "  quit " still matches below.
    const QString command = line.simplified();
    if (command.isEmpty())
        return {};
    if (command == QLatin1String("quit")) {
        app.quit();
        return {};
    }
    if (command == QLatin1String("status"))
        return book.statusText();
    if (command == QLatin1String("help"))
        return SimText::tr("Replaying a traffic log: status (each command's turns), quit");
    return SimText::tr("error: a replay takes only status, help and quit");
}

} // namespace

// Works in a fixed order: options, replay and state files, modules, start commands, logs,
// pseudo-terminal, link, signals, event loop. A bad option or file is refused with status 2 before
// the port exists. Status 1 means that the pseudo-terminal, the port name or signal handling
// failed, and 5 that a run which otherwise ended well lost log lines. Keep new checks above
// server.start(), or a program may find a port that is about to vanish.
int main(int argc, char** argv)
{
    ignoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("telvora-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    // The language first: every text below, --help's too, is made in it.
    const i18n::LanguageOption language = i18n::languageOption(QCoreApplication::arguments());
    if (!language.error.isEmpty()) {
        complain(language.error);
        return 2;
    }
    i18n::useLanguage(i18n::chooseLanguage(language.code, QString()));

    QCommandLineParser parser;
    parser.setApplicationDescription(SimText::tr(
        "Plays TELVORA remote I/O modules on one line, a pseudo-terminal registered as a virtual port.\n"
        "Type \"help\" on standard input for the control commands while it runs."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption name({"n", "name"}, SimText::tr("Virtual port name (default sim0)."), "NAME",
                                  "sim0");
    const QCommandLineOption moduleOption(
        "module",
        SimText::tr("A module on the line, repeatable: ID code 01-32, rate 1200-115200 (default 9600)."),
        "ID[@RATE]");
    // Because of the default value, a "mode" command is among the start commands even when the
    // option is not given.
    const QCommandLineOption mode(
        "mode",
        SimText::tr("run (monitor protocol, default) or setup (register protocol); the first module."),
        "MODE", "run");
    const QCommandLineOption address("address",
                                     SimText::tr("Store the ID code for run-mode address NN (01-32)."), "NN");
    const QCommandLineOption idCode("id-code", SimText::tr("Store any ID code, two hex digits."), "HH");
    const QCommandLineOption input(
        "input", SimText::tr("Input levels at start, repeatable: LINE=0|1 or PORT=HH (P0..P5)."), "LEVEL");
    const QCommandLineOption loopback(
        "loopback", SimText::tr("Wire output OUT to input IN in the field, repeatable: OUT=IN (lines 1-40)."),
        "OUT=IN");
    const QCommandLineOption demo("demo", SimText::tr("Walk a low level across the input lines."));
    // Read only when --demo is given; alone it starts nothing.
    const QCommandLineOption demoInterval(
        "demo-interval", SimText::tr("Milliseconds per demo step (default 200)."), "MS", "200");
    const QCommandLineOption pace(
        "pace", SimText::tr("Wire timing: RATE bit/s, or auto for the configured rate."), "RATE");
    const QCommandLineOption log(
        "log", SimText::tr("Append one JSON line per frame to FILE (- for standard output)."), "FILE");
    const QCommandLineOption state(
        "state", SimText::tr("Load the configuration from FILE and save it on every write."), "FILE");
    const QCommandLineOption silent("silent", SimText::tr("Hear and answer nothing."));
    const QCommandLineOption delay("delay", SimText::tr("Start every reply MS ms late."), "MS");
    const QCommandLineOption drop("drop", SimText::tr("Lose every N-th reply."), "N");
    const QCommandLineOption noise("noise", SimText::tr("Send noise bytes before each reply."));
    const QCommandLineOption noiseBytes("noise-bytes",
                                        SimText::tr("Send these bytes (hex) before each reply."), "HEX");
    const QCommandLineOption split(
        "split", SimText::tr("Send replies in N pieces, GAPMS apart (default 10)."), "N[:GAPMS]");
    const QCommandLineOption wrongAddress("wrong-address",
                                          SimText::tr("Replies carry another target field."));
    const QCommandLineOption strayCr("stray-cr", SimText::tr("An extra CR after each reply."));
    const QCommandLineOption echo(
        "echo", SimText::tr("Hand back every byte the program sends (an adapter that echoes)."));
    const QCommandLineOption replay("replay",
                                    SimText::tr("Play the module of a traffic log written by the programs: "
                                                "each command gets its recorded reply."),
                                    "FILE");
    const QCommandLineOption fast(
        "fast", SimText::tr("With --replay: answer at once, not after the recorded latency."));
    // Read above, before the parser; here so that --help shows it and the parser takes it.
    const QCommandLineOption lang(
        "lang",
        SimText::tr("The language of messages: %1 (default: the locale's).").arg(i18n::languageOptionHelp()),
        "CODE");
    // An option missing from this list is refused as unknown. A new option that shapes the
    // simulated module also belongs in the --replay clash list and in the start commands below.
    parser.addOptions({name,  moduleOption, mode,    address, idCode, input,    demo,  demoInterval,
                       pace,  log,          state,   silent,  delay,  drop,     noise, noiseBytes,
                       split, wrongAddress, strayCr, replay,  fast,   loopback, echo,  lang});
    // Not process(): it ends a bad command line with status 1, which means "no pty or port name".
    if (!parser.parse(QCoreApplication::arguments())) {
        complain(parser.errorText());
        return 2;
    }
    // showVersion() and showHelp() end the process themselves, so nothing after them runs. They
    // come before the checks below, so --help works even beside an option those would refuse.
    if (parser.isSet(version))
        parser.showVersion();
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    // Stray words are refused, so a forgotten "--" does not silently start a module with default
    // settings.
    if (!parser.positionalArguments().isEmpty()) {
        complain(SimText::tr("unexpected argument %1; see --help")
                     .arg(quotedOutsideText(parser.positionalArguments().first())));
        return 2;
    }
    if (!VirtualPortLink::isValidName(parser.value(name))) {
        complain(SimText::tr("%1 is not a usable port name (letters, digits, - _ .)")
                     .arg(quotedOutsideText(parser.value(name))));
        return 2;
    }

    // The log is looked at before anything is created, so a bad path costs nothing; it is read
    // whole before the port is made.
    std::optional<TrafficLogFile> replayFile;
    std::optional<AnswerBook> book;
    if (parser.isSet(replay)) {
        QStringList clash;
        // The options that describe a simulated module, which a replay takes from the log instead.
        // isSet() is false for a mere default, so the "run" of --mode does not count as a clash.
        // --name, --pace, --log, --echo, --fast and --lang stay usable with --replay.
        for (const QCommandLineOption& o :
             {moduleOption, mode, address, idCode, input, demo, demoInterval, state, silent, delay, drop,
              noise, noiseBytes, split, wrongAddress, strayCr, loopback}) {
            if (parser.isSet(o))
                clash << QStringLiteral("--") + o.names().constLast();
        }
        if (!clash.isEmpty()) {
            complain(SimText::tr("--replay plays the module of the log; leave out %1").arg(clash.join(", ")));
            return 2;
        }
        QString error;
        // Only opens the log. Its contents are read further down, after the start commands have
        // been accepted.
        replayFile = TrafficLogFile::open(parser.value(replay), &error);
        if (!replayFile) {
            complain(error);
            return 2;
        }
    } else if (parser.isSet(fast)) {
        complain(SimText::tr("--fast goes with --replay"));
        return 2;
    }

    const bool bus = parser.isSet(moduleOption);
    // Without --module there is one module with the default configuration, which the state file
    // may replace.
    QList<Configuration> configs{Configuration{}};
    if (bus) {
        if (parser.isSet(address) || parser.isSet(idCode)) {
            complain(SimText::tr(
                "--address and --id-code are for a single module; with --module give the ID there"));
            return 2;
        }
        QString error;
        const std::optional<QList<Configuration>> modules = parseModuleOptions(parser.values(moduleOption), &error);
        if (!modules) {
            complain(error);
            return 2;
        }
        configs = *modules;
    }

    const QString statePath = parser.value(state);
    QStringList notes;
    if (!statePath.isEmpty()) {
        // A state file that does not exist yet is fine: load() is skipped, stored stays empty and
        // the configurations from the command line stand.
        const safefile::DataFile stateFile = safefile::inspect(statePath);
        QList<Configuration> stored;
        QString error = stateFile.error;
        // A file that cannot be read is kept for the user to fix, never overwritten.
        if (!stateFile.usable || (stateFile.exists && !statefile::load(statePath, stored, &error))) {
            complain(SimText::tr("cannot use the state file: %1").arg(error));
            return 2;
        }
        // Stored modules pair up with --module options by position, so a surplus would have no
        // place on the line. With three stored and two given, the start is refused.
        if (bus && stored.size() > configs.size()) {
            complain(SimText::tr("the state file %1 holds %2 modules, --module gives %3; give every module "
                                 "or another file")
                         .arg(statePath)
                         .arg(stored.size())
                         .arg(configs.size()));
            return 2;
        }
        // Modules keep what they stored, as real ones do; --module sets up only the modules the file lacks.
        if (!bus && stateFile.exists)
            configs = stored;
        // Applies in bus mode only. With one stored module and three --module options, module 1
        // comes from the file, and 2 and 3 from the command line. A note is kept only when the
        // stored ID code or rate differs from the option, and it is printed after the port line.
        for (qsizetype i = 0; bus && i < stored.size(); ++i) {
            if (stored[i].idCode != configs[i].idCode || stored[i].baudIndex != configs[i].baudIndex)
                notes << SimText::tr(
                             "module %1 keeps ID code %2 at %3 bit/s from the state file (--module %4)")
                             .arg(i + 1)
                             .arg(HexByteToStr2(stored[i].idCode))
                             .arg(module::kBitRates[stored[i].baudIndex])
                             .arg(parser.values(moduleOption)[i]);
            configs[i] = stored[i];
        }
    }

    std::deque<Module> modules; // stable addresses for the server
    QList<Module*> line;
    for (const Configuration& config : configs) {
        modules.emplace_back().setConfiguration(config);
        line << &modules.back();
    }
    // The server works on pointers to the modules, so they are declared before it and outlive it.
    PtyServer server(line);
    Controller controller(server);
    controller.setStatePath(statePath);

    // Every start option is the control line of the same name.
    QStringList lines;
    lines << QStringLiteral("mode ") + parser.value(mode);
    if (parser.isSet(address))
        lines << QStringLiteral("address ") + parser.value(address);
    if (parser.isSet(idCode))
        lines << QStringLiteral("id-code ") + parser.value(idCode);
    // The option's "=" becomes the blank between the command's words: --input 3=0 runs "input 3
    // 0".
    for (const QString& level : parser.values(input))
        lines << QStringLiteral("input ") + QString(level).replace(QLatin1Char('='), QLatin1Char(' '));
    // Likewise, --loopback 1=9 runs "loopback 1 9".
    for (const QString& wire : parser.values(loopback))
        lines << QStringLiteral("loopback ") + QString(wire).replace(QLatin1Char('='), QLatin1Char(' '));
    if (parser.isSet(silent))
        lines << QStringLiteral("silent on");
    if (parser.isSet(delay))
        lines << QStringLiteral("delay ") + parser.value(delay);
    if (parser.isSet(drop))
        lines << QStringLiteral("drop ") + parser.value(drop);
    if (parser.isSet(noise))
        lines << QStringLiteral("noise on");
    if (parser.isSet(noiseBytes))
        lines << QStringLiteral("noise ") + parser.value(noiseBytes);
    if (parser.isSet(split))
        lines << QStringLiteral("split ") + parser.value(split);
    if (parser.isSet(wrongAddress))
        lines << QStringLiteral("wrong-address on");
    if (parser.isSet(strayCr))
        lines << QStringLiteral("stray-cr on");
    if (parser.isSet(pace))
        lines << QStringLiteral("pace ") + parser.value(pace);
    if (parser.isSet(echo))
        lines << QStringLiteral("echo on");
    if (parser.isSet(demo))
        lines << QStringLiteral("demo on ") + parser.value(demoInterval);
    // The commands run in the order they were added, mode first. The first one refused ends the
    // start, and the message quotes the command as built here, so its wording can differ from what
    // the user typed.
    for (const QString& line : lines) {
        const Controller::Result r = controller.execute(line);
        if (!r.ok) {
            complain(SimText::tr("option \"%1\": %2").arg(line, r.text));
            return 2;
        }
    }
    // The constructor powered each module on with a default configuration. Now that the state file
    // and the start commands are in, this loads the latches from the final powerOnDefault and
    // copies them along the loopbacks. A level given with --input for a looped input is replaced
    // by that of its output.
    for (Module& m : modules)
        m.powerOn();

    if (replayFile) {
        const bool atOnce = parser.isSet(fast);
        // Takes book by reference because it is still empty here; it is filled below, before the
        // server starts. Capturing a copy would leave the replay mute. A command with no recorded
        // reply gets an empty answer.
        server.setAnswerer([&book, atOnce](const QByteArray& frame) {
            const RecordedAnswer a = book ? book->next(frame) : RecordedAnswer{};
            if (a.reply.isEmpty())
                return PtyServer::Answer{};
            // The reply is handed over with its line end added, and with a latency of 0 when
            // --fast was given.
            return PtyServer::Answer{a.reply + "\r\n", atOnce ? 0 : a.latencyUs};
        });
    }

    // The whole log is read and checked before the port exists: a fault anywhere in it stops the
    // start before a program could find the port.
    if (replayFile) {
        // The shift turns bytes into whole MB, rounding down. The limit itself is not announced,
        // only a larger file.
        if (replayFile->size() > kAnnouncedReplayBytes)
            say(SimText::tr("telvora-sim: reading %1 (%2 MB)…")
                    .arg(parser.value(replay))
                    .arg(replayFile->size() >> 20));
        QString error;
        QString note;
        // From here book holds the answers and the file object is no longer needed. It is dropped
        // before the result is checked, so the messages below take the path from the parser.
        book = replayFile->read(&error, &note);
        replayFile.reset();
        if (!book) {
            complain(error);
            return 2;
        }
        // A note does not stop the start; the replay goes on after it.
        if (!note.isEmpty())
            complain(note);
    }

    safefile::LogSink logFile;
    // Opened before the server starts, so that the first frame can already be logged and a bad
    // path ends with status 2.
    if (parser.isSet(log)) {
        QString error;
        if (!logFile.openPath(parser.value(log), &error)) {
            complain(error);
            return 2;
        }
        // Reports a failed write while the program runs; the number of lost lines follows at the
        // end.
        logFile.onFirstFailure = complain;
        server.setLog(&logFile);
    }

    QString error;
    if (!server.start(&error)) {
        complain(SimText::tr("cannot create a pseudo-terminal: %1").arg(error));
        return 1;
    }
    VirtualPortLink link;
    // Cleared so that a value found after the call comes from the call, not from something
    // earlier. An empty folder name with errno still 0 gets the message without a reason.
    errno = 0;
    const QString portFolder = ports::virtualPortDir(true);
    if (portFolder.isEmpty()) {
        // Copied at once, because building and printing the message may change errno.
        const int code = errno;
        complain(code ? SimText::tr("no private folder for virtual ports: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(code)))
                      : SimText::tr("no private folder for virtual ports"));
        return 1;
    }
    // The name is made after the pseudo-terminal, since it has to point to the slave path, which
    // server.start() provides.
    if (!link.create(portFolder, parser.value(name), server.slavePath(), &error)) {
        complain(error);
        return 1;
    }

    // Signals end the event loop, so the link is removed on the way out.
    StopSignals stopSignals(StopSignals::Second::PassedOn, StopSignals::Hangup::Stops);
    // By now the port name exists, so this way out has to remove it as the normal end does.
    if (!stopSignals.isActive()) {
        complain(SimText::tr("cannot set up signal handling: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
        link.remove();
        return 1;
    }
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &app, &QCoreApplication::quit);
    // Started in the background of a terminal, reading stdin must fail (EIO), not stop us.
    ::signal(SIGTTIN, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN); // a closed output pipe must not kill us before the link is gone

    QObject::connect(&controller, &Controller::quitRequested, &app, &QCoreApplication::quit);
    // A failed save is reported and the simulation goes on with the configuration it has in
    // memory.
    QObject::connect(&controller, &Controller::saveFailed, &app, [](const QString& why) {
        complain(SimText::tr("configuration not saved: %1").arg(why));
    });

    // Lives outside the handler because a read returns at most 1024 bytes and may stop in the
    // middle of a control line; the rest arrives with a later read.
    ControlLineReader controlLines;
    QSocketNotifier stdinNotifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinNotifier, &QSocketNotifier::activated, &app, [&] {
        char buf[1024];
        // One read per activation is enough: the notifier fires again while input is waiting. A
        // loop here could block once the input is used up.
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // An interrupted or empty read is not the end of input, so the notifier stays on.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) { // end of input (or no terminal): keep serving without a console
            // At end of input the descriptor stays readable, so an enabled notifier would fire
            // without pause and use up the processor.
            stdinNotifier.setEnabled(false);
            return;
        }
        for (const ControlLineReader::Line& line : controlLines.feed(QByteArray(buf, int(n)))) {
            if (line.tooLong) {
                say(SimText::tr("error: control line longer than %1 bytes, ignored whole")
                        .arg(ControlLineReader::kMaxLineBytes));
                continue;
            }
            // In a replay the controller is bypassed: its commands would change modules that do
            // not give the answers.
            if (book) {
                say(replayControl(*book, QString::fromLocal8Bit(line.text), app));
                continue;
            }
            const Controller::Result r = controller.execute(QString::fromLocal8Bit(line.text));
            // A command that succeeds without a text prints nothing, because say() skips empty
            // text.
            say(r.ok ? r.text : SimText::tr("error: %1").arg(r.text));
        }
    });

    // Printed once the port name and the signal handling are in place, so a script that waits for
    // this line can open the port right away.
    say(SimText::tr("telvora-sim: port %1 -> %2").arg(parser.value(name), server.slavePath()));
    for (const QString& note : notes)
        say(QStringLiteral("telvora-sim: ") + note);
    if (book) {
        say((parser.isSet(fast)
                 ? SimText::tr("telvora-sim: replaying %1 (%2 commands, answered at once); \"help\" lists "
                               "the commands")
                 : SimText::tr("telvora-sim: replaying %1 (%2 commands); \"help\" lists the commands"))
                .arg(parser.value(replay))
                .arg(book->commands().size()));
    } else if (!bus) {
        say(SimText::tr("telvora-sim: %1; \"help\" lists the commands").arg(modeText(modules.front())));
    } else {
        // Modules are numbered by their place on the line, from 1, not by ID code. The rate is the
        // one each listens at, which in setup mode is the fixed setup rate and not the stored one.
        for (int i = 0; i < server.moduleCount(); ++i)
            say(SimText::tr("telvora-sim: module %1 of %2: %3, listening at %4 bit/s")
                    .arg(i + 1)
                    .arg(server.moduleCount())
                    .arg(modeText(server.module(i)))
                    .arg(server.module(i).listeningRate()));
        say(SimText::tr("telvora-sim: \"module ID COMMAND\" picks a module, \"help\" lists the commands"));
    }

    int rc = app.exec();
    // The ordinary end, by signal or by quit, comes through here, so the port name does not
    // outlive the program.
    link.remove();
    // A log that lost lines is no clean end: how many, and why.
    if (logFile.lostLines() > 0) {
        if (logFile.droppedLines() > 0)
            complain(SimText::tr("%1 log lines were dropped: nobody read standard output")
                         .arg(logFile.droppedLines()));
        // Lost lines include the dropped ones, so the rest failed to be written: 12 lost with 5
        // dropped leaves 7.
        if (const qint64 unwritten = logFile.lostLines() - logFile.droppedLines(); unwritten > 0)
            complain(SimText::tr("%1 log lines were not written: logging stopped at the first failed write")
                         .arg(unwritten));
        // An exit status that already reports another failure is kept.
        if (rc == 0)
            rc = kLogLinesLost;
    }
    return rc;
}
