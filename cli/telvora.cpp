/*
 * Takes the program's arguments, checks them and runs one command from a table. The arguments are
 * first split, because config parses most of its own words; the rest goes through one
 * QCommandLineParser with options common to the commands. runTelvora then fills an Invocation with
 * the checked values, lets a site file add port, rate and names, and calls the table entry's run
 * function, which hands the values on in the form its command wants. The returned status is
 * finally corrected for a traffic log that lost lines. languageFor repeats the splitting on its
 * own to pick the language of the texts.
 */
#include "cli/telvora.h"

#include "cli/checkoutcommand.h"
#include "cli/configcommand.h"
#include "cli/modulecommands.h"
#include "engine/busscanner.h"
#include "engine/modulestate.h"
#include "files/linelog.h"
#include "files/sitefile.h"
#include "i18n/language.h"
#include "port/linesettings.h"
#include "port/netport.h"
#include "port/portfactory.h"
#include "port/portlist.h"
#include "protocol/frame.h"
#include "protocol/modulefacts.h"
#include "traffic/trafficlog.h"
#include "version.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace telvora::cli {

namespace {

// Shared by description() and commandHelp(), so the general help and a command's help list the
// same statuses. A status added or changed in a command has to be changed here by hand.
QString exitStatuses()
{
    return Cli::tr(
        "Exit status:\n"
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
}

// The usage line goes in as it is, while the text is looked up by Cli::tr at this point, since the
// table holds it untranslated. Both are put in by one arg() call, so a percent sign followed by a
// digit in the first is not taken for a place marker by the second.
QString commandHelp(const char* usage, const char* text)
{
    return Cli::tr(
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
               .arg(QLatin1String(usage), Cli::tr(text)) +
           exitStatuses() + QLatin1Char('\n');
}

// ---- command line ------------------------------------------------------------------

/// One command's run, with what the command line gave it.
struct Invocation {
    // The parser, hooks, log and io are references to objects of runTelvora, so an Invocation must
    // not outlive that call. The other members are its own copies, which applySite may still
    // change before the command runs.
    const QCommandLineParser& parser;
    QStringList args; ///< the words after the command's name
    Common common;
    // Holds each --rate in the order given, duplicates included. An empty list means that none was
    // given, which common.rate alone cannot tell, as it then just keeps its default.
    QList<qint32> rates;
    std::optional<int> patienceMs;
    const RunHooks& hooks;
    traffic::LogWriter& log;
    Output& io;

    QString value(const char* option) const { return parser.value(QLatin1String(option)); }
    bool isSet(const char* option) const { return parser.isSet(QLatin1String(option)); }
};

// The command is a template argument, so onModule<infoCommand> is a plain function with the
// signature that Command::run needs. The ModuleRun lives exactly as long as the command.
template <int (*command)(ModuleRun&)>
int onModule(Invocation& in)
{
    ModuleRun run(in.common, in.hooks, in.log, in.io);
    return command(run);
}

// Not an onModule instance because setCommand also needs the words after the name and the output.
// With --site, applySite has by now replaced a tag in args[0] by its line number.
int runSet(Invocation& in)
{
    ModuleRun run(in.common, in.hooks, in.log, in.io);
    return setCommand(run, in.args, in.io);
}

int runWatch(Invocation& in)
{
    ModuleRun run(in.common, in.hooks, in.log, in.io);
    return watchCommand(run);
}

int runPorts(Invocation& in)
{
    return portsCommand(in.hooks, in.io);
}

// Hands on the whole rate list beside common.rate, as scan is the command that works through
// several rates. The ids go as raw text: scanCommand checks them itself and takes an empty text as
// no limit.
int runScan(Invocation& in)
{
    return scanCommand(in.common, in.rates, in.value("ids"), in.patienceMs, in.hooks, in.log, in.io);
}

// The arguments are the words splitConfig set aside, which the parser here has not seen;
// runConfigCommand makes sense of them. The context points to io and the log, both of which stay
// in place until the call returns.
int runConfig(Invocation& in)
{
    ConfigContext context;
    context.portName = in.common.port;
    context.makePort = in.hooks.makePort ? in.hooks.makePort : [] { return makeSerialPort(); };
    context.io = &in.io;
    context.waitMs = in.hooks.configWaitMs;
    context.restMarginMs = in.hooks.restMarginMs;
    context.stopping = in.hooks.stopping;
    // The log is handed over only when --log opened it, so the pointer in the context also tells
    // whether there is one.
    if (in.log.isOpen())
        context.log = &in.log;
    return runConfigCommand(in.args, context);
}

int runCheckout(Invocation& in)
{
    // Only the number of words is checked here; the subcommand itself goes on unchecked. Without
    // one, value(0) below gives an empty string instead of reading past the list's end.
    if (in.args.size() > 1)
        return in.io.fail(kBadUsage, Cli::tr("telvora: checkout takes at most one subcommand, report"));
    CheckoutContext context;
    context.subcommand = in.args.value(0);
    context.all = in.isSet("all");
    context.sitePath = in.value("site");
    context.moduleId = in.value("module");
    context.port = in.common.port;
    // Set only when --rate was given, so that a mere default of 9600 does not pass for a choice of
    // the user.
    if (!in.rates.isEmpty())
        context.rate = in.common.rate;
    context.operatorName = in.value("operator");
    context.folder = in.value("dir");
    context.startNew = in.isSet("new");
    context.paper = in.value("paper");
    context.io = &in.io;
    context.makePort = in.hooks.makePort ? in.hooks.makePort : [] { return makeSerialPort(); };
    context.log = in.log.isOpen() ? &in.log : nullptr;
    context.stopping = in.hooks.stopping;
    context.replyMs = in.hooks.replyMs;
    context.pollMs = in.hooks.pollMs;
    context.inputWaitMs = in.hooks.inputWaitMs;
    context.inFd = in.hooks.inFd;
    context.inIsTerminal = in.hooks.inIsTerminal;
    return runCheckoutCommand(context);
}

QString checkoutCommandHelp()
{
    return checkoutHelp();
}

/// The commands, in the order --help lists them: what --help says of each, the help of the
/// command, what it takes and what runs it.
struct Command {
    // Compared exactly by findCommand, so it is case-sensitive and must be unique: of two equal
    // names the first would win.
    const char* name;
    const char* listed;  ///< the command as --help lists it
    const char* summary; ///< its line in --help, translated where shown
    const char* usage;   ///< its own --help: the usage line and text; none for its own help
    const char* text;    ///< translated where shown
    QString (*ownHelp)(); ///< a command with a help of its own; config answers --help itself
    // When false, runTelvora refuses further words with a usage error before the command is run.
    bool arguments;       ///< takes words after its name
    // When true, runTelvora applies --site (except for scan) and insists on a port. It is false
    // for config and checkout although they are given a port too: neither --site nor a missing
    // port is dealt with for them before they run.
    bool onPort;          ///< talks to a module behind --port (with --site's names)
    int (*run)(Invocation&);
};

// The summaries and texts are translated where shown: the table is made before the language is.
const Command kCommands[] = {
    {"ports", "ports", QT_TRANSLATE_NOOP("Cli", "the port list with details"), "telvora ports [--json]",
     QT_TRANSLATE_NOOP("Cli",
                       "The port list with details; the first word of each entry is the name --port takes."),
     nullptr, false, false, runPorts},
    {"info", "info", QT_TRANSLATE_NOOP("Cli", "BIOS name and version, status, the lines' directions"),
     "telvora info --port NAME [--rate N] [--id NN] [--json] [--log FILE]",
     QT_TRANSLATE_NOOP(
         "Cli", "BIOS name and version, status and the direction byte of each port (set bit = input).\n"
                "Exit status 1 when the module reports status Error."),
     nullptr, false, true, onModule<infoCommand>},
    {"read", "read", QT_TRANSLATE_NOOP("Cli", "the 40 lines: direction and level"),
     "telvora read --port NAME [--rate N] [--id NN] [--site FILE] [--json] [--log FILE]",
     QT_TRANSLATE_NOOP(
         "Cli", "The 40 lines: direction and level (an output's latch, an input's level). With --site the\n"
                "named lines are listed by their tags (in JSON a \"tag\" key), and the module's port and\n"
                "rate come from the site file when --port is not given."),
     nullptr, false, true, onModule<readCommand>},
    {"set", "set LINE|all 0|1",
     QT_TRANSLATE_NOOP("Cli", "switch outputs; prints the levels the module reports"),
     "telvora set LINE|TAG|all 0|1 --port NAME [--rate N] [--id NN] [--site FILE] [--json] [--log FILE]",
     QT_TRANSLATE_NOOP(
         "Cli",
         "Switches one output line (1..40, or its tag with --site: telvora set \"P-101 RUN\" 0 --site F,\n"
         "which also picks the module, its port and rate) or every output (all) and prints the levels the "
         "module\n"
         "reports. An input line is refused and nothing is sent. Exit status 1 when a reported\n"
         "level differs from the one asked for."),
     nullptr, true, true, runSet},
    {"watch", "watch", QT_TRANSLATE_NOOP("Cli", "live view of the lines until Ctrl-C"),
     "telvora watch --port NAME [--rate N] [--id NN] [--site FILE] [--json] [--log FILE]",
     QT_TRANSLATE_NOOP(
         "Cli", "Polls the inputs every 250 ms until Ctrl-C or SIGTERM (exit status 0): redrawn in place\n"
                "on a terminal, one frame (or JSON line) per change otherwise. A silent module shows\n"
                "\"Time-Out\"; piped, one line when it goes silent and one when it answers again; with\n"
                "--json {\"status\": \"timeout\", ...}. Standard output never holds the watch up: what a\n"
                "pipe nobody reads cannot take is dropped and counted (exit status 5 at the end), a write\n"
                "that fails ends it with status 5, a reader that has gone ends it by SIGPIPE."),
     nullptr, false, true, runWatch},
    {"scan", "scan", QT_TRANSLATE_NOOP("Cli", "find the modules on the line"),
     "telvora scan --port NAME [--rate N]... [--ids NN[-MM]] [--patience MS] [--json] [--log FILE]",
     QT_TRANSLATE_NOOP(
         "Cli", "Asks each address at each rate for its BIOS and lists the modules found, also a module\n"
                "in setup mode. Nothing is written. --rate may repeat (default: all eight rates; a rate\n"
                "given twice counts once); --ids limits the addresses (default 01-32); --patience is how\n"
                "long a reply's first byte may take after the probe (default 100 ms)."),
     nullptr, false, true, runScan},
    {"config", "config ...",
     QT_TRANSLATE_NOOP("Cli", "read, write, compare the setup registers (see: config --help)"), nullptr,
     nullptr, nullptr, true, false, runConfig},
    {"checkout", "checkout",
     QT_TRANSLATE_NOOP("Cli", "the loop check of a module of a site file, with its record"), nullptr, nullptr,
     checkoutCommandHelp, true, false, runCheckout},
};

// The pointer is into the constant table, so it stays valid for the whole run and nobody frees it.
// An empty or unknown name gives nullptr; callers have to test for it.
const Command* findCommand(const QString& name)
{
    for (const Command& c : kCommands) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

QString description()
{
    QString text = Cli::tr("Command line for TELVORA remote I/O modules: what the monitor and setup windows "
                           "do.") +
                   QStringLiteral("\n\n") + Cli::tr("Commands (telvora COMMAND --help for each):") +
                   QLatin1Char('\n');
    // The padding to 21 characters lines the summaries up: the 16 characters of 'set LINE|all 0|1'
    // get 5 spaces. A longer entry would not be cut but would push its summary to the right.
    for (const Command& c : kCommands)
        text += QStringLiteral("  %1 %2\n")
                    .arg(QString::fromLatin1(c.listed).leftJustified(21), Cli::tr(c.summary));
    return text + QLatin1Char('\n') + exitStatuses();
}

/// Every option of the program; a command ignores those it has no use for.
QList<QCommandLineOption> programOptions()
{
    // Without a value name the option is a plain flag. takesValue relies on that same empty value
    // name, so leaving it out also changes how splitConfig treats the word after the option.
    const auto option = [](const char* name, const QString& text, const char* value = nullptr) {
        return QCommandLineOption(QLatin1String(name), text, value ? QLatin1String(value) : QLatin1String());
    };
    // One list serves the parser, splitConfig and languageFor. An option added here with a value
    // name is therefore also taken away from the words of config wherever it stands.
    return QList<QCommandLineOption>{
               QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, Cli::tr("This help.")),
               option("version", Cli::tr("The program's version.")),
               option("lang",
                      Cli::tr("The language of the texts for a person: %1 (default: the locale's). JSON, "
                              "exit statuses and files stay the same in every language.")
                          .arg(i18n::languageOptionHelp()),
                      "CODE"),
               option("port", Cli::tr("The port (a name of `telvora ports`)."), "NAME"),
               option("rate", Cli::tr("Bit rate (default 9600)."), "N"),
               option("id", Cli::tr("Module address 01..32 (default 01)."), "NN"),
               option(
                   "json",
                   Cli::tr("One JSON document on standard output, also on errors; its texts are English.")),
               option("log",
                      Cli::tr("Append the traffic as JSON lines to FILE ('-': standard output, not with "
                              "--json): frames "
                              "with their meaning and reply times, bytes thrown away, time-outs."),
                      "FILE"),
               option("ids", Cli::tr("scan: the addresses, NN or NN-MM."), "RANGE"),
               option("patience", Cli::tr("scan: how long a reply's first byte may take (default 100)."),
                      "MS"),
               option("site", Cli::tr("checkout: the site file."), "FILE"),
               option("module", Cli::tr("checkout: the module's address in the site file."), "ID"),
               option("operator", Cli::tr("checkout: who checks."), "NAME"),
               option("dir", Cli::tr("checkout: where its files go (default: here)."), "DIR"),
               option("new", Cli::tr("checkout: start another over a finished one.")),
               option("paper", Cli::tr("checkout: a4 or letter."), "SIZE"),
               option("all", Cli::tr("checkout: every module of the site file, in its order.")),
           } +
           lineOptions(true);
}

// A name that is not in the list counts as taking no value, so splitConfig leaves an unknown
// option after config to the config command.
bool takesValue(const QList<QCommandLineOption>& options, const QString& name)
{
    return std::any_of(options.cbegin(), options.cend(), [&name](const QCommandLineOption& o) {
        return !o.valueName().isEmpty() && o.names().contains(name);
    });
}

/// Splits `telvora [options] config ARGS`: our options anywhere go to `ours`, the rest after
/// "config" to the config command.
bool splitConfig(const QList<QCommandLineOption>& options, const QStringList& arguments, QStringList& ours,
                 QStringList& config)
{
    // Traced: '--port P config show --rate 9600 --json x' puts --port P --rate 9600 --json into
    // ours and show x into config. Without the word config the result is false and ours holds the
    // arguments unchanged.
    bool inConfig = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& token = arguments[i];
        // Cuts --rate=9600 down to rate. Words without two leading dashes, short options such as
        // -h among them, get an empty name and so are never taken for our options after config.
        const QString name =
            token.startsWith(QLatin1String("--")) ? token.mid(2).section(QLatin1Char('='), 0, 0) : QString();
        const bool valued = !name.isEmpty() && takesValue(options, name);
        // Of the flags, json is the only one taken from behind config; others, such as --help,
        // stay with the config command, which answers them itself.
        const bool ourOption = valued || name == QLatin1String("json");
        if (inConfig && !ourOption) {
            config << token;
            continue;
        }
        if (!inConfig && token == QLatin1String("config")) {
            inConfig = true;
            continue;
        }
        ours << token;
        // The value is moved along with its option, so in '--log config scan' the word config is a
        // file name and not the command. An option at the very end without its value is passed on
        // alone, and the parser reports it.
        if (valued && !token.contains(QLatin1Char('=')) && i + 1 < arguments.size())
            ours << arguments[++i];
    }
    return inConfig;
}

/// --site: the module's names, and its port and rate when the command line has none. A set of
/// a tag picks the module the tag is on. Returns a usage error's text, or nothing.
std::optional<QString> applySite(Invocation& in, const QString& command, std::optional<site::Site>& siteFile)
{
    // The site is read into the caller's variable because common.site and common.named will point
    // into it; a local one would be gone before the command runs.
    QString error;
    siteFile = site::readSiteFile(in.value("site"), &error);
    if (!siteFile)
        return Cli::tr("telvora: %1").arg(error);
    Common& common = in.common;
    const site::Module* named = nullptr;
    // Only set can name a line by its tag. A whole number or the word all, in upper or lower case,
    // is left as it is, so a tag that reads like either cannot be reached this way.
    if (command == QLatin1String("set") && !in.args.isEmpty()) {
        bool number = false;
        in.args[0].toInt(&number);
        if (!number && in.args[0].compare(QLatin1String("all"), Qt::CaseInsensitive) != 0) {
            const auto [m, line] = siteFile->findTag(in.args[0]);
            if (!m)
                return Cli::tr("telvora: no line is tagged '%1' in the site file").arg(in.args[0]);
            named = m;
            // The tag decides the address, also over an --id on the command line. The tag is then
            // replaced by its line number, so that setCommand gets the same kind of word as
            // without a site file.
            common.address = m->address;
            in.args[0] = QString::number(line->line);
        }
    }
    // A module already found by its tag is kept. Otherwise address and port are looked up
    // together, and the address alone is enough only when no port was given; with a --port that
    // does not match, no module is named.
    if (!named)
        named = siteFile->module(common.address, common.port);
    if (!named && common.port.isEmpty())
        named = siteFile->module(common.address);
    // The file's rate comes only along with the file's port: with --port given, neither is taken.
    // An explicit --rate stays in force even when the port is the file's.
    if (named && common.port.isEmpty()) {
        common.port = named->port;
        if (in.rates.isEmpty())
            common.rate = named->rate;
    }
    // May be null: the command then runs with the site but without a module of it.
    common.named = named;
    common.site = &*siteFile;
    return std::nullopt;
}

} // namespace

// Splits the arguments as runTelvora does, so a --lang behind the word config is found too. With
// --json the answer is English whatever --lang says, as the document's texts are English.
QString languageFor(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QStringList ours;
    QStringList configArgs;
    splitConfig(programOptions(), arguments, ours, configArgs);
    if (ours.contains(QStringLiteral("--json")))
        return QStringLiteral("en");
    const i18n::LanguageOption lang = i18n::languageOption(QStringList{QStringLiteral("telvora")} + ours);
    // A bad --lang is not reported here. English is chosen so that there is a language for the
    // message, which runTelvora gives when it checks the option again.
    if (!lang.error.isEmpty())
        return QStringLiteral("en");
    return i18n::chooseLanguage(lang.code, QString(), environment);
}

// The order of the checks matters: output first, so that errors can be reported in the right form,
// then parsing, version and help, the option values, the log, and last the command and its site
// file. Each failure returns through io.fail, and nothing is sent to a module before command->run.
int runTelvora(const QStringList& arguments, QTextStream& out, QTextStream& err, const RunHooks& given)
{
    RunHooks hooks = given; // its ports get the line settings of the options
    const QList<QCommandLineOption> options = programOptions();
    QStringList ours;
    QStringList configArgs;
    const bool config = splitConfig(options, arguments, ours, configArgs);
    // Looked up in the raw words instead of the parser, because io has to know the form of its
    // output before a parse error can be reported.
    const bool json = ours.contains(QStringLiteral("--json"));
    Output io(out, err, json);

    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    parser.addOptions(options);
    QStringList names;
    for (const Command& c : kCommands)
        names << QLatin1String(c.name);
    parser.addPositionalArgument(QStringLiteral("command"), names.join(QStringLiteral(", ")));

    // parse() skips the first word as the program's name, hence the name put in front. Unlike
    // process() it returns false on an error and does not end the program, which leaves the exit
    // status to io.
    if (!parser.parse(QStringList{QStringLiteral("telvora")} + ours))
        return io.fail(kBadUsage, Cli::tr("telvora: %1\nTry 'telvora --help'.").arg(parser.errorText()));
    if (const i18n::LanguageOption lang = i18n::languageOption(QStringList{QStringLiteral("telvora")} + ours);
        !lang.error.isEmpty())
        return io.fail(kBadUsage, Cli::tr("telvora: %1\nTry 'telvora --help'.").arg(lang.error));
    if (parser.isSet(QStringLiteral("version"))) {
        out << "telvora " << kVersion << '\n';
        return kDone;
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("help")) && !config) {
        // A command without a help of its own in the table, or an unknown or missing name, falls
        // through to the general help, also with status kDone.
        if (const Command* c = findCommand(positional.value(0)); c && (c->usage || c->ownHelp)) {
            out << (c->ownHelp ? c->ownHelp() : commandHelp(c->usage, c->text));
            return kDone;
        }
        // The parser names the program by the path it was started with.
        QString text = parser.helpText();
        // Replaces just the first line, up to but not including its line break.
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     Cli::tr("Usage: telvora [options] command [arguments]"));
        out << text;
        return kDone;
    }

    traffic::LogWriter frameLog;
    // The Invocation refers to hooks itself and not to a copy, so the port maker assigned to hooks
    // further down still reaches the command.
    Invocation in{parser, {}, {}, {}, {}, hooks, frameLog, io};
    Common& common = in.common;
    common.port = parser.value(QStringLiteral("port"));
    common.json = json;
    // A network port that cannot be is a mistake in the command, not a fault of the line.
    if (QString error; net::isNetworkPortName(common.port) && !net::parse(common.port, &error))
        return io.fail(kBadUsage, Cli::tr("telvora: --port %1").arg(error));
    for (const QString& text : parser.values(QStringLiteral("rate"))) {
        const std::optional<qint32> r = parseBitRate(text);
        if (!r)
            return io.fail(kBadUsage,
                           Cli::tr("telvora: --rate takes a positive bit rate, not '%1'").arg(text));
        in.rates << *r;
    }
    // Commands that work at one rate use the last one given: --rate 9600 --rate 19200 leaves 19200
    // here, while in.rates keeps both for scan.
    if (!in.rates.isEmpty())
        common.rate = in.rates.last();
    if (in.isSet("id")) {
        const std::optional<int> address = parseAddress(in.value("id"));
        if (!address)
            return io.fail(kBadUsage, Cli::tr("telvora: --id takes 01..32, not '%1'").arg(in.value("id")));
        common.address = *address;
    }
    LineSettings line;
    if (QString error; !applyLineOptions(lineOptionValues(parser), &line, &error))
        return io.fail(kBadUsage, Cli::tr("telvora: %1").arg(error));
    // Wraps the caller's port maker, so the line options hold for whatever kind of port it makes.
    // This has to come before command->run, where the run functions pick hooks.makePort up.
    hooks.makePort = portMakerWith(line, given.makePort);
    if (in.isSet("patience")) {
        bool ok = false;
        const int ms = in.value("patience").toInt(&ok);
        // 0 and 60000 are both accepted; -1, 60001 and a text such as 1s are refused.
        if (!ok || ms < 0 || ms > 60000)
            return io.fail(
                kBadUsage,
                Cli::tr("telvora: --patience takes 0..60000 ms, not '%1'").arg(in.value("patience")));
        in.patienceMs = ms;
    }

    QString logProblem;
    if (in.isSet("log")) {
        // Tested before the log is opened, so nothing has been written to standard output when
        // this is refused.
        if (json && in.value("log") == QLatin1String("-"))
            return io.fail(
                kBadUsage,
                Cli::tr(
                    "telvora: --log - and --json would both write to standard output; give --log a file"));
        QString error;
        if (!frameLog.open(in.value("log"), &error))
            return io.fail(kBadUsage, Cli::tr("telvora: %1").arg(error));
        // The message is printed at once and also kept, because io asks for the problem only
        // later, through the function set below.
        QObject::connect(&frameLog, &traffic::LogWriter::writeFailed, &frameLog,
                         [&err, &logProblem](const QString& message) {
                             logProblem = message;
                             err << Cli::tr("telvora: %1").arg(message) << '\n' << Qt::flush;
                         });
        io.setLogProblem([&frameLog, &logProblem] {
            // Dropped lines are counted here only while the log still works; after a failed write
            // the kept message is the better explanation. An empty text means that there is no
            // problem.
            if (frameLog.droppedLines() > 0 && !frameLog.failed())
                return Cli::tr("%1 log lines were dropped").arg(frameLog.droppedLines());
            return frameLog.failed() ? logProblem : QString();
        });
    }
    // A log that lost lines is output lost: the command does not end as done. A second signal
    // ends the command before it could say so: it is said here.
    const auto logChecked = [&](int status) {
        // Undoes the sum behind the status: 130 - 128 is 2, which is SIGINT. If the command
        // already finished its output nothing is added, so a JSON document is not followed by a
        // second one.
        if (!io.finished() && (status == stoppedStatus(SIGINT) || status == stoppedStatus(SIGTERM)))
            io.fail(status, stoppedText(status - 128));
        if (frameLog.failed() || frameLog.droppedLines() > 0) {
            if (frameLog.droppedLines() > 0)
                err << Cli::tr("telvora: %1 log lines were dropped").arg(frameLog.droppedLines()) << '\n';
            // Only a success is turned into kOutputFailed. Another status, such as that of a port
            // failure or a stop, says more and is kept.
            if (status == kDone)
                return int(kOutputFailed);
        }
        return status;
    };

    const QString name = config ? QStringLiteral("config") : positional.value(0);
    if (name.isEmpty())
        return io.fail(kBadUsage, Cli::tr("telvora: a command is needed.\nTry 'telvora --help'."));
    const Command* command = findCommand(name);
    if (!command)
        return io.fail(kBadUsage, Cli::tr("telvora: unknown command '%1'\nTry 'telvora --help'.").arg(name));
    // For config these are the words set aside by splitConfig; for the others, what follows the
    // command's name among the positional words.
    in.args = config ? configArgs : positional.mid(1);
    if (!command->arguments && !in.args.isEmpty())
        return io.fail(kBadUsage, Cli::tr("telvora: %1 takes no arguments").arg(name));
    // The site file names the lines, and knows the port and rate of its modules.
    std::optional<site::Site> siteFile;
    if (command->onPort) {
        // scan has no use for names or for a single module, so it ignores --site and needs its
        // port on the command line.
        if (in.isSet("site") && command->run != runScan) {
            if (const std::optional<QString> error = applySite(in, name, siteFile))
                return io.fail(kBadUsage, *error);
        }
        // Tested after applySite, because the site file may just have supplied the port.
        if (common.port.isEmpty())
            return io.fail(kBadUsage,
                           Cli::tr("telvora: %1 needs --port NAME (see 'telvora ports')").arg(name));
    }
    // ports writes no log and its output is its own: nothing a log could have lost.
    const int status = command->run(in);
    return command->run == runPorts ? status : logChecked(status);
}

} // namespace telvora::cli
