#pragma once

#include "engine/sequence.h"
#include "protocol/modulefacts.h"

#include <array>

namespace telvora::engine {

/// A run-mode module as its replies describe it.
struct ModuleState {
    QString biosName;
    QString biosVersion;
    QString status;                                      ///< "Ready" or "Error"
    std::array<quint8, module::kPortCount> directions{}; ///< bit set = input
    std::array<quint8, module::kPortCount> outputs{};    ///< output latches, bit set = level 1
    std::array<quint8, module::kPortCount> inputs{};     ///< levels read with the input read
    bool inputsRead = false;

    bool isOutput(int line) const;
    /// The line's level: the latch of an output, the read level of an input.
    int level(int line) const;
    /// Takes a levels reply (operation 2, 3 or 4) for parameter 01..40, 41..45 or 99 into `bytes`;
    /// false when its value is malformed.
    static bool takeLevels(const Result& reply, std::array<quint8, module::kPortCount>& bytes);
};

/// Adds the open sequence to `sequence`: BIOS, status, the five directions, the output
/// levels, as the monitor reads them, into `state`. A malformed value stops it with a problem.
/// `rate` is the module's rate where modules of several rates share the line; 0 keeps the line's.
void addOpenSequence(Sequence& sequence, int address, int patienceMs, ModuleState& state, qint32 rate = 0);
/// Adds the read of every input line.
void addInputRead(Sequence& sequence, int address, int patienceMs, ModuleState& state, qint32 rate = 0);

} // namespace telvora::engine
