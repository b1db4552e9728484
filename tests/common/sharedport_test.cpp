/*
 * Checks how two users share one serial device through a SharedPort. Opening and closing are
 * counted across users, while a write makes its user the current talker: the device takes that
 * user's rate, and the bytes that arrive next go to that user alone. The fixture builds the fake
 * device, the SharedPort and users a and b; each test then opens the users, writes through them
 * and feeds answers into the device.
 */
#include "sharedport.h"

#include "fakeserialport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace telvora {
namespace {

using testing::FakeSerialPort;

class SharedPortTest : public ::testing::Test {
protected:
    SharedPortTest()
    {
        auto port = std::make_unique<FakeSerialPort>();
        // Kept as a plain pointer because ownership moves into the SharedPort on the next line.
        device = port.get();
        shared = std::make_unique<SharedPort>(std::move(port));
        a = shared->makeUser();
        b = shared->makeUser();
    }

    FakeSerialPort* device = nullptr;
    // Members are destroyed in reverse order, so both users go before the SharedPort that made
    // them.
    std::unique_ptr<SharedPort> shared;
    std::unique_ptr<SerialPort> a;
    std::unique_ptr<SerialPort> b;
    QString error;
};

TEST_F(SharedPortTest, TheDeviceIsOpenWhileAnyUserHasIt)
{
    ASSERT_TRUE(a->open("sim0", 9600, &error));
    ASSERT_TRUE(b->open("sim0", 9600, &error));
    EXPECT_EQ(device->openCount(), 1);
    a->close();
    EXPECT_TRUE(device->isOpen());
    EXPECT_FALSE(a->isOpen());
    b->close();
    EXPECT_FALSE(device->isOpen());
    // Another port while one is open would be a second line.
    ASSERT_TRUE(a->open("sim0", 9600, &error));
    EXPECT_FALSE(b->open("sim1", 9600, &error));
    EXPECT_FALSE(b->isOpen());
}

TEST_F(SharedPortTest, AWriteSetsTheWritersRateAndOnlyTheWriterHearsTheAnswer)
{
    ASSERT_TRUE(a->open("sim0", 9600, &error));
    ASSERT_TRUE(b->open("sim0", 19200, &error));
    // Opening b at 19200 leaves the line at a's rate; only b's write below changes it.
    EXPECT_EQ(device->baudRate(), 9600);
    QSignalSpy heardA(a.get(), &SerialPort::received);
    QSignalSpy heardB(b.get(), &SerialPort::received);

    ASSERT_TRUE(b->write("*06:1,00=00\r\n", &error));
    EXPECT_EQ(device->baudRate(), 19200);
    EXPECT_EQ(shared->lineRate(), 19200);
    device->feed("*06:E1,00=00\r\n");
    EXPECT_EQ(heardA.count(), 0);
    ASSERT_EQ(heardB.count(), 1);
    EXPECT_EQ(b->read(64), "*06:E1,00=00\r\n");

    ASSERT_TRUE(a->write("*05:1,00=00\r\n", &error));
    EXPECT_EQ(device->baudRate(), 9600);
    // The count is 1 for a's open, 2 for b's write at 19200 and 3 for a's write back at 9600.
    // Opening b added nothing.
    EXPECT_EQ(device->openCount(), 3); // one reopen per change of rate
    device->feed("*05:E1,00=00\r\n");
    EXPECT_EQ(heardA.count(), 1);
    EXPECT_EQ(b->read(64), QByteArray()); // not b's turn
}

TEST_F(SharedPortTest, BytesArrivingWhileNobodyTalksNeverReachTheNextWriter)
{
    ASSERT_TRUE(a->open("sim0", 9600, &error));
    ASSERT_TRUE(b->open("sim0", 9600, &error));
    QSignalSpy heardA(a.get(), &SerialPort::received);
    QSignalSpy heardB(b.get(), &SerialPort::received);

    // Before anyone's first write: a late reply or noise left on the line.
    device->feed("*05:E2,99=00\r\n");
    ASSERT_TRUE(a->write("*05:1,00=00\r\n", &error));
    device->feed("*05:E1,00=00\r\n");
    // Reading up to 64 bytes returns only the E1 reply, so the earlier E2 was dropped and not
    // queued ahead of it.
    EXPECT_EQ(a->read(64), "*05:E1,00=00\r\n");

    // After the talking user closed, the other one's turn starts clean too.
    a->close();
    // The device is still open through b, but b has not written yet, so these bytes belong to
    // nobody.
    device->feed("*05:E1,00=00\r\n");
    EXPECT_EQ(heardB.count(), 0);
    ASSERT_TRUE(b->write("*06:1,00=00\r\n", &error));
    device->feed("*06:E1,00=00\r\n");
    ASSERT_EQ(heardB.count(), 1);
    EXPECT_EQ(b->read(64), "*06:E1,00=00\r\n");
    // The one signal is for the answer to a's own write; the bytes fed before it and after the
    // close added none.
    EXPECT_EQ(heardA.count(), 1);
}

TEST_F(SharedPortTest, ALostDeviceClosesAndTellsEveryOpenUser)
{
    ASSERT_TRUE(a->open("sim0", 9600, &error));
    ASSERT_TRUE(b->open("sim0", 9600, &error));
    QSignalSpy lostA(a.get(), &SerialPort::lost);
    QSignalSpy lostB(b.get(), &SerialPort::lost);
    QSignalSpy lost(shared.get(), &SharedPort::lost);
    device->unplug("gone");
    EXPECT_EQ(lostA.count(), 1);
    EXPECT_EQ(lostB.count(), 1);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(a->isOpen());
    // The loss closed b as well, so its write is refused until it opens again.
    EXPECT_FALSE(b->write("x", &error));
    // Back: the next open opens the device again.
    EXPECT_TRUE(a->open("sim0", 9600, &error));
    EXPECT_TRUE(device->isOpen());
}

} // namespace
} // namespace telvora
