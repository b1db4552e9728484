/*
 * Queues the requests that read a module and turns the replies into a ModuleState.
 * addOpenSequence() and addInputRead() only add steps to a Sequence; the state fills later, as the
 * sequence runs them. The steps hold `state` and `sequence` by reference, so both must live until
 * the run has ended. Level replies go through takeLevels(), and level() picks the latch or the
 * input byte by the direction bits, so its answers need the directions read first.
 */
#include "engine/modulestate.h"

#include <QCoreApplication>

namespace telvora::engine {

namespace {

/// `text` names the reply as %1.
QString replyProblem(const Result& r, const char* text)
{
    // `text` is a variable here, so callers mark the literal with QT_TRANSLATE_NOOP under the same
    // "ModuleState" context; otherwise the extraction tool would not find it.
    return QCoreApplication::translate("ModuleState", text).arg(r.reply);
}

} // namespace

bool ModuleState::isOutput(int line) const
{
    // A set bit means input, hence the negation: with direction byte F0, bit 4 gives an input and
    // bit 3 an output.
    return !(directions[size_t(module::portOfLine(line))] >> module::bitOfLine(line) & 1);
}

int ModuleState::level(int line) const
{
    // Until an input read succeeds, `inputs` keeps its initial zeros, so an input then shows level
    // 0; inputsRead tells the two cases apart.
    const auto& bytes = isOutput(line) ? outputs : inputs;
    return bytes[size_t(module::portOfLine(line))] >> module::bitOfLine(line) & 1;
}

bool ModuleState::takeLevels(const Result& reply, std::array<quint8, module::kPortCount>& bytes)
{
    const ReplyFields f = reply.fields();
    const std::optional<int> parameter = decimalField(f.parameter);
    if (!parameter)
        return false;
    if (*parameter == module::kAllLines) {
        // Parsed in full before the assignment, so a malformed value leaves `bytes` as it was.
        const auto all = portBytes(f.value);
        if (all)
            bytes = *all;
        return all.has_value();
    }
    if (const std::optional<int> port = module::portOfWholePortParameter(*parameter)) {
        const std::optional<quint8> byte = hexByte(f.value);
        if (byte)
            bytes[size_t(*port)] = *byte;
        return byte.has_value();
    }
    // A single line takes exactly "00" or "01"; "1" or "02" is refused.
    if (*parameter < 1 || *parameter > module::kLineCount ||
        (f.value != QLatin1String("00") && f.value != QLatin1String("01")))
        return false;
    quint8& byte = bytes[size_t(module::portOfLine(*parameter))];
    const quint8 mask = quint8(1u << module::bitOfLine(*parameter));
    // Changes the one bit and keeps the port's other seven: with mask 04, "01" turns F0 into F4
    // and "00" turns it back.
    byte = f.value == QLatin1String("01") ? quint8(byte | mask) : quint8(byte & ~mask);
    return true;
}

void addOpenSequence(Sequence& sequence, int address, int patienceMs, ModuleState& state, qint32 rate)
{
    const auto request = [&](int operation, int parameter = 0) {
        Request r = monitorRequest(address, operation, parameter);
        r.patienceMs = patienceMs;
        r.rate = rate;
        return r;
    };
    sequence.add(request(module::kOpBios), [&state](const Result& r) {
        const module::BiosFields bios = module::biosFields(r.reply, kMonitorOpWidth);
        state.biosName = bios.name;
        state.biosVersion = bios.version;
        return true;
    });
    sequence.add(request(module::kOpStatus), [&state, &sequence](const Result& r) {
        const std::optional<QString> status = module::statusText(r.fields().value);
        if (!status)
            sequence.setProblem(replyProblem(
                r, QT_TRANSLATE_NOOP("ModuleState",
                                     "The module's reply %1 is not a status (00 Ready, 01 Error).")));
        // A refused status clears the text, so one from an earlier run does not linger.
        state.status = status.value_or(QString());
        return status.has_value();
    });
    for (int p = 0; p < module::kPortCount; ++p) {
        // `p` is captured by value because the loop is over by the time the step runs.
        sequence.add(request(module::port(p).directionOperation), [&state, &sequence, p](const Result& r) {
            const std::optional<quint8> byte = hexByte(r.fields().value);
            if (!byte)
                sequence.setProblem(replyProblem(
                    r, QT_TRANSLATE_NOOP("ModuleState", "The module's reply %1 is not a direction byte.")));
            state.directions[size_t(p)] = byte.value_or(0);
            return byte.has_value();
        });
    }
    sequence.add(request(module::kOpReadOutput, module::kAllLines), [&state, &sequence](const Result& r) {
        if (!ModuleState::takeLevels(r, state.outputs)) {
            sequence.setProblem(replyProblem(
                r, QT_TRANSLATE_NOOP("ModuleState", "The module's reply %1 is not the output levels.")));
            return false;
        }
        return true;
    });
}

void addInputRead(Sequence& sequence, int address, int patienceMs, ModuleState& state, qint32 rate)
{
    Request r = monitorRequest(address, module::kOpReadInput, module::kAllLines);
    r.patienceMs = patienceMs;
    r.rate = rate;
    sequence.add(r, [&state, &sequence](const Result& reply) {
        if (!ModuleState::takeLevels(reply, state.inputs)) {
            sequence.setProblem(replyProblem(
                reply, QT_TRANSLATE_NOOP("ModuleState", "The module's reply %1 is not the input levels.")));
            return false;
        }
        // Set after a good reply only; a refused one leaves the flag unchanged.
        state.inputsRead = true;
        return true;
    });
}

} // namespace telvora::engine
