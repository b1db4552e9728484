// The engine against a stand-in that keeps stale bytes, answers late, in batches and wrongly.
#include "engine/engine.h"
#include "engine/modulestate.h"
#include "port/systemserialport.h"
#include "sim/pseudoterminal.h"
#include "tests/support/standin.h"
#include "tests/support/waitfor.h"
#include "traffic/traffic.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::engine;
using telvora::testing::StandIn;

namespace {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_engine = std::make_unique<Engine>(m_line.makePort());
        m_recorder.setProtocol(traffic::Protocol::Monitor);
        m_engine->setRecorder(&m_recorder);
        m_engine->setRestMarginMs(30);
        QString error;
        ASSERT_TRUE(m_engine->open(QStringLiteral("line"), 9600, &error)) << qPrintable(error);
    }

    /// Runs `request` to its end.
    Result ask(Request request, int patienceMs = 150)
    {
        request.patienceMs = patienceMs;
        std::optional<Result> result;
        m_engine->submit(request, [&](const Result& r) { result = r; });
        EXPECT_TRUE(telvora::testing::waitFor([&] { return result.has_value(); }, 5000));
        return result.value_or(Result{});
    }

    /// The recorder's entries as "kind dir text".
    QStringList recorded() const
    {
        QStringList out;
        for (qsizetype i = 0; i < m_recorder.size(); ++i) {
            const traffic::Entry& e = m_recorder.at(i);
            out << traffic::kindName(e.kind) + (e.sent ? " tx " : " rx ") + traffic::visibleText(e.text);
        }
        return out;
    }

    StandIn m_line;
    traffic::Recorder m_recorder;
    std::unique_ptr<Engine> m_engine;
};

} // namespace

TEST_F(EngineTest, OnlyTheExpectedReplyAnswers)
{
    struct Case {
        const char* name;
        QByteArray reply; // what the stand-in sends instead of the module's own reply
        Outcome outcome;
    };
    const Case cases[] = {
        {"the module's own reply", {}, Outcome::Answered},
        {"another module", "*02:E4,03=00\r\n", Outcome::TimedOut},
        {"another operation", "*01:E2,03=00\r\n", Outcome::TimedOut},
        {"another line", "*01:E4,04=00\r\n", Outcome::TimedOut},
        {"too long", "*01:E4,03=000\r\n", Outcome::TimedOut},
        {"no reply mark", "*01:X4,03=00\r\n", Outcome::TimedOut},
        {"a setup reply", "*??:E04,00=00\r\n", Outcome::TimedOut},
    };
    for (const Case& c : cases) {
        m_line.rewrite = [&c](const QByteArray&, const QByteArray& own) {
            return c.reply.isEmpty() ? own : c.reply;
        };
        const Result r = ask(monitorRequest(1, module::kOpWriteOutput, 3, 0), 60);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.sent, "*01:4,03=00") << c.name;
        EXPECT_EQ(r.thrownAway, c.outcome == Outcome::Answered ? 0 : 1) << c.name;
        if (c.outcome == Outcome::Answered) {
            EXPECT_EQ(r.reply, "*01:E4,03=00") << c.name;
        } else {
            EXPECT_TRUE(r.reply.isEmpty()) << c.name;
            // The wrong reply is recorded as thrown away, then the time-out.
            EXPECT_EQ(
                recorded().mid(recorded().size() - 2),
                (QStringList{"dropped rx " + traffic::visibleText(QString::fromLatin1(c.reply).trimmed()),
                             "timeout rx "}))
                << c.name;
        }
    }
}

TEST_F(EngineTest, StaleRepliesNeverAnswer)
{
    // A reply left on the line by another program, then a wrong level: neither is the answer.
    m_line.stale = "*01:E0,00=TELVORA RIO40 V1.00\r\n*01:E1,00=00\r";
    m_line.delayMs = 20;
    Result r = ask(monitorRequest(1, module::kOpStatus));
    ASSERT_EQ(r.outcome, Outcome::Answered);
    EXPECT_EQ(r.reply, "*01:E1,00=00");
    // Bytes that arrive while nothing is asked are thrown away before the next command.
    m_line.port()->feed("*01:E4,03=01\r\n");
    r = ask(monitorRequest(1, module::kOpWriteOutput, 3, 0));
    ASSERT_EQ(r.outcome, Outcome::Answered);
    EXPECT_EQ(r.reply, "*01:E4,03=00");
    const QStringList log = recorded();
    EXPECT_TRUE(log.contains("dropped rx *01:E4,03=01")) << qPrintable(log.join('\n'));
    EXPECT_TRUE(log.contains("dropped rx *01:E0,00=TELVORA RIO40 V1.00")) << qPrintable(log.join('\n'));
}

TEST_F(EngineTest, TimeOutsFromLineTime)
{
    // At 9600 bit/s a 12-character reply and CR LF take 14.6 ms on the wire; the margin is 30 ms.
    struct Case {
        const char* name;
        int delayMs;
        int batchBytes;
        int batchGapMs;
        int patienceMs;
        Outcome outcome;
    };
    const Case cases[] = {
        {"at once", 0, 0, 0, 100, Outcome::Answered},
        {"late, within the patience", 80, 0, 0, 150, Outcome::Answered},
        {"later than the patience", 200, 0, 0, 60, Outcome::TimedOut},
        {"in batches of an adapter", 10, 4, 8, 100, Outcome::Answered},
        {"the rest far slower than its line time", 10, 4, 60, 40, Outcome::TimedOut},
    };
    for (const Case& c : cases) {
        m_line.delayMs = c.delayMs;
        m_line.batchBytes = c.batchBytes;
        m_line.batchGapMs = c.batchGapMs;
        EXPECT_EQ(ask(monitorRequest(1, module::kOpStatus), c.patienceMs).outcome, c.outcome) << c.name;
        // Let a late reply go by before the next case.
        QTest::qWait(c.delayMs + 4 * c.batchGapMs + 20);
    }
}

TEST_F(EngineTest, ALateReplyAnswersNothingLater)
{
    m_line.delayMs = 120;
    EXPECT_EQ(ask(monitorRequest(1, module::kOpStatus), 40).outcome, Outcome::TimedOut);
    // The status reply arrives while the output read waits: thrown away, the read is answered.
    m_line.delayMs = 150;
    const Result r = ask(monitorRequest(1, module::kOpReadOutput, module::kAllLines), 300);
    ASSERT_EQ(r.outcome, Outcome::Answered);
    EXPECT_EQ(r.reply, "*01:E3,99=FFFFFFFFFF");
    EXPECT_TRUE(recorded().contains("dropped rx *01:E1,00=00")) << qPrintable(recorded().join('\n'));
}

TEST_F(EngineTest, EveryFrameThrownAwayIsSignalledWithItsText)
{
    QSignalSpy dropped(m_engine.get(), &Engine::dropped);
    // Stale bytes: a frame, then noise that is no frame; then another module's reply.
    m_line.stale = "*05:E0,00=TELVORA RIO40 V1.00\r\n\x07\x7f";
    m_line.rewrite = [](const QByteArray& frame, const QByteArray& own) {
        return frame.startsWith("*01:1") ? QByteArray("*02:E1,00=00\r\n") + own : own;
    };
    ASSERT_EQ(ask(monitorRequest(1, module::kOpStatus)).outcome, Outcome::Answered);
    // A reply too late for its request arrives while the next one waits.
    m_line.rewrite = nullptr;
    m_line.delayMs = 80;
    EXPECT_EQ(ask(monitorRequest(1, module::kOpBios), 30).outcome, Outcome::TimedOut);
    m_line.delayMs = 60;
    ASSERT_EQ(ask(monitorRequest(1, module::kOpStatus), 200).outcome, Outcome::Answered);

    QStringList texts;
    for (const QVariantList& args : dropped)
        texts << args.at(0).toString();
    EXPECT_EQ(texts, (QStringList{"*05:E0,00=TELVORA RIO40 V1.00", "*02:E1,00=00",
                                  "*01:E0,00=TELVORA RIO40 V1.00"}));
}

TEST_F(EngineTest, CancelEndsARequestAndItsLateReplyIsDropped)
{
    m_line.delayMs = 60;
    const auto request = [](int operation, int parameter = 0, int value = 0) {
        Request r = monitorRequest(1, operation, parameter, value);
        r.patienceMs = 100;
        return r;
    };
    std::vector<Outcome> outcomes;
    QStringList replies;
    const quint64 first =
        m_engine->submit(request(module::kOpStatus), [&](const Result& r) { outcomes.push_back(r.outcome); });
    const quint64 queued =
        m_engine->submit(request(module::kOpBios), [&](const Result& r) { outcomes.push_back(r.outcome); });
    m_engine->submit(request(module::kOpWriteOutput, 3, 0), [&](const Result& r) {
        outcomes.push_back(r.outcome);
        replies << r.reply;
    });
    ASSERT_TRUE(telvora::testing::waitFor([&] { return m_line.heard.size() == 1; }, 2000));
    m_engine->cancel(first);
    m_engine->cancel(queued);
    EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::Cancelled, Outcome::Cancelled}));
    ASSERT_TRUE(telvora::testing::waitFor([&] { return outcomes.size() == 3; }, 5000));
    EXPECT_EQ(outcomes.back(), Outcome::Answered);
    EXPECT_EQ(replies, QStringList{"*01:E4,03=00"});
    // The queued BIOS read was never sent; the status reply came while the line drained.
    EXPECT_EQ(m_line.heard, (QStringList{"*01:1,00=00", "*01:4,03=00"}));
    EXPECT_TRUE(recorded().contains("dropped rx *01:E1,00=00")) << qPrintable(recorded().join('\n'));
}

TEST_F(EngineTest, ALostPortEndsEveryRequest)
{
    m_line.delayMs = 100;
    std::vector<Outcome> outcomes;
    QSignalSpy lost(m_engine.get(), &Engine::lost);
    for (int op : {module::kOpBios, module::kOpStatus})
        m_engine->submit(monitorRequest(1, op), [&](const Result& r) { outcomes.push_back(r.outcome); });
    ASSERT_TRUE(telvora::testing::waitFor([&] { return m_line.heard.size() == 1; }, 2000));
    m_line.port()->unplug(QStringLiteral("Input/output error"));
    EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::PortFailed, Outcome::PortFailed}));
    ASSERT_EQ(lost.size(), 1);
    EXPECT_EQ(lost[0][0].toString(), "Connection to line lost: Input/output error");
}

TEST(EngineConnecting, ARequestWaitsForThePortToBeReadyAndItsTimeStartsWhenItLeaves)
{
    StandIn line;
    auto port = line.makePort();
    auto* fake = static_cast<telvora::testing::FakeSerialPort*>(port.get());
    fake->setConnectsFirst(true);
    Engine engine(std::move(port));
    traffic::Recorder recorder;
    engine.setRecorder(&recorder);
    QString error;
    ASSERT_TRUE(engine.open(QStringLiteral("gw"), 9600, &error));

    // Connected after three times the patience: the request still gets its whole time.
    std::optional<Result> answered;
    Request r = monitorRequest(1, module::kOpStatus);
    r.patienceMs = 50;
    engine.submit(r, [&](const Result& res) { answered = res; });
    QTest::qWait(150);
    EXPECT_FALSE(answered.has_value());
    EXPECT_TRUE(fake->writes().isEmpty());
    EXPECT_EQ(recorder.size(), 0) << "nothing is recorded as sent before it left";
    fake->connected();
    ASSERT_TRUE(telvora::testing::waitFor([&] { return answered.has_value(); }, 2000));
    EXPECT_EQ(answered->outcome, Outcome::Answered);

    // Cancelled while connecting: nothing goes out, the next request does once ready.
    engine.close();
    ASSERT_TRUE(engine.open(QStringLiteral("gw"), 9600, &error));
    fake->clearWrites();
    std::vector<Outcome> outcomes;
    const quint64 first = engine.submit(r, [&](const Result& res) { outcomes.push_back(res.outcome); });
    engine.submit(r, [&](const Result& res) { outcomes.push_back(res.outcome); });
    QTest::qWait(20);
    engine.cancel(first);
    EXPECT_EQ(outcomes, std::vector<Outcome>{Outcome::Cancelled});
    fake->connected();
    ASSERT_TRUE(telvora::testing::waitFor([&] { return outcomes.size() == 2; }, 2000));
    EXPECT_EQ(outcomes.back(), Outcome::Answered);
    EXPECT_EQ(fake->frames(), QStringList{"*01:1,00=00\r\n"}) << "the cancelled one never went out";

    // Never connected: the port's failure ends the request, and says nothing was lost.
    engine.close();
    ASSERT_TRUE(engine.open(QStringLiteral("gw"), 9600, &error));
    QSignalSpy lost(&engine, &Engine::lost);
    std::optional<Result> failed;
    engine.submit(r, [&](const Result& res) { failed = res; });
    QTest::qWait(20);
    fake->unplug(QStringLiteral("the gateway did not answer"));
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->outcome, Outcome::PortFailed);
    EXPECT_EQ(failed->error, "Could not connect to gw: the gateway did not answer");
    ASSERT_EQ(lost.size(), 1);
}

TEST_F(EngineTest, APortLostInsideTheWriteEndsEachRequestOnce)
{
    // The loss is reported from inside the write: the request on its way out is ended and
    // freed before the write returns, whatever the write then says.
    struct Case {
        const char* name;
        bool reportsWritten;
    };
    const Case cases[] = {
        {"the write fails as it loses the port", false},
        {"the bytes left, then the flush lost the port", true},
    };
    for (const Case& c : cases) {
        m_recorder.clear();
        QSignalSpy lost(m_engine.get(), &Engine::lost);
        std::vector<Outcome> outcomes;
        QStringList errors;
        m_line.port()->loseDuringWrite(1, c.reportsWritten);
        for (int op : {module::kOpBios, module::kOpStatus})
            m_engine->submit(monitorRequest(1, op, 0, 0), [&](const Result& r) {
                outcomes.push_back(r.outcome);
                errors << r.error;
            });
        ASSERT_TRUE(telvora::testing::waitFor([&] { return outcomes.size() == 2; }, 2000)) << c.name;
        // Past the request's whole time: a request left half-ended would time out now.
        QTest::qWait(300);
        EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::PortFailed, Outcome::PortFailed})) << c.name;
        EXPECT_EQ(errors, QStringList(2, "Connection to line lost: device gone during the write")) << c.name;
        EXPECT_EQ(lost.size(), 1) << c.name;
        EXPECT_TRUE(m_engine->idle()) << c.name;
        EXPECT_FALSE(recorded().join('\n').contains("sent tx")) << c.name << qPrintable(recorded().join('\n'));
        // The line opened again serves as before.
        QString error;
        ASSERT_TRUE(m_engine->open(QStringLiteral("line"), 9600, &error)) << c.name;
        EXPECT_EQ(ask(monitorRequest(1, module::kOpStatus)).outcome, Outcome::Answered) << c.name;
    }
}

TEST(EngineOnTty, AFarEndGoneAtTheWriteEndsTheRequestOnce)
{
    auto pty = std::make_unique<sim::PseudoTerminal>();
    ASSERT_TRUE(pty->open());
    Engine engine(std::make_unique<SystemSerialPort>());
    QString error;
    ASSERT_TRUE(engine.open(pty->slavePath(), 9600, &error)) << error.toStdString();
    QSignalSpy lost(&engine, &Engine::lost);
    std::vector<Outcome> outcomes;
    Request request = monitorRequest(1, module::kOpStatus);
    request.patienceMs = 50;
    engine.submit(request, [&](const Result& r) { outcomes.push_back(r.outcome); });
    // Gone before the event loop runs again: the engine's write meets the hang-up, and the
    // flush behind it closes the port and reports it lost.
    pty.reset();
    ASSERT_TRUE(telvora::testing::waitFor([&] { return !outcomes.empty(); }, 2000));
    QTest::qWait(200);
    EXPECT_EQ(outcomes, std::vector<Outcome>{Outcome::PortFailed});
    EXPECT_EQ(lost.size(), 1);
    EXPECT_TRUE(engine.idle());
}

TEST_F(EngineTest, ASecondDifferentReplyWithinTheMarginIsAskedAgain)
{
    m_engine->setConfirmReplies(true);
    const QByteArray high = "*01:E3,99=FFFFFFFFFF\r\n";
    const QByteArray low = "*01:E3,99=FBFFFFFFFF\r\n";
    struct Case {
        const char* name;
        int lateEarlier;  // commands that first get the earlier reply to the same command
        QByteArray reply; // instead of the module's own; empty: its own
        Outcome outcome;
        const char* answer;
        QStringList disagreeing;
        int asked; // times the read went out
    };
    const Case cases[] = {
        {"the earlier reply comes late, just before the true one", 1, {}, Outcome::Answered,
         "*01:E3,99=FBFFFFFFFF", {}, 2},
        {"the same reply twice", 0, low + low, Outcome::Answered, "*01:E3,99=FBFFFFFFFF", {}, 1},
        {"two replies each time", 0, high + low, Outcome::TimedOut, "",
         {"*01:E3,99=FFFFFFFFFF", "*01:E3,99=FBFFFFFFFF"}, 2},
    };
    const Request read = monitorRequest(1, module::kOpReadOutput, module::kAllLines);
    for (const Case& c : cases) {
        m_line.rewrite = nullptr;
        m_line.lateEarlier = 0;
        ASSERT_EQ(ask(monitorRequest(1, module::kOpWriteOutput, 3, 1)).outcome, Outcome::Answered) << c.name;
        ASSERT_EQ(ask(read).reply, "*01:E3,99=FFFFFFFFFF") << c.name;
        ASSERT_EQ(ask(monitorRequest(1, module::kOpWriteOutput, 3, 0)).outcome, Outcome::Answered) << c.name;
        m_line.heard.clear();
        m_line.lateEarlier = c.lateEarlier;
        if (!c.reply.isEmpty())
            m_line.rewrite = [&c](const QByteArray&, const QByteArray&) { return c.reply; };
        const Result r = ask(read);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.reply, c.answer) << c.name;
        EXPECT_EQ(r.disagreeing, c.disagreeing) << c.name;
        EXPECT_EQ(m_line.heard.count("*01:3,99=00"), c.asked) << c.name << qPrintable(m_line.heard.join(' '));
        QTest::qWait(50); // the last replies go by before the next case
    }
    // Without it the first reply that matches is taken: the earlier one.
    m_engine->setConfirmReplies(false);
    m_line.rewrite = nullptr;
    ask(monitorRequest(1, module::kOpWriteOutput, 3, 1));
    ask(read);
    ask(monitorRequest(1, module::kOpWriteOutput, 3, 0));
    m_line.lateEarlier = 1;
    EXPECT_EQ(ask(read).reply, "*01:E3,99=FFFFFFFFFF");
}

TEST_F(EngineTest, RequestsAtAnotherRateReopenTheLine)
{
    Request r = monitorRequest(1, module::kOpStatus);
    r.rate = 19200;
    ask(r);
    EXPECT_EQ(m_line.port()->baudRate(), 19200);
    EXPECT_EQ(m_line.port()->openCount(), 2);
    EXPECT_EQ(m_engine->rate(), 19200);
}

// On a real tty the engine leaves the port alone while a reply is coming and counts on the
// driver for its last bytes: whatever shape the reply arrives in, it must still be taken.
TEST(EngineOnTty, EveryShapeOfAPacedReplyIsTaken)
{
    using Pieces = std::vector<std::pair<int, QByteArray>>; // ms after the command, bytes
    const auto paced = [](const QByteArray& bytes, int fromMs) {
        Pieces out;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            out.push_back({fromMs + int(i), bytes.mid(i, 1)});
        return out;
    };
    const QByteArray own = "*01:E4,03=00\r\n";
    struct Case {
        const char* name;
        Pieces pieces;
    };
    const Case cases[] = {
        {"whole", {{2, own}}},
        {"a byte a millisecond", paced(own, 2)},
        {"a CR without its LF", paced("*01:E4,03=00\r", 2)},
        {"the first byte, then the rest", {{2, "*"}, {12, "01:E4,03=00\r\n"}}},
        {"a pause in the middle", {{2, "*01:E"}, {25, "4,03=00\r\n"}}},
        {"the rest a little late, without its LF", {{2, "*01:E4"}, {14, ",03=00\r"}}},
        {"the rest later than its line time, in pieces", {{2, "*01:E4"}, {30, ",03"}, {34, "=00\r"}, {36, "\n"}}},
        {"noise and another module's reply first", paced(QByteArray("\x01\xff*02:E4,03=00\r\n") + own, 2)},
        // Once replies came in pieces, each is held from its command on: one that starts after
        // the first look is still taken, whole or paced.
        {"a byte a millisecond, after its line time", paced(own, 60)},
        {"whole, after its line time", {{70, own}}},
    };
    sim::PseudoTerminal pty;
    ASSERT_TRUE(pty.open());
    Engine engine(std::make_unique<SystemSerialPort>());
    engine.setRestMarginMs(30);
    QString error;
    ASSERT_TRUE(engine.open(pty.slavePath(), 9600, &error)) << error.toStdString();
    for (const Case& c : cases) {
        Request request = monitorRequest(1, module::kOpWriteOutput, 3, 0);
        request.patienceMs = 500;
        std::optional<Result> result;
        engine.submit(request, [&](const Result& r) { result = r; });
        QByteArray command;
        for (int i = 0; i < 50 && !command.endsWith("\r\n"); ++i) {
            QCoreApplication::processEvents();
            command += pty.read(10);
        }
        ASSERT_EQ(command, request.frame.toLatin1()) << c.name;
        for (const auto& [ms, bytes] : c.pieces)
            QTimer::singleShot(ms, [&pty, bytes = bytes] { pty.write(bytes); });
        EXPECT_TRUE(telvora::testing::waitFor([&] { return result.has_value(); }, 3000)) << c.name;
        EXPECT_EQ(result.value_or(Result{}).outcome, Outcome::Answered) << c.name;
        EXPECT_EQ(result.value_or(Result{}).reply, "*01:E4,03=00") << c.name;
        QTest::qWait(50); // the last piece is out before the next case
    }
}

TEST(ModuleStateTest, LevelsReplies)
{
    struct Case {
        const char* reply;
        bool ok;
        std::array<quint8, 5> bytes;
    };
    const Case cases[] = {
        {"*01:E3,99=00FF0F12AB", true, {0x00, 0xFF, 0x0F, 0x12, 0xAB}},
        {"*01:E4,03=00", true, {0xFB, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"*01:E4,33=00", true, {0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"*01:E4,43=0F", true, {0xFF, 0xFF, 0x0F, 0xFF, 0xFF}},
        {"*01:E4,03=02", false, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"*01:E3,99=00FF0F12AZ", false, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"*01:E4,41=G0", false, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"*01:E4,50=00", false, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        std::array<quint8, 5> bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        Result r;
        r.outcome = Outcome::Answered;
        r.reply = QString::fromLatin1(c.reply);
        EXPECT_EQ(ModuleState::takeLevels(r, bytes), c.ok) << c.reply;
        EXPECT_EQ(bytes, c.bytes) << c.reply;
    }
}
