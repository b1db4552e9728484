/*
 * Reads, writes and compares a module's setup registers, and turns the outcome into text, a JSON
 * document and an exit status. runConfigCommand checks the arguments and loads the configuration
 * file first, then hands over to runRead, runWrite or runDiff. Each of these makes one ConfigRun
 * and gives its exec two callbacks: one queues the register requests, the other reports once they
 * have passed or one has stopped them. The step handlers fill a Configuration and a list of
 * Written that live in the calling function and are captured by reference, so those locals must
 * outlast the run. Writes are queued before the reads, and the values read back, not the replies
 * to the writes, decide whether a register was kept.
 */
#include "cli/configcommand.h"

#include "files/configfile.h"
#include "files/linelog.h"
#include "port/portfactory.h"
#include "protocol/modulefacts.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telvora::cli {

namespace {

using engine::Engine;
using engine::Result;
using engine::Sequence;

QString usage()
{
    // The synopsis goes in through %1, so a translation covers only the word before it.
    return Cli::tr("usage: %1")
        .arg(QStringLiteral("telvora config read [-o FILE] | write FILE [--verify] | default | diff FILE"));
}

QString help()
{
    // --port, --json and --log are listed here, but the parser in runConfigCommand does not
    // declare them: the port name, the output and the log reach this code through ConfigContext.
    return Cli::tr(
        "Usage: telvora config read [-o FILE] | write FILE [--verify] | default | diff FILE --port NAME\n"
        "\n"
        "The setup registers of a module in setup mode (9600 bit/s):\n"
        "  read [-o FILE]        prints the registers (--json: the configuration file itself), or\n"
        "                        writes FILE (a regular file, new or replaced whole)\n"
        "  write FILE [--verify] writes the ID code, the baud rate and the ten port bytes of FILE,\n"
        "                        checks each write's reply and reads everything back; exit status 1\n"
        "                        naming the registers not kept; --verify also lists every register\n"
        "                        that differs from FILE\n"
        "  default               writes the factory set-up and checks it the same way\n"
        "  diff FILE             the module against FILE, register by register; 1 when they differ\n"
        "\n"
        "Options:\n"
        "  --port NAME           the port (a name of 'telvora ports')\n"
        "  -o, --output FILE     read: write the configuration file\n"
        "  --verify              write: list the registers that differ from FILE\n"
        "  --json                one JSON document on standard output, also on errors\n"
        "  --log FILE            append the traffic as JSON lines to FILE\n"
        "\n"
        "A write that stops early (time-out, signal, lost port) says which registers were written\n"
        "and confirmed before it stopped. Each subcommand ends with exit status 1 when the module\n"
        "reports status Error. Exit statuses as in 'telvora --help'.\n");
}

/// A register written, and what the module's reply to the write reported.
struct Written {
    int reg = 0;
    QString name;
    QString value; ///< as the window shows it
    // Judged from the reply to the write alone; the later read-back does not change it.
    bool confirmed = false;
};

/// The module in setup mode behind --port, on the engine.
class ConfigRun : public EngineRun {
public:
    // The context is kept by reference as well as read here, so it must outlive the run.
    explicit ConfigRun(const ConfigContext& context)
        : EngineRun({traffic::Protocol::Setup, context.makePort, context.restMarginMs, context.log, context.stopping},
                    *context.io),
          m_context(context)
    {
    }

    /// Opens the port, reads the BIOS register as the window's Open does, adds the command's
    /// steps with `plan` and runs them; `done` gets the result that stopped them, or null.
    int exec(const std::function<void()>& plan, const std::function<void(const Result*)>& done)
    {
        // The steps are queued inside the callback given to the base class, and `plan` is copied
        // into it. The BIOS read goes in ahead of the plan's steps, so it comes before any
        // register write.
        return EngineRun::exec(
            m_context.portName, module::kSetupLineRate,
            [this, plan] {
                // The handler accepts any value: this step asks only that the module answers.
                sequence().add(request(module::kRegBios, false), [](const Result&) { return true; });
                plan();
            },
            done);
    }

    engine::Request request(int reg, bool write, const QString& data = QStringLiteral("00")) const
    {
        // For a read the data field keeps its default "00"; only addWrites passes a value. The
        // patience is set here, so each request of this class waits as long as the context says.
        engine::Request r = engine::setupRequest(reg, write, data);
        r.patienceMs = m_context.waitMs;
        return r;
    }

    /// READ CONFIG's reads (BIOS, status, registers 02..13) into `held`.
    void addRead(module::Configuration& held)
    {
        // The value is not looked at, and this read is queued in addition to the one exec puts
        // first.
        sequence().add(request(module::kRegBios, false), [](const Result&) { return true; });
        // An unknown status text fails the step. A known one is kept in m_status, where finishRead
        // looks at it after the last read; status Error therefore does not stop the remaining
        // reads.
        sequence().add(request(module::kRegStatus, false), [this](const Result& r) {
            const std::optional<QString> status = module::statusText(r.fields().value);
            m_status = status.value_or(QString());
            return check(r, status.has_value(),
                         QT_TRANSLATE_NOOP("Cli", "The module's reply %1 is not a status."));
        });
        // The handlers run after addRead has returned, so `held` must still exist then. A reply
        // that does not parse stores 0 and fails the step, so `held` is complete only when no step
        // has stopped the run.
        sequence().add(request(module::kRegIdCode, false), [this, &held](const Result& r) {
            const std::optional<quint8> id = engine::hexByte(r.fields().value);
            held.idCode = id.value_or(0);
            return check(r, id.has_value(),
                         QT_TRANSLATE_NOOP("Cli", "The module's reply %1 is not an ID code."));
        });
        // This register is parsed as decimal, unlike the ID code and the port bytes, and must be
        // an index into kBitRates. An index equal to the table's size is already refused.
        sequence().add(request(module::kRegBaudRate, false), [this, &held](const Result& r) {
            const std::optional<int> index = decimalField(r.fields().value);
            const bool ok = index && *index < int(module::kBitRates.size());
            held.baudIndex = quint8(ok ? *index : 0);
            return check(r, ok, QT_TRANSLATE_NOOP("Cli", "The module's reply %1 is not a baud rate index."));
        });
        // The registers after the baud rate are the port bytes: 02..13 makes twelve registers, of
        // which the ID code and the baud rate are two and the port bytes ten. `reg` is captured by
        // value because the handler runs after the loop has moved on.
        for (int reg = module::kRegBaudRate + 1; reg <= module::kLastRegister; ++reg) {
            sequence().add(request(reg, false), [this, &held, reg](const Result& r) {
                // portRegisterByte gives a pointer to the byte of `held` that belongs to this
                // register, so the assignment fills the configuration in place.
                const std::optional<quint8> byte = engine::hexByte(r.fields().value);
                *module::portRegisterByte(held, reg) = byte.value_or(0);
                return check(r, byte.has_value(),
                             QT_TRANSLATE_NOOP("Cli", "The module's reply %1 is not a port byte."));
            });
        }
    }

    /// SAVE CONFIG's writes of registers 02..13 with the values of `target`, each reply
    /// checked against the value written.
    void addWrites(const module::Configuration& target, std::vector<Written>& written)
    {
        // Comparing the target with itself finds no differences; it serves to get one row per
        // register, with its number, its name and the value as shown. runWrite takes its total the
        // same way, so both counts agree.
        const std::vector<config::RegisterDifference> rows = config::compareConfigurations(target, target);
        for (const config::RegisterDifference& row : rows) {
            // `data` is what is sent, while row.left is the text shown to the user. The baud rate
            // index has its own conversion, to match addRead, which parses that register as
            // decimal and the others as hex.
            QString data;
            if (row.reg == module::kRegIdCode)
                data = HexByteToStr2(target.idCode);
            else if (row.reg == module::kRegBaudRate)
                data = IntToStr2(target.baudIndex);
            else
                data = HexByteToStr2(*module::portRegisterByte(target, row.reg));
            // `row` and `data` are copied since they are gone when the reply arrives; `written` is
            // a reference and must outlive the run. An entry is added only when a reply has come,
            // so the list's length tells how far the writes got.
            sequence().add(request(row.reg, true, data), [&written, row, data](const Result& r) {
                // Letter case does not count: a reply of "0a" confirms a written "0A".
                written.push_back(
                    {row.reg, row.name, row.left, r.fields().value.compare(data, Qt::CaseInsensitive) == 0});
                // A reply with another value does not stop the sequence: the remaining registers
                // are still written, and the read-back shows what the module holds.
                return true;
            });
        }
    }

    /// Reports a request that failed; the exit status.
    int fail(const Result& r, QJsonObject document = {}, const QString& before = {})
    {
        // The stop signal is passed along so that an interrupted run can be told from a module
        // that did not answer.
        const Failure f = failureOf(r, sequence(), loop().stopSignal(),
                                    Cli::tr("%1: the module did not answer").arg(module::kTimeOut));
        // `before`, when given, is put on its own line above the failure's message; `document`
        // carries what was done up to then.
        return io().finish(f.status, document,
                           before.isEmpty() ? f.message : before + QLatin1Char('\n') + f.message);
    }

    /// Ends a command whose reads all passed: status Error, as the module last reported it,
    /// makes it 1 and is named beside whatever else is said.
    int finishRead(int status, const QJsonObject& document, const QString& message = {})
    {
        // m_status is set only by addRead's status step, so this belongs after a run that included
        // addRead.
        if (m_status != module::kStatusError)
            return io().finish(status, document, message);
        const QString error = Cli::tr("The module reports status Error.");
        // Only a success is turned into kModuleError; a status that already reports a problem
        // stays. The caller's message comes first and the status Error line after it.
        return io().finish(status == kDone ? int(kModuleError) : status, document,
                           message.isEmpty() ? error : message + QLatin1Char('\n') + error);
    }

private:
    /// `problem`: the text when not ok, with the reply for %1.
    bool check(const Result& r, bool ok, const char* problem)
    {
        // The callers mark their texts with QT_TRANSLATE_NOOP and the translation is looked up
        // here, only on failure. %1 gets the whole reply, not just its value field.
        if (!ok)
            sequence().setProblem(Cli::tr(problem).arg(r.reply));
        return ok;
    }

    // A reference, not a copy: request reads the waiting time from it for each step.
    const ConfigContext& m_context;
    QString m_status; // as the last status read found it
};

/// Registers 02..13 as a person reads them: number, name, value as the window shows it.
void printConfiguration(QTextStream& out, const module::Configuration& config)
{
    // As in addWrites, the self-comparison supplies the rows, and `left` holds the value. Numbers
    // are padded with a zero, so register 2 shows as "02".
    for (const config::RegisterDifference& row : config::compareConfigurations(config, config))
        out << QStringLiteral("%1  %2 %3\n")
                   .arg(row.reg, 2, 10, QLatin1Char('0'))
                   .arg(padded(config::registerName(row.reg, Speech::Reader), 20), row.left);
}

QJsonArray differencesJson(const std::vector<config::RegisterDifference>& rows)
{
    // `left` is named "file" and `right` "module", so callers must have passed the file or target
    // as the first operand of the comparison. Equal registers are listed too, with "differs"
    // false.
    QJsonArray list;
    for (const config::RegisterDifference& row : rows) {
        list.append(QJsonObject{{QStringLiteral("register"), row.reg},
                                {QStringLiteral("name"), row.name},
                                {QStringLiteral("file"), row.left},
                                {QStringLiteral("module"), row.right},
                                {QStringLiteral("differs"), row.differs}});
    }
    return list;
}

void printDifferences(QTextStream& out, const std::vector<config::RegisterDifference>& rows,
                      bool onlyDiffering)
{
    // One formatter for the heading and the rows keeps the columns aligned.
    const auto line = [&out](const QString& reg, const QString& name, const QString& file,
                             const QString& held, bool differs) {
        QString text = QStringLiteral("%1  %2 %3 %4 %5")
                           .arg(reg, padded(name, 20), padded(file, 7), padded(held, 7),
                                differs ? Cli::tr("differs") : QString());
        // The last column is empty for equal registers and the one before it is padded, which
        // would leave blanks at the end of the line.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        out << text << '\n';
    };
    // The heading is left out together with the equal rows, so with onlyDiffering set and no
    // difference nothing is printed.
    if (!onlyDiffering)
        line(QStringLiteral("RR"), Cli::tr("Register"), Cli::tr("File"), Cli::tr("Module"), false);
    for (const config::RegisterDifference& row : rows) {
        if (!onlyDiffering || row.differs)
            line(QStringLiteral("%1").arg(row.reg, 2, 10, QLatin1Char('0')),
                 config::registerName(row.reg, Speech::Reader), row.left, row.right, row.differs);
    }
}

QJsonArray writtenJson(const std::vector<Written>& written)
{
    QJsonArray list;
    for (const Written& w : written) {
        list.append(QJsonObject{{QStringLiteral("register"), w.reg},
                                {QStringLiteral("name"), w.name},
                                {QStringLiteral("value"), w.value},
                                {QStringLiteral("confirmed"), w.confirmed}});
    }
    return list;
}

void printWritten(Output& io, const std::vector<Written>& written)
{
    // In JSON mode the same list is in the document under "written", and standard output must hold
    // that document alone.
    if (io.json())
        return;
    for (const Written& w : written) {
        io.out() << QStringLiteral("%1  %2 %3 ")
                        .arg(w.reg, 2, 10, QLatin1Char('0'))
                        .arg(padded(w.name, 20), padded(w.value, 7))
                 << (w.confirmed ? Cli::tr("written, confirmed")
                                 : Cli::tr("written, the reply reports another value"))
                 << '\n';
    }
}

/// What a write that stopped early had done.
QString writtenBefore(const std::vector<Written>& written, size_t total)
{
    // Only confirmed registers are named, while the count below covers each one that got a reply.
    // With 12 in total, 5 written and one of them unconfirmed, the text says 5 of 12 and names
    // four.
    QStringList confirmed;
    for (const Written& w : written) {
        if (w.confirmed)
            confirmed << w.name;
    }
    // With a full list, the stop can only have come during the reads that follow the writes.
    if (written.size() >= total)
        return Cli::tr("All %1 registers were written; reading them back did not finish.").arg(total);
    return Cli::tr("Stopped after writing %1 of %2 registers; written and confirmed: %3.")
        .arg(written.size())
        .arg(total)
        .arg(confirmed.isEmpty() ? Cli::tr("none", "no registers") : confirmed.join(QStringLiteral(", ")));
}

/// `path` can take a configuration file: a regular file the user may write, or a new name in
/// a folder the user may write (a link's target's). Anything else (a FIFO, a device, a folder,
/// a read-only file, a missing or closed folder, a link loop) is refused before the module is
/// asked anything.
bool outputFileUsable(const QString& path, QString* error)
{
    struct stat st {};
    QString target = path;
    // A dangling link is written through to its target, in the target's folder.
    const QFileInfo link(path);
    // exists() follows the link, so this pair of tests is true for a link whose target is missing.
    if (link.isSymLink() && !link.exists())
        target = link.symLinkTarget();
    const QByteArray name = QFile::encodeName(target);
    // stat follows links, so a link to an existing file is judged by that file. ENOENT is not
    // refused here: it means either a new name or a missing folder, and the folder check below
    // tells them apart. Any other error, such as ELOOP for a link loop, is refused.
    if (::stat(name.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            *error =
                Cli::tr("%1 is %2, not a regular file; the configuration is written only to a regular file")
                    .arg(path, fileKindText(st.st_mode));
            return false;
        }
        // AT_EACCESS checks with the effective user and group, the ones that count when the file
        // is opened, where plain access() would use the real ones.
        if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0) {
            *error = Cli::tr("%1 is not writable: %2").arg(path, systemErrorText(errno));
            return false;
        }
    } else if (errno != ENOENT) {
        *error = QStringLiteral("%1: %2").arg(path, systemErrorText(errno));
        return false;
    }
    // The file is replaced whole through a new file beside it: its folder must take one.
    const QFileInfo folder(QFileInfo(target).absolutePath());
    if (!folder.isDir()) {
        *error = Cli::tr("%1: the folder %2 does not exist").arg(path, folder.filePath());
        return false;
    }
    // Creating an entry in a folder takes both write and search permission on it, hence the two
    // flags.
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder.filePath()).constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        *error = Cli::tr("%1: the folder %2 is not writable: %3")
                     .arg(path, folder.filePath(), systemErrorText(errno));
        return false;
    }
    return true;
}

int runRead(const ConfigContext& context, const QString& outputFile)
{
    Output& io = *context.io;
    // A path that cannot be used ends the command as bad usage before a ConfigRun exists, so the
    // module is not asked for values that could not be stored.
    if (!outputFile.isEmpty()) {
        QString error;
        if (!outputFileUsable(outputFile, &error))
            return io.fail(kBadUsage, error);
    }
    // Both callbacks refer to `run` and `held`, which live here until exec returns the exit
    // status.
    ConfigRun run(context);
    module::Configuration held;
    return run.exec([&] { run.addRead(held); },
                    [&](const Result* stoppedBy) {
                        // After a stop `held` may be partly filled, so it is neither printed nor
                        // written.
                        if (stoppedBy) {
                            run.finish(run.fail(*stoppedBy));
                            return;
                        }
                        // The file is written before anything is printed, so a failed write ends
                        // with its error and no register list. The earlier check does not replace
                        // this one: the folder or the disk may have changed while the module was
                        // read.
                        if (!outputFile.isEmpty()) {
                            QString error;
                            if (!config::writeConfigFile(outputFile, held, &error)) {
                                run.finish(io.fail(kOutputFailed, error));
                                return;
                            }
                        }
                        if (!io.json())
                            printConfiguration(io.out(), held);
                        // finishRead takes an object, so the configuration's JSON text is parsed
                        // back into one.
                        run.finish(run.finishRead(kDone, QJsonDocument::fromJson(config::toJson(held)).object()));
                    });
}

/// SAVE CONFIG with `target` (write) or the factory set-up (default): every write, then the
/// read-back; `verify` lists every register that differs.
int runWrite(const ConfigContext& context, const module::Configuration& target, bool verify, bool factory)
{
    Output& io = *context.io;
    ConfigRun run(context);
    std::vector<Written> written;
    module::Configuration held;
    // The number of writes addWrites will queue, needed to tell a stop during the writes from one
    // during the read-back.
    const size_t total = config::compareConfigurations(target, target).size();
    return run.exec(
        [&] {
            // For the factory set-up a status read comes before the writes. Its value is neither
            // checked nor kept; the status that counts is the one addRead takes after the writes.
            if (factory)
                run.sequence().add(run.request(module::kRegStatus, false),
                                   [](const Result&) { return true; });
            // The order matters: addRead has to follow the writes, or `held` would show the
            // registers as they were before.
            run.addWrites(target, written);
            run.addRead(held);
        },
        [&](const Result* stoppedBy) {
            // This comes before the test for a stop, so the registers already written are reported
            // in either case, as text here or in the document below.
            printWritten(io, written);
            QJsonObject document{{QStringLiteral("written"), writtenJson(written)}};
            if (stoppedBy) {
                // If the run stopped before the first write was answered, there is nothing to tell
                // about writes and the failure's message stands alone.
                run.finish(run.fail(*stoppedBy, document,
                                    written.empty() ? QString() : writtenBefore(written, total)));
                return;
            }
            // The target is on the left and the read-back on the right, the order differencesJson
            // and the messages below rely on.
            const std::vector<config::RegisterDifference> rows = config::compareConfigurations(target, held);
            document.insert(QStringLiteral("registers"), differencesJson(rows));
            // --verify changes only the text output; the JSON document has the rows with or
            // without it.
            if (verify && !io.json())
                printDifferences(io.out(), rows, true);
            // The verdict rests on the read-back alone. If a write's reply reported another value
            // but the register then reads back as the target, the entry stays unconfirmed and the
            // command can still succeed.
            QStringList notKept;
            for (const config::RegisterDifference& row : rows) {
                if (row.differs)
                    notKept << Cli::tr("%1: written %2, read back %3")
                                   .arg(config::registerName(row.reg, Speech::Reader), row.left, row.right);
            }
            if (!notKept.isEmpty()) {
                run.finish(run.finishRead(
                    kModuleError, document,
                    Cli::tr("The module did not keep: %1").arg(notKept.join(QStringLiteral("; ")))));
                return;
            }
            // Even with each register kept, finishRead makes the status kModuleError if the module
            // reports status Error.
            run.finish(run.finishRead(kDone, document));
        });
}

int runDiff(const ConfigContext& context, const module::Configuration& file)
{
    Output& io = *context.io;
    ConfigRun run(context);
    module::Configuration held;
    return run.exec(
        [&] { run.addRead(held); },
        [&](const Result* stoppedBy) {
            if (stoppedBy) {
                run.finish(run.fail(*stoppedBy));
                return;
            }
            // The file goes first, so it fills the "File" column and the module the other.
            const std::vector<config::RegisterDifference> rows = config::compareConfigurations(file, held);
            if (!io.json())
                printDifferences(io.out(), rows, false);
            // A difference is an outcome of its own here: the run has succeeded, yet the exit
            // status is the one used for module errors, so a script can tell equal from different.
            const bool differ = std::any_of(rows.begin(), rows.end(),
                                            [](const config::RegisterDifference& r) { return r.differs; });
            run.finish(run.finishRead(differ ? kModuleError : kDone,
                                      {{QStringLiteral("registers"), differencesJson(rows)}},
                                      differ ? Cli::tr("The module differs from the file.") : QString()));
        });
}

int badUsage(Output& io, const QString& text)
{
    // For mistakes in the command line itself, where the synopsis helps. A file or path that
    // cannot be used goes to io.fail directly, with the same status but no synopsis.
    return io.fail(kBadUsage, Cli::tr("telvora config: %1").arg(text) + QLatin1Char('\n') + usage());
}

} // namespace

int runConfigCommand(const QStringList& arguments, const ConfigContext& context)
{
    Output& io = *context.io;
    QCommandLineParser parser;
    const QCommandLineOption outputOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                          Cli::tr("Write the configuration file."), QStringLiteral("FILE"));
    const QCommandLineOption verifyOption(QStringLiteral("verify"),
                                          Cli::tr("Compare the module with the file afterwards."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, Cli::tr("This help."));
    parser.addOptions({outputOption, verifyOption, helpOption});
    // parse() takes the first entry for the program name and skips it, so "config" is put in
    // front; without it the subcommand would be lost. Unlike process(), parse() returns on an
    // error, which leaves the message and the exit status to badUsage.
    if (!parser.parse(QStringList{QStringLiteral("config")} + arguments))
        return badUsage(io, parser.errorText());
    // Help is answered before the other checks, so it needs neither a subcommand nor a port.
    if (parser.isSet(helpOption)) {
        io.out() << help();
        return kDone;
    }
    const QStringList words = parser.positionalArguments();
    // value(0) gives an empty string when there are no words, which the check below reports as a
    // missing subcommand.
    const QString command = words.value(0);
    const QStringList operands = words.mid(1);
    const bool wantsFile = command == QStringLiteral("write") || command == QStringLiteral("diff");

    if (command != QStringLiteral("read") && command != QStringLiteral("default") && !wantsFile)
        return badUsage(io, command.isEmpty() ? Cli::tr("no subcommand")
                                              : Cli::tr("unknown subcommand \"%1\"").arg(command));
    // write and diff need exactly one operand, read and default none: "write" alone and "read
    // a.json" are both refused.
    if (operands.size() != (wantsFile ? 1 : 0))
        return badUsage(io, wantsFile ? Cli::tr("%1 takes one FILE").arg(command)
                                      : Cli::tr("%1 takes no FILE").arg(command));
    // An option given to the wrong subcommand is refused rather than ignored, so nobody takes it
    // to have had an effect.
    if (parser.isSet(outputOption) && command != QStringLiteral("read"))
        return badUsage(io, Cli::tr("-o belongs to read"));
    if (parser.isSet(verifyOption) && command != QStringLiteral("write"))
        return badUsage(io, Cli::tr("--verify belongs to write"));
    if (context.portName.isEmpty())
        return badUsage(io, Cli::tr("no port given"));

    // A bad file is reported before the port is touched.
    module::Configuration file;
    // For read and default `file` stays as constructed and is not used.
    if (wantsFile) {
        QString error;
        const std::optional<module::Configuration> read = config::readConfigFile(operands[0], &error);
        if (!read)
            return io.fail(kBadUsage, error);
        file = *read;
    }

    // The command was checked above, so after read, write and diff only default can reach the last
    // return.
    if (command == QStringLiteral("read"))
        return runRead(context, parser.value(outputOption));
    if (command == QStringLiteral("write"))
        return runWrite(context, file, parser.isSet(verifyOption), false);
    if (command == QStringLiteral("diff"))
        return runDiff(context, file);
    // --verify has been refused for default, so `verify` is false here; the read-back and its
    // check take place all the same.
    return runWrite(context, module::kFactoryConfiguration, false, true);
}

} // namespace telvora::cli
