#include "windowcore/commandline.h"

#include "port/netport.h"
#include "protocol/modulefacts.h"
#include "traffic/trafficlog.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace telvora {

void printMessage(const CommandLine& commandLine)
{
    const QByteArray text = (commandLine.message + QLatin1Char('\n')).toLocal8Bit();
    std::fputs(text.constData(), commandLine.exitStatus.value_or(0) == 0 ? stdout : stderr);
}

std::optional<int> answeredBeforeStart(int argc, char** argv, const CommandLineReader& read)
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
    for (const QString& name : early.unknownOptions) {
        if (toolkitOptions.contains(name))
            return std::nullopt;
    }
    printMessage(early);
    return early.exitStatus;
}

std::optional<StartOptions> readStartOptions(const CommandLineReader& read, int* status)
{
    const CommandLine commandLine = read(QCoreApplication::arguments());
    if (!commandLine.exitStatus)
        return commandLine.options;
    printMessage(commandLine);
    if (status)
        *status = *commandLine.exitStatus;
    return std::nullopt;
}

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
        QObject::connect(
            writer, &traffic::LogWriter::writeFailed, writer, [program, show](const QString& message) {
                const QByteArray text = QStringLiteral("%1: %2\n").arg(program, message).toLocal8Bit();
                std::fputs(text.constData(), stderr);
                if (show)
                    show(message);
            });
        return std::nullopt;
    }
    delete writer;
    CommandLine failed;
    failed.exitStatus = 2;
    failed.message = QStringLiteral("%1: %2").arg(program, error);
    printMessage(failed);
    return failed.exitStatus;
}

int endSessionLog(const traffic::Recorder& recorder, const QString& program, int status)
{
    const auto* writer = recorder.findChild<const traffic::LogWriter*>(QString(), Qt::FindDirectChildrenOnly);
    if (!writer || writer->lostLines() == 0)
        return status;
    const qint64 dropped = writer->droppedLines();
    const qint64 unwritten = writer->lostLines() - dropped;
    QString text;
    if (dropped > 0)
        text += QStringLiteral("%1: %2 log lines were dropped\n").arg(program).arg(dropped);
    if (unwritten > 0)
        text += QStringLiteral("%1: %2 log lines were not written: logging stopped at the first failed write\n")
                    .arg(program)
                    .arg(unwritten);
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return status == 0 ? 5 : status;
}

QString missingForOpen(bool portPicked, bool ratePicked, bool rateChoice)
{
    QStringList missing;
    if (!portPicked)
        missing << QStringLiteral("no port is picked (give one with --port, for example --port ttyUSB0)");
    if (rateChoice && !ratePicked)
        missing << QStringLiteral("no bit rate is picked and none is remembered (give one with --rate, for "
                                  "example --rate 9600)");
    if (missing.isEmpty())
        return {};
    return QStringLiteral("--open: the port was not opened: %1.").arg(missing.join(QStringLiteral("; ")));
}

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
    said.exitStatus = 2;
    said.message = QStringLiteral("%1: %2").arg(program, text);
    printMessage(said);
    if (box)
        box(text);
}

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
        QStringLiteral("Preselect serial port <name> (sim0, ttyUSB0, a /dev path, tcp://HOST:PORT or "
                       "rfc2217://HOST:PORT for an Ethernet gateway)."),
        QStringLiteral("name"));
    const QCommandLineOption rate(
        QStringLiteral("rate"),
        QStringLiteral("Preselect bit rate <n> (9600; any positive rate, e.g. 14400)."), QStringLiteral("n"));
    const QCommandLineOption id(
        QStringLiteral("id"), QStringLiteral("Preselect module address <nn> (01-32)."), QStringLiteral("nn"));
    const QCommandLineOption open(QStringLiteral("open"),
                                  QStringLiteral("Press Open once the window is shown."));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Append the traffic on the line to <file> as JSON lines."),
                                 QStringLiteral("file"));
    parser.addOption(port);
    if (offer.connectionChoices) {
        parser.addOption(rate);
        parser.addOption(id);
    }
    parser.addOption(open);
    parser.addOption(log);
    // No guard time: a window sends its next command from its reply wait, and keeping the line
    // quiet there would take a sleep or a second nested wait on the GUI thread.
    parser.addOptions(lineOptions(false));

    CommandLine out;
    QString why;
    const auto fail = [&](const QString& text) {
        out.exitStatus = 2;
        out.message = QStringLiteral("%1: %2\nTry '%1 --help'.").arg(offer.program, text);
        return out;
    };
    if (!parser.parse(arguments)) {
        out.unknownOptions = parser.unknownOptionNames();
        return fail(parser.errorText());
    }
    // --help-all adds the toolkit's options, which this program's help does not list.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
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
        return fail(QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first()));

    // A repeated option takes its last value, as the window takes the last pick.
    if (parser.isSet(port)) {
        out.options.port = parser.values(port).constLast();
        if (out.options.port.isEmpty())
            return fail(QStringLiteral("--port needs a port name."));
        if (net::isNetworkPortName(out.options.port) && !net::parse(out.options.port, &why))
            return fail(QStringLiteral("--port %1").arg(why));
    }
    if (offer.connectionChoices && parser.isSet(rate)) {
        const QString text = parser.values(rate).constLast();
        out.options.rate = parseBitRate(text);
        if (!out.options.rate)
            return fail(
                QStringLiteral("--rate '%1' is not a positive whole bit rate (for example 9600).").arg(text));
    }
    if (offer.connectionChoices && parser.isSet(id)) {
        const QString text = parser.values(id).constLast();
        out.options.address = parseAddress(text);
        if (!out.options.address)
            return fail(QStringLiteral("--id '%1' is not a module address from 01 to 32.").arg(text));
    }
    if (parser.isSet(log)) {
        out.options.logPath = parser.values(log).constLast();
        if (out.options.logPath.isEmpty())
            return fail(QStringLiteral("--log needs a file name."));
    }
    out.options.line = lineOptionValues(parser);
    if (LineSettings checked; !applyLineOptions(out.options.line, &checked, &why))
        return fail(why + QLatin1Char('.'));
    out.options.open = parser.isSet(open);
    return out;
}

} // namespace telvora
