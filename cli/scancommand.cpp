/*
 * Runs the scan command: the command line's rates and addresses become scan options,
 * engine::BusScanner works through them inside a CommandLoop, and what it found is printed.
 * Options the scanner cannot take end the command before the loop runs. During the loop the
 * scanner's signals write notes and a progress line to standard error and leave the outcome in
 * local variables. Afterwards one JSON document is built from the hits and the skipped rates, and
 * the outcome picks the exit status it is finished with.
 */
#include "cli/modulecommands.h"

#include "engine/busscanner.h"
#include "port/portfactory.h"

#include <QJsonDocument>

namespace telvora::cli {

namespace {

// A single address is a range of one: without a dash, first and last are the same part, so 5 gives
// (5, 5) and 3-7 gives (3, 7). 7-3 is refused as reversed, 1-2-3 for its third part.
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

} // namespace

int scanCommand(const Common& common, const QList<qint32>& rates, const QString& ids,
                std::optional<int> patienceMs, const RunHooks& hooks, traffic::LogWriter& log, Output& io)
{
    engine::ScanOptions options;
    options.portName = common.port;
    if (!rates.isEmpty()) {
        options.rates.clear();
        for (const qint32 rate : rates) {
            // Keeps the given order and the first of equal rates: 9600, 19200, 9600 becomes 9600,
            // 19200.
            if (!options.rates.contains(rate))
                options.rates << rate;
        }
    }
    // The note is left out only when the list already is exactly the port's one rate. With several
    // --rate options common.rate is the last of them, so that one is scanned.
    if (!canSetRate(common.port) && (options.rates.size() != 1 || options.rates.first() != common.rate)) {
        // A raw TCP gateway keeps the rate it was set to; only that one can be scanned.
        io.err() << Cli::tr("telvora: %1 cannot change the line's rate; scanning at %2 bit/s only "
                            "(the gateway's rate, given with --rate)")
                        .arg(common.port)
                        .arg(common.rate)
                 << '\n';
        options.rates = {common.rate};
    }
    if (!ids.isEmpty()) {
        const auto range = parseIds(ids);
        if (!range)
            return io.fail(kBadUsage,
                           Cli::tr("telvora: --ids takes NN or NN-MM within 01-32, not '%1'").arg(ids));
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
    engine::BusScanner scanner(hooks.makePort ? hooks.makePort : [] { return makeSerialPort(); });
    // A given --patience wins, also when it is 0; the hook's value counts only when the option is
    // absent.
    scanner.setPatienceMs(patienceMs.value_or(hooks.scanPatienceMs));
    scanner.setRecorder(&recorder);
    if (!scanner.start(options))
        return io.fail(
            kBadUsage,
            Cli::tr("telvora: scan needs rates of the module (1200..115200) and addresses 01..32"));
    CommandLoop loop(hooks.stopping);
    // A stop cancels the scanner, not the command, so the modules found until then are still
    // printed below.
    loop.setStopHandler([&scanner] { scanner.cancel(); });
    engine::BusScanner::Outcome outcome = engine::BusScanner::Outcome::Completed;
    QString error;
    qint32 rate = 0;
    bool progressShown = false;
    QObject::connect(&scanner, &engine::BusScanner::rateStarted, &scanner, [&](qint32 r) { rate = r; });
    QObject::connect(&scanner, &engine::BusScanner::flooded, &scanner,
                     [&io](const QString& text) { io.err() << "telvora: " << text << '\n' << Qt::flush; });
    QObject::connect(&scanner, &engine::BusScanner::rateSkipped, &scanner, [&](const engine::SkippedRate& s) {
        // The half-drawn progress line is wiped first, or the note would be appended to it.
        if (progressShown)
            io.err() << "\r\x1b[2K";
        io.err() << Cli::tr("telvora: %1 refuses %2 bit/s: not scanned").arg(common.port).arg(s.rate) << '\n'
                 << Qt::flush;
    });
    if (hooks.errIsTerminal) {
        QObject::connect(&scanner, &engine::BusScanner::progress, &scanner, [&](int done, int total) {
            io.err() << QStringLiteral("\r\x1b[2K") + Cli::tr("Scanning at %1 bit/s: %2/%3, %4 found")
                                                          .arg(rate)
                                                          .arg(done)
                                                          .arg(total)
                                                          .arg(scanner.hits().size());
            io.err().flush();
            progressShown = true;
        });
    }
    // The kDone given here only ends the loop; the exit status is chosen further down from outcome
    // and error.
    QObject::connect(&scanner, &engine::BusScanner::finished, &scanner,
                     [&](engine::BusScanner::Outcome o, const QString& e) {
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
    for (const engine::ScanHit& hit : scanner.hits()) {
        QJsonObject module{
            {QStringLiteral("rate"), hit.rate},
            {QStringLiteral("mode"), hit.setupMode ? QStringLiteral("setup") : QStringLiteral("run")},
            {QStringLiteral("bios"),
             QJsonObject{{QStringLiteral("name"), hit.biosName}, {QStringLiteral("version"), hit.version}}}};
        // A module in setup mode gets no address key; the text listing shows -- in its place.
        if (!hit.setupMode)
            module.insert(QStringLiteral("address"), hit.address);
        modules.append(module);
        if (!io.json())
            io.out() << (hit.setupMode ? QStringLiteral("--") : hit.address) << "  "
                     << QString::number(hit.rate).rightJustified(6) << " bit/s  "
                     << (hit.setupMode ? QStringLiteral("setup") : QStringLiteral("run  ")) << "  "
                     << hit.biosName << ' ' << hit.version << '\n';
    }
    QJsonObject document{{QStringLiteral("modules"), modules}};
    // The skipped key is there only when a rate was refused, so a reader of the JSON cannot count
    // on it.
    if (!scanner.skipped().isEmpty()) {
        QJsonArray skipped;
        for (const engine::SkippedRate& s : scanner.skipped())
            skipped.append(QJsonObject{{QStringLiteral("rate"), s.rate}, {QStringLiteral("reason"), s.reason}});
        document.insert(QStringLiteral("skipped"), skipped);
    }
    // Tested before the general failure below, which would report a stop by signal as kPortFailed.
    // In both cases the document goes along with the modules found so far.
    if (outcome == engine::BusScanner::Outcome::Cancelled && loop.stopSignal() != 0)
        return io.finish(stoppedStatus(loop.stopSignal()), document, stoppedText(loop.stopSignal()));
    if (outcome != engine::BusScanner::Outcome::Completed)
        return io.finish(kPortFailed, document, error);
    if (!io.json() && modules.isEmpty())
        io.out() << Cli::tr("No modules found.") << '\n';
    // Goes to standard error, which keeps the JSON document on standard output intact.
    if (modules.isEmpty() && thrownAway > 0)
        io.err() << thrownAwayText(thrownAway, Cli::tr("any probe")) << '\n';
    return io.finish(kDone, document);
}

} // namespace telvora::cli
