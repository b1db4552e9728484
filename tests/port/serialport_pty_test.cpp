#include "port/errortext.h"
#include "port/portfactory.h"
#include "port/portnames.h"
#include "port/systemserialport.h"
#include "sim/pseudoterminal.h"
#include "tests/support/waitfor.h"
#include "windowcore/devicelink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace telvora;

using telvora::testing::waitFor;

TEST(SystemSerialPortOnPty, FrameGoesOutByteWiseAndAReplyInTwoPiecesArrivesOnce)
{
    sim::PseudoTerminal pty;
    ASSERT_TRUE(pty.open());
    DeviceLink link(std::make_unique<SystemSerialPort>());
    QStringList dispatched;
    bool onGuiThread = true;
    link.setDispatcher([&](const QString& text) {
        dispatched << text;
        onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
    });
    QString error;
    ASSERT_TRUE(link.open(pty.slavePath(), 9600, &error)) << error.toStdString();

    const QString frame = QStringLiteral("*01:0,00=00\r\n");
    ASSERT_TRUE(link.SendFrame(frame, &error)) << error.toStdString();
    QByteArray atMaster;
    QElapsedTimer clock;
    clock.start();
    while (atMaster.size() < frame.size() && clock.elapsed() < 2000)
        atMaster += pty.read(50);
    EXPECT_EQ(atMaster, frame.toLatin1());

    ASSERT_TRUE(pty.write("*01:E1,0"));
    QTest::qWait(50);
    ASSERT_TRUE(pty.write("0=00\r\n"));
    EXPECT_TRUE(waitFor([&] { return !dispatched.isEmpty(); }));
    QTest::qWait(50);
    EXPECT_EQ(dispatched, QStringList({"*01:E1,00=00"}));
    EXPECT_TRUE(onGuiThread);
}

TEST(SystemSerialPortOnPty, SecondOpenOfTheSamePortFails)
{
    sim::PseudoTerminal pty;
    ASSERT_TRUE(pty.open());
    SystemSerialPort first;
    SystemSerialPort second;
    QString error;
    ASSERT_TRUE(first.open(pty.slavePath(), 9600, &error)) << error.toStdString();
    EXPECT_FALSE(second.open(pty.slavePath(), 9600, &error));
    EXPECT_TRUE(error.startsWith("Unable to open com port (error code: ")) << error.toStdString();
    first.close();
    EXPECT_TRUE(second.open(pty.slavePath(), 9600, &error)) << error.toStdString();
}

TEST(SystemSerialPortOnPty, MissingDeviceNamesTheSystemError)
{
    // An empty name is what Open sends when the port list is empty: no such device, not "/dev".
    for (const char* name : {"/dev/telvora-no-such-port", ""}) {
        SystemSerialPort port;
        QString error;
        EXPECT_FALSE(port.open(QString::fromLatin1(name), 9600, &error)) << name;
        EXPECT_EQ(error, openErrorText(ENOENT, QString::fromLatin1(name)));
        EXPECT_TRUE(error.startsWith("Unable to open com port (error code: 2: ")) << error.toStdString();
    }
}

TEST(SystemSerialPortOnPty, VanishedFarEndClosesThePortOnce)
{
    auto pty = std::make_unique<sim::PseudoTerminal>();
    ASSERT_TRUE(pty->open());
    SystemSerialPort port;
    QString error;
    ASSERT_TRUE(port.open(pty->slavePath(), 9600, &error));
    int lostCount = 0;
    QString lostText;
    QObject::connect(&port, &SerialPort::lost, [&](const QString& text) {
        ++lostCount;
        lostText = text;
    });
    const QString device = ports::devicePath(pty->slavePath());
    pty.reset();
    EXPECT_TRUE(waitFor([&] { return lostCount > 0; }, 1000));
    QTest::qWait(100); // a storm of read errors would show up here
    EXPECT_EQ(lostCount, 1);
    EXPECT_EQ(lostText, device + " was unplugged or its other end went away");
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write("x", &error));
    EXPECT_TRUE(error.startsWith("WriteFile function failed (error code: ")) << error.toStdString();
}

TEST(SystemSerialPortOnPty, AWriteThatMeetsTheHangUpReportsTheLossAtOnce)
{
    auto pty = std::make_unique<sim::PseudoTerminal>();
    ASSERT_TRUE(pty->open());
    SystemSerialPort port;
    QString error;
    ASSERT_TRUE(port.open(pty->slavePath(), 9600, &error));
    ASSERT_TRUE(port.write("*", &error)) << error.toStdString();
    int lostCount = 0;
    QObject::connect(&port, &SerialPort::lost, [&] { ++lostCount; });
    const QString device = ports::devicePath(pty->slavePath());
    pty.reset();
    // No event has run yet: the write itself meets the hang-up, closes the port and says so.
    EXPECT_FALSE(port.write("0", &error));
    EXPECT_EQ(error, device + " was unplugged or its other end went away");
    EXPECT_EQ(lostCount, 1);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write("1", &error));
    EXPECT_TRUE(error.startsWith("WriteFile function failed (error code: ")) << error.toStdString();
    QTest::qWait(100);
    EXPECT_EQ(lostCount, 1);
}

/// The engine's hints on a real pty: gathered and paused bytes are signalled later, but never
/// held back from read().
static void checkGatheringAndPause(SerialPort& port)
{
    sim::PseudoTerminal pty;
    ASSERT_TRUE(pty.open());
    QString error;
    ASSERT_TRUE(port.open(pty.slavePath(), 9600, &error)) << error.toStdString();
    int signalled = 0;
    QObject::connect(&port, &SerialPort::received, [&] { ++signalled; });

    // Counted: nothing is signalled short of the count, read() still has what came.
    port.setReadGathering(5);
    ASSERT_TRUE(pty.write("*01"));
    QTest::qWait(60);
    EXPECT_EQ(signalled, 0);
    EXPECT_EQ(port.read(64), "*01");
    ASSERT_TRUE(pty.write(":E4,0"));
    EXPECT_TRUE(waitFor([&] { return signalled > 0; }, 1000));
    EXPECT_EQ(port.read(64), ":E4,0");

    // Paused: not even a whole reply is signalled; read() fetches it, resuming signals again.
    port.setReadGathering(1);
    port.pauseReceiving(true);
    signalled = 0;
    ASSERT_TRUE(pty.write("3=00\r\n"));
    QTest::qWait(60);
    EXPECT_EQ(signalled, 0);
    EXPECT_EQ(port.read(4), "3=00");
    EXPECT_EQ(signalled, 0) << "a read while paused watches the port again";
    EXPECT_EQ(port.read(64), "\r\n");
    port.pauseReceiving(false);
    ASSERT_TRUE(pty.write("*"));
    EXPECT_TRUE(waitFor([&] { return signalled > 0; }, 1000));
    EXPECT_EQ(port.read(64), "*");

    // A new open starts over: every byte is signalled again.
    port.setReadGathering(10);
    port.pauseReceiving(true);
    ASSERT_TRUE(port.open(pty.slavePath(), 9600, &error)) << error.toStdString();
    signalled = 0;
    ASSERT_TRUE(pty.write("*"));
    EXPECT_TRUE(waitFor([&] { return signalled > 0; }, 1000));
    EXPECT_EQ(port.read(64), "*");
}

TEST(SystemSerialPortOnPty, GatheredAndPausedBytesAreSignalledLaterButNeverHeldFromRead)
{
    SystemSerialPort port;
    checkGatheringAndPause(port);
}

// The programs open their ports through the factory: the hints must get through it.
TEST(SystemSerialPortOnPty, TheFactorysPortPassesTheHintsOn)
{
    const std::unique_ptr<SerialPort> port = makeSerialPort();
    checkGatheringAndPause(*port);
}

TEST(ErrorText, WriteAndOpenTextsCarryTheCode)
{
    EXPECT_EQ(writeErrorText(5), QStringLiteral("WriteFile function failed (error code: 5: ") +
                                     QString::fromLocal8Bit(strerror(5)) + ")");
    // The doctor's advice follows the code; a port nobody holds (it does not even exist) says so.
    EXPECT_EQ(openErrorText(EBUSY, "/dev/telvora-no-such-port"),
              "Unable to open com port" + systemErrorSuffix(EBUSY) +
                  "\nAnother program holds /dev/telvora-no-such-port. Close it and try again.");
    EXPECT_EQ(openErrorText(EBUSY, ""), "Unable to open com port" + systemErrorSuffix(EBUSY)) << "nothing picked";
}
