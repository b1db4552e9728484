/*
 * Runs a DeviceLink over a fake serial port and checks both directions of its traffic. SendFrame
 * puts a frame out byte by byte, while bytes fed to the fake are assembled into replies that go to
 * the frame observer and then to the dispatcher. The tests open the link first, then inject data,
 * write failures or an unplugging through the fake.
 */
#include "devicelink.h"
#include "fakeserialport.h"

#include <gtest/gtest.h>

using namespace telvora;
using telvora::testing::FakeSerialPort;

TEST(DeviceLink, SendFrameWritesOneByteAtATimeAndStopsAtAFailedWrite)
{
    auto fake = std::make_unique<FakeSerialPort>();
    // Taken before the move below, because the link owns the fake afterwards. The reference is
    // good for as long as the link lives.
    FakeSerialPort& port = *fake;
    DeviceLink link(std::move(fake));
    QString error;
    ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
    ASSERT_TRUE(link.SendFrame(QStringLiteral("*01:0,00=00\r\n"), &error));
    // Eleven visible characters plus CR and LF make 13 writes.
    ASSERT_EQ(port.writes().size(), 13);
    for (const QByteArray& w : port.writes())
        EXPECT_EQ(w.size(), 1);
    EXPECT_EQ(port.writes().join(), QByteArray("*01:0,00=00\r\n"));

    port.clearWrites();
    // Counting from here, the fifth write fails: "*01:" gets through and the "0" after it is
    // refused.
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
    // The "xx" ahead of the "*" must not show up in the reply, and the chunk ends in the middle of
    // a value to force assembly across two events.
    port.feed("xx*01:E1,0");
    // The literal is split after \xb0 because a hex escape swallows every hex digit that follows,
    // so the "1" would become part of it. The second reply has no LF: the CR alone completes it.
    port.feed("0=00\r\n*01:E5,00=\xb0"
              "1\r");
    EXPECT_EQ(dispatched, QStringList({"*01:E1,00=00", QStringLiteral("*01:E5,00=") + QChar(0xB0) + "1"}));

    link.close();
    ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
    // Nothing was fed since the reopen, so this is the last reply from before the close.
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
    port.unplug(QStringLiteral("adapter removed"));
    EXPECT_EQ(lost, QStringList{QStringLiteral("Connection to ttyUSB1 lost: adapter removed")});
    EXPECT_FALSE(link.isOpen());
}

TEST(DeviceLink, TheFrameObserverSeesWholeFramesSentAndRepliesBeforeTheirDispatch)
{
    auto fake = std::make_unique<FakeSerialPort>();
    FakeSerialPort& port = *fake;
    DeviceLink link(std::move(fake));
    QStringList seen;
    link.setDispatcher([&](const QString& text) { seen << "dispatch " + text; });
    // Both callbacks append to the same list, so its order is the order in which they ran.
    link.setFrameObserver([&](bool sent, const QString& frame) { seen << (sent ? "tx " : "rx ") + frame; });
    QString error;
    ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
    ASSERT_TRUE(link.SendFrame(QStringLiteral("*01:1,00=00\r\n"), &error));
    port.feed("*01:E1,");
    port.feed("00=00\r\n");
    // A frame whose write failed was not sent.
    port.failWritesFrom(3, QStringLiteral("WriteFile function failed"));
    EXPECT_FALSE(link.SendFrame(QStringLiteral("*01:2,99=00\r\n"), &error));
    // The two chunks give one "rx" entry, without the line ending, and the frame that failed at
    // its third byte leaves no "tx" entry.
    EXPECT_EQ(seen, (QStringList{"tx *01:1,00=00", "rx *01:E1,00=00", "dispatch *01:E1,00=00"}));
}
