#pragma once

#include "checkout/record.h"

#include <QString>
#include <QStringList>

// The record's sentences (actions, expectations, observations, differences, wiring faults)
// stay English in the progress and evidence files, whatever language the program speaks: the
// files are evidence, hashed and compared. Each sentence is made from one of these patterns,
// so that the reader's language can be put back in when a record is shown.
namespace telvora::checkout {

enum class Phrase {
    StatusDiffers,    ///< "The module reports status %1."
    DirectionDiffers, ///< "%1: %2 in the site file, %3 on the module"
    SwitchedTo,       ///< "switched %1 to %2"
    ModuleReports,    ///< "the module reports %1"
    ReplyNotLevel,    ///< "the reply %1 is not a level"
    DidNotSwitch,     ///< "the module did not switch %1"
    None,             ///< "none": nothing was done
    AnInputLine,
    AnOutputLine,
    ModuleHasInput,  ///< the site file says output
    ModuleHasOutput, ///< the site file says input
    SwitchedAndBack, ///< "switched to %1 and back"
    Follows,         ///< "%1 follows"
    LoopbackIsOutput,
    SwitchedWatched, ///< "switched to %1 and back; the operator watched the field device"
    DeviceActs,
    GoesAndBack, ///< "%1 goes from %2 to %3 within %4 and back"
    ReadInputs,
    PointAt, ///< "%1 at %2"
    NotNormalBefore,
    LevelsBefore,
    AtAfter, ///< "%1 at %2 after %3"
    StillAtAfter,
    AskedOperator,
    Verdict,      ///< "pass"
    VerdictNote,  ///< "pass: the note"
    OperatorSaid, ///< "the operator: pass"
    AtAfterBack,  ///< "%1 at %2 %3 after switching back"
    DidNotFollow,
    FollowedNotBack,
    FollowedAndBack,
    CheckedWithLoopback,
    FollowsPoint, ///< "follows %1"
    LoopbackCheckOf,
    FollowedLoopback,
    OperatorActuated,
    EdgesExpected, ///< "%1 -> %2 -> %1"
    AtRest,        ///< "%1 at %2 at rest"
    NotNormalAtRest,
    OperatorNoChange, ///< "the operator: %1 after no change"
    OperatorOneEdge,
    NoChangeWithin, ///< "no change within %1"
    NoWayBackWithin,
    ChangedTo, ///< "%1 changed to %2"
    PulseSeen, ///< "%1 -> %2 at %3, back to %1 after %4"
    ChangedInstead,
    WiringFault,     ///< "%1 under test, %2 changed (%3 -> %4): crossed or shorted"
    WithWiringFault, ///< "%1; wiring fault with %2": a sentence above, and the lines that moved
};

/// The English sentence of `phrase` with `args` in place of %1, %2, ...: what a record keeps.
/// A count of polls is written "2 polls" (polls()), a time in seconds "1.25 s" (seconds()).
QString phrase(Phrase phrase, const QStringList& args = {});
QString polls(int count);
QString seconds(qint64 us);

/// A sentence a record keeps, in the language the program speaks now: the same sentence when
/// that is English or when no pattern makes it (a record of another version).
QString shown(const QString& recorded);

/// A verdict as a column of results shows it: "PASS", "FAIL", "SKIP" in English.
QString verdictText(Verdict verdict);
/// A checkout's state in words: "running", "paused", "aborted", "finished" in English.
QString stateText(State state);

} // namespace telvora::checkout
