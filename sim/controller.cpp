/*
 * Turns text control lines into changes on the simulated line and its modules, and answers each
 * with a success flag and a text to print. execute() splits a line into words, handles the
 * commands for the whole line itself and passes the rest to executeFor() with a station number:
 * the one picked by "module ID", else 0. executeFor() writes straight into the module, its fault
 * switches or its demo pattern, all found by that number. A changed ID code goes on to persist(),
 * which saves the configurations of the whole line, as does a configuration change the server
 * signals.
 */
#include "sim/controller.h"

#include "protocol/frame.h"
#include "protocol/outsidetext.h"
#include "sim/statefile.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace telvora::sim {

namespace {

struct ControlText {
    Q_DECLARE_TR_FUNCTIONS(ControlText)
};

constexpr int kDefaultSplitGapMs = 10;
constexpr int kDefaultDemoIntervalMs = 200;

Controller::Result ok(const QString& text = {})
{
    return {true, text};
}

Controller::Result fail(const QString& text)
{
    return {false, text};
}

// "on"/"off" -> true/false; anything else -> no value.
std::optional<bool> onOff(const QString& word)
{
    if (word == QLatin1String("on"))
        return true;
    if (word == QLatin1String("off"))
        return false;
    return std::nullopt;
}

// Both bounds are inclusive. Text that is no number and a number out of range give the same empty
// result, so callers need one check to print their usage line.
std::optional<int> number(const QString& word, int min, int max)
{
    const std::optional<int> n = decimalField(word);
    if (!n || *n < min || *n > max)
        return std::nullopt;
    return n;
}

// The result is a position in the module's port table, not the digit in the name: in the order P0
// P1 P2 P4 P5, "p4" gives 3. An unknown name gives -1.
int portIndex(const QString& word)
{
    for (int i = 0; i < module::kPortCount; ++i) {
        if (word.compare(QLatin1String(module::port(i).name), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The pattern insists on exactly two digits before the conversion runs, so "5" and "005" are
// refused while "05" and "0f" pass.
std::optional<quint8> hexByte(const QString& word)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{2}$"));
    if (!hex.match(word).hasMatch())
        return std::nullopt;
    return HexStr2ToByte(word);
}

QString onOffText(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

// Each module gets a demo pattern at the same index as its station. Later lookups use the station
// number on both lists, so the set of modules must stay as it was here.
Controller::Controller(PtyServer& server, QObject* parent) : QObject(parent), m_server(server)
{
    for (int i = 0; i < server.moduleCount(); ++i)
        m_demos.push_back(std::make_unique<DemoPattern>(server.module(i)));
    // Saves the changes that the server reports. The address and id-code commands bypass this
    // signal and call persist() themselves.
    connect(&m_server, &PtyServer::configurationChanged, this, [this] { persist(); });
}

Controller::~Controller() = default;

QList<Configuration> Controller::configurations() const
{
    QList<Configuration> configs;
    for (int i = 0; i < m_server.moduleCount(); ++i)
        configs << m_server.bus().station(i).module->configuration();
    return configs;
}

QString Controller::helpText()
{
    return ControlText::tr(
        "module ID COMMAND     apply COMMAND to the module with that ID code (else the first)\n"
        "mode run|setup        answer the monitor (run) or the register protocol (setup)\n"
        "input LINE 0|1        input level of line 1-40\n"
        "input PORT HH         input levels of P0 P1 P2 P4 P5 as two hex digits\n"
        "demo on|off [MS]      walk a low level across the input lines\n"
        "loopback OUT IN       input IN follows output OUT (IN 0 removes; loopback off)\n"
        "reset                 power on again: outputs take their power-on defaults\n"
        "address NN            store the ID code for run-mode address 01-32\n"
        "id-code HH            store any ID code (outside 01-32: no monitor address)\n"
        "silent on|off         hear and answer nothing\n"
        "delay MS              start every reply MS ms late (0 = off)\n"
        "drop N                lose every N-th reply (0 = off)\n"
        "noise on|off|HEX      bytes sent before each reply (HEX: your own bytes)\n"
        "split N[:GAPMS]       send replies in N pieces, GAPMS apart (0 = off)\n"
        "wrong-address on|off  replies carry another target field\n"
        "stray-cr on|off       an extra CR after each reply\n"
        "pace off|auto|RATE    wire timing of the line: off, the program's rate, or RATE bit/s\n"
        "echo on|off           the line hands back every byte the program sends\n"
        "status                show the line, the modules and their switches\n"
        "help                  this list\n"
        "quit                  end the simulator");
}

QString Controller::statusText() const
{
    const qint32 rate = m_server.lineRate();
    QString pace = QStringLiteral("off");
    // The automatic setting is asked first, so a fixed rate is shown only when pacing does not
    // follow the line. With neither, the text stays "off".
    if (m_server.wirePacingFollowsLine())
        pace = ControlText::tr("auto (the line's rate)");
    else if (m_server.wirePacing() > 0)
        pace = QStringLiteral("%1 bit/s").arg(m_server.wirePacing());
    QStringList blocks;
    QString line = ControlText::tr("no program on the line");
    // The rate counts only while a program is on the line. A rate of 0 then means that the program
    // has chosen one that fits no module.
    if (m_server.hasListener())
        line = rate > 0 ? ControlText::tr("the program talks at %1 bit/s").arg(rate)
                        : ControlText::tr("the program talks at a rate no module uses");
    blocks << ControlText::tr("line: %1, pace %2, echo %3").arg(line, pace, onOffText(m_server.echo()));
    for (int i = 0; i < m_server.moduleCount(); ++i)
        blocks << moduleStatusText(i);
    return blocks.join(QLatin1Char('\n'));
}

QString Controller::moduleStatusText(int station) const
{
    const Station& s = m_server.bus().station(station);
    const Module& m = *s.module;
    const Configuration& c = m.configuration();
    const Faults& f = s.faults;
    QString dirs, defs, latches, inputs;
    // All four rows are built in one pass over the ports, so the bytes in a column belong to the
    // same port and follow the order of the "ports" heading.
    for (int i = 0; i < module::kPortCount; ++i) {
        const QString sep = i ? QStringLiteral(" ") : QString();
        dirs += sep + HexByteToStr2(c.direction[size_t(i)]);
        defs += sep + HexByteToStr2(c.powerOnDefault[size_t(i)]);
        latches += sep + HexByteToStr2(m.outputLatch(i));
        inputs += sep + HexByteToStr2(m.inputPort(i));
    }
    const QString address = m.address().isEmpty() ? ControlText::tr("none") : m.address();
    QStringList lines;
    // The arguments fill the placeholders in rising order: two single values, then mode, address
    // and ID code together, then the two rates. Moving one call shifts the values after it. The
    // station number is shown counting from 1, though commands pick a module by its ID code.
    lines << ControlText::tr(
                 "module %1 of %2: mode %3, address %4, ID code %5, baud rate %6, listens at %7 bit/s")
                 .arg(station + 1)
                 .arg(m_server.moduleCount())
                 .arg(m.mode() == Mode::Run ? "run" : "setup", address, HexByteToStr2(c.idCode))
                 .arg(m.storedBitRate())
                 .arg(m.listeningRate());
    lines << ControlText::tr("ports           P0 P1 P2 P4 P5");
    // One label per row, padded so that the bytes line up under "ports".
    lines << ControlText::tr("direction       %1").arg(dirs);
    lines << ControlText::tr("power-on        %1").arg(defs);
    lines << ControlText::tr("output latch    %1").arg(latches);
    lines << ControlText::tr("input level     %1").arg(inputs);
    lines << QStringLiteral("silent %1, delay %2 ms, drop %3, noise %4, split %5:%6, wrong-address %7, "
                            "stray-cr %8")
                 .arg(onOffText(f.silent))
                 .arg(f.delayMs)
                 .arg(f.dropEvery)
                 .arg(f.noise.isEmpty() ? QStringLiteral("off") : QString::fromLatin1(f.noise.toHex()))
                 .arg(f.splitPieces)
                 .arg(f.splitGapMs)
                 .arg(onOffText(f.wrongAddress), onOffText(f.strayCr));
    lines << ControlText::tr("demo %1, commands dropped while busy %2")
                 .arg(onOffText(m_demos.at(size_t(station))->isRunning()))
                 .arg(s.droppedWhileBusy);
    return lines.join(QLatin1Char('\n'));
}

Controller::Result Controller::execute(const QString& line)
{
    // Runs of white space collapse to one blank, so a line of blanks has no words and succeeds
    // silently. Past this test words[0] exists, which executeFor() relies on too.
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return ok();
    // Only the command word is lowered: "MODE run" works, while "mode RUN" gets the usage text.
    const QString cmd = words[0].toLower();
    // value() gives an empty string for a missing word, so the argument tests below fail cleanly
    // instead of reading past the end of the list.
    const QString a1 = words.value(1);
    const int argc = int(words.size()) - 1;
    auto usage = [&](const char* form) {
        return fail(ControlText::tr("usage: %1").arg(QLatin1String(form)));
    };

    if (cmd == QLatin1String("help"))
        return ok(helpText());
    if (cmd == QLatin1String("status"))
        return ok(statusText());
    if (cmd == QLatin1String("quit") || cmd == QLatin1String("exit")) {
        emit quitRequested();
        return ok();
    }
    if (cmd == QLatin1String("pace")) {
        if (argc != 1)
            return usage("pace off|auto|RATE");
        if (a1 == QLatin1String("off")) {
            m_server.setWirePacing(0);
        } else if (a1 == QLatin1String("auto")) {
            // Returns here because the answer below prints a fixed rate, and this setting has none
            // to show.
            m_server.setWirePacingFollowsLine();
            return ok(ControlText::tr("pace auto: the rate the program sets on the line"));
        } else {
            // The lower bound also keeps 0 out, which would mean no pacing: "pace 0" gets the
            // usage text, and "pace off" is the way to switch it off.
            const std::optional<int> rate = number(a1, 50, 4000000);
            if (!rate)
                return usage("pace off|auto|RATE (bit/s, 50-4000000)");
            m_server.setWirePacing(*rate);
        }
        return ok(m_server.wirePacing() ? QStringLiteral("pace %1 bit/s").arg(m_server.wirePacing())
                                        : QStringLiteral("pace off"));
    }
    if (cmd == QLatin1String("echo")) {
        const std::optional<bool> v = onOff(a1);
        if (argc != 1 || !v)
            return usage("echo on|off");
        m_server.setEcho(*v);
        return ok(QStringLiteral("echo %1").arg(onOffText(*v)));
    }
    if (cmd == QLatin1String("module")) {
        const std::optional<quint8> id = hexByte(a1);
        // Asking for at least two arguments guarantees that the list cut off below has a first
        // word.
        if (argc < 2 || !id)
            return usage("module ID COMMAND ... (ID: the module's ID code, as status shows it)");
        // The search uses the ID code stored now, not the one given at the start. After "module 05
        // id-code 0A" the same module is reached as "module 0A".
        const int station = m_server.bus().stationWithIdCode(*id);
        if (station < 0) {
            QStringList ids;
            for (const Configuration& c : configurations())
                ids << HexByteToStr2(c.idCode);
            return fail(ControlText::tr("no module with ID code %1 on the line (%2)")
                            .arg(outsideText(a1), ids.join(QLatin1Char(' '))));
        }
        const QStringList rest = words.mid(2);
        const QString sub = rest[0].toLower();
        // Status for one module is answered here, since executeFor() has no such command.
        if (sub == QLatin1String("status"))
            return rest.size() == 1 ? ok(moduleStatusText(station)) : usage("module ID status");
        // Names these commands as line-wide instead of letting executeFor() call them unknown,
        // which would contradict the help text.
        for (const char* lineWide : {"help", "quit", "exit", "pace", "echo", "module"}) {
            if (sub == QLatin1String(lineWide))
                return fail(ControlText::tr("\"%1\" is for the whole line, not for one module").arg(sub));
        }
        return executeFor(station, rest);
    }
    return executeFor(0, words);
}

// Expects at least one word and a valid station number. Each command checks its arguments in full
// before it writes anything, so a refused line leaves the module, its switches and its demo as
// they were.
Controller::Result Controller::executeFor(int station, const QStringList& words)
{
    const QString cmd = words[0].toLower();
    const QString a1 = words.value(1);
    const QString a2 = words.value(2);
    const int argc = int(words.size()) - 1;
    Module& m = m_server.module(station);
    Faults& f = m_server.faults(station);
    DemoPattern& demo = *m_demos.at(size_t(station));
    auto usage = [&](const char* form) {
        return fail(ControlText::tr("usage: %1").arg(QLatin1String(form)));
    };
    // Shared by the plain switches. The target is a reference into the station's faults, so the
    // new value is in force for the next frame, and the answer repeats the command's own name.
    auto onOffSwitch = [&](bool& target, const char* form) {
        const std::optional<bool> v = onOff(a1);
        if (argc != 1 || !v)
            return usage(form);
        target = *v;
        return ok(QStringLiteral("%1 %2").arg(cmd, onOffText(*v)));
    };

    if (cmd == QLatin1String("mode")) {
        if (argc != 1 || (a1 != QLatin1String("run") && a1 != QLatin1String("setup")))
            return usage("mode run|setup");
        const Mode mode = a1 == QLatin1String("run") ? Mode::Run : Mode::Setup;
        // Only another station in setup mode blocks the change; repeating "mode setup" on the
        // module already there is accepted. The rule keeps a single setup-mode module on the line,
        // matching the one reply that Bus::deliver() lets out.
        const int inSetup = m_server.bus().stationInSetupMode();
        if (mode == Mode::Setup && inSetup >= 0 && inSetup != station)
            return fail(ControlText::tr("the module with ID code %1 is in setup mode; one module at a time "
                                        "has its set-up jumper")
                            .arg(HexByteToStr2(m_server.module(inSetup).configuration().idCode)));
        m.setMode(mode);
        if (m.mode() == Mode::Setup)
            return ok(ControlText::tr("setup mode: answering the register protocol at %1 bit/s")
                          .arg(module::kSetupLineRate));
        // A module whose ID code gives no address still enters run mode. The text says so, because
        // it would otherwise look like a module that has gone dead.
        return ok(m.address().isEmpty()
                      ? ControlText::tr("run mode: ID code %1 gives no address, no monitor frame is answered")
                            .arg(HexByteToStr2(m.configuration().idCode))
                      : ControlText::tr("run mode, address %1").arg(m.address()));
    }
    if (cmd == QLatin1String("reset")) {
        if (argc != 0)
            return usage("reset");
        m.powerOn();
        return ok(ControlText::tr("outputs at their power-on defaults"));
    }
    if (cmd == QLatin1String("input")) {
        if (argc != 2)
            return usage("input LINE 0|1 | input PORT HH");
        const int port = portIndex(a1);
        if (port >= 0) {
            const std::optional<quint8> levels = hexByte(a2);
            if (!levels)
                return usage("input PORT HH (two hex digits)");
            m.setInputPort(port, *levels);
            return ok();
        }
        const std::optional<int> lineNo = number(a1, 1, module::kLineCount);
        if (!lineNo || (a2 != QLatin1String("0") && a2 != QLatin1String("1")))
            return usage("input LINE 0|1 (line 1-40) | input PORT HH (P0 P1 P2 P4 P5)");
        m.setInputLevel(*lineNo, a2 == QLatin1String("1"));
        return ok();
    }
    if (cmd == QLatin1String("loopback")) {
        if (argc == 1 && a1 == QLatin1String("off")) {
            m.clearLoopbacks();
            return ok(ControlText::tr("no loopbacks"));
        }
        const std::optional<int> out = number(a1, 1, module::kLineCount);
        const std::optional<int> in = number(a2, 0, module::kLineCount);
        if (argc != 2 || !out || !in)
            return usage("loopback OUT IN (lines 1-40; IN 0 removes OUT's) | loopback off");
        m.setLoopback(*out, *in);
        return ok();
    }
    if (cmd == QLatin1String("demo")) {
        const std::optional<bool> v = onOff(a1);
        // The default interval stands in only for a missing argument. One that is present but
        // invalid leaves ms empty and is refused, so a typing error does not start the demo at 200
        // ms.
        const std::optional<int> ms =
            argc == 2 ? number(a2, 1, 60000) : std::optional<int>(kDefaultDemoIntervalMs);
        if (argc < 1 || argc > 2 || !v || !ms)
            return usage("demo on|off [MS]");
        if (*v)
            demo.start(*ms);
        else
            demo.stop();
        return ok(QStringLiteral("demo %1").arg(onOffText(*v)));
    }
    if (cmd == QLatin1String("address") || cmd == QLatin1String("id-code")) {
        const bool isAddress = cmd == QLatin1String("address");
        // Stays empty for a wrong argument count as well as a bad value, so one test below covers
        // both commands. "address 17" and "id-code 17" store the same byte, hex 17, but only
        // id-code can store a value such as 0A.
        std::optional<quint8> code;
        if (isAddress) {
            const std::optional<int> n = argc == 1 ? number(a1, 1, 32) : std::nullopt;
            if (n) // the address's digits are the ID code's hex digits
                code = HexStr2ToByte(IntToStr2(*n));
        } else if (argc == 1) {
            code = hexByte(a1);
        }
        if (!code)
            return usage(isAddress ? "address NN (01-32)" : "id-code HH (two hex digits)");
        // ID codes must stay distinct, because "module ID" reaches only the first station that
        // matches. Storing a module's own code again is allowed.
        const int holder = m_server.bus().stationWithIdCode(*code);
        if (holder >= 0 && holder != station)
            return fail(
                ControlText::tr("another module on the line has ID code %1").arg(HexByteToStr2(*code)));
        // Changes a copy and sets it as a whole, so the direction, power-on and rate registers
        // keep their values.
        Configuration c = m.configuration();
        c.idCode = *code;
        m.setConfiguration(c);
        // Must follow setConfiguration(), since persist() reads the configurations back from the
        // modules. A failed save does not turn this answer into an error; it is reported through
        // saveFailed().
        persist();
        return ok(
            ControlText::tr("ID code %1, run-mode address %2")
                .arg(HexByteToStr2(*code), m.address().isEmpty() ? ControlText::tr("none") : m.address()));
    }
    if (cmd == QLatin1String("silent"))
        return onOffSwitch(f.silent, "silent on|off");
    if (cmd == QLatin1String("wrong-address"))
        return onOffSwitch(f.wrongAddress, "wrong-address on|off");
    if (cmd == QLatin1String("stray-cr"))
        return onOffSwitch(f.strayCr, "stray-cr on|off");
    if (cmd == QLatin1String("delay")) {
        // A wrong argument count is turned into an empty value, so the single test below catches
        // it together with text that is no number and values out of range.
        const std::optional<int> ms = argc == 1 ? number(a1, 0, 600000) : std::nullopt;
        if (!ms)
            return usage("delay MS (0-600000)");
        f.delayMs = *ms;
        return ok(QStringLiteral("delay %1 ms").arg(*ms));
    }
    if (cmd == QLatin1String("drop")) {
        const std::optional<int> n = argc == 1 ? number(a1, 0, 1000000) : std::nullopt;
        if (!n)
            return usage("drop N (0 = off)");
        f.dropEvery = *n;
        // Names the first two losses as an example: "drop 3" answers with 3 and 6. The upper limit
        // of 1000000 keeps the doubled number well inside an int.
        return ok(*n ? ControlText::tr("dropping every reply number %1, %2, ...").arg(*n).arg(2 * *n)
                     : QStringLiteral("drop off"));
    }
    if (cmd == QLatin1String("noise")) {
        if (argc != 1)
            return usage("noise on|off|HEX");
        // The words are tried before hex digits, and neither "on" nor "off" is valid hex, so the
        // two forms cannot be confused. Empty bytes stand for noise switched off.
        if (const std::optional<bool> v = onOff(a1)) {
            f.noise = *v ? defaultNoise() : QByteArray();
        } else {
            // fromHex() skips characters that are not hex digits, so the text is checked first;
            // otherwise "0G1" would quietly become some other byte. Only whole pairs are accepted.
            static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
            if (!hex.match(a1).hasMatch())
                return usage("noise on|off|HEX (pairs of hex digits)");
            f.noise = QByteArray::fromHex(a1.toLatin1());
        }
        return ok(f.noise.isEmpty() ? QStringLiteral("noise off")
                                    : QStringLiteral("noise %1").arg(QString::fromLatin1(f.noise.toHex())));
    }
    if (cmd == QLatin1String("split")) {
        // Splitting an empty string still gives one empty part, so parts[0] exists even without an
        // argument. "4:25" means 4 pieces 25 ms apart, "4" alone uses the default gap of 10 ms,
        // and "4:" is refused because its gap is empty.
        const QStringList parts = a1.split(QLatin1Char(':'));
        const std::optional<int> pieces =
            argc == 1 && parts.size() <= 2 ? number(parts[0], 0, 64) : std::nullopt;
        const std::optional<int> gap =
            parts.size() == 2 ? number(parts[1], 0, 60000) : std::optional<int>(kDefaultSplitGapMs);
        if (!pieces || !gap)
            return usage("split N[:GAPMS] (N 0-64, 0 = off)");
        // The piece count is stored as given, but both 0 and 1 are answered with "split off",
        // since one piece is the whole reply.
        f.splitPieces = *pieces;
        f.splitGapMs = *gap;
        return ok(
            f.splitPieces > 1
                ? ControlText::tr("split into %1 pieces, %2 ms apart").arg(f.splitPieces).arg(f.splitGapMs)
                : QStringLiteral("split off"));
    }
    return fail(ControlText::tr("unknown command \"%1\"; \"help\" lists them").arg(outsideText(words[0])));
}

// Does nothing until a path is set. It writes the configurations of all modules, not just the
// changed one, and a failure is only signalled: the change stays in force in the running module.
void Controller::persist()
{
    if (m_statePath.isEmpty())
        return;
    QString error;
    if (!statefile::save(m_statePath, configurations(), &error))
        emit saveFailed(error);
}

} // namespace telvora::sim
