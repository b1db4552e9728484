// The engine on a line whose adapter echoes what is sent, and the guard time between a reply
// and the next command.
#include "engine/engine.h"
#include "port/systemserialport.h"
#include "protocol/modulefacts.h"
#include "sim/ptyserver.h"
#include "tests/support/standin.h"
#include "tests/support/waitfor.h"
#include "traffic/traffic.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <optional>

using namespace telvora;
using namespace telvora::engine;

namespace {

/// Runs `request` to its end.
Result ask(Engine& engine, Request request)
{
    request.patienceMs = 150;
    std::optional<Result> result;
    engine.submit(request, [&](const Result& r) { result = r; });
    EXPECT_TRUE(telvora::testing::waitFor([&] { return result.has_value(); }, 5000));
    return result.value_or(Result{});
}

/// The recorder's kinds in order, "frame" split by direction: "tx", "rx", "echo", "dropped".
QStringList kinds(const traffic::Recorder& recorder)
{
    QStringList out;
    for (qsizetype i = 0; i < recorder.size(); ++i) {
        const traffic::Entry& e = recorder.at(i);
        out << (e.kind == traffic::Kind::Frame ? QString::fromLatin1(e.sent ? "tx" : "rx")
                                               : traffic::kindName(e.kind));
    }
    return out;
}

LineSettings echoSettings(EchoMode echo, int guardMs = 0)
{
    LineSettings s;
    s.echo = echo;
    s.guardMs = guardMs;
    return s;
}

struct EchoCase {
    const char* name;
    EchoMode mode;
    bool lineEchoes;
    int batchBytes;      ///< the stand-in hands echo and reply over in pieces this long (0: at once)
    const char* kinds;   ///< of two requests, joined by " "
    int thrownAway;      ///< by each request
    const char* noticed; ///< the start of the one notice; empty: none
};

const EchoCase kEchoCases[] = {
    {"auto on an echoing line", EchoMode::Auto, true, 0, "tx echo rx tx echo rx", 0,
     "line: the adapter echoes what is sent"},
    {"auto, the reply in the same pieces as the echo's end", EchoMode::Auto, true, 5, "tx echo rx tx echo rx",
     0, "line: the adapter echoes what is sent"},
    {"auto on a line without echo", EchoMode::Auto, false, 0, "tx rx tx rx", 0, ""},
    {"on, the echo expected", EchoMode::On, true, 0, "tx echo rx tx echo rx", 0, ""},
    {"on, but no echo comes", EchoMode::On, false, 0, "tx rx tx rx", 0,
     "line: a reply came without the echo of its command, but echo is on"},
    {"off: the echo is a foreign frame", EchoMode::Off, true, 0, "tx dropped rx tx dropped rx", 1, ""},
};

} // namespace

// A module that answers as soon as its command is in: the echo and the reply come back to
// back, in one piece or cut anywhere.
TEST(EngineEcho, TakenOffAndToldOnceOrDroppedAsTheModeSays)
{
    for (const EchoCase& c : kEchoCases) {
        SCOPED_TRACE(c.name);
        telvora::testing::StandIn line;
        line.batchBytes = c.batchBytes;
        line.batchGapMs = 2;
        if (c.lineEchoes)
            line.rewrite = [](const QByteArray& frame, const QByteArray& reply) { return frame + reply; };
        Engine engine(line.makePort());
        traffic::Recorder recorder;
        engine.setRecorder(&recorder);
        engine.setRestMarginMs(30);
        QStringList noticed;
        QObject::connect(&engine, &Engine::noticed, &engine, [&](const QString& text) { noticed << text; });
        line.port()->setLineSettings(echoSettings(c.mode));
        QString error;
        ASSERT_TRUE(engine.open(QStringLiteral("line"), 9600, &error)) << error.toStdString();
        for (int i = 0; i < 2; ++i) {
            const Result r = ask(engine, monitorRequest(1, module::kOpWriteOutput, 3, 0));
            EXPECT_EQ(r.outcome, Outcome::Answered);
            EXPECT_EQ(r.reply, "*01:E4,03=00");
            EXPECT_EQ(r.thrownAway, c.thrownAway);
        }
        EXPECT_EQ(kinds(recorder).join(QLatin1Char(' ')).toStdString(), c.kinds);
        ASSERT_EQ(noticed.size(), *c.noticed ? 1 : 0) << noticed.join(QLatin1Char('\n')).toStdString();
        if (*c.noticed) {
            EXPECT_TRUE(noticed.first().startsWith(QLatin1String(c.noticed)))
                << noticed.first().toStdString();
        }
    }
}

/// The simulator's line on a pseudo-terminal, its log kept.
class SimLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_log.open(QIODevice::ReadWrite);
        m_server.setLog(&m_log);
        QString error;
        ASSERT_TRUE(m_server.start(&error)) << error.toStdString();
    }

    /// The log's lines of `dir` ("rx", "tx", "echo"), their times in microseconds.
    QList<qint64> logged(const char* dir) const
    {
        QList<qint64> times;
        for (const QByteArray& line : m_log.data().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QLatin1String("dir")).toString() == QLatin1String(dir))
                times << qint64(o.value(QLatin1String("t_us")).toDouble());
        }
        return times;
    }

    sim::Module m_module;
    sim::PtyServer m_server{m_module};
    QBuffer m_log;
};

TEST_F(SimLine, TheSimulatorsEchoIsTakenOffOrDropped)
{
    m_module.powerOn();
    m_server.setEcho(true);
    for (const EchoCase& c : kEchoCases) {
        if (!c.lineEchoes || c.batchBytes > 0)
            continue;
        SCOPED_TRACE(c.name);
        auto port = std::make_unique<SystemSerialPort>();
        port->setLineSettings(echoSettings(c.mode));
        Engine engine(std::move(port));
        traffic::Recorder recorder;
        engine.setRecorder(&recorder);
        QString error;
        ASSERT_TRUE(engine.open(m_server.slavePath(), 9600, &error)) << error.toStdString();
        for (int i = 0; i < 2; ++i) {
            const Result r = ask(engine, monitorRequest(1, module::kOpStatus));
            EXPECT_EQ(r.outcome, Outcome::Answered);
            EXPECT_EQ(r.thrownAway, c.thrownAway);
        }
        EXPECT_EQ(kinds(recorder).join(QLatin1Char(' ')).toStdString(), c.kinds);
        engine.close();
    }
    EXPECT_EQ(logged("echo").size(), 6) << "the simulator echoed each command";
}

TEST_F(SimLine, TheGuardKeepsTheLineQuietAfterEachReply)
{
    m_module.powerOn();
    constexpr int kGuardMs = 40;
    auto port = std::make_unique<SystemSerialPort>();
    port->setLineSettings(echoSettings(EchoMode::Auto, kGuardMs));
    Engine engine(std::move(port));
    QString error;
    ASSERT_TRUE(engine.open(m_server.slavePath(), 9600, &error)) << error.toStdString();
    // Queued at once: only the guard spaces them.
    int answered = 0;
    for (int i = 0; i < 4; ++i)
        engine.submit(monitorRequest(1, module::kOpStatus),
                      [&](const Result& r) { answered += r.outcome == Outcome::Answered; });
    ASSERT_TRUE(telvora::testing::waitFor([&] { return answered == 4; }, 5000));
    // The simulator's clock: each command comes at least the guard after the reply before it.
    const QList<qint64> commands = logged("rx");
    const QList<qint64> replies = logged("tx");
    ASSERT_EQ(commands.size(), 4);
    ASSERT_EQ(replies.size(), 4);
    for (int i = 1; i < 4; ++i)
        EXPECT_GE(commands[i] - replies[i - 1], kGuardMs * 1000) << "command " << i;
}
