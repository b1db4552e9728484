// The checkout of a simulated module with a scripted operator: the field is the simulator's
// loopbacks and the inputs the script moves.
#include "checkout/checkout.h"
#include "port/portfactory.h"
#include "sim/module.h"
#include "sim/ptyserver.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/waitfor.h"

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

using namespace telvora;
using namespace telvora::checkout;
using telvora::testing::waitFor;

namespace {

// SetUp replaces every upper-case PORT in this text with the path of the simulator's pty, so no
// tag or text here may contain that word. Only output 01 names a loopback, so it can be proven
// without the operator; 02, 22 and 23 need one. 23 has no normal level.
const char* const kSite = R"({"format": "telvora-site", "version": 1, "site": "Pump station 3",
 "modules": [{"port": "PORT", "id": "01", "name": "Cabinet A", "location": "Room 1.12", "lines": {
   "01": {"tag": "P-101 RUN", "text": "Pump 101 run command", "direction": "output", "loopback": "21"},
   "02": {"tag": "V-7 OPEN", "text": "Valve 7 open", "direction": "output"},
   "21": {"tag": "P-101 FB", "text": "Pump 101 running", "direction": "input", "normal": 1},
   "22": {"tag": "P-102 FB", "direction": "input", "normal": 1},
   "23": {"tag": "LS-5 HIGH", "direction": "input"}}}]})";

// The script's delays are multiples of this, so they keep their proportion to the polling when it
// changes. The 1500 ms input wait in options() is fixed and does not follow it.
constexpr int kPollMs = 15;

/// The operator: proceeds, answers outputs from a table, moves the input it is asked to
/// actuate (or the one the field wiring really leads to) low and back high.
class Script final : public Operator {
public:
    explicit Script(sim::Module& module) : m_module(module) {}

    // Set by run() before start(), because the callbacks dereference it. It points to a local of
    // run() and must not be used once run() has returned.
    Checkout* checkout = nullptr;
    // An output missing from this table is answered with Pass and an empty note.
    std::map<int, Answer> outputAnswers;
    std::map<int, Answer> inputAnswers; // instead of moving the input
    std::map<int, int> wiredTo; // input asked -> input that really moves
    std::set<int> deadInputs;   // nothing moves
    // Compared with the number of points just after one is added, so 0 and negative values never
    // pause.
    int pauseAfter = 0;         // pause once this many points are recorded
    int abortOnConfirm = 0;     // abort while this output is active
    bool proceedAfterCheck = true;
    // Three polls, 45 ms, let the polling go on between question and answer. With 0 the answer
    // still arrives through the event loop, not from inside confirmOutput.
    int answerDelayMs = 3 * kPollMs;

    std::vector<int> asked; // lines the checkout asked about, in order
    std::vector<PointRecord> points;
    std::vector<WiringFault> faults;
    // Stays empty if the checkout stops before it has reported the module check, which tests can
    // tell from an empty list of differences.
    std::optional<Record> checked;
    // Its presence is the signal run() waits for.
    std::optional<Record> end;
    QString error;
    quint8 latchWhileAsked = 0; // P0's latch while the last output was confirmed

    // Answers from inside the callback, so the checkout has to accept proceed() and abort() while
    // it is still reporting. The record is copied first, so a refused checkout can be examined as
    // well.
    void moduleChecked(const Record& record) override
    {
        checked = record;
        if (proceedAfterCheck)
            checkout->proceed();
        else
            checkout->abort();
    }
    // Reads the latch straight from the simulator rather than through the checkout, and before a
    // possible abort, so the value shows the output while it is active.
    void confirmOutput(const site::Line& line) override
    {
        asked.push_back(line.line);
        latchWhileAsked = m_module.outputLatch(0);
        // Returns after the abort so that no timer is left to answer a question that no longer
        // stands.
        if (abortOnConfirm == line.line) {
            checkout->abort();
            return;
        }
        // Looks the line up with count first, because operator[] would insert a default Answer for
        // a missing line instead of giving Pass.
        const Answer a = outputAnswers.count(line.line) ? outputAnswers[line.line] : Answer{Verdict::Pass, {}};
        QTimer::singleShot(answerDelayMs, [this, a] { checkout->answer(a); });
    }
    // A scripted answer comes before a dead input, and a dead input before movement. When the
    // input is moved no answer is sent: the checkout has to reach its verdict from the levels it
    // polls.
    void actuateInput(const site::Line& line) override
    {
        asked.push_back(line.line);
        if (inputAnswers.count(line.line)) {
            const Answer a = inputAnswers[line.line];
            QTimer::singleShot(answerDelayMs, [this, a] { checkout->answer(a); });
            return;
        }
        // Neither movement nor answer follows, so the point can end only through the checkout's
        // own input wait.
        if (deadInputs.count(line.line))
            return;
        // With 22 mapped to 23, a request for 22 moves 23 and leaves 22 at rest, as crossed wires
        // would.
        const int moved = wiredTo.count(line.line) ? wiredTo[line.line] : line.line;
        // Both timers start now: low after 45 ms and high after 225 ms. The level stays low for
        // about 12 polls, enough for polling to see both edges.
        QTimer::singleShot(3 * kPollMs, [this, moved] { m_module.setInputLevel(moved, false); });
        QTimer::singleShot(15 * kPollMs, [this, moved] { m_module.setInputLevel(moved, true); });
    }
    // The point is added before the comparison, so pauseAfter = 1 pauses on the first point, from
    // inside the callback.
    void recorded(const PointRecord& point) override
    {
        points.push_back(point);
        if (pauseAfter == int(points.size()))
            checkout->pause();
    }
    void wiringFault(const WiringFault& fault) override { faults.push_back(fault); }
    void ended(const Record& record, const QString& e) override
    {
        end = record;
        error = e;
    }

private:
    // Held by reference, so the module must outlive the script; the fixture's module does.
    sim::Module& m_module;
};

// Each test gets a new fixture with its own simulator, engine and directory. The tests that loop
// over cases share one fixture among them and therefore reset the field themselves.
class CheckoutTest : public ::testing::Test {
protected:
    // The order matters: the pty path exists only once the server has started, and both the site
    // file and the engine need it. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        m_server = std::make_unique<sim::PtyServer>(m_module);
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << qPrintable(error);
        ASSERT_TRUE(m_dir.isValid());
        m_site = site::fromJson(QByteArray(kSite).replace("PORT", m_server->slavePath().toUtf8()), &error);
        ASSERT_TRUE(m_site) << qPrintable(error);
        m_engine = std::make_unique<engine::Engine>(makeSerialPort());
        m_engine->setRecorder(&m_recorder);
        ASSERT_TRUE(m_engine->open(m_server->slavePath(), 9600, &error)) << qPrintable(error);
        // Wires the simulator as the site file describes it, 01 to 21, so a test that changes
        // nothing has a field without faults.
        m_module.setLoopback(1, 21);
    }

    Options options() const
    {
        Options o;
        o.replyMs = 400;
        o.pollMs = kPollMs;
        // The expected text "no change within 1.50 s" comes from this value; change both together.
        o.inputWaitMs = 1500;
        // Inside the fixture's temporary directory, so a later run in the same test can read what
        // an earlier one saved.
        o.progressPath = m_dir.filePath("progress.json");
        o.operatorName = "A. Tester";
        return o;
    }

    /// Runs a checkout to its end with `script`; the record it ended with.
    Record run(Script& script, std::optional<Record> resume = std::nullopt)
    {
        Checkout c(*m_engine, &m_recorder, *m_site, m_site->modules[0], script, options());
        script.checkout = &c;
        // Clears the end of an earlier run, which would otherwise satisfy the wait below at once.
        script.end.reset();
        c.start(resume);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. After a timeout the caller gets a default Record.
        EXPECT_TRUE(waitFor([&] { return script.end.has_value(); }, 15000));
        return script.end.value_or(Record{});
    }

    /// "01 pass", one per point, in the order recorded.
    static QStringList results(const Record& r)
    {
        QStringList rows;
        for (const PointRecord& p : r.points)
            rows << QStringLiteral("%1 %2").arg(p.line, 2, 10, QLatin1Char('0')).arg(verdictName(p.result));
        return rows;
    }

    // Members are destroyed in reverse order: the engine goes before the recorder it was given,
    // and the server before the module it serves. Keep that order when adding members.
    sim::Module m_module;
    std::unique_ptr<sim::PtyServer> m_server;
    QTemporaryDir m_dir;
    std::optional<site::Site> m_site;
    traffic::Recorder m_recorder;
    std::unique_ptr<engine::Engine> m_engine;
};

} // namespace

TEST_F(CheckoutTest, AllPassAndTheRecordHoldsEveryObservation)
{
    // Clears bit 2 of P0, so the latch is 0xFB before the start. A checkout that put back 0xFF
    // instead of what it found would fail below.
    m_module.handleFrame("*01:4,03=00"); // found low; the checkout leaves it so
    Script script(m_module);
    const Record r = run(script);
    EXPECT_TRUE(script.error.isEmpty()) << qPrintable(script.error);
    ASSERT_TRUE(script.checked);
    EXPECT_TRUE(script.checked->differences.isEmpty()) << qPrintable(script.checked->differences.join("\n"));
    EXPECT_EQ(r.state, State::Finished);
    EXPECT_EQ(results(r), (QStringList{"01 pass", "02 pass", "21 pass", "22 pass", "23 pass"}));
    // 21 was proven by its output's loopback: the operator was not sent to it.
    EXPECT_EQ(script.asked, (std::vector<int>{2, 22, 23}));
    // 0xFB with bit 1 cleared is 0xF9: 02 is active while 03 stays low as it was found.
    EXPECT_EQ(script.latchWhileAsked, 0xFB & ~0x02); // 02 active (0) while confirmed
    EXPECT_TRUE(r.faults.empty());
    EXPECT_EQ(m_module.outputLatch(0), 0xFB); // as found
    EXPECT_EQ(r.outputsFound[0], 0xFB);
    EXPECT_EQ(r.biosName, sim::Module::biosName());
    EXPECT_EQ(r.status, "Ready");
    EXPECT_EQ(r.directions[2], 0xF0);
    EXPECT_EQ(r.siteSha256, QString::fromLatin1(m_site->sha256));
    EXPECT_EQ(r.operatorName, "A. Tester");
    EXPECT_FALSE(r.ended.wall.isEmpty());

    // The expected text is compared whole, while observed need only be contained, because the
    // input rows include times that vary. Row 22 checks the start of that text and row 23 its end.
    struct Row {
        int line;
        const char* expected;
        const char* observed;
    };
    const Row rows[] = {
        {1, "21 P-101 FB goes from 1 to 0 within 2 polls and back", "21 P-101 FB followed in 1 poll and came back in 1 poll"},
        {2, "the field device acts", "the operator: pass"},
        {21, "follows 01 P-101 RUN", "followed 01 P-101 RUN (its loopback check)"},
        {22, "1 -> 0 -> 1", "1 -> 0 at "},
        {23, "1 -> 0 -> 1", ", back to 1 after "},
    };
    for (const Row& row : rows) {
        const PointRecord* p = r.point(row.line);
        ASSERT_TRUE(p) << row.line;
        EXPECT_EQ(p->expected, row.expected) << row.line;
        EXPECT_TRUE(p->observed.contains(row.observed)) << row.line << ": " << qPrintable(p->observed);
        EXPECT_EQ(p->operatorName, "A. Tester");
    }
    // An input's both edges, with the frames that showed them, in the recorder.
    const PointRecord* input = r.point(22);
    // ASSERT, because the lines below index both edges.
    ASSERT_EQ(input->edges.size(), 2u);
    EXPECT_EQ(input->edges[0].level, 0);
    EXPECT_EQ(input->edges[1].level, 1);
    EXPECT_LT(input->edges[0].at.tUs, input->edges[1].at.tUs);
    for (const Edge& e : input->edges) {
        bool found = false;
        // An edge names its frame by serial number, so the entry is searched for by serial and not
        // taken by position. It must be a received frame, since a level is known from the module's
        // reply.
        for (qsizetype i = 0; i < m_recorder.size(); ++i) {
            const traffic::Entry& entry = m_recorder.at(i);
            if (entry.serial == e.frame) {
                found = true;
                EXPECT_FALSE(entry.sent);
                EXPECT_TRUE(entry.text.startsWith("*01:E2,99=")) << qPrintable(entry.text);
            }
        }
        EXPECT_TRUE(found) << e.frame;
    }
    // The output's switching frames are named too: the command and its reply.
    const PointRecord* output = r.point(1);
    // Observation 1 is the switching, so at least one observation must come before it and one
    // after.
    ASSERT_GE(output->observations.size(), 3u);
    const Observation& switched = output->observations[1];
    EXPECT_EQ(switched.action, "switched 01 P-101 RUN to 0");
    ASSERT_EQ(switched.frames.size(), 2u);
    EXPECT_LT(switched.frames[0], switched.frames[1]);

    // The saved progress is the record, and reads back as it was.
    QString error;
    const std::optional<Record> saved = readRecordFile(options().progressPath, &error);
    ASSERT_TRUE(saved) << qPrintable(error);
    // Comparing the JSON covers every field that is written, without listing them here.
    EXPECT_EQ(saved->toJson(), r.toJson());
}

TEST_F(CheckoutTest, WiringFaultsNameBothPoints)
{
    struct Case {
        const char* name;
        // Gets both the module and the script, so a case can change the wiring or what the
        // operator does.
        std::function<void(sim::Module&, Script&)> field;
        QStringList results;
        QStringList faults; // "during moved"
        int observedLine;
        const char* observed;
    };
    // A fault fails the point under test, even where its own check went well: in the third case
    // the operator passes 02, yet 23 moved with it, so 02 fails. 23 still passes when its own turn
    // comes.
    const Case cases[] = {
        {"22 and 23 crossed",
         [](sim::Module&, Script& s) { s.wiredTo = {{22, 23}, {23, 22}}; },
         {"01 pass", "02 pass", "21 pass", "22 fail", "23 fail"},
         {"22 23", "23 22"},
         22,
         "did not change; 23 LS-5 HIGH changed instead"},
        {"01 also drives 22",
         [](sim::Module& m, Script&) { m.setLoopback(1, 22); },
         {"01 fail", "02 pass", "21 pass", "22 pass", "23 pass"},
         {"01 22"},
         1,
         "wiring fault with 22 P-102 FB"},
        {"02 drives 23, which has no loopback in the site file",
         [](sim::Module& m, Script&) { m.setLoopback(2, 23); },
         {"01 pass", "02 fail", "21 pass", "22 pass", "23 pass"},
         {"02 23"},
         2,
         "the operator: pass; wiring fault with 23 LS-5 HIGH"},
        {"02 drives 23 and the operator answers at once",
         [](sim::Module& m, Script& s) {
             m.setLoopback(2, 23);
             // The answer may now come before the next poll has shown 23 moving; the fault must be
             // found all the same.
             s.answerDelayMs = 0;
         },
         {"01 pass", "02 fail", "21 pass", "22 pass", "23 pass"},
         {"02 23"},
         2,
         "the operator: pass; wiring fault with 23 LS-5 HIGH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The module is shared by the cases, so loopbacks, input levels and the progress file are
        // brought back to a known start before the case makes its own change.
        m_module.clearLoopbacks();
        m_module.setLoopback(1, 21);
        for (int line = 21; line <= 40; ++line)
            m_module.setInputLevel(line, true);
        QFile::remove(options().progressPath);
        Script script(m_module);
        c.field(m_module, script);
        const Record r = run(script);
        EXPECT_TRUE(script.error.isEmpty()) << qPrintable(script.error);
        EXPECT_EQ(results(r), c.results);
        QStringList faults;
        for (const WiringFault& f : r.faults)
            faults << QStringLiteral("%1 %2").arg(f.during, 2, 10, QLatin1Char('0')).arg(f.moved, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(faults, c.faults);
        // Faults reported during the run and faults kept in the record must agree in number.
        EXPECT_EQ(script.faults.size(), r.faults.size());
        ASSERT_TRUE(r.point(c.observedLine));
        EXPECT_TRUE(r.point(c.observedLine)->observed.contains(c.observed))
            << qPrintable(r.point(c.observedLine)->observed);
        EXPECT_EQ(r.summary().wiringFaults, c.faults.size());
        EXPECT_EQ(m_module.outputLatch(0), 0xFF);
    }
}

TEST_F(CheckoutTest, FailuresOfTheField)
{
    struct Case {
        const char* name;
        std::function<void(sim::Module&, Script&)> field;
        QStringList results;
        int line;
        const char* observed;
        // Lines the operator was sent to, which shows whether a point was settled without asking.
        std::vector<int> asked;
    };
    // In the last case 22 is already low at the start, so it fails at rest and is missing from
    // asked. In the first, 21 is asked for because no loopback proved it.
    const Case cases[] = {
        {"the loopback never follows",
         [](sim::Module& m, Script&) { m.clearLoopbacks(); },
         {"01 fail", "02 pass", "21 pass", "22 pass", "23 pass"},
         1,
         "21 P-101 FB did not follow within 2 polls",
         {2, 21, 22, 23}}, // 21 is then checked on its own
        {"the operator fails an output with a note",
         [](sim::Module&, Script& s) { s.outputAnswers[2] = {Verdict::Fail, "valve stuck"}; },
         {"01 pass", "02 fail", "21 pass", "22 pass", "23 pass"},
         2,
         "the operator: fail",
         {2, 22, 23}},
        {"an input that never changes",
         [](sim::Module&, Script& s) { s.deadInputs = {23}; },
         {"01 pass", "02 pass", "21 pass", "22 pass", "23 fail"},
         23,
         "no change within 1.50 s",
         {2, 22, 23}},
        {"the operator skips an input, and cannot pass one unseen",
         [](sim::Module&, Script& s) {
             s.inputAnswers[22] = {Verdict::Skip, "not fitted"};
             // Pass without any movement seen must still be recorded as a failure.
             s.inputAnswers[23] = {Verdict::Pass, {}};
         },
         {"01 pass", "02 pass", "21 pass", "22 skip", "23 fail"},
         22,
         "the operator: skip after no change",
         {2, 22, 23}},
        {"an input not at its normal level",
         [](sim::Module& m, Script&) { m.setInputLevel(22, false); },
         {"01 pass", "02 pass", "21 pass", "22 fail", "23 pass"},
         22,
         "at 0 at rest; its normal level is 1",
         {2, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_module.clearLoopbacks();
        m_module.setLoopback(1, 21);
        for (int line = 21; line <= 40; ++line)
            m_module.setInputLevel(line, true);
        QFile::remove(options().progressPath);
        Script script(m_module);
        c.field(m_module, script);
        const Record r = run(script);
        EXPECT_EQ(results(r), c.results);
        ASSERT_TRUE(r.point(c.line));
        EXPECT_TRUE(r.point(c.line)->observed.contains(c.observed)) << qPrintable(r.point(c.line)->observed);
        EXPECT_EQ(script.asked, c.asked);
        EXPECT_TRUE(r.faults.empty());
        EXPECT_EQ(m_module.outputLatch(0), 0xFF);
    }
    EXPECT_EQ(m_module.inputPort(2) & 0xF0, 0xD0); // the last case left 22 low
}

TEST_F(CheckoutTest, DirectionsThatDifferAreListedFirstAndNotSwitched)
{
    module::Configuration config;
    config.direction[0] = 0x02; // line 02 is an input on the module
    config.direction[2] = 0xB0; // line 23 is an output
    m_module.setConfiguration(config);
    Script script(m_module);
    const Record r = run(script);
    ASSERT_TRUE(script.checked);
    EXPECT_EQ(script.checked->differences,
              (QStringList{"02 V-7 OPEN: output in the site file, input on the module",
                           "23 LS-5 HIGH: input in the site file, output on the module"}));
    EXPECT_EQ(results(r), (QStringList{"01 pass", "02 fail", "21 pass", "22 pass", "23 fail"}));
    EXPECT_EQ(r.point(2)->observed, "the module has it as an input; not switched");
    // 01 and 21 are settled by the loopback, and 02 and 23 fail on their direction, so 22 is the
    // one question left.
    EXPECT_EQ(script.asked, (std::vector<int>{22}));
}

TEST_F(CheckoutTest, PauseAndAbortPutTheOutputsBack)
{
    // Paused after the first point: 02 is not switched, the record says paused.
    Script first(m_module);
    first.pauseAfter = 1;
    const Record paused = run(first);
    EXPECT_EQ(paused.state, State::Paused);
    EXPECT_EQ(results(paused), (QStringList{"01 pass"}));
    EXPECT_EQ(m_module.outputLatch(0), 0xFF);

    // Resumed from the saved file: only what is left is asked; aborted while 02 is active.
    QString error;
    // Read from disk instead of taking the returned record, so the resume depends on what was
    // really saved.
    std::optional<Record> saved = readRecordFile(options().progressPath, &error);
    ASSERT_TRUE(saved) << qPrintable(error);
    EXPECT_EQ(saved->state, State::Paused);
    EXPECT_TRUE(Checkout::resumable(*saved, *m_site, m_site->modules[0], &error)) << qPrintable(error);
    Script second(m_module);
    // The abort comes in place of an answer, so 02 gets no point and the record keeps just 01.
    second.abortOnConfirm = 2;
    const Record aborted = run(second, saved);
    EXPECT_EQ(aborted.state, State::Aborted);
    EXPECT_EQ(second.asked, (std::vector<int>{2}));
    // 0xFD is 0xFF with bit 1 cleared: 02 was active at the moment of the abort.
    EXPECT_EQ(second.latchWhileAsked, 0xFD);
    EXPECT_EQ(m_module.outputLatch(0), 0xFF);
    EXPECT_EQ(results(aborted), (QStringList{"01 pass"})); // what was recorded is kept
    EXPECT_FALSE(aborted.ended.wall.isEmpty());
    EXPECT_FALSE(Checkout::resumable(aborted, *m_site, m_site->modules[0], &error));
    EXPECT_EQ(error, "it is aborted");

    // Another site file is not resumed.
    std::optional<site::Site> other = m_site;
    // Only the hash differs, so the refusal must come from comparing it and not the lines.
    other->sha256 = "0000";
    EXPECT_FALSE(Checkout::resumable(*saved, *other, other->modules[0], &error));
    EXPECT_EQ(error, "the site file changed since the checkout started");

    // Refusing to start switches nothing and records nothing.
    Script refusing(m_module);
    refusing.proceedAfterCheck = false;
    const Record none = run(refusing);
    EXPECT_EQ(none.state, State::Aborted);
    EXPECT_TRUE(none.points.empty());
}

TEST_F(CheckoutTest, ASilentModuleStopsItWithoutSuccess)
{
    Script script(m_module);
    // Never equals a number of points, so the script cannot pause and the stop must come from the
    // silence.
    script.pauseAfter = -1;
    m_module.setSilentOperations({module::kOpReadInput});
    const Record r = run(script);
    EXPECT_TRUE(script.error.startsWith("Time-Out: module 01 did not answer")) << qPrintable(script.error);
    // The exact state is left open; what matters is that a silent module never counts as finished.
    EXPECT_NE(r.state, State::Finished);
    EXPECT_TRUE(r.points.empty());
}

TEST_F(CheckoutTest, AProgressFileThatCannotBeWrittenIsNamedOnce)
{
    // The disk is full: the first save fails, and so does the save on the way out.
    Script script(m_module);
    Record r;
    {
        // The guard's scope covers the run alone, so the limit is gone before the results are
        // checked.
        const telvora::testing::FileSizeLimit full(64);
        r = run(script);
    }
    EXPECT_EQ(r.state, State::Paused);
    // Both failed saves give the same message, and it must not be repeated in the error.
    EXPECT_EQ(script.error.count("File too large"), 1) << qPrintable(script.error);
}
