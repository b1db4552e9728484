#include "controller.h"

#include "frame.h"
#include "statefile.h"

#include <QRegularExpression>

namespace telvora::sim {

namespace {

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

std::optional<int> number(const QString& word, int min, int max)
{
    const std::optional<int> n = decimalField(word);
    if (!n || *n < min || *n > max)
        return std::nullopt;
    return n;
}

int portIndex(const QString& word)
{
    for (int i = 0; i < module::kPortCount; ++i) {
        if (word.compare(QLatin1String(module::port(i).name), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qint32 storedRate(const Configuration& c)
{
    return module::kBitRates[qMin<size_t>(c.baudIndex, module::kBitRates.size() - 1)];
}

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

Controller::Controller(Module& module, PtyServer& server, QObject* parent)
    : QObject(parent), m_module(module), m_server(server), m_demo(module)
{
    connect(&m_server, &PtyServer::configurationChanged, this, [this] {
        applyAutoPace();
        persist();
    });
}

QString Controller::helpText()
{
    return QStringLiteral("mode run|setup        answer the monitor (run) or the register protocol (setup)\n"
                          "input LINE 0|1        input level of line 1-40\n"
                          "input PORT HH         input levels of P0 P1 P2 P4 P5 as two hex digits\n"
                          "demo on|off [MS]      walk a low level across the input lines\n"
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
                          "pace off|auto|RATE    wire timing: off, the configured rate, or RATE bit/s\n"
                          "status                show the module and the switches\n"
                          "help                  this list\n"
                          "quit                  end the simulator");
}

QString Controller::statusText() const
{
    const Configuration& c = m_module.configuration();
    const Faults& f = m_server.faults();
    QString dirs, defs, latches, inputs;
    for (int i = 0; i < module::kPortCount; ++i) {
        const QString sep = i ? QStringLiteral(" ") : QString();
        dirs += sep + HexByteToStr2(c.direction[size_t(i)]);
        defs += sep + HexByteToStr2(c.powerOnDefault[size_t(i)]);
        latches += sep + HexByteToStr2(m_module.outputLatch(i));
        inputs += sep + HexByteToStr2(m_module.inputPort(i));
    }
    const QString address = m_module.address().isEmpty() ? QStringLiteral("none") : m_module.address();
    QStringList lines;
    lines << QStringLiteral("mode %1, address %2, ID code %3, baud rate %4")
                 .arg(m_module.mode() == Mode::Run ? "run" : "setup", address, HexByteToStr2(c.idCode))
                 .arg(storedRate(c));
    lines << QStringLiteral("ports           P0 P1 P2 P4 P5");
    lines << QStringLiteral("direction       ") + dirs;
    lines << QStringLiteral("power-on        ") + defs;
    lines << QStringLiteral("output latch    ") + latches;
    lines << QStringLiteral("input level     ") + inputs;
    lines << QStringLiteral("silent %1, delay %2 ms, drop %3, noise %4, split %5:%6, wrong-address %7, "
                            "stray-cr %8, pace %9")
                 .arg(onOffText(f.silent))
                 .arg(f.delayMs)
                 .arg(f.dropEvery)
                 .arg(f.noise.isEmpty() ? QStringLiteral("off") : QString::fromLatin1(f.noise.toHex()))
                 .arg(f.splitPieces)
                 .arg(f.splitGapMs)
                 .arg(onOffText(f.wrongAddress), onOffText(f.strayCr))
                 .arg(m_server.wirePacing() == 0 ? QStringLiteral("off")
                                                 : QString::number(m_server.wirePacing()) +
                                                       (m_paceAuto ? QStringLiteral(" (auto)") : QString()));
    lines << QStringLiteral("demo %1").arg(onOffText(m_demo.isRunning()));
    return lines.join(QLatin1Char('\n'));
}

Controller::Result Controller::execute(const QString& line)
{
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return ok();
    const QString cmd = words[0].toLower();
    const QString a1 = words.value(1);
    const QString a2 = words.value(2);
    const int argc = int(words.size()) - 1;
    Faults& f = m_server.faults();
    auto usage = [&](const char* form) { return fail(QStringLiteral("usage: %1").arg(QLatin1String(form))); };
    auto onOffSwitch = [&](bool& target, const char* form) {
        const std::optional<bool> v = onOff(a1);
        if (argc != 1 || !v)
            return usage(form);
        target = *v;
        return ok(QStringLiteral("%1 %2").arg(cmd, onOffText(*v)));
    };

    if (cmd == QLatin1String("help"))
        return ok(helpText());
    if (cmd == QLatin1String("status"))
        return ok(statusText());
    if (cmd == QLatin1String("quit") || cmd == QLatin1String("exit")) {
        emit quitRequested();
        return ok();
    }
    if (cmd == QLatin1String("mode")) {
        if (argc != 1 || (a1 != QLatin1String("run") && a1 != QLatin1String("setup")))
            return usage("mode run|setup");
        m_module.setMode(a1 == QLatin1String("run") ? Mode::Run : Mode::Setup);
        applyAutoPace();
        if (m_module.mode() == Mode::Setup)
            return ok(QStringLiteral("setup mode: answering the register protocol"));
        return ok(m_module.address().isEmpty()
                      ? QStringLiteral("run mode: ID code %1 gives no address, no monitor frame is answered")
                            .arg(HexByteToStr2(m_module.configuration().idCode))
                      : QStringLiteral("run mode, address %1").arg(m_module.address()));
    }
    if (cmd == QLatin1String("reset")) {
        if (argc != 0)
            return usage("reset");
        m_module.powerOn();
        return ok(QStringLiteral("outputs at their power-on defaults"));
    }
    if (cmd == QLatin1String("input")) {
        if (argc != 2)
            return usage("input LINE 0|1 | input PORT HH");
        const int port = portIndex(a1);
        if (port >= 0) {
            const std::optional<quint8> levels = hexByte(a2);
            if (!levels)
                return usage("input PORT HH (two hex digits)");
            m_module.setInputPort(port, *levels);
            return ok();
        }
        const std::optional<int> lineNo = number(a1, 1, module::kLineCount);
        if (!lineNo || (a2 != QLatin1String("0") && a2 != QLatin1String("1")))
            return usage("input LINE 0|1 (line 1-40) | input PORT HH (P0 P1 P2 P4 P5)");
        m_module.setInputLevel(*lineNo, a2 == QLatin1String("1"));
        return ok();
    }
    if (cmd == QLatin1String("demo")) {
        const std::optional<bool> v = onOff(a1);
        const std::optional<int> ms =
            argc == 2 ? number(a2, 1, 60000) : std::optional<int>(kDefaultDemoIntervalMs);
        if (argc < 1 || argc > 2 || !v || !ms)
            return usage("demo on|off [MS]");
        if (*v)
            m_demo.start(*ms);
        else
            m_demo.stop();
        return ok(QStringLiteral("demo %1").arg(onOffText(*v)));
    }
    if (cmd == QLatin1String("address") || cmd == QLatin1String("id-code")) {
        const bool isAddress = cmd == QLatin1String("address");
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
        Configuration c = m_module.configuration();
        c.idCode = *code;
        m_module.setConfiguration(c);
        persist();
        return ok(QStringLiteral("ID code %1, run-mode address %2")
                      .arg(HexByteToStr2(*code),
                           m_module.address().isEmpty() ? QStringLiteral("none") : m_module.address()));
    }
    if (cmd == QLatin1String("silent"))
        return onOffSwitch(f.silent, "silent on|off");
    if (cmd == QLatin1String("wrong-address"))
        return onOffSwitch(f.wrongAddress, "wrong-address on|off");
    if (cmd == QLatin1String("stray-cr"))
        return onOffSwitch(f.strayCr, "stray-cr on|off");
    if (cmd == QLatin1String("delay")) {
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
        return ok(*n ? QStringLiteral("dropping every reply number %1, %2, ...").arg(*n).arg(2 * *n)
                     : QStringLiteral("drop off"));
    }
    if (cmd == QLatin1String("noise")) {
        if (argc != 1)
            return usage("noise on|off|HEX");
        if (const std::optional<bool> v = onOff(a1)) {
            f.noise = *v ? defaultNoise() : QByteArray();
        } else {
            static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
            if (!hex.match(a1).hasMatch())
                return usage("noise on|off|HEX (pairs of hex digits)");
            f.noise = QByteArray::fromHex(a1.toLatin1());
        }
        return ok(f.noise.isEmpty() ? QStringLiteral("noise off")
                                    : QStringLiteral("noise %1").arg(QString::fromLatin1(f.noise.toHex())));
    }
    if (cmd == QLatin1String("split")) {
        const QStringList parts = a1.split(QLatin1Char(':'));
        const std::optional<int> pieces =
            argc == 1 && parts.size() <= 2 ? number(parts[0], 0, 64) : std::nullopt;
        const std::optional<int> gap =
            parts.size() == 2 ? number(parts[1], 0, 60000) : std::optional<int>(kDefaultSplitGapMs);
        if (!pieces || !gap)
            return usage("split N[:GAPMS] (N 0-64, 0 = off)");
        f.splitPieces = *pieces;
        f.splitGapMs = *gap;
        return ok(f.splitPieces > 1
                      ? QStringLiteral("split into %1 pieces, %2 ms apart").arg(f.splitPieces).arg(f.splitGapMs)
                      : QStringLiteral("split off"));
    }
    if (cmd == QLatin1String("pace")) {
        if (argc != 1)
            return usage("pace off|auto|RATE");
        if (a1 == QLatin1String("off")) {
            m_paceAuto = false;
            m_server.setWirePacing(0);
        } else if (a1 == QLatin1String("auto")) {
            m_paceAuto = true;
            applyAutoPace();
        } else {
            const std::optional<int> rate = number(a1, 50, 4000000);
            if (!rate)
                return usage("pace off|auto|RATE (bit/s, 50-4000000)");
            m_paceAuto = false;
            m_server.setWirePacing(*rate);
        }
        return ok(m_server.wirePacing() ? QStringLiteral("pace %1 bit/s").arg(m_server.wirePacing())
                                        : QStringLiteral("pace off"));
    }
    return fail(QStringLiteral("unknown command \"%1\"; \"help\" lists them").arg(words[0]));
}

void Controller::applyAutoPace()
{
    if (!m_paceAuto)
        return;
    // The setup program always talks at 9600 bit/s; run mode at the stored rate.
    const Configuration& c = m_module.configuration();
    m_server.setWirePacing(m_module.mode() == Mode::Setup ? module::kSetupLineRate : storedRate(c));
}

void Controller::persist()
{
    if (m_statePath.isEmpty())
        return;
    QString error;
    if (!statefile::save(m_statePath, m_module.configuration(), &error))
        emit saveFailed(error);
}

} // namespace telvora::sim
