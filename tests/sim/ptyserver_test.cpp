#include "devicelink.h"
#include "frame.h"
#include "ptyserver.h"
#include "replywait.h"
#include "systemserialport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace telvora;
using namespace telvora::sim;

namespace {

// A program on the other end of the pty: the device link's real serial port and reply wait.
class PtyServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        // Accepts replies as the program for the module's mode would.
        link.setDispatcher([this](const QString& text) {
            heard << text;
            const bool ok =
                module.mode() == Mode::Run ? isMonitorReply(text, module.address()) : isSetupReply(text);
            if (ok) {
                replies << text;
                done = 1;
            }
        });
        ASSERT_TRUE(link.open(server.slavePath(), 9600, &error)) << error.toStdString();
    }

    // Sends one command and waits like the programs do; returns the reply texts that came.
    QStringList ask(const QString& frame, int waitMs = 2000)
    {
        replies.clear();
        heard.clear();
        done = 0;
        QString error;
        EXPECT_TRUE(link.SendFrame(frame, &error)) << error.toStdString();
        ReplyWait wait(control, waitMs);
        wait.run(done);
        return replies;
    }

    // Lets the event loop run for a while without a reply being expected.
    void settle(int ms)
    {
        quint8 never = 0;
        ReplyWait wait(control, ms);
        wait.run(never);
    }

    Module module;
    PtyServer server{module};
    DeviceLink link{std::make_unique<SystemSerialPort>()};
    WaitControl control;
    QStringList replies; // accepted
    QStringList heard;   // everything the assembler handed on
    quint8 done = 0;
};

QList<QJsonObject> logLines(const QBuffer& log)
{
    QList<QJsonObject> lines;
    for (const QByteArray& line : log.data().split('\n')) {
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    }
    return lines;
}

} // namespace

TEST_F(PtyServerTest, AnswersTheMonitorThroughTheSerialPortAndSurvivesReopening)
{
    EXPECT_EQ(ask("*01:0,00=00\r\n"), QStringList({"*01:E0,00=TELVORA RIO40 V1.00"}));
    EXPECT_EQ(ask("*01:4,07=00\r\n"), QStringList({"*01:E4,07=00"}));
    EXPECT_EQ(module.outputLatch(0), 0xBF); // line 7 is bit 6 of P0

    // The program closes the port and another opens it: the module is still there.
    link.close();
    settle(50);
    QString error;
    ASSERT_TRUE(link.open(server.slavePath(), 9600, &error)) << error.toStdString();
    EXPECT_EQ(ask("*01:3,99=00\r\n"), QStringList({"*01:E3,99=BFFFFFFFFF"}));
    EXPECT_EQ(ask("*02:1,00=00\r\n", 100), QStringList()); // another module's address
}

TEST_F(PtyServerTest, LogsEachFrameWithMonotonicTimes)
{
    QBuffer log;
    log.open(QIODevice::ReadWrite);
    server.setLog(&log);
    server.faults().noise = "#~";
    const qint64 before = PtyServer::monotonicUs();
    ASSERT_EQ(ask("*01:1,00=00\r\n").size(), 1);
    ASSERT_EQ(ask("*01:9,00=00\r\n").size(), 1);
    const QList<QJsonObject> lines = logLines(log);
    ASSERT_EQ(lines.size(), 6);
    const char* dirs[] = {"rx", "noise", "tx", "rx", "noise", "tx"};
    const char* texts[] = {"*01:1,00=00", "#~", "*01:E1,00=00", "*01:9,00=00", "#~", "*01:E9,00=FF"};
    qint64 last = before;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(lines[i].value("dir").toString(), dirs[i]) << i;
        EXPECT_EQ(lines[i].value("text").toString(), texts[i]) << i;
        const qint64 t = lines[i].value("t_us").toInteger();
        EXPECT_GE(t, last) << i;
        last = t;
    }
    EXPECT_LE(last, PtyServer::monotonicUs());
}

TEST_F(PtyServerTest, FaultSwitchesReachTheProgram)
{
    server.faults().wrongAddress = true;
    EXPECT_EQ(ask("*01:1,00=00\r\n", 150), QStringList()); // dropped by the reply check
    EXPECT_EQ(heard, QStringList({"*02:E1,00=00"}));
    server.faults().wrongAddress = false;

    server.faults().silent = true;
    EXPECT_EQ(ask("*01:4,01=00\r\n", 150), QStringList());
    EXPECT_EQ(module.outputLatch(0), 0xFF); // a silent module did not hear the command
    server.faults().silent = false;

    server.faults().splitPieces = 4;
    server.faults().splitGapMs = 5;
    server.faults().strayCr = true;
    server.faults().noise = defaultNoise();
    EXPECT_EQ(ask("*01:1,00=00\r\n"), QStringList({"*01:E1,00=00"}));
    settle(30); // the stray CR hands on nothing more
    EXPECT_EQ(heard, QStringList({"*01:E1,00=00"}));
}

TEST_F(PtyServerTest, DelayAndPacingHoldTheReplyBack)
{
    QBuffer log;
    log.open(QIODevice::ReadWrite);
    server.setLog(&log);
    server.faults().delayMs = 60;
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(ask("*01:1,00=00\r\n").size(), 1);
    EXPECT_GE(clock.elapsed(), 60);

    server.faults().delayMs = 0;
    server.setWirePacing(1200); // 13 bytes in, 14 out: 225 ms of line time
    ASSERT_EQ(ask("*01:1,00=00\r\n").size(), 1);
    settle(50); // the reply is logged once its LF is out, a character after the CR
    const QList<QJsonObject> lines = logLines(log);
    ASSERT_EQ(lines.size(), 4);
    const qint64 rx = lines[2].value("t_us").toInteger();
    const qint64 tx = lines[3].value("t_us").toInteger();
    EXPECT_GE(tx - rx, lineTimeUs(13 + 14, 1200) - lineTimeUs(2, 1200)); // rx is logged at the CR
}

TEST_F(PtyServerTest, RegisterWritesAreReportedOnce)
{
    module.setMode(Mode::Setup);
    int changes = 0;
    QObject::connect(&server, &PtyServer::configurationChanged, [&] { ++changes; });
    EXPECT_EQ(ask("*02:1,07=00\r\n"), QStringList({"*??:E02,00=07"}));
    EXPECT_EQ(ask("*02:0,00=00\r\n"), QStringList({"*??:E02,00=07"}));
    EXPECT_EQ(changes, 1);
}

TEST_F(PtyServerTest, GarbageOnTheLineDoesNotStopTheModule)
{
    QString error;
    QByteArray junk(300, 'x');
    junk += "\r\n*\r\n**01\x00\xff:1\r\n";
    ASSERT_TRUE(link.port().write(junk, &error));
    EXPECT_EQ(ask("*01:1,00=00\r\n"), QStringList({"*01:E1,00=00"}));
}

TEST_F(PtyServerTest, AReplyForAProgramThatHasGoneNeverReachesTheNextOne)
{
    server.faults().delayMs = 80;
    QString error;
    ASSERT_TRUE(link.SendFrame("*01:1,00=00\r\n", &error));
    link.close(); // before the reply is out
    settle(150);
    EXPECT_FALSE(server.hasListener());

    heard.clear();
    ASSERT_TRUE(link.open(server.slavePath(), 9600, &error)) << error.toStdString();
    settle(30);
    EXPECT_TRUE(server.hasListener());
    EXPECT_EQ(heard, QStringList()); // nothing left over on the line
    server.faults().delayMs = 0;
    EXPECT_EQ(ask("*01:9,00=00\r\n"), QStringList({"*01:E9,00=FF"}));
}

TEST_F(PtyServerTest, ExclusiveUseEndsWithTheProgramThatTookIt)
{
    link.close();
    // A program that ends without releasing exclusive use (as after a crash).
    const int fd = ::open(server.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
    ::close(fd);
    settle(30);

    const int probe =
        ::open(server.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY); // root may open anyway
    if (probe < 0) {
        ADD_FAILURE() << "the port stayed locked";
        return;
    }
    int exclusive = -1;
    ASSERT_EQ(::ioctl(probe, TIOCGEXCL, &exclusive), 0);
    ::close(probe);
    EXPECT_EQ(exclusive, 0);
}

TEST(PseudoTerminal, WriteGivesUpWhenNobodyDrainsTheSlave)
{
    sim::PseudoTerminal pty;
    ASSERT_TRUE(pty.open());
    const int slave = ::open(pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    struct termios tio {};
    ASSERT_EQ(::tcgetattr(slave, &tio), 0);
    ::cfmakeraw(&tio);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &tio), 0);
    // Far more than a pty buffers, with nobody reading: must return, not hang.
    EXPECT_FALSE(pty.write(QByteArray(1 << 20, 'x')));
    ::close(slave);
}
