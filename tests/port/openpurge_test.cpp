// Input left on a port from before an open never reaches the program.
#include "port/systemserialport.h"
#include "sim/pseudoterminal.h"
#include "tests/support/waitfor.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace telvora;

TEST(SystemSerialPortOnPty, InputWaitingBeforeTheOpenIsDiscarded)
{
    sim::PseudoTerminal pty;
    QString error;
    ASSERT_TRUE(pty.open(&error)) << qPrintable(error);
    // Another program had the port open and left a reply unread.
    const int other = ::open(pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_TRUE(pty.write("*01:E1,00=00\r\n"));
    ::close(other);

    SystemSerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath(), 9600, &error)) << qPrintable(error);
    QTest::qWait(100);
    EXPECT_EQ(port.read(1024), QByteArray());

    ASSERT_TRUE(pty.write("*01:E4,03=00\r\n"));
    QByteArray got;
    EXPECT_TRUE(telvora::testing::waitFor([&] {
        got += port.read(1024);
        return got.size() >= 14;
    }));
    EXPECT_EQ(got, "*01:E4,03=00\r\n");
}
