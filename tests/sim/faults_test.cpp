/*
 * Checks how ReplyShaper turns one module reply into timed writes under different fault switches.
 * The tests join the bytes of the returned steps, compare their times, and pass the bytes through
 * the receive assembler to see what a program would get. A shaper counts replies from call to
 * call, so whether one is dropped depends on those before it. The last argument of shape is the
 * bit rate used for pacing; with 0, pieces go out whole.
 */
#include "protocol/frame.h"
#include "protocol/packetassembler.h"
#include "sim/faults.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::sim;

namespace {

const QByteArray kReply = "*01:E1,00=00\r\n";

QByteArray wire(const QList<TxStep>& steps)
{
    QByteArray all;
    for (const TxStep& s : steps)
        all += s.bytes;
    return all;
}

// What the programs' receive assembler hands on from these bytes.
QStringList assembled(const QByteArray& bytes)
{
    // A new assembler for each call keeps an unfinished packet, such as one begun by a stray CR,
    // out of the next result.
    PacketAssembler assembler;
    QStringList texts;
    assembler.feed(bytes, [&](const QString& t) { texts << t; });
    return texts;
}

} // namespace

TEST(ReplyShaper, EachSwitchChangesWhatGoesOut)
{
    struct Case {
        const char* name;
        Faults faults;
        QByteArray wire;        // all bytes, in order
        QList<qint64> timesUs;  // when each write goes out
        QStringList dispatched; // what a program's assembler makes of it
    };
    Faults none;
    Faults delay;
    delay.delayMs = 40;
    Faults noise;
    noise.noise = defaultNoise();
    Faults split;
    split.splitPieces = 3;
    split.splitGapMs = 20;
    Faults wrong;
    wrong.wrongAddress = true;
    Faults stray;
    stray.strayCr = true;
    // Together the switches add up: noise and the first piece go out after the delay, at 5000 us,
    // the second piece 1 ms later at 6000, and the stray CR at that same time.
    Faults all = noise;
    all.delayMs = 5;
    all.splitPieces = 2;
    all.splitGapMs = 1;
    all.strayCr = true;

    const Case cases[] = {
        {"none", none, kReply, {0}, {"*01:E1,00=00"}},
        {"delay", delay, kReply, {40000}, {"*01:E1,00=00"}},
        {"noise", noise, defaultNoise() + kReply, {0, 0}, {"*01:E1,00=00"}},
        {"split", split, kReply, {0, 20000, 40000}, {"*01:E1,00=00"}},
        {"wrong address", wrong, "*02:E1,00=00\r\n", {0}, {"*02:E1,00=00"}},
        {"stray CR", stray, kReply + "\r", {0, 0}, {"*01:E1,00=00"}},
        {"all", all, defaultNoise() + kReply + "\r", {5000, 5000, 6000, 6000}, {"*01:E1,00=00"}},
    };
    for (const Case& c : cases) {
        ReplyShaper shaper;
        const QList<TxStep> steps = shaper.shape(kReply, c.faults, 0);
        EXPECT_EQ(wire(steps), c.wire) << c.name;
        QList<qint64> times;
        for (const TxStep& s : steps)
            times << s.atUs;
        EXPECT_EQ(times, c.timesUs) << c.name;
        EXPECT_EQ(assembled(wire(steps)), c.dispatched) << c.name;
        // exactly one step ends the reply frame, and it carries its last byte
        int ends = 0;
        for (const TxStep& s : steps)
            ends += s.endsReply ? 1 : 0;
        EXPECT_EQ(ends, 1) << c.name;
    }
}

TEST(ReplyShaper, SplitPiecesAreNeverEmpty)
{
    Faults f;
    // The reply has 14 bytes, so 100 pieces shrink to 14 steps of one byte each.
    f.splitPieces = 100; // more pieces than bytes
    ReplyShaper shaper;
    const QList<TxStep> steps = shaper.shape(kReply, f, 0);
    EXPECT_EQ(steps.size(), kReply.size());
    for (const TxStep& s : steps)
        EXPECT_EQ(s.bytes.size(), 1);
    EXPECT_EQ(wire(steps), kReply);
}

TEST(ReplyShaper, SilentAndDropSendNothing)
{
    Faults silent;
    silent.silent = true;
    ReplyShaper quiet;
    EXPECT_TRUE(quiet.shape(kReply, silent, 0).isEmpty());

    Faults drop;
    drop.dropEvery = 3;
    ReplyShaper shaper;
    QList<bool> sent;
    for (int i = 0; i < 7; ++i)
        sent << !shaper.shape(kReply, drop, 0).isEmpty();
    // The third and sixth replies are dropped. Dropped replies count too, which is why the count
    // below is 7 and not 5.
    EXPECT_EQ(sent, QList<bool>({true, true, false, true, true, false, true}));

    // no reply from the module is not a reply to count
    EXPECT_TRUE(shaper.shape({}, drop, 0).isEmpty());
    EXPECT_EQ(shaper.replyCount(), 7);
}

TEST(ReplyShaper, PacingSendsEachByteOneCharacterTimeApart)
{
    Faults f;
    f.delayMs = 3;
    f.strayCr = true;
    ReplyShaper shaper;
    // A character takes 10 bit times, about 1041.7 us at 9600. After the 3 ms delay the first byte
    // is due at about 4041.7 us, and the stray CR, the fifteenth, at 18625.
    const QList<TxStep> steps = shaper.shape(kReply, f, 9600);
    ASSERT_EQ(steps.size(), kReply.size() + 1);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].bytes.size(), 1);
        // each byte once fully out; rounding to whole microseconds per burst
        EXPECT_NEAR(double(steps[i].atUs), 3000 + (i + 1) * 10 * 1000000.0 / 9600, 1.0) << i;
    }
    // The LF ends the reply even though the stray CR still follows it.
    EXPECT_TRUE(steps[kReply.size() - 1].endsReply);
    EXPECT_EQ(wire(steps), kReply + "\r");
    // The result is cut to whole microseconds, not rounded up: 13 characters at 9600 take 13541.67
    // us and give 13541.
    EXPECT_EQ(lineTimeUs(13, 9600), 13541);
    EXPECT_EQ(lineTimeUs(13, 115200), 1128);
}

TEST(ReplyShaper, WrongAddressIsNeverAcceptedByTheProgram)
{
    const struct {
        QByteArray reply;
        QByteArray changed;
    } rows[] = {
        {"*01:E1,00=00\r\n", "*02:E1,00=00\r\n"},
        {"*31:E1,00=00\r\n", "*32:E1,00=00\r\n"},
        {"*32:E1,00=00\r\n", "*01:E1,00=00\r\n"},
        {"*??:E02,00=01\r\n", "*01:E02,00=01\r\n"},
    };
    for (const auto& r : rows) {
        const QByteArray out = withOtherAddress(r.reply);
        EXPECT_EQ(out, r.changed);
        // The two checks take the text without CR LF, as the assembler hands it on.
        const QString text = QString::fromLatin1(out.chopped(2));
        if (r.reply.startsWith("*??"))
            EXPECT_FALSE(isSetupReply(text));
        else
            EXPECT_FALSE(isMonitorReply(text, QString::fromLatin1(r.reply.mid(1, 2))));
    }
}
