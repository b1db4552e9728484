/*
 * Feeds ControlLineReader input cut at different places and checks that it returns the same lines
 * without their newline, keeps an unended line back, and reports an over-long line as one refusal.
 */
#include "sim/controlinput.h"

#include <gtest/gtest.h>

using namespace telvora::sim;

namespace {

constexpr int kMax = ControlLineReader::kMaxLineBytes;
const QByteArray kRefused = "<refused>";

// Cuts `bytes` into pieces of `piece` bytes, as reads of standard input might deliver them.
QList<QByteArray> pieces(const QByteArray& bytes, int piece)
{
    QList<QByteArray> out;
    for (qsizetype i = 0; i < bytes.size(); i += piece)
        out << bytes.mid(i, piece);
    return out;
}

} // namespace

TEST(ControlLineReader, CutsLinesAndRefusesOverLongOnesWhole)
{
    struct Case {
        const char* name;
        QList<QByteArray> reads;
        QList<QByteArray> lines; // kRefused for a refused line
    };
    // The end of this line looks like a command. A reader that threw away its full buffer and
    // started afresh in mid-line would return that tail as a line of its own.
    const QByteArray longTail = QByteArray(5000, 'x') + " id-code 07\n";
    const Case cases[] = {
        {"one line", {"status\n"}, {"status"}},
        {"a line over two reads", {"sta", "tus\nreset\n"}, {"status", "reset"}},
        {"empty lines", {"a\n\nb\n"}, {"a", "", "b"}},
        {"an unended line waits", {"status"}, {}},
        {"the longest line", {QByteArray(kMax, 'y') + "\n"}, {QByteArray(kMax, 'y')}},
        {"one byte more", {QByteArray(kMax + 1, 'y') + "\n"}, {kRefused}},
        {"its tail never runs", {longTail + "status\n"}, {kRefused, "status"}},
        {"nor in small reads", pieces(longTail + "status\n", 1000), {kRefused, "status"}},
        {"nor in reads of the limit", pieces(longTail + "status\n", kMax), {kRefused, "status"}},
        {"refused before its end", {QByteArray(2000, 'x')}, {kRefused}},
        {"a NUL stays in the line", {QByteArray("ab\0cd\n", 6)}, {QByteArray("ab\0cd", 5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlLineReader reader;
        QList<QByteArray> got;
        for (const QByteArray& read : c.reads) {
            // One read may yield no line or several. A refusal comes as soon as the limit is
            // passed: 2000 bytes without a newline already give one.
            for (const ControlLineReader::Line& line : reader.feed(read))
                got << (line.tooLong ? kRefused : line.text);
            // Checked after every read, so that a line that never ends cannot make the buffer grow
            // past the limit.
            EXPECT_LE(reader.pendingSize(), kMax);
        }
        EXPECT_EQ(got, c.lines);
    }
}
