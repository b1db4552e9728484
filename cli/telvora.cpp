#include "telvora.h"

#include "busscanner.h"
#include "commandline.h"
#include "configcommand.h"
#include "exitstatus.h"
#include "frame.h"
#include "modulefacts.h"
#include "portfactory.h"
#include "trafficlog.h"
#include "version.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace telvora::cli {

using selftest::Monitor;
using selftest::MonitorIntervals;

namespace {

// One-shot commands never poll: the poll timer is parked this far out.
constexpr int kNoPollMs = 3600 * 1000;

const QString kDescription = QStringLiteral(
    "Command line for TELVORA remote I/O modules: what the monitor and setup windows do.\n"
    "\n"
    "Commands:\n"
    "  ports                 the port list with details\n"
    "  info                  BIOS name and version, status, the lines' directions\n"
    "  read                  the 40 lines: direction and level\n"
    "  set LINE|all 0|1      switch outputs; prints the levels the module reports\n"
    "  watch                 live view of the lines until Ctrl-C\n"
    "  scan [--ids 01-32]    find the modules on the line (--rate may repeat; default all rates)\n"
    "  config ...            read, write, compare the setup registers (see: config --help)\n"
    "\n"
    "Exit status:\n"
    "  0 done\n"
    "  1 the module answered with an error (status Error, an input line set) or a verify mismatch\n"
    "  2 bad usage or a bad file\n"
    "  3 the port cannot be opened or was lost\n"
    "  4 no answer in time");

struct Common {
    QString port;
    qint32 rate = 9600;
    int address = 1;
    bool json = false;
};

QString portName(int portIndex)
{
    return QString::fromLatin1(module::port(portIndex).name);
}

/// The module behind --port, opened with the monitor's own sequence.
class Session {
public:
    Session(const Common& common, MonitorIntervals intervals, traffic::LogWriter& log, QTextStream& err)
        : m_common(common), m_err(err), m_monitor(makeSerialPort(), intervals)
    {
        m_monitor.setErrorBox([this](const QString& text) { onError(text); });
        m_monitor.setPortDiscovery([](PortList&) {});
        m_monitor.setAutoReconnect(false);
        if (log.isOpen())
            log.attach(m_monitor.recorder());
        QObject::connect(&m_monitor, &Monitor::portOpened, [this] { m_opened = true; });
    }

    Monitor& monitor() { return m_monitor; }
    const selftest::LinePanel& panel() const { return m_monitor.form().panel(); }

    /// Opens and reads BIOS, status, directions and output levels; the exit status.
    int open()
    {
        m_monitor.FormCreate();
        m_monitor.selectPort(m_common.port, true);
        m_monitor.selectBitRate(m_common.rate);
        m_monitor.selectAddress(m_common.address);
        m_monitor.OpenPortClick();
        if (!m_opened || !m_error.isEmpty())
            return failed();
        if (m_monitor.CommandTimedOut())
            return noAnswer();
        return kDone;
    }

    /// The status after a command's or poll's wait.
    int afterWait(bool timedOut)
    {
        if (!m_error.isEmpty())
            return failed();
        return timedOut ? noAnswer() : kDone;
    }

    const QString& error() const { return m_error; }

private:
    void onError(const QString& text)
    {
        if (m_error.isEmpty())
            m_error = text;
        if (m_onError)
            m_onError();
    }

public:
    std::function<void()> m_onError;

    int failed()
    {
        m_err << m_error << '\n';
        return kPortFailed;
    }

    int noAnswer()
    {
        m_err << module::kTimeOut
              << QStringLiteral(": module %1 did not answer on %2 at %3 bit/s\n")
                     .arg(IntToStr2(m_common.address), m_common.port)
                     .arg(m_common.rate);
        return kNoAnswer;
    }

private:
    Common m_common;
    QTextStream& m_err;
    Monitor m_monitor;
    QString m_error;
    bool m_opened = false;
};

QJsonObject lineObject(Session& session, int line)
{
    const int portIndex = (line - 1) / module::kLinesPerPort;
    return QJsonObject{{QStringLiteral("line"), line},
                       {QStringLiteral("port"), portName(portIndex)},
                       {QStringLiteral("bit"), (line - 1) % module::kLinesPerPort},
                       {QStringLiteral("direction"),
                        session.panel().isOutput(line) ? QStringLiteral("output") : QStringLiteral("input")},
                       {QStringLiteral("level"), session.monitor().lineLevel(line)}};
}

QJsonArray allLines(Session& session)
{
    QJsonArray lines;
    for (int k = 1; k <= module::kLineCount; ++k)
        lines.append(lineObject(session, k));
    return lines;
}

QString lineText(const QJsonObject& line)
{
    return QStringLiteral("line %1 (%2.%3) %4 level %5")
        .arg(line.value(QStringLiteral("line")).toInt())
        .arg(line.value(QStringLiteral("port")).toString())
        .arg(line.value(QStringLiteral("bit")).toInt())
        .arg(line.value(QStringLiteral("direction")).toString())
        .arg(line.value(QStringLiteral("level")).toInt());
}

/// Five rows of eight as in the window: the port's name, then bits 7..0, "o" output, "i" input,
/// with the level.
QStringList lineRows(Session& session)
{
    QStringList rows{QStringLiteral("      7  6  5  4  3  2  1  0   (o output, i input; level)")};
    for (int p = 0; p < module::kPortCount; ++p) {
        QString row = portName(p).leftJustified(4);
        for (int bit = module::kLinesPerPort - 1; bit >= 0; --bit) {
            const int k = module::port(p).firstLine + bit;
            row += QStringLiteral(" %1%2")
                       .arg(session.panel().isOutput(k) ? QLatin1Char('o') : QLatin1Char('i'))
                       .arg(session.monitor().lineLevel(k));
        }
        rows << row;
    }
    return rows;
}

QString directionByte(Session& session, int portIndex)
{
    int byte = 0;
    for (int bit = 0; bit < module::kLinesPerPort; ++bit)
        if (!session.panel().isOutput(module::port(portIndex).firstLine + bit))
            byte |= 1 << bit;
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

void printJson(QTextStream& out, const QJsonObject& document)
{
    out << QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// ---- subcommands -----------------------------------------------------------------

int portsCommand(const Common& common, const RunHooks& hooks, QTextStream& out)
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
        if (!common.json) {
            out << item << '\n';
            for (const QString& line : details.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                out << "    " << line << '\n';
        }
    }
    if (common.json)
        printJson(out, {{QStringLiteral("ports"), entries}});
    else if (list.isEmpty())
        out << "No ports found.\n";
    return kDone;
}

int infoCommand(Session& session, const Common& common, QTextStream& out, QTextStream& err)
{
    if (const int status = session.open(); status != kDone)
        return status;
    const selftest::MonitorForm& form = session.monitor().form();
    const QString status = form.StatusDisplay().text();
    if (common.json) {
        QJsonObject directions;
        for (int p = 0; p < module::kPortCount; ++p)
            directions.insert(portName(p), directionByte(session, p));
        printJson(out, {{QStringLiteral("bios"),
                         QJsonObject{{QStringLiteral("name"), form.BiosNameDisplay().text()},
                                     {QStringLiteral("version"), form.BiosVersionDisplay().text()}}},
                        {QStringLiteral("status"), status},
                        {QStringLiteral("directions"), directions}});
    } else {
        out << "BIOS:    " << form.BiosNameDisplay().text() << ' ' << form.BiosVersionDisplay().text()
            << '\n';
        out << "Status:  " << status << '\n';
        out << "Directions (set bit = input):";
        for (int p = 0; p < module::kPortCount; ++p)
            out << ' ' << portName(p) << '=' << directionByte(session, p);
        out << '\n';
    }
    if (status == module::kStatusError) {
        err << "The module reports status Error.\n";
        return kModuleError;
    }
    return kDone;
}

int readCommand(Session& session, const Common& common, QTextStream& out)
{
    if (const int status = session.open(); status != kDone)
        return status;
    // One input poll, as the window's first tick.
    session.monitor().Timer1Timer();
    if (const int status = session.afterWait(session.monitor().ScanTimedOut()); status != kDone)
        return status;
    if (common.json) {
        printJson(out, {{QStringLiteral("port"), common.port},
                        {QStringLiteral("id"), IntToStr2(common.address)},
                        {QStringLiteral("lines"), allLines(session)}});
    } else {
        for (const QString& row : lineRows(session))
            out << row << '\n';
    }
    return kDone;
}

int setCommand(Session& session, const Common& common, const QStringList& args, QTextStream& out,
               QTextStream& err)
{
    if (args.size() != 2 || (args[1] != QLatin1String("0") && args[1] != QLatin1String("1"))) {
        err << "usage: telvora set LINE|all 0|1\n";
        return kBadUsage;
    }
    const bool all = args[0].compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
    bool isNumber = false;
    const int line = all ? module::kAllLines : args[0].toInt(&isNumber);
    if (!all && (!isNumber || line < 1 || line > module::kLineCount)) {
        err << "telvora: LINE is 1..40 or all, not '" << args[0] << "'\n";
        return kBadUsage;
    }
    const bool high = args[1] == QLatin1String("1");
    if (const int status = session.open(); status != kDone)
        return status;
    Monitor& monitor = session.monitor();
    const bool input = !all && !session.panel().isOutput(line);
    if (!(high ? monitor.SetBit(line) : monitor.ResetBit(line)))
        return session.afterWait(false);
    monitor.WaitCommandExecute();
    if (const int status = session.afterWait(monitor.CommandTimedOut()); status != kDone)
        return status;
    if (input) {
        const ReplyFields reply = SplitReplyFrame(monitor.lastReply(), kMonitorOpWidth);
        const QString level = reply.value.right(1);
        err << QStringLiteral(
                   "line %1 (%2.%3) is an input and was not switched; the module reports its level %4\n")
                   .arg(line)
                   .arg(portName((line - 1) / module::kLinesPerPort))
                   .arg((line - 1) % module::kLinesPerPort)
                   .arg(level);
        return kModuleError;
    }
    QJsonArray changed;
    for (int k = 1; k <= module::kLineCount; ++k)
        if ((all || k == line) && session.panel().isOutput(k))
            changed.append(lineObject(session, k));
    if (common.json) {
        printJson(out, {{QStringLiteral("lines"), changed}});
    } else {
        for (const QJsonValue& value : changed)
            out << lineText(value.toObject()) << '\n';
    }
    return kDone;
}

QString heartbeatText(Session& session)
{
    QString beats;
    for (int n = 1; n <= selftest::kHeartbeatCount; ++n) {
        switch (session.monitor().form().heartbeat(n).colour()) {
        case LedColour::Lime:
            beats += QLatin1Char('#');
            break;
        case LedColour::Red:
            beats += QLatin1Char('x');
            break;
        default:
            beats += QLatin1Char('.');
        }
    }
    return beats;
}

int watchCommand(Session& session, const Common& common, const RunHooks& hooks, QTextStream& out)
{
    if (const int status = session.open(); status != kDone)
        return status;
    QEventLoop loop;
    int status = kDone;
    session.m_onError = [&] {
        status = kPortFailed;
        loop.quit();
    };
    QString shown; // what was printed last, without the heartbeat
    int drawnRows = 0;
    bool renderQueued = false;
    const auto render = [&] {
        renderQueued = false;
        const QString statusText = session.monitor().form().StatusDisplay().text();
        if (common.json) {
            const QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("status"), statusText},
                                                              {QStringLiteral("lines"), allLines(session)}})
                                        .toJson(QJsonDocument::Compact);
            if (QString::fromUtf8(line) != shown) {
                shown = QString::fromUtf8(line);
                out << shown << '\n';
            }
            out.flush();
            return;
        }
        const QStringList rows = lineRows(session);
        const QString state = rows.join(QLatin1Char('\n')) + statusText;
        if (!hooks.outIsTerminal && state == shown)
            return;
        shown = state;
        QStringList frame = rows;
        frame << QStringLiteral("Status: %1   Heartbeat: %2")
                     .arg(statusText.leftJustified(8), heartbeatText(session));
        if (hooks.outIsTerminal && drawnRows > 0)
            out << "\x1b[" << drawnRows << 'A';
        for (const QString& row : frame)
            out << (hooks.outIsTerminal ? QStringLiteral("\x1b[2K") : QString()) << row << '\n';
        if (!hooks.outIsTerminal)
            out << '\n';
        drawnRows = static_cast<int>(frame.size());
        out.flush();
    };
    const auto queueRender = [&] {
        if (std::exchange(renderQueued, true))
            return;
        QTimer::singleShot(0, &loop, render);
    };
    // A reply is dispatched right after it is recorded: draw once the panel shows it. Each
    // poll shows its heartbeat, also when no answer comes.
    QObject::connect(&session.monitor().recorder(), &traffic::Recorder::appended, &loop, queueRender);
    QObject::connect(&session.monitor().form().StatusDisplay(), &Control::textChanged, &loop, queueRender);
    render();
    if (hooks.watching)
        hooks.watching([&loop] { loop.quit(); });
    loop.exec();
    session.monitor().shutDown();
    if (status != kDone)
        session.failed();
    return status;
}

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

int scanCommand(const Common& common, const QList<qint32>& rates, const QString& ids, const RunHooks& hooks,
                traffic::LogWriter& log, QTextStream& out, QTextStream& err)
{
    selftest::ScanOptions options;
    options.portName = common.port;
    if (!rates.isEmpty())
        options.rates = rates;
    if (!ids.isEmpty()) {
        const auto range = parseIds(ids);
        if (!range) {
            err << "telvora: --ids takes NN or NN-MM within 01-32, not '" << ids << "'\n";
            return kBadUsage;
        }
        options.firstAddress = range->first;
        options.lastAddress = range->second;
    }
    // Each rate's link records here, for the log alone; made first, it outlives the links.
    traffic::Recorder recorder;
    recorder.setProtocol(traffic::Protocol::Monitor);
    if (log.isOpen())
        log.attach(recorder);
    selftest::BusScanner scanner([] { return makeSerialPort(); });
    scanner.setMarginMs(hooks.scanMarginMs);
    if (log.isOpen())
        scanner.setRecorder(&recorder);
    if (!scanner.start(options)) {
        err << "telvora: scan needs rates of the module (1200..115200) and addresses 01..32\n";
        return kBadUsage;
    }
    QEventLoop loop;
    selftest::BusScanner::Outcome outcome = selftest::BusScanner::Outcome::Completed;
    QString error;
    qint32 rate = 0;
    QObject::connect(&scanner, &selftest::BusScanner::rateStarted, &loop, [&](qint32 r) { rate = r; });
    if (hooks.errIsTerminal) {
        QObject::connect(&scanner, &selftest::BusScanner::progress, &loop, [&](int done, int total) {
            err << QStringLiteral("\r\x1b[2KScanning at %1 bit/s: %2/%3, %4 found")
                       .arg(rate)
                       .arg(done)
                       .arg(total)
                       .arg(scanner.hits().size());
            err.flush();
        });
    }
    QObject::connect(&scanner, &selftest::BusScanner::finished, &loop,
                     [&](selftest::BusScanner::Outcome o, const QString& e) {
                         outcome = o;
                         error = e;
                         loop.quit();
                     });
    loop.exec();
    if (hooks.errIsTerminal)
        err << "\r\x1b[2K";
    if (outcome != selftest::BusScanner::Outcome::Completed) {
        err << error << '\n';
        return kPortFailed;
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
        if (!common.json)
            out << (hit.setupMode ? QStringLiteral("--") : hit.address) << "  "
                << QString::number(hit.rate).rightJustified(6) << " bit/s  "
                << (hit.setupMode ? "setup" : "run  ") << "  " << hit.biosName << ' ' << hit.version << '\n';
    }
    if (common.json)
        printJson(out, {{QStringLiteral("modules"), modules}});
    else if (modules.isEmpty())
        out << "No modules found.\n";
    return kDone;
}

// ---- command line ------------------------------------------------------------------

const QStringList kValueOptions{QStringLiteral("port"), QStringLiteral("rate"), QStringLiteral("id"),
                                QStringLiteral("log"), QStringLiteral("ids")};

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

int runTelvora(const QStringList& arguments, QTextStream& out, QTextStream& err, const RunHooks& hooks)
{
    QStringList ours;
    QStringList configArgs;
    const bool config = splitConfig(arguments, ours, configArgs);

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
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON document on standard output."));
    const QCommandLineOption log(
        QStringLiteral("log"),
        QStringLiteral("Append the traffic as JSON lines to FILE: frames with their meaning and\n"
                       "reply times, bytes thrown away, time-outs."),
        QStringLiteral("FILE"));
    const QCommandLineOption ids(QStringLiteral("ids"), QStringLiteral("scan: the addresses, NN or NN-MM."),
                                 QStringLiteral("RANGE"));
    parser.addOptions({help, version, port, rate, id, json, log, ids});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("ports, info, read, set, watch, scan, config"));

    if (!parser.parse(QStringList{QStringLiteral("telvora")} + ours)) {
        err << "telvora: " << parser.errorText() << "\nTry 'telvora --help'.\n";
        return kBadUsage;
    }
    if (parser.isSet(version)) {
        out << "telvora " << kVersion << '\n';
        return kDone;
    }
    if (parser.isSet(help) && !config) {
        // The parser names the program by the path it was started with.
        QString text = parser.helpText();
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Usage: telvora [options] command [arguments]"));
        out << text;
        return kDone;
    }

    Common common;
    common.port = parser.value(port);
    common.json = parser.isSet(json);
    QList<qint32> rates;
    for (const QString& text : parser.values(rate)) {
        const std::optional<qint32> r = parseBitRate(text);
        if (!r) {
            err << "telvora: --rate takes a positive bit rate, not '" << text << "'\n";
            return kBadUsage;
        }
        rates << *r;
    }
    if (!rates.isEmpty())
        common.rate = rates.last();
    if (parser.isSet(id)) {
        const std::optional<int> address = parseAddress(parser.value(id));
        if (!address) {
            err << "telvora: --id takes 01..32, not '" << parser.value(id) << "'\n";
            return kBadUsage;
        }
        common.address = *address;
    }

    traffic::LogWriter frameLog;
    if (parser.isSet(log)) {
        QString error;
        if (!frameLog.open(parser.value(log), &error)) {
            err << "telvora: " << error << '\n';
            return kBadUsage;
        }
    }
    if (config) {
        ConfigContext context;
        context.portName = common.port;
        context.makePort = [] { return makeSerialPort(); };
        if (frameLog.isOpen())
            context.log = &frameLog;
        context.json = common.json;
        context.out = &out;
        context.err = &err;
        context.waitMs = hooks.configWaitMs;
        return runConfigCommand(configArgs, context);
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        err << "telvora: a command is needed.\nTry 'telvora --help'.\n";
        return kBadUsage;
    }
    const QString command = positional.first();
    const QStringList args = positional.mid(1);
    static const QStringList kCommands{QStringLiteral("ports"), QStringLiteral("info"),
                                       QStringLiteral("read"),  QStringLiteral("set"),
                                       QStringLiteral("watch"), QStringLiteral("scan")};
    if (!kCommands.contains(command)) {
        err << "telvora: unknown command '" << command << "'\nTry 'telvora --help'.\n";
        return kBadUsage;
    }
    if (command != QLatin1String("set") && !args.isEmpty()) {
        err << "telvora: " << command << " takes no arguments\n";
        return kBadUsage;
    }
    if (command == QLatin1String("ports"))
        return portsCommand(common, hooks, out);
    if (common.port.isEmpty()) {
        err << "telvora: " << command << " needs --port NAME (see 'telvora ports')\n";
        return kBadUsage;
    }

    if (command == QLatin1String("scan"))
        return scanCommand(common, rates, parser.value(ids), hooks, frameLog, out, err);

    MonitorIntervals intervals = hooks.intervals;
    if (command != QLatin1String("watch"))
        intervals.pollMs = kNoPollMs;
    Session session(common, intervals, frameLog, err);
    if (command == QLatin1String("info"))
        return infoCommand(session, common, out, err);
    if (command == QLatin1String("read"))
        return readCommand(session, common, out);
    if (command == QLatin1String("set"))
        return setCommand(session, common, args, out, err);
    return watchCommand(session, common, hooks, out);
}

} // namespace telvora::cli
