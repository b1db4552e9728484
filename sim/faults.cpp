/*
 * Turns a finished reply into a list of timed writes: noise first, then the frame in one or more
 * pieces, then an extra CR. One running time t goes through all of them, so delay, pacing and gaps
 * add up.
 */
#include "sim/faults.h"

#include "protocol/modulefacts.h"

namespace telvora::sim {

QByteArray defaultNoise()
{
    return QByteArray("#~\x00\xff\x7f!", 6);
}

QByteArray withOtherAddress(const QByteArray& reply)
{
    if (reply.size() < 3 || reply[0] != '*')
        return reply;
    QByteArray out = reply;
    const QByteArray target = reply.mid(1, 2);
    bool ok = false;
    const int n = target.toInt(&ok);
    // The next address, with 32 wrapping to 1: 05 becomes 06. A target that is no number becomes
    // 01.
    const int other = ok && n >= 1 && n <= 32 ? n % 32 + 1 : 1;
    out.replace(1, 2, QByteArray::number(other).rightJustified(2, '0'));
    return out;
}

qint64 lineTimeUs(qint64 bytes, qint32 baud)
{
    return module::lineTimeUs(bytes, baud);
}

QList<TxStep> ReplyShaper::shape(const QByteArray& reply, const Faults& faults, qint32 pacingBaud)
{
    if (faults.silent || reply.isEmpty())
        return {};
    // Counted before the drop test: with dropEvery 3, replies 3 and 6 are lost, yet counted.
    ++m_count;
    if (faults.dropEvery > 0 && m_count % faults.dropEvery == 0)
        return {};

    QList<TxStep> steps;
    qint64 t = qint64(qMax(0, faults.delayMs)) * 1000;
    // Writes `bytes` at t; with pacing byte by byte, each one character time later.
    auto emitBytes = [&](const QByteArray& bytes, TxStep::Kind kind) {
        if (pacingBaud <= 0) {
            steps.append({t, bytes, kind, false});
            return;
        }
        // A byte is on the far side once all its ten bits have gone out.
        const qint64 start = t;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            steps.append({start + lineTimeUs(i + 1, pacingBaud), bytes.mid(i, 1), kind, false});
        t = start + lineTimeUs(bytes.size(), pacingBaud);
    };

    if (!faults.noise.isEmpty())
        emitBytes(faults.noise, TxStep::Kind::Noise);
    const QByteArray frame = faults.wrongAddress ? withOtherAddress(reply) : reply;
    const int pieces = qBound(1, faults.splitPieces, int(frame.size()));
    qsizetype from = 0;
    for (int i = 0; i < pieces; ++i) {
        // Cut points from the whole size leave no byte over: 16 bytes in 3 pieces end at 5, 10 and
        // 16.
        const qsizetype to = frame.size() * (i + 1) / pieces;
        if (i > 0)
            t += qint64(qMax(0, faults.splitGapMs)) * 1000;
        emitBytes(frame.mid(from, to - from), TxStep::Kind::Reply);
        from = to;
    }
    // Must come before the stray CR is appended, or the mark would land on that.
    steps.last().endsReply = true;
    if (faults.strayCr)
        emitBytes("\r", TxStep::Kind::StrayCr);
    return steps;
}

} // namespace telvora::sim
