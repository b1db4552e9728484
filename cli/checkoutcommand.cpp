/*
 * Runs the loop check of one module, or of a site file's modules in turn, from the command line
 * and has the evidence and PDF records written. runCheckoutCommand() checks the arguments, reads
 * the site file and calls checkModule(), which sets up an engine, a Checkout and a Console and
 * runs a loop until the checkout ends. The Checkout leads: it calls the Console to report and to
 * prompt, and the Console turns lines of standard input into calls back on the Checkout. The end
 * record stays in the Console and is read once the loop is left. Typed-ahead text is shared
 * between the modules of a run, and the progress file carries a checkout over to the next run.
 */
#include "cli/checkoutcommand.h"

#include "checkout/checkout.h"
#include "checkout/phrases.h"
#include "checkout/report.h"
#include "files/sitefile.h"
#include "protocol/frame.h"
#include "protocol/modulefacts.h"
#include "traffic/trafficlog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <deque>
#include <unistd.h>

namespace telvora::cli {

using checkout::Answer;
using checkout::Checkout;
using checkout::PointRecord;
using checkout::Record;
using checkout::State;
using checkout::Verdict;

namespace {

QString resumeHint()
{
    return Cli::tr("Run the same command to resume where it stopped.");
}

/// What the operator typed and nobody took yet: a site's modules are asked in turn, and a
/// script's answers for the next module may already be read.
struct Input {
    // Bytes read but not yet taken as an answer, possibly with an incomplete last line. Each
    // Console works on this buffer by reference, so the Input must outlive the Consoles made from
    // it.
    QByteArray pending;
    bool ended = false;
};

/// The operator at a terminal, or a script on standard input: one answer a line.
class Console final : public QObject, public checkout::Operator {
public:
    // With --json the dialogue goes to standard error, which keeps it out of the JSON document's
    // stream. The buffer and the end flag are bound by reference to `input`, so what one module's
    // Console read ahead is there for the next.
    Console(const CheckoutContext& context, Output& io, CommandLoop& loop, Input& input)
        : m_context(context), m_io(io), m_talk(io.json() ? io.err() : io.out()), m_loop(loop),
          m_pending(input.pending), m_inputEnded(input.ended)
    {
        m_notifier = new QSocketNotifier(context.inFd, QSocketNotifier::Read, this);
        // Input that ended during an earlier module stays ended: there is nothing more to watch
        // for, and takeLines() pauses at the next prompt that needs an answer.
        m_notifier->setEnabled(!m_inputEnded);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readInput(); });
    }

    // Must be called before the checkout starts. The Checkout takes the Console in its
    // constructor, so the pointer back can be set only afterwards, and the callbacks and answer()
    // use it.
    void setCheckout(Checkout* c) { m_checkout = c; }
    // Empty until ended() has run; checkModule() tells by this whether the loop was left before
    // the checkout came to an end.
    const std::optional<Record>& end() const { return m_end; }
    const QString& error() const { return m_error; }
    bool inputEnded() const { return m_inputEnded; }

    void say(const QString& text)
    {
        m_talk << text << '\n';
        m_talk.flush();
    }

    void moduleChecked(const Record& r) override
    {
        say(Cli::tr("BIOS: %1 %2   Status: %3").arg(r.biosName, r.biosVersion, r.status));
        if (r.differences.isEmpty()) {
            say(Cli::tr("Directions: as in the site file."));
        } else {
            say(Cli::tr("Differences to the site file (these points fail without being switched):"));
            for (const QString& d : r.differences)
                say(QStringLiteral("  ") + checkout::shown(d));
        }
        // Everything the operator should read comes before ask(), because ask() may find a "go"
        // already in the buffer and let the checkout run on before it returns.
        say(Cli::tr("Points: %1, %2 recorded.").arg(m_checkout->pointCount()).arg(m_checkout->pointsDone()));
        //: the answers go and abort are typed as they are
        ask(Ask::Start, Cli::tr("START: go, or abort"));
    }

    void confirmOutput(const site::Line& line) override
    {
        //: the answers pass, fail, skip, pause and abort are typed as they are
        ask(Ask::Confirm, Cli::tr("OUTPUT %1 is at %2: did its field device act? pass, fail or skip [note]; "
                                  "pause; abort")
                              .arg(describe(line))
                              .arg(line.active));
    }

    // "pass" is not taken here, since an input passes by being seen to change. For the same reason
    // the end of standard input does not pause this wait: the field device can still be actuated
    // with nobody typing.
    void actuateInput(const site::Line& line) override
    {
        //: the answers skip, fail, pause and abort are typed as they are
        ask(Ask::Input, Cli::tr("INPUT %1: actuate its field device and release it (or: skip|fail [note]; "
                                "pause; abort)")
                            .arg(describe(line)));
    }

    void recorded(const PointRecord& p) override
    {
        // An input can be recorded while its prompt is still open, because the change itself
        // settles it. Closing the prompt keeps a later line in the buffer for the next question
        // instead of applying it to this point.
        m_ask = Ask::None;
        say(QStringLiteral("[%1/%2] %3 %4: %5 - %6%7")
                .arg(m_checkout->pointsDone())
                .arg(m_checkout->pointCount())
                .arg(IntToStr2(p.line), p.tag, checkout::verdictText(p.result), checkout::shown(p.observed),
                     p.note.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(p.note)));
    }

    // Leaves m_ask alone: the fault is reported in passing and the open prompt still waits for its
    // answer.
    void wiringFault(const checkout::WiringFault& f) override
    {
        say(Cli::tr("WIRING FAULT: %1").arg(checkout::shown(f.text)));
    }

    void ended(const Record& r, const QString& error) override
    {
        // Lines not taken yet stay in the shared buffer for the next module's prompts. The record
        // is copied, so checkModule() can read it after the loop.
        m_ask = Ask::None;
        m_end = r;
        m_error = error;
        m_loop.finish(kDone); // the status is decided once the loop is left
    }

private:
    // Which question is open, and so which words answer() accepts. None means that lines are left
    // in the buffer.
    enum class Ask { None, Start, Confirm, Input };

    QString describe(const site::Line& line) const
    {
        QString text = site::pointName(line.line, &line);
        if (!line.text.isEmpty())
            text += QStringLiteral(" (%1)").arg(line.text);
        return text;
    }

    // Opens a prompt and at once tries the lines already read. Without the call to takeLines() a
    // script's answers that came in one read would lie in the buffer, as the notifier reports new
    // bytes on the descriptor and knows nothing of those.
    void ask(Ask what, const QString& prompt)
    {
        m_ask = what;
        m_talk << prompt << '\n';
        if (m_context.inIsTerminal)
            m_talk << "> ";
        m_talk.flush();
        takeLines();
    }

    void readInput()
    {
        char buffer[4096];
        const ssize_t n = ::read(m_context.inFd, buffer, sizeof buffer);
        // End of input (0) and a read error (-1) are treated alike. The notifier has to be
        // switched off, because a descriptor at its end stays readable and would activate it over
        // and over.
        if (n <= 0) {
            m_notifier->setEnabled(false);
            m_inputEnded = true;
        } else {
            m_pending.append(buffer, n);
            // A flood without newlines is not an answer; keep the memory bounded.
            if (m_pending.size() > 64 * 1024)
                m_pending.clear();
        }
        takeLines();
    }

    // Hands complete lines to answer() while a prompt is open. A refused answer leaves the prompt
    // open, so the next line is tried for the same question; an accepted one closes it, and the
    // loop goes on only if the checkout has asked again meanwhile. Blank lines are dropped.
    void takeLines()
    {
        while (m_ask != Ask::None) {
            const qsizetype end = m_pending.indexOf('\n');
            if (end < 0)
                break;
            const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
            // The line leaves the buffer before answer() sees it: the checkout may prompt again
            // from within that call, and the nested takeLines() would otherwise take the same line
            // a second time.
            m_pending.remove(0, end + 1);
            if (!line.isEmpty())
                answer(line);
        }
        // Reached after the buffered lines were used, so a script that ends with its last answer
        // still has that answer applied. Ask::Input is left out because such a point can be
        // settled without typing.
        if (m_inputEnded && (m_ask == Ask::Start || m_ask == Ask::Confirm) && m_checkout) {
            // Nobody is left to answer: keep what was done for the next run.
            m_ask = Ask::None;
            say(Cli::tr("Standard input ended: pausing."));
            m_checkout->pause();
        }
    }

    // Splits a line at its first space into a word, in any case, and a note: "Fail valve stuck"
    // gives "fail" and "valve stuck". In each accepted case m_ask is cleared before the checkout
    // is called, since that call may open the next prompt, and clearing afterwards would close it
    // again.
    void answer(const QString& line)
    {
        const QString word = line.section(QLatin1Char(' '), 0, 0).toLower();
        const QString note = line.section(QLatin1Char(' '), 1).trimmed();
        if (word == QLatin1String("pause")) {
            m_ask = Ask::None;
            m_checkout->pause();
            return;
        }
        if (word == QLatin1String("abort")) {
            m_ask = Ask::None;
            m_checkout->abort();
            return;
        }
        if (m_ask == Ask::Start) {
            if (word == QLatin1String("go")) {
                m_ask = Ask::None;
                m_checkout->proceed();
            } else {
                say(Cli::tr("Answer go or abort."));
            }
            return;
        }
        const std::optional<Verdict> verdict = checkout::verdictOf(word);
        // A word that is no verdict is refused at both prompts, and "pass" also at an input's. The
        // prompt stays open after a refusal, so nothing is recorded by a typing error.
        const bool allowed = verdict && (m_ask == Ask::Confirm || *verdict != Verdict::Pass);
        if (!allowed) {
            say(m_ask == Ask::Confirm
                    ? Cli::tr("Answer pass, fail or skip (a note may follow), pause or abort.")
                    : Cli::tr("An input passes when it is seen to change; answer skip or "
                              "fail (a note may follow), pause or abort."));
            return;
        }
        m_ask = Ask::None;
        m_checkout->answer(Answer{*verdict, note});
    }

    // The references below must outlive the Console; checkModule() keeps it within one call, while
    // the context and the Input come from its caller.
    const CheckoutContext& m_context;
    Output& m_io;
    QTextStream& m_talk;
    CommandLoop& m_loop;
    Checkout* m_checkout = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray& m_pending;
    bool& m_inputEnded;
    Ask m_ask = Ask::None;
    std::optional<Record> m_end;
    QString m_error;
};

// Turns the reason a checkout stopped into the command's exit status. None, a stop with no failure
// behind it, counts as incomplete.
int failureStatus(checkout::Failure f)
{
    switch (f) {
    case checkout::Failure::NoAnswer:
        return kNoAnswer;
    case checkout::Failure::PortFailed:
        return kPortFailed;
    case checkout::Failure::BadReply:
        return kModuleError;
    case checkout::Failure::FileFailed:
        return kOutputFailed;
    case checkout::Failure::None:
        break;
    }
    return kIncomplete;
}

// The part of the JSON document common to finished, aborted and paused checkouts; checkModule()
// adds the file names. Wiring faults appear as a count and a point's note is left out.
QJsonObject summaryJson(const Record& r)
{
    const checkout::Summary s = r.summary();
    QJsonArray points;
    for (const PointRecord& p : r.points)
        points.append(QJsonObject{{QStringLiteral("point"), IntToStr2(p.line)},
                                  {QStringLiteral("tag"), p.tag},
                                  {QStringLiteral("result"), checkout::verdictName(p.result)},
                                  {QStringLiteral("observed"), p.observed}});
    return {{QStringLiteral("state"), checkout::stateName(r.state)},
            {QStringLiteral("summary"), QJsonObject{{QStringLiteral("passed"), s.passed},
                                                    {QStringLiteral("failed"), s.failed},
                                                    {QStringLiteral("skipped"), s.skipped},
                                                    {QStringLiteral("wiringFaults"), s.wiringFaults}}},
            {QStringLiteral("points"), points}};
}

} // namespace

// The synopsis is passed in as an argument, so command and option names stay outside the
// translated text. The exit statuses listed at the end have to agree with what failureStatus() and
// the two functions below return.
QString checkoutHelp()
{
    return Cli::tr("Usage: %1")
               .arg(QStringLiteral(
                   "telvora checkout --site FILE --module ID [--operator NAME] [--dir DIR] [--new]\n"
                   "                        [--paper a4|letter] [--port NAME] [--rate N] [--json] [--log "
                   "FILE]")) +
           QStringLiteral("\n\n") +
           Cli::tr(
               "The loop check of one module of a site file. The module is read first (BIOS, status and\n"
               "each line's direction against the site file); then each output is switched to its active\n"
               "level and back (a loopback input must follow within two polls, else the operator says\n"
               "what the field device did), and each input waits for its field device to be actuated and\n"
               "released. A change on another input meanwhile is a wiring fault.\n\n"
               "Answers come one a line on standard input: go or abort at the start; pass, fail or skip\n"
               "with an optional note for an output; skip or fail for an input that is waited for; pause\n"
               "and abort at any prompt. The progress is saved after every point in\n"
               "DIR/checkout-ID.progress.json: the same command resumes a checkout that was paused,\n"
               "interrupted or killed. Outputs are put back as they were found. At the end\n"
               "DIR/checkout-ID-N.evidence.json and DIR/checkout-ID-N.pdf are written, each whole; a\n"
               "finished checkout is never overwritten: --new starts another with the next N.\n\n"
               "Options:\n"
               "  --site FILE      the site file\n"
               "  --module ID      the module's address in the site file, 01..32\n"
               "  --operator NAME  who checks (default: the login name)\n"
               "  --dir DIR        where the files go (default: the current folder)\n"
               "  --new            start a new checkout over a finished or aborted one\n"
               "  --paper SIZE     a4 (default) or letter\n"
               "  --port NAME      another port than the site file's; --rate another rate\n\n"
               "Exit status: 0 every point passed; 1 a point failed or was skipped, or a wiring fault;\n"
               "2 bad usage or a bad file; 3 port; 4 no answer; 5 a file could not be written;\n"
               "6 paused or aborted; 130, 143 paused by SIGINT, SIGTERM.\n");
}


namespace {

/// How one module's checkout ended.
struct ModuleOutcome {
    int status = kDone;
    QString message;      ///< for standard error
    QJsonObject document; ///< its part of the JSON document
    /// Ended and written: its part of a site's report.
    std::optional<checkout::ModuleReport> report;
    /// The run stops here: paused, stopped, refused or a file that could not be written.
    bool stop = false;
};

// Takes one module from its progress file to its written records. It decides whether to resume,
// runs the checkout in its own loop, then sorts the end into not reached, paused, aborted or
// finished. With `inSite`, an outcome without `stop` has its `report` set, which the caller relies
// on.
ModuleOutcome checkModule(const CheckoutContext& context, Input& input, const site::Site& site,
                          const site::Module& module, QPageSize::PageSizeId paper, const QString& folder,
                          bool inSite)
{
    Output& io = *context.io;
    ModuleOutcome out;
    // Ends this module and the whole run. It returns a copy of `out` as filled so far, so a pause
    // after the checkout began still carries its summary in `document`, while a refusal before
    // that carries an empty one.
    const auto refuse = [&](int status, const QString& message) {
        out.status = status;
        out.message = message;
        out.stop = true;
        return out;
    };
    const checkout::Files files = checkout::filesFor(folder, module.address);
    QString error;
    std::optional<Record> resume;
    // An existing progress file is resumed, taken as done or refused; --new overrides all three
    // and leaves `resume` empty, even when the file cannot be read. Without --new an unreadable
    // file is refused, so that saved progress is not started over unasked.
    if (QFileInfo::exists(files.progress)) {
        std::optional<Record> saved = checkout::readRecordFile(files.progress, &error);
        if (!saved && !context.startNew)
            return refuse(kBadUsage, Cli::tr("telvora: %1\n--new starts another checkout.").arg(error));
        QString why;
        if (saved && Checkout::resumable(*saved, site, module, &why) && !context.startNew) {
            resume = std::move(saved);
        } else if (saved && !context.startNew) {
            // In a site's run a module checked already is taken as it is.
            if (inSite && saved->state == State::Finished) {
                out.report = checkout::latestEvidence(folder, module.address);
                if (out.report) {
                    io.err() << Cli::tr("Module %1: checked already (%2).")
                                    .arg(IntToStr2(module.address), out.report->evidenceName)
                             << '\n';
                    return out;
                }
            }
            return refuse(kBadUsage, Cli::tr("telvora: the checkout in %1 is not resumed: %2.\n"
                                             "Its records stay; --new starts another checkout.")
                                         .arg(files.progress, why));
        }
    }

    QString operatorName = context.operatorName;
    // The name given on the command line comes first, then the one in the resumed record, then the
    // login name. A checkout resumed without --operator thus keeps its operator even under another
    // login.
    if (operatorName.isEmpty())
        operatorName = resume ? resume->operatorName : qEnvironmentVariable("USER");

    // The order of these locals matters: they are destroyed in reverse, so the checkout goes
    // first, then the console, the loop and the engine, and the recorder that the engine points to
    // goes last. The log is attached before the port is opened, so that it can take in the first
    // frames.
    traffic::Recorder recorder;
    recorder.setProtocol(traffic::Protocol::Monitor);
    recorder.setNames([&site](const QString& frame, const QString& words) {
        return site::wordsWithTag(site, frame, words);
    });
    if (context.log)
        context.log->attach(recorder);
    engine::Engine engine(context.makePort());
    engine.setRecorder(&recorder);
    CommandLoop loop(context.stopping);
    Console console(context, io, loop, input);
    checkout::Options options;
    options.replyMs = context.replyMs;
    options.pollMs = context.pollMs;
    options.inputWaitMs = context.inputWaitMs;
    options.progressPath = files.progress;
    options.operatorName = operatorName;
    Checkout checkout(engine, &recorder, site, module, console, options);
    console.setCheckout(&checkout);
    // A stop signal becomes a pause, so the checkout ends through ended() with a record instead of
    // being cut off. Which signal it was is asked of the loop later, for the exit status.
    loop.setStopHandler([&checkout] { checkout.pause(); });

    // The command line wins over the site file, for port and rate separately: with --rate alone
    // the module is still reached on the port its site file names.
    const QString port = context.port.isEmpty() ? module.port : context.port;
    const qint32 rate = context.rate.value_or(module.rate);
    const QString where =
        Cli::tr("Site: %1   Module: %2 on %3 at %4 bit/s").arg(site.name, module.title(), port).arg(rate);
    console.say(module.location.isEmpty()
                    ? where
                    : Cli::tr("%1, %2", "the module, its location").arg(where, module.location));
    if (resume)
        console.say(Cli::tr("Resuming the checkout started %1 by %2: %3 points recorded.")
                        .arg(resume->started.wall, resume->operatorName)
                        .arg(resume->points.size()));
    const bool resumed = resume.has_value();
    QString openError;
    loop.exec([&] {
        // When the port does not open, the checkout is not started, and openError is the sign of
        // it that is checked after the loop.
        if (!engine.open(port, rate, &openError)) {
            loop.finish(kPortFailed);
            return;
        }
        checkout.start(resume);
    });
    // A module that cannot be reached is a result of its own in a site's run.
    const auto unreachable = [&](int status, const QString& why) {
        if (!inSite)
            return refuse(status, why);
        io.err() << Cli::tr("Module %1 not reached: %2").arg(IntToStr2(module.address), why) << '\n';
        out.status = status;
        out.report = checkout::unreachableModule(site, module, why);
        return out;
    };
    // Must come before the test of console.end(): after a failed open there is no end record
    // either, and the failure would be reported as a stop by signal.
    if (!openError.isEmpty())
        return unreachable(kPortFailed, openError);
    if (!console.end()) // a second signal ended the loop at once
        return refuse(stoppedStatus(loop.stopSignal()), stoppedText(loop.stopSignal()));
    engine.close();
    const Record& r = *console.end();
    out.document = summaryJson(r);
    out.document.insert(QStringLiteral("progress"), files.progress);
    if (r.state == State::Paused) {
        const checkout::Failure failure = checkout.failure();
        // Counts as not reached only if the checkout has nothing to lose: no point recorded, not
        // resumed and no signal. A module that falls silent after 5 points is an ordinary pause
        // instead; its progress file stays and the run stops, because going on would leave it half
        // checked.
        const bool notReached = (failure == checkout::Failure::NoAnswer || failure == checkout::Failure::PortFailed) &&
                                r.points.empty() && !resumed && loop.stopSignal() == 0;
        if (notReached && inSite) {
            QFile::remove(files.progress); // nothing was checked: the next run starts it afresh
            return unreachable(failureStatus(failure), console.error());
        }
        // A failure is looked at before the signal: when both occurred, the exit status names the
        // failure. Only a pause with neither gets the plain "Paused".
        if (!console.error().isEmpty())
            return refuse(failureStatus(failure), console.error() + QLatin1Char('\n') + resumeHint());
        if (loop.stopSignal())
            return refuse(stoppedStatus(loop.stopSignal()),
                          Cli::tr("Paused: %1 %2").arg(stoppedText(loop.stopSignal()), resumeHint()));
        return refuse(kIncomplete, Cli::tr("Paused. %1").arg(resumeHint()));
    }

    // Finished or aborted: the evidence, then the report with the evidence's digest.
    QString problem;
    const std::optional<checkout::Written> written = checkout::writeRecords(files, r, paper, &problem);
    if (!written) {
        // Both or neither: the next run comes back here and writes them again.
        Record again = r;
        again.state = State::Running;
        // The outcome of this second write is dropped on purpose of the message: the operator is
        // told about `problem`, the failure that came first.
        QString ignored;
        checkout::writeRecordFile(files.progress, again, &ignored);
        return refuse(kOutputFailed, Cli::tr("telvora: %1").arg(problem) + QLatin1Char('\n') + resumeHint());
    }
    const QString sha = written->sha256;
    out.document.insert(QStringLiteral("evidence"), files.evidence);
    out.document.insert(QStringLiteral("evidenceSha256"), sha);
    out.document.insert(QStringLiteral("report"), files.report);
    // Built from the record in memory and the digest just returned, without reading the evidence
    // back. The name goes in without its folder, and the number comes from it:
    // checkout-05-2.evidence.json gives 2.
    out.report = checkout::ModuleReport{r, QFileInfo(files.evidence).fileName(), sha, checkout::numberOf(files.evidence),
                                        {}, {}};
    const checkout::Summary s = r.summary();
    console.say(Cli::tr("Summary: %1 passed, %2 failed, %3 skipped, %4 wiring faults")
                    .arg(s.passed)
                    .arg(s.failed)
                    .arg(s.skipped)
                    .arg(s.wiringFaults));
    console.say(Cli::tr("Evidence: %1 (SHA-256 %2)").arg(files.evidence, sha));
    console.say(Cli::tr("Report: %1").arg(files.report));
    // Abort is tested first, so an aborted checkout with failed points still ends as incomplete
    // and stops a site's run. Failed or skipped points and wiring faults set a status but not
    // `stop`: with 15 passed and 1 skipped the module has not passed, yet the next one is checked.
    if (r.state == State::Aborted) {
        out.status = kIncomplete;
        out.message = Cli::tr("Aborted: the records hold what was checked.");
        out.stop = true;
    } else if (s.failed || s.skipped || s.wiringFaults) {
        out.status = kModuleError;
        out.message = Cli::tr("Not every point passed.");
    }
    return out;
}

/// `base`-N.pdf in `folder`, the first N free.
QString nextFree(const QString& folder, const QString& base)
{
    // Counts up from 1 and takes the first gap, not the number after the highest: with -1 and -3
    // present it returns -2. A site report that exists is therefore not overwritten.
    for (int n = 1;; ++n) {
        const QString path = QDir(folder).filePath(QStringLiteral("%1-%2.pdf").arg(base).arg(n));
        if (!QFileInfo::exists(path))
            return path;
    }
}

} // namespace

// Checks the arguments from the cheapest test on, before a file is read or a port opened, and then
// goes one of three ways: the report subcommand, one module, or the whole site. Each way ends in
// io.fail() or io.finish(), whose value is the command's result.
int runCheckoutCommand(const CheckoutContext& context)
{
    Output& io = *context.io;
    const bool report = context.subcommand == QLatin1String("report");
    if (!context.subcommand.isEmpty() && !report)
        return io.fail(
            kBadUsage,
            Cli::tr("telvora: checkout knows one subcommand, report, not '%1'").arg(context.subcommand));
    // `report` covers the whole site too, so it shares the rules of --all: no --module, --port or
    // --rate.
    const bool wholeSite = context.all || report;
    if (context.sitePath.isEmpty() || (context.moduleId.isEmpty() && !wholeSite))
        return io.fail(kBadUsage, Cli::tr("telvora: checkout needs --site FILE and --module ID (or --all)"));
    if (wholeSite && !context.moduleId.isEmpty())
        return io.fail(kBadUsage, Cli::tr("telvora: --module and %1 exclude each other")
                                      .arg(report ? QStringLiteral("report") : QStringLiteral("--all")));
    if (wholeSite && (!context.port.isEmpty() || context.rate))
        return io.fail(kBadUsage, Cli::tr("telvora: a whole site is checked on the ports and rates of its "
                                          "site file; --port and --rate take one module"));
    // Set only when a single module is asked for; the code that dereferences it runs under the
    // same condition.
    std::optional<int> address;
    if (!wholeSite) {
        address = parseAddress(context.moduleId);
        if (!address)
            return io.fail(kBadUsage,
                           Cli::tr("telvora: --module takes 01..32, not '%1'").arg(context.moduleId));
    }
    const QString paperName = context.paper.isEmpty() ? QStringLiteral("a4") : context.paper.toLower();
    if (paperName != QLatin1String("a4") && paperName != QLatin1String("letter"))
        return io.fail(kBadUsage,
                       Cli::tr("telvora: --paper takes a4 or letter, not '%1'").arg(context.paper));
    const QPageSize::PageSizeId paper = paperName == QLatin1String("a4") ? QPageSize::A4 : QPageSize::Letter;
    QString error;
    const std::optional<site::Site> site = site::readSiteFile(context.sitePath, &error);
    if (!site)
        return io.fail(kBadUsage, Cli::tr("telvora: %1").arg(error));
    const QString folder = context.folder.isEmpty() ? QStringLiteral(".") : context.folder;
    // The folder has to exist already; it is not created here. Testing it now avoids a full
    // checkout whose records then have nowhere to go.
    if (!QFileInfo(folder).isDir())
        return io.fail(kBadUsage, Cli::tr("telvora: --dir %1 is not a folder").arg(folder));

    // Works from the files in the folder alone, without a port or an operator. The name is fixed,
    // so a later report takes the place of the earlier one, unlike the numbered PDF at the end of
    // a site's run.
    if (report) {
        checkout::SiteReport whole{site->name, QString::fromLatin1(site->sha256), {}};
        for (const site::Module& m : site->modules)
            whole.modules << checkout::moduleReportFromFiles(*site, m, folder);
        const QString path = QDir(folder).filePath(QStringLiteral("checkout-site-report.pdf"));
        if (!checkout::writePdf(path, checkout::siteReportPdf(whole, paper), &error))
            return io.fail(kOutputFailed, Cli::tr("telvora: %1").arg(error));
        io.out() << Cli::tr("Report: %1").arg(path) << '\n';
        return io.finish(kDone, QJsonObject{{QStringLiteral("report"), path}});
    }

    // One buffer for the whole run. If it were made anew per module, answers that a script sent
    // ahead for the next module would be lost with the previous one's.
    Input input;
    if (!wholeSite) {
        // A module with this address on the port given by --port is preferred. If there is none,
        // the address alone decides and --port merely replaces the port in the site file.
        const site::Module* module = site->module(*address, context.port);
        if (!module)
            module = site->module(*address);
        if (!module)
            return io.fail(kBadUsage,
                           Cli::tr("telvora: the site file has no module %1").arg(IntToStr2(*address)));
        const ModuleOutcome out = checkModule(context, input, *site, *module, paper, folder, false);
        return io.finish(out.status, out.document, out.message);
    }

    // The whole site, module by module in the file's order; a paused run resumes where it stopped.
    checkout::SiteReport whole{site->name, QString::fromLatin1(site->sha256), {}};
    QJsonArray modules;
    int status = kDone;
    for (const site::Module& m : site->modules) {
        ModuleOutcome out = checkModule(context, input, *site, m, paper, folder, true);
        QJsonObject part = out.document;
        part.insert(QStringLiteral("module"), IntToStr2(m.address));
        part.insert(QStringLiteral("port"), m.port);
        // Tells a module that was not reached from one that was checked, whose `unreachable` text
        // is empty.
        if (out.report && !out.report->unreachable.isEmpty())
            part.insert(QStringLiteral("unreachable"), out.report->unreachable);
        modules.append(part);
        // A pause, an abort or a refusal ends the run without a site PDF. The JSON document still
        // lists the modules so far, the one that stopped it included.
        if (out.stop)
            return io.finish(out.status, QJsonObject{{QStringLiteral("modules"), modules}}, out.message);
        // The report is set here: each path through checkModule() for a site that leaves `stop`
        // false has filled it in, whether checked now, checked earlier or not reached. A new path
        // there must do the same.
        whole.modules << *out.report;
        // The modules' different statuses fold into one: if the first is done, the second gave no
        // answer and the third is done, the run ends with kModuleError, not kNoAnswer. The reason
        // is in the second module's part.
        if (out.status != kDone)
            status = kModuleError;
    }
    const QString path = nextFree(folder, QStringLiteral("checkout-site"));
    if (!checkout::writePdf(path, checkout::siteReportPdf(whole, paper), &error))
        return io.fail(kOutputFailed, Cli::tr("telvora: %1").arg(error));
    (io.json() ? io.err() : io.out()) << Cli::tr("Site report: %1").arg(path) << '\n';
    return io.finish(status,
                     QJsonObject{{QStringLiteral("modules"), modules}, {QStringLiteral("report"), path}},
                     status == kDone ? QString() : Cli::tr("Not every module passed."));
}

} // namespace telvora::cli
