#pragma once

#include <QByteArray>
#include <QList>

namespace telvora::sim {

/// Ways the module can misbehave on purpose.
struct Faults {
    bool silent = false;       // hears nothing, answers nothing
    int delayMs = 0;           // every reply starts this late
    int dropEvery = 0;         // every n-th reply is lost (0 = none)
    QByteArray noise;          // sent before each reply, between frames
    int splitPieces = 0;       // reply goes out in this many pieces (0, 1 = whole)
    int splitGapMs = 0;        // pause between the pieces
    bool wrongAddress = false; // replies carry another module's target field
    bool strayCr = false;      // an extra CR follows each reply
};

/// The default noise: printable and unprintable bytes, no start mark and no CR, so a
/// receiver that restarts at "*" is not disturbed by it.
QByteArray defaultNoise();

/// One write to the line, `atUs` after the reply was ready.
struct TxStep {
    enum class Kind { Noise, Reply, StrayCr };
    qint64 atUs = 0;
    QByteArray bytes;
    Kind kind = Kind::Reply;
    bool endsReply = false; // the last piece of the reply frame
};

/// The target field of a reply replaced with one that no program expects: another
/// address for a monitor reply, "01" instead of "??" for a register reply.
QByteArray withOtherAddress(const QByteArray& reply);

/// Turns each reply into timed writes according to the fault switches and the wire pacing.
/// Keeps the reply count for the drop switch.
class ReplyShaper {
public:
    /// Empty when nothing goes out. `pacingBaud` 0 = no pacing, else 10 bit times per byte.
    QList<TxStep> shape(const QByteArray& reply, const Faults& faults, qint32 pacingBaud);
    int replyCount() const { return m_count; }

private:
    int m_count = 0;
};

/// Line time of `bytes` characters at `baud` (10 bit times each), in microseconds.
qint64 lineTimeUs(qint64 bytes, qint32 baud);

} // namespace telvora::sim
