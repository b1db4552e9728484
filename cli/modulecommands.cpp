/*
 * Lists the ports, shows a module's data, reads its lines and switches its outputs, one command
 * per run. Apart from the port list, the commands hand a callback to a ModuleRun, which runs it in
 * its event loop once the open sequence has succeeded. Each path through such a callback has to
 * lead to run.finish(), because exec() blocks until the loop is given a status. Text is printed
 * along the way, while the JSON is gathered into one document that Output prints at the end.
 */
#include "cli/modulecommands.h"

#include "port/portlist.h"

#include <QJsonDocument>

namespace telvora::cli {

QString portName(int portIndex)
{
    return QString::fromLatin1(module::port(portIndex).name);
}

QString lineName(int line, const site::Module* named)
{
    // Stays null without a site file or when the file has no entry for this line; the text then
    // leaves out the tag.
    const site::Line* l = named ? named->find(line) : nullptr;
    const QString bit =
        QStringLiteral("%1.%2").arg(portName(module::portOfLine(line))).arg(module::bitOfLine(line));
    return l ? Cli::tr("line %1 (%2) %3").arg(QString::number(line), bit, l->tag)
             : Cli::tr("line %1 (%2)").arg(QString::number(line), bit);
}

int portsCommand(const RunHooks& hooks, Output& io)
{
    const ports::PortRoots roots = hooks.portRoots.value_or(ports::PortRoots::system());
    PortList list;
    // One call fills both the list and the details, which are looked up below by the item's full
    // text, not by the port name.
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
        io.out() << Cli::tr("No ports found.") << '\n';
    // Finding no port is still a success: status 0, and under --json an empty array.
    return io.finish(kDone, {{QStringLiteral("ports"), entries}});
}

int infoCommand(ModuleRun& run)
{
    // The input read is left out with false, because this command shows directions but no levels.
    return run.exec(false, [&run] {
        const ModuleState& s = run.state();
        Output& io = run.io();
        QJsonObject directions;
        for (int p = 0; p < module::kPortCount; ++p)
            directions.insert(portName(p), run.directionByte(p));
        if (!io.json()) {
            QStringList bytes;
            for (int p = 0; p < module::kPortCount; ++p)
                bytes << portName(p) + QLatin1Char('=') + run.directionByte(p);
            io.out() << Cli::tr("BIOS:    %1 %2").arg(s.biosName, s.biosVersion) << '\n';
            io.out() << Cli::tr("Status:  %1").arg(s.status) << '\n';
            io.out() << Cli::tr("Directions (set bit = input): %1").arg(bytes.join(QLatin1Char(' '))) << '\n';
        }
        // The text above is already printed when the module's status is Error, so the user sees
        // the data as well as the message that goes with exit status 1.
        run.finish(
            run.statusExit({{QStringLiteral("bios"), QJsonObject{{QStringLiteral("name"), s.biosName},
                                                                 {QStringLiteral("version"), s.biosVersion}}},
                            {QStringLiteral("status"), s.status},
                            {QStringLiteral("directions"), directions}}));
    });
}

int readCommand(ModuleRun& run)
{
    // The input read is needed here, since both the rows and the JSON give a level for inputs too.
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
        return io.fail(kBadUsage, Cli::tr("usage: telvora set LINE|all 0|1"));
    // Upper and lower case are both taken. For "all", isNumber stays false, which is why the range
    // check below skips that case.
    const bool all = args[0].compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
    bool isNumber = false;
    const int line = all ? module::kAllLines : args[0].toInt(&isNumber);
    if (!all && (!isNumber || line < 1 || line > module::kLineCount))
        return io.fail(kBadUsage, Cli::tr("telvora: LINE is 1..40 or all, not '%1'").arg(args[0]));
    const int asked = args[1].toInt();
    bool reported = false; // the module answered the switch: what it reports is printed, stopped or not
    // The callbacks hold the local flag by reference; this works because exec() does not return
    // before the command is over.
    return run.exec(false, [&run, &reported, all, line, asked] {
        ModuleState& state = run.state();
        // Directions are known only after the open sequence, so this check cannot join those at
        // the top. With "all", inputs are not refused but left out of the report.
        if (!all && !state.isOutput(line)) {
            run.finish(run.io().fail(
                kModuleError,
                Cli::tr("%1 is an input: nothing was sent").arg(lineName(line, run.common().named))));
            return;
        }
        engine::Request request =
            engine::monitorRequest(run.common().address, module::kOpWriteOutput, line, asked);
        request.patienceMs = run.hooks().replyMs;
        // Returning false refuses the answer. The text given to setProblem() is then what
        // failureOf() reports, with status 1.
        run.sequence().add(request, [&run, &state, &reported](const Result& r) {
            if (!ModuleState::takeLevels(r, state.outputs)) {
                run.sequence().setProblem(
                    Cli::tr("The module's reply %1 is not an output level.").arg(r.reply));
                return false;
            }
            reported = true;
            return true;
        });
        run.sequence().start([&run, &reported, all, line, asked](const Result* stoppedBy) {
            // Without a usable reply there are no levels to show. Once one was taken, the levels
            // are reported even after a stop, because the outputs may have changed.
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
                    run.io().out()
                        << Cli::tr("%1 output level %2").arg(lineName(k, run.common().named)).arg(level)
                        << '\n';
            }
            const QJsonObject document{{QStringLiteral("lines"), lines}};
            // Tested before the differences, so a Ctrl-C ends with 130 even when a level is not
            // the one asked for.
            if (stoppedBy) {
                // The switch went out and was answered before the stop.
                run.finish(run.fail(*stoppedBy, document));
                return;
            }
            if (!differing.isEmpty()) {
                run.finish(run.io().finish(kModuleError, document,
                                           Cli::tr("The module reports a level other than %1 for line %2.")
                                               .arg(asked)
                                               .arg(differing.join(QStringLiteral(", ")))));
                return;
            }
            // All levels are as asked, but a module status of Error still makes the exit status 1.
            run.finish(run.statusExit(document));
        });
    });
}

} // namespace telvora::cli
