/*
 * Turns a program's arguments into start options or into a message with an exit status, then
 * carries out the steps of a start and an end that depend on them. parseCommandLine does the
 * parsing; answeredBeforeStart and readStartOptions call the reader they are handed, the first
 * usable without an application object, the second needing one. An unset exitStatus means the
 * start goes on. startSessionLog hangs the log writer on the recorder and endSessionLog looks it
 * up there, so the recorder must live until after the second call.
 */
#include "windowcore/commandline.h"

#include "i18n/language.h"
#include "port/netport.h"
#include "protocol/modulefacts.h"
#include "traffic/trafficlog.h"
#include "version.h"
#include "windowcore/settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace telvora {

QString chooseStartLanguage(const QStringList& arguments, const QString& program)
{
    // Works on the raw arguments, not on parsed options, because the language has to be known
    // before the parser builds its translated texts.
    const i18n::LanguageOption option = i18n::languageOption(arguments);
    return i18n::chooseLanguage(option.code, ProgramSettings(program).language());
}

void printMessage(const CommandLine& commandLine)
{
    const QByteArray text = (commandLine.message + QLatin1Char('\n')).toLocal8Bit();
    // An unset status counts as 0 and goes to stdout, as help and version do; a status of 2 sends
    // the text to stderr.
    std::fputs(text.constData(), commandLine.exitStatus.value_or(0) == 0 ? stdout : stderr);
}

// Returns the exit status when the line is answered here, or nullopt when the start should go on.
// The reader runs twice: first to learn whether there is an answer at all, then to build that
// answer in the chosen language.
std::optional<int> answeredBeforeStart(int argc, char** argv, const CommandLineReader& read,
                                       const QString& program)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The options QGuiApplication and QApplication take out of the line themselves.
    static const QStringList toolkitOptions{
        QStringLiteral("platform"),      QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),        QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),  QStringLiteral("reverse"),            QStringLiteral("session"),
        QStringLiteral("display"),       QStringLiteral("geometry"),           QStringLiteral("style"),
        QStringLiteral("stylesheet"),    QStringLiteral("widgetcount"),        QStringLiteral("nograb"),
        QStringLiteral("dograb"),        QStringLiteral("sync"),               QStringLiteral("qmljsdebugger"),
        QStringLiteral("name"),          QStringLiteral("title"),              QStringLiteral("visual"),
        QStringLiteral("ncols"),         QStringLiteral("cmap"),               QStringLiteral("fn"),
        QStringLiteral("font"),          QStringLiteral("bg"),                 QStringLiteral("background"),
        QStringLiteral("fg"),            QStringLiteral("foreground"),         QStringLiteral("btn"),
        QStringLiteral("button"),        QStringLiteral("im"),                 QStringLiteral("inputstyle"),
    };
    const CommandLine early = read(arguments);
    if (!early.exitStatus)
        return std::nullopt;
    // One toolkit option among the unknown ones is enough to go on: the application object takes
    // it out of the line, and readStartOptions judges what is left. So "-style fusion" passes
    // here, while a lone "--bogus" is answered at once with status 2.
    for (const QString& name : early.unknownOptions) {
        if (toolkitOptions.contains(name))
            return std::nullopt;
    }
    // The answer is read in the user's language: the catalogs need an application object, and
    // one without a display will do.
    // Named as the program, so that --help's usage line names it and not the path it was run by.
    QByteArray name = program.toLocal8Bit();
    // QCoreApplication keeps references to the count and the array, so name, coreArgv and coreArgc
    // are declared before core and outlive it.
    char* coreArgv[] = {name.data(), nullptr};
    int coreArgc = 1;
    std::optional<QCoreApplication> core;
    // Qt allows one application object at a time. The optional destroys this one on return, which
    // leaves room for the window's own.
    if (!QCoreApplication::instance())
        core.emplace(coreArgc, coreArgv);
    i18n::useLanguage(chooseStartLanguage(arguments, program));
    // The message in early was built before the language was set, so the line is read again for
    // its text.
    const CommandLine answer = read(arguments);
    printMessage(answer);
    return answer.exitStatus;
}

std::optional<StartOptions> readStartOptions(const CommandLineReader& read, const QString& program,
                                             int* status)
{
    // The language comes first because the reader translates its help and errors while it builds
    // them.
    i18n::useLanguage(chooseStartLanguage(QCoreApplication::arguments(), program));
    const CommandLine commandLine = read(QCoreApplication::arguments());
    if (!commandLine.exitStatus)
        return commandLine.options;
    printMessage(commandLine);
    // Written only when nullopt is returned; with options returned, the caller's value stays as it
    // was. A null pointer is accepted.
    if (status)
        *status = *commandLine.exitStatus;
    return std::nullopt;
}

// Gives nullopt both when no log was asked for and when logging has started; a value, 2, means the
// file could not be opened. An opening error goes to stderr alone, while show gets the write
// failures that come later.
std::optional<int> startSessionLog(traffic::Recorder& recorder, const StartOptions& options,
                                   const QString& program, const std::function<void(const QString&)>& show)
{
    if (options.logPath.isEmpty())
        return std::nullopt;
    // Owned by the recorder: it writes for as long as there is something to record.
    auto* writer = new traffic::LogWriter(&recorder);
    QString error;
    if (writer->open(options.logPath, &error)) {
        writer->attach(recorder);
        // The handler runs long after this function has returned, so program and show are captured
        // by value. Whatever show itself refers to must live as long as the writer can emit.
        QObject::connect(
            writer, &traffic::LogWriter::writeFailed, writer, [program, show](const QString& message) {
                const QByteArray text = QStringLiteral("%1: %2\n").arg(program, message).toLocal8Bit();
                std::fputs(text.constData(), stderr);
                if (show)
                    show(message);
            });
        return std::nullopt;
    }
    // Deleting the writer also takes it off the recorder, so endSessionLog finds none and leaves
    // the status alone.
    delete writer;
    CommandLine failed;
    failed.exitStatus = 2;
    failed.message = QStringLiteral("%1: %2").arg(program, error);
    printMessage(failed);
    return failed.exitStatus;
}

int endSessionLog(const traffic::Recorder& recorder, const QString& program, int status)
{
    // The writer is found by its type among the recorder's direct children, so no pointer has to
    // be kept between the two calls. No child means no log was started.
    const auto* writer = recorder.findChild<const traffic::LogWriter*>(QString(), Qt::FindDirectChildrenOnly);
    if (!writer || writer->lostLines() == 0)
        return status;
    const qint64 dropped = writer->droppedLines();
    // The lost lines include the dropped ones: 7 lost with 3 dropped leaves 4 unwritten, and both
    // sentences are printed.
    const qint64 unwritten = writer->lostLines() - dropped;
    QString text;
    if (dropped > 0)
        text += QCoreApplication::translate("CommandLine", "%1: %2 log lines were dropped")
                    .arg(program)
                    .arg(dropped) +
                QLatin1Char('\n');
    if (unwritten > 0)
        text += QCoreApplication::translate("CommandLine",
                                            "%1: %2 log lines were not written: logging stopped at "
                                            "the first failed write")
                    .arg(program)
                    .arg(unwritten) +
                QLatin1Char('\n');
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // A status that already reports a failure is kept: 2 stays 2, and only 0 becomes 5.
    return status == 0 ? 5 : status;
}

// Builds one sentence from up to two reasons, joined by "; ". A missing rate counts only where
// rateChoice says there is one to pick. Empty means nothing is missing.
QString missingForOpen(bool portPicked, bool ratePicked, bool rateChoice)
{
    QStringList missing;
    if (!portPicked)
        missing << QCoreApplication::translate(
            "CommandLine", "no port is picked (give one with --port, for example --port ttyUSB0)");
    if (rateChoice && !ratePicked)
        missing << QCoreApplication::translate(
            "CommandLine", "no bit rate is picked and none is remembered (give one with --rate, for "
                           "example --rate 9600)");
    if (missing.isEmpty())
        return {};
    return QCoreApplication::translate("CommandLine", "--open: the port was not opened: %1.")
        .arg(missing.join(QStringLiteral("; ")));
}

// offered decides alone: when it is true, press runs and the picks are not looked at. Otherwise
// the missing picks are named, and if none is missing nothing is said.
void openAtStart(bool offered, const std::function<void()>& press, const QString& program, bool portPicked,
                 bool ratePicked, bool rateChoice, const std::function<void(const QString&)>& box)
{
    if (offered) {
        press();
        return;
    }
    const QString text = missingForOpen(portPicked, ratePicked, rateChoice);
    if (text.isEmpty())
        return;
    CommandLine said;
    // The status only steers printMessage to stderr; it is not returned, so the program runs on.
    said.exitStatus = 2;
    said.message = QStringLiteral("%1: %2").arg(program, text);
    printMessage(said);
    // The box gets the bare sentence; the program's name is put in front only on stderr.
    if (box)
        box(text);
}

// The checks run in a fixed order and the first failure ends them. Options read before that stay
// filled in, so a caller has to look at exitStatus before it uses them.
CommandLine parseCommandLine(const QStringList& arguments, const CommandLineOffer& offer)
{
    QCommandLineParser parser;
    // "-platform" is one word, as the toolkit reads it, not eight short options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(offer.description);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QCoreApplication::translate(
            "CommandLine", "Preselect serial port <name> (sim0, ttyUSB0, a /dev path, tcp://HOST:PORT or "
                           "rfc2217://HOST:PORT for an Ethernet gateway)."),
        QCoreApplication::translate("CommandLine", "name", "value of --port"));
    const QCommandLineOption rate(
        QStringLiteral("rate"),
        QCoreApplication::translate("CommandLine",
                                    "Preselect bit rate <n> (9600; any positive rate, e.g. 14400)."),
        QStringLiteral("n"));
    const QCommandLineOption id(
        QStringLiteral("id"),
        QCoreApplication::translate("CommandLine", "Preselect module address <nn> (01-32)."),
        QStringLiteral("nn"));
    const QCommandLineOption open(
        QStringLiteral("open"),
        QCoreApplication::translate("CommandLine", "Press Open once the window is shown."));
    const QCommandLineOption log(
        QStringLiteral("log"),
        QCoreApplication::translate("CommandLine", "Append the traffic on the line to <file> as JSON lines."),
        QCoreApplication::translate("CommandLine", "file", "value of --log"));
    const QCommandLineOption lang(
        QStringLiteral("lang"),
        QCoreApplication::translate("CommandLine",
                                    "Show the window and messages in language <code>: %1 (default: the one "
                                    "chosen in Help > Language, else the locale's).")
            .arg(i18n::languageOptionHelp()),
        QCoreApplication::translate("CommandLine", "code", "value of --lang"));
    parser.addOption(port);
    // Without connection choices these two stay unregistered, so the parser rejects them as
    // unknown options. The checks of their values further down depend on the same flag.
    if (offer.connectionChoices) {
        parser.addOption(rate);
        parser.addOption(id);
    }
    parser.addOption(open);
    parser.addOption(log);
    parser.addOption(lang);
    // No guard time: a window sends its next command from its reply wait, and keeping the line
    // quiet there would take a sleep or a second nested wait on the GUI thread.
    parser.addOptions(lineOptions(false));

    CommandLine out;
    QString why;
    // Fills out and returns a copy of it, so each check can end with a single return. Passing both
    // values to one arg call keeps a "%2" inside the program's name from being replaced.
    const auto fail = [&](const QString& text) {
        out.exitStatus = 2;
        out.message =
            QCoreApplication::translate("CommandLine", "%1: %2\nTry '%1 --help'.").arg(offer.program, text);
        return out;
    };
    // parse only reports a failure, whereas process would print and exit by itself. The unknown
    // names are kept for answeredBeforeStart, which compares them without their dashes.
    if (!parser.parse(arguments)) {
        out.unknownOptions = parser.unknownOptionNames();
        return fail(parser.errorText());
    }
    // Before --help: a help in a language that is not there would be a surprise.
    if (parser.isSet(lang)) {
        const QString code = parser.values(lang).constLast();
        if (i18n::supportedLanguage(code).isEmpty())
            return fail(QCoreApplication::translate("CommandLine",
                                                    "--lang '%1' is not a language of this program (%2).")
                            .arg(code, i18n::languageOptionHelp()));
        out.options.language = i18n::supportedLanguage(code);
    }
    // --help-all adds the toolkit's options, which this program's help does not list.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // Help wins over version, and both come before the other values are checked: --help beside
        // an empty --port still prints the help.
        out.exitStatus = 0;
        // Without an application object the parser cannot know the program's name.
        out.message = parser.helpText().replace(QStringLiteral("<executable_name>"), offer.program);
        return out;
    }
    if (parser.isSet(version)) {
        out.exitStatus = 0;
        out.message = offer.program + QLatin1Char(' ') + QLatin1String(kVersion);
        return out;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QCoreApplication::translate("CommandLine", "unexpected argument '%1'.")
                        .arg(parser.positionalArguments().first()));

    // A repeated option takes its last value, as the window takes the last pick.
    if (parser.isSet(port)) {
        out.options.port = parser.values(port).constLast();
        if (out.options.port.isEmpty())
            return fail(QCoreApplication::translate("CommandLine", "--port needs a port name."));
        // Only network names are checked for their form here. A serial name such as ttyUSB0 is
        // taken as typed, whether or not the port exists.
        if (net::isNetworkPortName(out.options.port) && !net::parse(out.options.port, &why))
            return fail(QStringLiteral("--port %1").arg(why));
    }
    if (offer.connectionChoices && parser.isSet(rate)) {
        const QString text = parser.values(rate).constLast();
        // The result is unset when the text is no usable rate, so the message quotes the text as
        // typed.
        out.options.rate = parseBitRate(text);
        if (!out.options.rate)
            return fail(QCoreApplication::translate(
                            "CommandLine", "--rate '%1' is not a positive whole bit rate (for example 9600).")
                            .arg(text));
    }
    if (offer.connectionChoices && parser.isSet(id)) {
        const QString text = parser.values(id).constLast();
        out.options.address = parseAddress(text);
        if (!out.options.address)
            return fail(
                QCoreApplication::translate("CommandLine", "--id '%1' is not a module address from 01 to 32.")
                    .arg(text));
    }
    if (parser.isSet(log)) {
        out.options.logPath = parser.values(log).constLast();
        if (out.options.logPath.isEmpty())
            return fail(QCoreApplication::translate("CommandLine", "--log needs a file name."));
    }
    out.options.line = lineOptionValues(parser);
    // The line options are tried on a throwaway LineSettings, so that a bad value is refused now;
    // the caller receives the values, not the checked settings.
    if (LineSettings checked; !applyLineOptions(out.options.line, &checked, &why))
        return fail(why + QLatin1Char('.'));
    // Only noted here; openAtStart does the pressing later.
    out.options.open = parser.isSet(open);
    return out;
}

} // namespace telvora
