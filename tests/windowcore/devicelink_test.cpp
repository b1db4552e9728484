/*
 * Exercises a DeviceLink on top of a FakeSerialPort: the tests send frames and look at the single
 * writes, or feed raw bytes and look at what comes out. Fed bytes go through the link's reply
 * assembly to the dispatcher, while an attached traffic::Recorder logs sent frames, replies,
 * echoes and discarded bytes. Each test moves the fake into the link but keeps a reference to it,
 * so `port` may be used just as long as the link lives. Where a test needs line settings, it puts
 * them on the port before opening the link.
 */
#include "tests/support/fakeserialport.h"
#include "traffic/traffic.h"
#include "windowcore/devicelink.h"

#include <gtest/gtest.h>

using namespace telvora;
using telvora::testing::FakeSerialPort;

TEST(DeviceLink, SendFrameWritesOneByteAtATimeAndStopsAtAFailedWrite)
{
    auto fake = std::make_unique<FakeSerialPort>();
    FakeSerialPort& port = *fake;
    DeviceLink link(std::move(fake));
    QString error;
    ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
    ASSERT_TRUE(link.SendFrame(QStringLiteral("*01:0,00=00\r\n"), &error));
    // The frame text has 11 characters and CR LF makes 13, so one write per byte gives 13 writes.
    ASSERT_EQ(port.writes().size(), 13);
    for (const QByteArray& w : port.writes())
        EXPECT_EQ(w.size(), 1);
    EXPECT_EQ(port.writes().join(), QByteArray("*01:0,00=00\r\n"));

    port.clearWrites();
    // Writes count from one here: four bytes get out, the fifth fails, and the remaining eight of
    // the 13 are not tried. The fake's error text must come back unchanged through `error`.
    port.failWritesFrom(5, QStringLiteral("WriteFile function failed"));
    EXPECT_FALSE(link.SendFrame(QStringLiteral("*01:0,00=00\r\n"), &error));
    EXPECT_EQ(error, QStringLiteral("WriteFile function failed"));
    EXPECT_EQ(port.writes().join(), QByteArray("*01:"));
    EXPECT_EQ(port.failedWrites(), 1) << "nothing is tried after the failed byte";
}

TEST(DeviceLink, ReceiveEventsAssembleRepliesAndTheBufferOutlivesAReopen)
{
    auto fake = std::make_unique<FakeSerialPort>();
    FakeSerialPort& port = *fake;
    DeviceLink link(std::move(fake));
    QStringList dispatched;
    link.setDispatcher([&](const QString& text) { dispatched << text; });
    QString error;
    ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
    port.feed("xx*01:E1,0");
    // Completes the first reply in a second read, which also carries the next reply up to its CR.
    // The literal is split after \xb0 because a hex escape swallows the hex digits that follow it,
    // so the "1" would become part of the escape.
    port.feed("0=00\r\n*01:E5,00=\xb0"
              "1\r");
    // The "xx" ahead of the first "*" is gone, the second reply is dispatched at its CR without
    // waiting for an LF, and byte 0xB0 arrives as the character with the same code.
    EXPECT_EQ(dispatched, QStringList({"*01:E1,00=00", QStringLiteral("*01:E5,00=") + QChar(0xB0) + "1"}));

    link.close();
    ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
    // Nothing was fed after the reopen, so this is still the last reply from before the close.
    EXPECT_EQ(link.PacketBuffer(), QStringLiteral("*01:E5,00=") + QChar(0xB0) + "1");
}

TEST(DeviceLink, ALostDeviceIsNamedByThePortLastOpened)
{
    auto fake = std::make_unique<FakeSerialPort>();
    FakeSerialPort& port = *fake;
    DeviceLink link(std::move(fake));
    QStringList lost;
    QObject::connect(&link, &DeviceLink::lost, [&](const QString& text) { lost << text; });
    QString error;
    ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
    link.close();
    ASSERT_TRUE(link.open(QStringLiteral("ttyUSB1"), 9600, &error));
    // No event loop runs in this test, so the lost signal has to arrive before unplug() returns.
    port.unplug(QStringLiteral("adapter removed"));
    EXPECT_EQ(lost, QStringList{QStringLiteral("Connection to ttyUSB1 lost: adapter removed")});
    EXPECT_FALSE(link.isOpen());
}

namespace {

/// "tx|rx|dropped|timeout <visible text>" of every entry, the decoded words after " = ".
QStringList entries(const traffic::Recorder& recorder)
{
    QStringList shown;
    for (qsizetype i = 0; i < recorder.size(); ++i) {
        const traffic::Entry& e = recorder.at(i);
        // Kind::Frame covers both directions, so `sent` decides between tx and rx; other kinds
        // show their own name.
        QString line =
            e.kind == traffic::Kind::Frame ? QString(e.sent ? "tx" : "rx") : traffic::kindName(e.kind);
        line += ' ' + traffic::visibleText(e.text);
        if (!e.decoded.isEmpty())
            line += " = " + e.decoded;
        shown << line;
    }
    return shown;
}

} // namespace

TEST(DeviceLink, TheRecorderGetsFramesSentRepliesBeforeTheirDispatchAndWhatWasThrownAway)
{
    auto fake = std::make_unique<FakeSerialPort>();
    FakeSerialPort& port = *fake;
    DeviceLink link(std::move(fake));
    traffic::Recorder recorder;
    // The words after " = " depend on this: with Protocol::None, frameWords() gives an empty text
    // and entries() leaves that part out.
    recorder.setProtocol(traffic::Protocol::Monitor);
    link.setRecorder(&recorder);
    QStringList dispatched;
    link.setDispatcher([&](const QString& text) {
        dispatched << text;
        // The reply is in the ring by the time its dispatcher runs.
        if (link.recorder()) {
            EXPECT_EQ(recorder.at(recorder.size() - 1).text, text);
        }
    });
    QString error;
    ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
    ASSERT_TRUE(link.SendFrame(QStringLiteral("*01:2,21=00\r\n"), &error));
    // The LF after the reply's CR ends that frame; nothing is thrown away.
    port.feed("*01:E2,");
    port.feed("21=00\r\n");
    // One noisy burst: line noise, a frame cut short by a new "*", a control character inside
    // the next frame. Its bytes before the reply come as one entry, before the reply.
    port.feed("\x7f~\n*01:E*01:E1,00=\x01"
              "00\r\n");
    // A stray CR and LF with no frame open.
    port.feed("\r\n");
    // A frame whose write failed was not sent.
    port.failWritesFrom(3, QStringLiteral("WriteFile function failed"));
    EXPECT_FALSE(link.SendFrame(QStringLiteral("*01:2,99=00\r\n"), &error));

    // The burst's discarded bytes come from three places, the noise, the cut frame and the \x01
    // inside the next frame, yet they make one entry. Dropping the \x01 does not spoil the frame
    // around it, which still decodes as a status reply.
    EXPECT_EQ(entries(recorder), (QStringList{
                                     R"(tx *01:2,21=00\r\n = read input line 21)",
                                     R"(rx *01:E2,21=00 = line 21 is 0)",
                                     R"(dropped \x7F~\n*01:E\x01)",
                                     R"(rx *01:E1,00=00 = status Ready)",
                                     R"(dropped \r\n)",
                                 }));
    EXPECT_EQ(dispatched, (QStringList{"*01:E2,21=00", "*01:E1,00=00"}));
    EXPECT_GE(recorder.at(1).latencyUs, 0) << "the reply is paired with its command";
    // Nine bytes from the burst (three of noise, five of "*01:E", one \x01) plus the stray CR and
    // LF make 11. The LF that closes a reply is not counted.
    EXPECT_EQ(recorder.health().droppedBytes, 11u);

    // Taken away, the recorder gets nothing more.
    link.setRecorder(nullptr);
    port.feed("noise*01:E1,00=00\r\n");
    // Still the five entries listed above, although this feed held both noise and a whole reply.
    EXPECT_EQ(recorder.size(), 5);
}

// The windows' link on an adapter that echoes: the echo never reaches the dispatcher unless
// echo is off, and shows in the traffic as an echo.
TEST(DeviceLink, TheAdaptersEchoIsTakenOffAsTheEchoModeSays)
{
    struct Case {
        EchoMode mode;
        const char* dispatched; // joined by " "
        const char* kinds;      // of the received entries
        int told;
    };
    // Two rounds of one echo and one reply give four received entries in each mode. With Off the
    // echo "*01:1,00=00" is an ordinary frame and reaches the dispatcher. Auto emits `noticed`
    // once for the two echoes, and On does not emit it.
    const Case cases[] = {
        {EchoMode::Auto, "*01:E1,00=00 *01:E1,00=00", "echo frame echo frame", 1},
        {EchoMode::On, "*01:E1,00=00 *01:E1,00=00", "echo frame echo frame", 0},
        {EchoMode::Off, "*01:1,00=00 *01:E1,00=00 *01:1,00=00 *01:E1,00=00", "frame frame frame frame", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(echoModeName(c.mode).toStdString());
        auto fake = std::make_unique<FakeSerialPort>();
        FakeSerialPort& port = *fake;
        LineSettings line;
        line.echo = c.mode;
        port.setLineSettings(line);
        DeviceLink link(std::move(fake));
        traffic::Recorder recorder;
        link.setRecorder(&recorder);
        QStringList dispatched;
        link.setDispatcher([&](const QString& text) { dispatched << text; });
        int told = 0;
        QObject::connect(&link, &DeviceLink::noticed, &link, [&] { ++told; });
        QString error;
        ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(link.SendFrame(QStringLiteral("*01:1,00=00\r\n"), &error));
            port.feed("*01:1,00=00\r\n*01:E1,00=00\r\n"); // the echo and the reply in one read
        }
        EXPECT_EQ(dispatched.join(' ').toStdString(), c.dispatched);
        QStringList kinds;
        // Sent frames are in the same ring and are skipped, so `kinds` lists what came in, in
        // order of arrival.
        for (qsizetype i = 0; i < recorder.size(); ++i) {
            if (!recorder.at(i).sent)
                kinds << traffic::kindName(recorder.at(i).kind);
        }
        EXPECT_EQ(kinds.join(' ').toStdString(), c.kinds);
        EXPECT_EQ(told, c.told);
    }
}

TEST(DeviceLink, WithRtsByHandTheFrameGoesInOneWrite)
{
    auto fake = std::make_unique<FakeSerialPort>();
    FakeSerialPort& port = *fake;
    LineSettings line;
    // This mode replaces the byte-by-byte writing of the default settings: the same 13 bytes must
    // show up as a single element of writes().
    line.rs485 = Rs485Mode::Rts;
    port.setLineSettings(line);
    DeviceLink link(std::move(fake));
    QString error;
    ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
    ASSERT_TRUE(link.SendFrame(QStringLiteral("*01:0,00=00\r\n"), &error));
    EXPECT_EQ(port.writes(), QByteArrayList{"*01:0,00=00\r\n"}) << "RTS goes up and down once per frame";
}
