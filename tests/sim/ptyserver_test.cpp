#include "port/systemserialport.h"
#include "protocol/frame.h"
#include "sim/ptyserver.h"
#include "tests/support/waitfor.h"
#include "windowcore/devicelink.h"
#include "windowcore/replywait.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSocketNotifier>

#include <gtest/gtest.h>

#include <utility>

#include <deque>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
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

TEST_F(PtyServerTest, AnEchoingLineHandsTheCommandBackBeforeTheReply)
{
    QBuffer log;
    log.open(QIODevice::ReadWrite);
    server.setLog(&log);
    server.setEcho(true);
    EXPECT_EQ(ask("*01:1,00=00\r\n"), QStringList({"*01:E1,00=00"}));
    settle(20);
    // The echo is logged as the bytes came, so a command read in two chunks is two entries.
    QStringList dirs;
    QString echoed;
    for (const QJsonObject& line : logLines(log)) {
        if (line.value("dir").toString() == QLatin1String("echo")) {
            echoed += line.value("text").toString();
            continue;
        }
        if (!echoed.isEmpty())
            dirs << QStringLiteral("echo ") + std::exchange(echoed, QString()).trimmed();
        dirs << line.value("dir").toString() + " " + line.value("text").toString().trimmed();
    }
    EXPECT_EQ(dirs, QStringList({"echo *01:1,00=00", "rx *01:1,00=00", "tx *01:E1,00=00"}));
    // The link (echo auto) took the echo off: the dispatcher heard the reply alone.
    EXPECT_EQ(heard, QStringList({"*01:E1,00=00"}));
    server.setEcho(false);
    log.buffer().clear();
    log.seek(0);
    EXPECT_EQ(ask("*01:1,00=00\r\n"), QStringList({"*01:E1,00=00"}));
    settle(20);
    EXPECT_EQ(logLines(log).size(), 2) << "no echo once it is off";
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

TEST_F(PtyServerTest, ACommandSentAsTheCrArrivesIsHeardWhileTheLfGoesOut)
{
    // The programs send their next command the moment a reply's CR is in; on a paced line the
    // LF is still a character time away then.
    server.setWirePacing(1200);
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(ask("*01:1,00=00\r\n").size(), 1) << "round " << round;
    EXPECT_EQ(server.bus().station(0).droppedWhileBusy, 0);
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

namespace {

// Modules 01 and 05 at 9600 bit/s and 17 at 19200 on one line, as
// --module 01 --module 05 --module 17@19200, and a program at the other end.
class LineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [id, baud] : {std::pair{0x01, 3}, {0x05, 3}, {0x17, 4}}) {
            Configuration c;
            c.idCode = quint8(id);
            c.baudIndex = quint8(baud);
            modules.emplace_back().setConfiguration(c);
        }
        server = std::make_unique<PtyServer>(QList<Module*>{&modules[0], &modules[1], &modules[2]});
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
        link.setDispatcher([this](const QString& text) {
            heard << text;
            done = 1;
        });
    }

    void openAt(qint32 rate)
    {
        link.close();
        QString error;
        ASSERT_TRUE(link.open(server->slavePath(), rate, &error)) << error.toStdString();
    }

    // Whatever comes back within the wait; a silent line waits it out.
    QStringList ask(const QString& frame, int waitMs = 300)
    {
        heard.clear();
        done = 0;
        QString error;
        EXPECT_TRUE(link.SendFrame(frame, &error)) << error.toStdString();
        ReplyWait wait(control, waitMs);
        wait.run(done);
        return heard;
    }

    // A program's raw end of the line at `rate`, for writing floods.
    int openRaw(speed_t rate, bool blocking)
    {
        const int fd = ::open(server->slavePath().toLocal8Bit().constData(),
                              O_RDWR | O_NOCTTY | (blocking ? 0 : O_NONBLOCK));
        EXPECT_GE(fd, 0);
        struct termios tio {};
        ::tcgetattr(fd, &tio);
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, rate);
        ::cfsetospeed(&tio, rate);
        ::tcsetattr(fd, TCSANOW, &tio);
        return fd;
    }

    std::deque<Module> modules;
    std::unique_ptr<PtyServer> server;
    DeviceLink link{std::make_unique<SystemSerialPort>()};
    WaitControl control;
    QStringList heard;
    quint8 done = 0;
};

} // namespace

TEST_F(LineTest, EachModuleAnswersItsAddressOnlyAtItsRate)
{
    QBuffer log;
    log.open(QIODevice::ReadWrite);
    server->setLog(&log);
    struct Case {
        qint32 rate;
        const char* frame;
        QStringList replies;
    };
    const Case cases[] = {
        {9600, "*01:1,00=00\r\n", {"*01:E1,00=00"}},
        {9600, "*05:1,00=00\r\n", {"*05:E1,00=00"}},
        {9600, "*17:1,00=00\r\n", {}},
        {19200, "*01:1,00=00\r\n", {}},
        {19200, "*05:1,00=00\r\n", {}},
        {19200, "*17:1,00=00\r\n", {"*17:E1,00=00"}},
    };
    for (const Case& c : cases) {
        if (server->lineRate() != c.rate)
            openAt(c.rate);
        ASSERT_EQ(server->lineRate(), c.rate); // what the master reports of the program's settings
        EXPECT_EQ(ask(c.frame), c.replies) << c.rate << " " << c.frame;
    }
    // The log names the module that answered and the rate each command came at.
    QStringList lines;
    for (const QJsonObject& o : logLines(log))
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(o.value("dir").toString(), o.value("text").toString(), o.value("module").toString())
                     .arg(o.value("rate").toInt());
    EXPECT_EQ(lines, QStringList({"rx *01:1,00=00  9600", "tx *01:E1,00=00 01 0", "rx *05:1,00=00  9600",
                                  "tx *05:E1,00=00 05 0", "rx *17:1,00=00  9600", "rx *01:1,00=00  19200",
                                  "rx *05:1,00=00  19200", "rx *17:1,00=00  19200", "tx *17:E1,00=00 17 0"}));
}

TEST_F(LineTest, AModuleInSetupModeTakesEveryFrameAtTheSetupRate)
{
    modules[2].setMode(Mode::Setup);
    openAt(module::kSetupLineRate);
    EXPECT_EQ(ask("*02:0,00=00\r\n"), QStringList({"*??:E02,00=17"}));
    EXPECT_EQ(ask("*03:0,00=00\r\n"), QStringList({"*??:E03,00=04"})); // stored 19200, heard at 9600
    // A frame meant for run-mode 05 is a register write to the module in setup mode.
    EXPECT_EQ(ask("*05:1,3C=00\r\n"), QStringList({"*??:E05,00=3C"}));
    EXPECT_EQ(modules[2].configuration().direction[1], 0x3C);
    EXPECT_EQ(modules[1].configuration().direction[1], 0x00);

    openAt(19200); // its stored rate: nobody listens there now
    EXPECT_EQ(ask("*02:0,00=00\r\n"), QStringList());
    EXPECT_EQ(ask("*17:1,00=00\r\n"), QStringList());
}

TEST_F(LineTest, AWrittenIdCodeAndRateTakeEffectAtPowerOn)
{
    modules[2].setMode(Mode::Setup);
    openAt(module::kSetupLineRate);
    EXPECT_EQ(ask("*02:1,21=00\r\n"), QStringList({"*??:E02,00=21"}));
    EXPECT_EQ(ask("*03:1,03=00\r\n"), QStringList({"*??:E03,00=03"})); // 9600
    EXPECT_EQ(ask("*21:1,00=00\r\n"), QStringList()); // still the register protocol: no register 21

    modules[2].setMode(Mode::Run); // the jumper back: a power-on
    EXPECT_EQ(ask("*21:1,00=00\r\n"), QStringList({"*21:E1,00=00"}));
    EXPECT_EQ(ask("*17:1,00=00\r\n"), QStringList());
    openAt(19200);
    EXPECT_EQ(ask("*21:1,00=00\r\n"), QStringList());
}

TEST_F(LineTest, AutoPacingFollowsTheProgramsRate)
{
    QBuffer log;
    log.open(QIODevice::ReadWrite);
    server->setLog(&log);
    server->setWirePacingFollowsLine();
    Configuration slow = modules[1].configuration();
    slow.baudIndex = 0; // 1200 bit/s: 13 bytes in and 14 out take 225 ms
    modules[1].setConfiguration(slow);
    openAt(1200);
    EXPECT_EQ(ask("*05:1,00=00\r\n", 2000), QStringList({"*05:E1,00=00"}));
    ReplyWait(control, 50).run(done); // the LF goes out a character after the CR
    const QList<QJsonObject> lines = logLines(log);
    ASSERT_EQ(lines.size(), 2);
    // rx is logged at the CR, tx once the LF is out
    EXPECT_GE(lines[1].value("t_us").toInteger() - lines[0].value("t_us").toInteger(),
              lineTimeUs(13 + 14 - 2, 1200));
    openAt(9600);
    EXPECT_EQ(server->wirePacing(), 9600);
}

TEST_F(LineTest, AFloodKeepsOneReplyPerModuleAndTheBuffersBounded)
{
    server->faults(0).delayMs = 20; // 01 stays busy long enough to miss commands
    constexpr int kRounds = 3000;
    const QByteArray round = "*01:4,07=00\r\n*05:1,00=00\r\n*17:1,00=00\r\n#garbage-without-end";
    qint64 framesHeard = 0;
    int mostQueued = 0;
    qsizetype mostSteps = 0, mostBuffered = 0;
    QObject::connect(server.get(), &PtyServer::frameReceived, [&] {
        ++framesHeard;
        for (int i = 0; i < server->moduleCount(); ++i)
            mostQueued = qMax(mostQueued, server->queuedReplies(i));
        mostSteps = qMax(mostSteps, server->queuedSteps());
        mostBuffered = qMax(mostBuffered, server->receiveBufferSize());
    });
    QMap<QByteArray, int> answered;
    QObject::connect(server.get(), &PtyServer::replySent,
                     [&](const QByteArray& reply) { ++answered[reply.left(3)]; });

    const int fd = openRaw(B9600, true);
    std::thread program([&] {
        QByteArray all;
        for (int i = 0; i < kRounds; ++i)
            all += round;
        for (qsizetype done = 0; done < all.size();) {
            const ssize_t n = ::write(fd, all.constData() + done, size_t(all.size() - done));
            if (n <= 0 && errno != EINTR)
                return;
            done += qMax<ssize_t>(n, 0);
        }
    });
    // The garbage runs into the next frame's start mark: three frames a round.
    const bool allHeard = telvora::testing::waitFor([&] { return framesHeard == 3 * kRounds; }, 60000);
    program.join();
    ASSERT_TRUE(allHeard) << framesHeard;
    ASSERT_TRUE(telvora::testing::waitFor([&] { return server->queuedSteps() == 0; }));
    ::close(fd);

    EXPECT_EQ(mostQueued, 1);
    EXPECT_LE(mostSteps, server->moduleCount()); // one write per reply without pacing or faults
    EXPECT_LE(mostBuffered, PtyServer::kMaxFrame);
    // Every command for a module at the line's rate was answered or missed while it was busy.
    const Bus& bus = server->bus();
    EXPECT_EQ(answered.value("*01") + bus.station(0).droppedWhileBusy, kRounds);
    EXPECT_EQ(answered.value("*05") + bus.station(1).droppedWhileBusy, kRounds);
    EXPECT_GT(bus.station(0).droppedWhileBusy, 0);
    EXPECT_EQ(answered.value("*17") + bus.station(2).droppedWhileBusy, 0); // 19200: it heard nothing
    EXPECT_EQ(modules[0].outputLatch(0), 0xBF);
}

TEST_F(LineTest, AFloodLeavesTheOtherNotifiersTheirTurn)
{
    // Standard input and signals reach the simulator through notifiers like this one.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    QSocketNotifier other(pair[0], QSocketNotifier::Read);
    qint64 framesHeard = 0, heardWhenServed = -1;
    QObject::connect(&other, &QSocketNotifier::activated, [&] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(pair[0], &c, 1);
        if (heardWhenServed < 0)
            heardWhenServed = framesHeard;
    });
    QObject::connect(server.get(), &PtyServer::frameReceived, [&] {
        if (++framesHeard == 1) // the other notifier has work from the first frame on
            [[maybe_unused]]
            const ssize_t n = ::write(pair[1], "x", 1);
    });

    // More than the pty takes in one read, all on the line before the loop runs.
    const int fd = openRaw(B9600, false);
    constexpr int kFrames = 900;
    QByteArray flood;
    for (int i = 0; i < kFrames; ++i)
        flood += "*05:1,00=00\r\n";
    ASSERT_EQ(::write(fd, flood.constData(), size_t(flood.size())), flood.size());
    ASSERT_TRUE(telvora::testing::waitFor([&] { return framesHeard == kFrames; }));
    ::close(fd);
    ::close(pair[0]);
    ::close(pair[1]);
    ASSERT_GE(heardWhenServed, 1);
    EXPECT_LE(heardWhenServed, 2 * PtyServer::kReadChunk / 13 + 1); // served while the flood still waited
}
