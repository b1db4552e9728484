/*
 * Feeds raw bytes to PacketAssembler, one array for each receive event, and checks which texts
 * reach the dispatcher and which bytes reach the drop handler. A frame runs from the latest star
 * to the next CR, without the control characters in between. The assembler keeps its state from
 * one feed to the next, which lets a frame arrive in pieces, so the helpers make a new one for
 * each call. The drop handler is optional and must not change the frames handed on.
 */
#include "protocol/packetassembler.h"
#include "traffic/traffic.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// Feeds the pieces one receive event each and collects what reaches the dispatcher.
struct Assembled {
    QStringList frames;
    QString buffer;
};

Assembled assemble(const std::vector<QByteArray>& events)
{
    PacketAssembler assembler;
    Assembled out;
    for (const QByteArray& e : events)
        assembler.feed(e, [&](const QString& t) { out.frames << t; });
    // Read after the last event, so it shows what the assembler still holds once the feeding is
    // over.
    out.buffer = assembler.buffer();
    return out;
}

// The same with a drop handler: frames and thrown-away bytes in the order they were handed over.
QStringList traced(const std::vector<QByteArray>& events)
{
    // Both callbacks append to one list, which is what makes the order of drops and frames
    // visible. The drop handler has to be set before the first feed, or early drops would be
    // missing from the trace.
    PacketAssembler assembler;
    QStringList trace;
    assembler.setDropHandler(
        [&](const QByteArray& bytes) { trace << "drop " + traffic::visibleText(QString::fromLatin1(bytes)); });
    for (const QByteArray& e : events)
        assembler.feed(e, [&](const QString& t) { trace << "frame " + t; });
    return trace;
}

} // namespace

TEST(PacketAssembler, HandsOnEachFrameAtItsCarriageReturn)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> events;
        QStringList frames;
    };
    // The tab and NUL row gives its length, 15, because a plain literal would end at the NUL. It
    // is also split after the "\0", since a digit right behind it would become part of the octal
    // escape.
    const Case cases[] = {
        {"frame CR LF", {"*01:E1,00=00\r\n"}, {"*01:E1,00=00"}},
        {"noise before the start mark", {"xx*01:E1,00=00\r"}, {"*01:E1,00=00"}},
        {"split over two events", {"*01:E1,0", "0=00\r"}, {"*01:E1,00=00"}},
        {"two frames in one event", {"*01:E5,00=FF\r\n*01:E6,00=00\r\n"}, {"*01:E5,00=FF", "*01:E6,00=00"}},
        {"tab and NUL dropped", {QByteArray("*01:E1,\t00=0\0" "0\r", 15)}, {"*01:E1,00=00"}},
        {"star inside restarts", {"*01:E1*01:E1,00=01\r"}, {"*01:E1,00=01"}},
        {"CR before any star", {"\r01:E1\r"}, {}},
        {"nothing without CR", {"*01:E1,00=00"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(assemble(c.events).frames, c.frames) << c.name;
        // Listening for drops changes nothing that is handed on.
        EXPECT_EQ(traced(c.events).filter(QRegularExpression("^frame ")).replaceInStrings("frame ", ""), c.frames)
            << c.name;
    }
}

TEST(PacketAssembler, HandsOverWhatItThrowsAwayOncePerEventAndBeforeTheNextFrame)
{
    // Bytes thrown away in one event are joined into one entry until a frame comes between:
    // "cd\r\nef" is one drop, though a CR stands inside it. One LF straight after a frame's CR
    // belongs to the line end and isn't reported, even when it comes with the next event; a second
    // LF is.
    struct Case {
        const char* name;
        std::vector<QByteArray> events;
        QStringList trace;
    };
    // clang-format off
    const Case cases[] = {
        {"frame CR LF", {"*01:E1,00=00\r\n"}, {"frame *01:E1,00=00"}},
        {"LF after CR in the next event", {"*01:E1,00=00\r", "\n"}, {"frame *01:E1,00=00"}},
        {"noise before the start mark", {"xx*01:E1,00=00\r"}, {"drop xx", "frame *01:E1,00=00"}},
        {"control characters inside", {QByteArray("*01:E1,\t00=0\0" "0\r", 15)},
         {R"(drop \x09\x00)", "frame *01:E1,00=00"}},
        {"star inside restarts", {"*01:E1*01:E1,00=01\r"}, {"drop *01:E1", "frame *01:E1,00=01"}},
        {"noise around a frame", {"ab*01:E1,00=00\r\ncd\r\nef"},
         {"drop ab", "frame *01:E1,00=00", R"(drop cd\r\nef)"}},
        {"one entry per event", {"ab", "cd"}, {"drop ab", "drop cd"}},
        {"second LF and a stray CR", {"*01:E1,00=00\r\n\n\r"}, {"frame *01:E1,00=00", R"(drop \n\r)"}},
        {"CR with no frame", {"\r01:E1\r"}, {R"(drop \r01:E1\r)"}},
        {"an open frame is not dropped yet", {"*01:E1"}, {}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(traced(c.events), c.trace) << c.name;
}

TEST(PacketAssembler, KeepsHighBytesAndTheLastText)
{
    // The literal is split because "\xB0" followed by "0" would be read as one longer hex escape.
    // Byte B0 must become the one character U+00B0; a lone B0 is not valid UTF-8, so decoding as
    // UTF-8 would lose it.
    const Assembled a = assemble({QByteArray("*01:E1,00=\xB0" "0\r\n")});
    ASSERT_EQ(a.frames.size(), 1);
    EXPECT_EQ(a.frames.first().size(), 12);
    EXPECT_EQ(a.frames.first().at(10), QChar(0xB0));
    EXPECT_EQ(a.buffer, a.frames.first()); // still held after the CR
}

TEST(PacketAssembler, StrayCarriageReturnDoesNotReplayTheLastFrame)
{
    // One stray CR on a noisy line must not make an unanswered command look answered.
    const Assembled a = assemble({"*01:E1,00=00\r\n", "\r", "zz\r", "*01:E2,99=0000000000\r"});
    // The text of the last frame stays in the buffer after its CR, so a filled buffer alone
    // doesn't mean that a frame is open.
    EXPECT_EQ(a.frames, QStringList({"*01:E1,00=00", "*01:E2,99=0000000000"}));
}

TEST(PacketAssembler, BoundsTheBufferUntilTheNextStartMark)
{
    PacketAssembler assembler;
    QStringList frames;
    const auto dispatch = [&](const QString& t) { frames << t; };
    // The CR at the end of an over-long run must not hand on the part that was kept, since a
    // cut-off frame could pass for a reply.
    assembler.feed("*" + QByteArray(5000, 'A') + "\r", dispatch);
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_LE(assembler.buffer().size(), PacketAssembler::kBound);
    assembler.feed("*01:E1,00=00\r", dispatch);
    EXPECT_EQ(frames, QStringList({"*01:E1,00=00"}));

    // Watched, the whole over-long run is one drop: the bound's text, the rest, the CR.
    PacketAssembler watched;
    QList<QByteArray> drops;
    watched.setDropHandler([&](const QByteArray& bytes) { drops << bytes; });
    const QByteArray run = "*" + QByteArray(5000, 'A') + "\r";
    watched.feed(run + "*01:E1,00=00\r", dispatch);
    // All 5002 bytes have to come back in one piece and in order, although the buffer holds no
    // more than kBound of them. The good frame in the same feed adds nothing to the drop.
    EXPECT_EQ(drops, QList<QByteArray>{run});
}
