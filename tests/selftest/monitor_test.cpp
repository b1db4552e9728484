/*
 * Drives the monitor through its click, tick and reply handlers, and compares the frames that
 * leave the fake port with the controls on the form and the line state behind them. Fixture tests
 * usually start with openComplete, then silence, delay or unplug the simulated module; some build
 * their own Monitor for other intervals or a test clock. The MonitorDispatch tests pass reply text
 * straight to AnalysisPacket or call the command builders. Waits inside the handlers run the event
 * loop, so polls can fall between other commands; frame lists are therefore filtered with
 * withoutPolls wherever a poll may have gone out.
 */
#include "tests/selftest/monitorfixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::selftest;
using namespace telvora::selftest::testing;
using telvora::testing::waitFor;

// The expected order is BIOS (0), status (1), the directions of P0, P1, P2, P4 and P5 (5 to 9),
// then all output levels (3,99). SetAllOutput becomes usable only when this whole chain was
// answered, which is what openComplete checks first.
TEST_F(MonitorTest, OpenAgainstAnAnsweringModuleRunsTheWholeSequence)
{
    openComplete();
    EXPECT_EQ(m_port->portName(), QStringLiteral("sim0"));
    EXPECT_EQ(m_port->baudRate(), 9600);
    EXPECT_EQ(withoutPolls(m_port->frames()),
              QStringList({"*01:0,00=00\r\n", "*01:1,00=00\r\n", "*01:5,00=00\r\n", "*01:6,00=00\r\n",
                           "*01:7,00=00\r\n", "*01:8,00=00\r\n", "*01:9,00=00\r\n", "*01:3,99=00\r\n"}));
    // Every write carries a single byte, so a frame such as *01:0,00=00 with its CR LF leaves as
    // 13 writes; frames() gives the joined text.
    for (const QByteArray& w : m_port->writes())
        ASSERT_EQ(w.size(), 1);

    EXPECT_EQ(form().BiosNameDisplay().text(), sim::Module::biosName());
    EXPECT_EQ(form().BiosVersionDisplay().text(), sim::Module::biosVersion());
    EXPECT_EQ(form().StatusDisplay().text(), QStringLiteral("Ready"));

    // Buttons of input lines disabled: P0 81, P1 00, P2 F0, P4 FF, P5 FF.
    for (int k = 1; k <= kLineCount; ++k) {
        const bool output = (k >= 2 && k <= 7) || (k >= 9 && k <= 20);
        EXPECT_EQ(form().out(k).enabled(), output) << "line " << k;
        EXPECT_TRUE(form().led(k).enabled());
    }
    // Output levels: P1 latch 0F shows lines 13-16 red.
    EXPECT_EQ(form().led(12).colour(), LedColour::Menu);
    EXPECT_EQ(form().led(13).colour(), LedColour::Red);
    EXPECT_EQ(panel().OutputLow(13), 1);
    EXPECT_EQ(panel().OutputLow(12), 0);

    const std::pair<const char*, bool> enabled[] = {
        {"SetAllOutput", true}, {"ResetAllOutput", true}, {"ClosePort", true}, {"OpenPort", false},
        {"ComboPort", false},   {"ComboBaud", false},     {"ComboID", false},  {"BiosNameDisplay", false},
    };
    for (const auto& [name, on] : enabled)
        EXPECT_EQ(form().find(QLatin1String(name))->enabled(), on) << name;

    // From here on the inputs are polled and shown.
    EXPECT_TRUE(m_monitor->pollRunning());
    // Input LEDs change only with poll replies, so a few polls must have gone out before the
    // colours below mean anything.
    ASSERT_TRUE(waitFor([&] { return count(m_port->frames(), kPoll) >= 3; }));
    EXPECT_TRUE(waitFor([&] { return form().led(1).colour() == LedColour::Lime; })); // P0 FE: bit 0 low
    EXPECT_EQ(form().led(8).colour(), LedColour::Menu);
    EXPECT_EQ(form().led(25).colour(), LedColour::Lime); // P4 00
    EXPECT_EQ(form().led(33).colour(), LedColour::Menu); // P5 FF
    EXPECT_TRUE(m_errors.isEmpty());
}

// With no BIOS reply the sequence ends after its first wait: no status request, no poll, and no
// button that could send a command.
TEST_F(MonitorTest, SilentLineSendsOneFrameAndShowsTheTimeOut)
{
    m_responder.silent = true;
    QElapsedTimer clock;
    clock.start();
    m_monitor->OpenPortClick();
    // OpenPortClick returns only after the full command wait; the 5 ms allow for a timer that
    // fires slightly early.
    EXPECT_GE(clock.elapsed(), kShort.commandMs - 5);
    // One scan wait plus five ticks gives a poll that was wrongly started enough time to show up
    // in the frame list.
    QTest::qWait(kShort.scanMs + 5 * kShort.pollMs);
    // Compared without withoutPolls on purpose: a poll would be an error here too.
    EXPECT_EQ(m_port->frames(), QStringList({"*01:0,00=00\r\n"}));
    EXPECT_EQ(form().StatusDisplay().text(), QStringLiteral("Time-Out"));
    EXPECT_EQ(form().BiosNameDisplay().text(), QStringLiteral("Unknown"));
    EXPECT_EQ(form().BiosVersionDisplay().text(), QStringLiteral("Unknown"));
    // A tick turns the heartbeat LEDs red, so all of them still at Menu shows that no tick has
    // run.
    EXPECT_EQ(heartbeatCount(LedColour::Menu), kHeartbeatCount);
    EXPECT_FALSE(m_monitor->pollRunning());
    for (int k = 1; k <= kLineCount; ++k)
        ASSERT_FALSE(form().out(k).enabled());
    EXPECT_FALSE(form().SetAllOutput().enabled());
    EXPECT_TRUE(form().ClosePort().enabled()) << "the user leaves this state with Close";
}

// The BIOS reply is enough to start the poll; the status reply is needed to go on to the
// directions. Without directions no line is known to be an input, so all line buttons stay
// enabled, while the two buttons for all outputs wait for the end of the sequence.
TEST_F(MonitorTest, BiosAnsweredButStatusNotKeepsPollingWithAllButtonsEnabled)
{
    // Silent after the BIOS reply: an answered poll would end the status wait as well.
    m_module.setSilentOperations({1, 2, 3, 4, 5, 6, 7, 8, 9});
    m_monitor->OpenPortClick();
    EXPECT_EQ(withoutPolls(m_port->frames()), QStringList({"*01:0,00=00\r\n", "*01:1,00=00\r\n"}));
    EXPECT_EQ(form().StatusDisplay().text(), QStringLiteral("Time-Out"));
    for (int k = 1; k <= kLineCount; ++k)
        ASSERT_TRUE(form().out(k).enabled()) << "directions were never read";
    EXPECT_FALSE(form().SetAllOutput().enabled());
    EXPECT_FALSE(form().ResetAllOutput().enabled());
    EXPECT_TRUE(m_monitor->pollRunning());
    // Counting from here shows that polling continues after OpenPortClick has returned, not just
    // that some polls nested in its waits.
    const int before = count(m_port->frames(), kPoll);
    EXPECT_TRUE(waitFor([&] { return count(m_port->frames(), kPoll) >= before + 3; }));
    EXPECT_EQ(withoutPolls(m_port->frames()).size(), 2) << "the rest of the sequence is skipped";

    // Outputs were never read: the first press toggles from OutputLow 0 and asks for logic 0.
    m_monitor->outClick(3);
    EXPECT_EQ(withoutPolls(m_port->frames()).last(), QStringLiteral("*01:4,03=00\r\n"));
}

TEST_F(MonitorTest, HeartbeatStepsOneToTenAndLightsLimeOnEachPollReply)
{
    openComplete();
    std::vector<int> lit;
    int limeAtOnce = 0;
    // Declared after lit and limeAtOnce, so it is destroyed first and cuts the connections before
    // the variables they refer to are gone. The form outlives this test body and could still
    // change colours.
    QObject context;
    for (int n = 1; n <= kHeartbeatCount; ++n) {
        QObject::connect(&form().heartbeat(n), &Control::colourChanged, &context, [&, n] {
            // The signal also comes when an LED goes back to Red; just the change to Lime marks a
            // poll reply.
            if (form().heartbeat(n).colour() != LedColour::Lime)
                return;
            lit.push_back(n);
            limeAtOnce = std::max(limeAtOnce, heartbeatCount(LedColour::Lime));
            // At the moment one LED lights, all the others must already be red, so the tick has to
            // repaint the row before the reply arrives.
            EXPECT_EQ(heartbeatCount(LedColour::Red), kHeartbeatCount - 1);
        });
    }
    // Fourteen steps are more than one round of ten, so the wrap from the last LED to the first is
    // covered wherever the recording began.
    ASSERT_TRUE(waitFor([&] { return lit.size() >= 14; }));
    EXPECT_EQ(limeAtOnce, 1);
    // The successor of n is n % count + 1: with ten LEDs 3 leads to 4, and 10 leads to 10 % 10 + 1
    // = 1.
    for (size_t i = 1; i < lit.size(); ++i)
        EXPECT_EQ(lit[i], lit[i - 1] % kHeartbeatCount + 1) << "step " << i;
    EXPECT_EQ(m_monitor->HeartbeatIndex(), lit.back());
}

// A press inverts OutputLow first, sends the level that follows from it, and leaves the LED to the
// reply. The snapshots taken while the frame goes out separate these three steps.
TEST_F(MonitorTest, OutputButtonTogglesAgainstTheLastReportedLevel)
{
    openComplete();
    struct AtSend {
        QString frame;
        quint8 outputLow;
        LedColour led;
    };
    std::vector<AtSend> sent;
    // The fixture calls this hook before the module answers, so the values stored here are those
    // the monitor held at the time of sending.
    m_onFrame = [&](const QString& frame) {
        // Character 4 of a frame is its operation; 4 writes an output, so polls are passed over.
        if (frame.mid(4, 1) == QLatin1String("4"))
            sent.push_back({frame, panel().OutputLow(9), form().led(9).colour()});
    };
    ASSERT_EQ(form().led(9).colour(), LedColour::Menu);

    m_monitor->outClick(9);
    ASSERT_EQ(sent.size(), 1u);
    // OutputLow went from 0 to 1, and a 1 there asks for logic 0, hence the value 00. The second
    // press goes from 1 to 0 and sends 01.
    EXPECT_EQ(sent[0].frame, QStringLiteral("*01:4,09=00\r\n"));
    EXPECT_EQ(sent[0].outputLow, 1) << "inverted before the command goes out";
    EXPECT_EQ(sent[0].led, LedColour::Menu) << "the LED waits for the reply";
    EXPECT_EQ(form().led(9).colour(), LedColour::Red);
    EXPECT_EQ(m_module.outputLatch(1) & 0x01, 0);
    EXPECT_TRUE(m_monitor->pollRunning()) << "the reply restarts the poll";

    m_monitor->outClick(9);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].frame, QStringLiteral("*01:4,09=01\r\n"));
    EXPECT_EQ(sent[1].led, LedColour::Red);
    EXPECT_EQ(form().led(9).colour(), LedColour::Menu);
    EXPECT_EQ(panel().OutputLow(9), 0);

    m_monitor->outClick(1); // an input line
    EXPECT_EQ(sent.size(), 2u);
}

// OutputLow flips at each press whether or not the module answers, so the second press sends the
// opposite level although the first was never confirmed. The LED follows replies only and keeps
// its colour.
TEST_F(MonitorTest, LostRepliesToAToggleSendOppositeCommandsAndStopThePoll)
{
    openComplete();
    m_module.setSilentOperations({4});
    m_monitor->outClick(9);
    m_monitor->outClick(9);
    const QStringList frames = withoutPolls(m_port->frames());
    ASSERT_GE(frames.size(), 2);
    // The two presses are the last commands apart from polls, so the tail of the filtered list is
    // enough and the open sequence need not be repeated here.
    EXPECT_EQ(frames.mid(frames.size() - 2), QStringList({"*01:4,09=00\r\n", "*01:4,09=01\r\n"}));
    EXPECT_EQ(form().led(9).colour(), LedColour::Menu);
    EXPECT_EQ(form().StatusDisplay().text(), QStringLiteral("Time-Out"));
    EXPECT_FALSE(m_monitor->pollRunning());
    // The command stops the poll and its reply would start it again; with the reply lost the count
    // must stay the same over five ticks.
    const int polls = count(m_port->frames(), kPoll);
    QTest::qWait(5 * kShort.pollMs);
    EXPECT_EQ(count(m_port->frames(), kPoll), polls) << "inputs are not polled after a lost reply";
}

TEST_F(MonitorTest, SetAllAndResetAllChangeNothingBeforeTheirReply)
{
    openComplete();
    struct Case {
        void (Monitor::*click)();
        const char* frame;
        LedColour outputColour;
        quint8 outputLow;
    };
    const Case cases[] = {
        {&Monitor::ResetAllOutputClick, "*01:4,99=00\r\n", LedColour::Red, 1},
        {&Monitor::SetAllOutputClick, "*01:4,99=01\r\n", LedColour::Menu, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<QString, std::array<LedColour, 3>>> sent;
        // Set again for each case, because it refers to the list of that case.
        m_onFrame = [&](const QString& frame) {
            if (frame.mid(4, 1) == QLatin1String("4"))
                sent.push_back(
                    {frame,
                     {form().led(2).colour(), form().led(13).colour(), form().led(20).colour()}});
        };
        // One output line from each of P0, P1 and P2, read in the same order as in the hook so
        // that the two arrays can be compared directly.
        const std::array<LedColour, 3> before{form().led(2).colour(), form().led(13).colour(),
                                              form().led(20).colour()};
        (m_monitor.get()->*c.click)();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, QLatin1String(c.frame));
        // Equal colours at the click and at the sending show that nothing is painted ahead of the
        // reply.
        EXPECT_EQ(sent[0].second, before);
        // The first and last output line of each port, which would reveal a range that is off by
        // one at either end.
        for (int k : {2, 7, 9, 16, 17, 20}) {
            EXPECT_EQ(form().led(k).colour(), c.outputColour) << c.frame << " line " << k;
            EXPECT_EQ(panel().OutputLow(k), c.outputLow) << c.frame << " line " << k;
        }
        EXPECT_TRUE(m_monitor->pollRunning());
    }
}

TEST_F(MonitorTest, CloseResetsTheWindowAndReopenTalksToAnotherAddress)
{
    openComplete();
    // Close stops the poll and returns the controls to their state before Open, but the line state
    // in the panel is kept, as the check on OutputLow below shows.
    m_monitor->ClosePortClick();
    EXPECT_FALSE(m_port->isOpen());
    EXPECT_FALSE(m_monitor->pollRunning());
    for (int k = 1; k <= kLineCount; ++k) {
        ASSERT_FALSE(form().out(k).enabled());
        ASSERT_FALSE(form().led(k).enabled());
        ASSERT_EQ(form().led(k).colour(), LedColour::Menu);
    }
    EXPECT_EQ(heartbeatCount(LedColour::Menu), kHeartbeatCount);
    const std::pair<const char*, bool> enabled[] = {
        {"ComboID", true},    {"ComboPort", true},     {"ComboBaud", true},       {"OpenPort", true},
        {"ClosePort", false}, {"SetAllOutput", false}, {"ResetAllOutput", false}, {"StatusDisplay", false},
    };
    for (const auto& [name, on] : enabled)
        EXPECT_EQ(form().find(QLatin1String(name))->enabled(), on) << name;
    EXPECT_TRUE(form().BiosNameDisplay().text().isEmpty());
    EXPECT_EQ(panel().OutputLow(13), 1) << "OutputLow survives Close";

    // Counts single-byte writes rather than frames, so even the start of a frame sent after Close
    // would be noticed.
    const int writes = static_cast<int>(m_port->writes().size());
    QTest::qWait(4 * kShort.pollMs);
    EXPECT_EQ(m_port->writes().size(), writes) << "nothing is sent after Close";

    // The address is the list index plus 1, so index 4 selects 05. The module has to move to the
    // same address, or the second Open would time out.
    m_monitor->ComboIDChange(4);
    moveModule(m_module, 0x05);
    // Drops what the first connection sent, so that frames.first() below is the first command of
    // the new one.
    m_port->clearWrites();
    openComplete();
    const QStringList frames = withoutPolls(m_port->frames());
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.first(), QStringLiteral("*05:0,00=00\r\n"));
    EXPECT_EQ(frames.last(), QStringLiteral("*05:3,99=00\r\n"));
}

TEST_F(MonitorTest, HeartbeatIndexGoesOnAcrossCloseAndOpen)
{
    // A tick of ten minutes never falls due during the test; the index moves only through the
    // direct Timer1Timer calls below.
    MonitorIntervals noTicks{600000, 300, 300};
    auto port = std::make_unique<FakeSerialPort>();
    port->setResponder([this](const QByteArray& f) { return m_responder(f); });
    Monitor monitor(std::move(port), noTicks);
    monitor.FormCreate();
    selectPort(monitor, QStringLiteral("sim0"));
    monitor.ComboBaudChange(3, QStringLiteral("9600"));
    monitor.OpenPortClick();
    // The replies of the open sequence have come in by now, but before the first tick no heartbeat
    // LED is selected for them to light.
    for (int n = 1; n <= kHeartbeatCount; ++n)
        ASSERT_EQ(monitor.form().heartbeat(n).colour(), LedColour::Menu) << "index 0 lights none";
    monitor.Timer1Timer();
    monitor.Timer1Timer();
    ASSERT_EQ(monitor.HeartbeatIndex(), 2);
    monitor.ClosePortClick();
    monitor.OpenPortClick();
    EXPECT_EQ(monitor.HeartbeatIndex(), 2);
    // Close put the LEDs back to Menu but kept the index at 2, so the replies to the second Open
    // light LED 2 without a new tick.
    EXPECT_EQ(monitor.form().heartbeat(2).colour(), LedColour::Lime)
        << "lit by the replies of the new connection";
    EXPECT_EQ(monitor.form().heartbeat(1).colour(), LedColour::Menu);
}

// The cases run on one monitor in turn, so each also shows that the failure before it left Open
// usable. The first two fail on the text of the bit rate, the third on the port itself.
TEST_F(MonitorTest, OpenFailuresShowTheirErrorAndLeaveOpenAvailable)
{
    struct Case {
        const char* baud;
        const char* openError;
        const char* shown;
    };
    const Case cases[] = {
        {"96x0", "", "'96x0' is not a valid integer value"},
        {"", "", "'' is not a valid integer value"},
        {"9600", "Unable to open com port (error code: 2: No such file or directory)",
         "Unable to open com port (error code: 2: No such file or directory)"},
    };
    for (const Case& c : cases) {
        m_errors.clear();
        m_port->setOpenError(QLatin1String(c.openError));
        // Index -1 stands for typed text that is no entry of the list.
        m_monitor->ComboBaudChange(-1, QLatin1String(c.baud));
        // Preset so that the empty text checked below proves that a failed Open clears the old
        // status.
        form().StatusDisplay().setText(QStringLiteral("stale"));
        m_monitor->OpenPortClick();
        EXPECT_EQ(m_errors, QStringList({QLatin1String(c.shown)}));
        EXPECT_FALSE(m_port->isOpen());
        EXPECT_TRUE(m_port->writes().isEmpty());
        EXPECT_TRUE(form().OpenPort().enabled()) << c.baud;
        EXPECT_TRUE(form().ComboPort().enabled());
        EXPECT_FALSE(form().ClosePort().enabled());
        EXPECT_FALSE(form().ComboID().enabled());
        EXPECT_TRUE(form().StatusDisplay().text().isEmpty());
    }
    // The third case does reach the port, so the count stays at 0 because a refused open is not
    // counted.
    EXPECT_EQ(m_port->openCount(), 0);
}

TEST_F(MonitorTest, TypedBitRateIsUsedAsIs)
{
    // Replaces the 9600 that the fixture selected.
    m_monitor->ComboBaudChange(-1, QStringLiteral("14400"));
    openComplete();
    EXPECT_EQ(m_port->baudRate(), 14400);
}

TEST_F(MonitorTest, OpenNeedsBothAPortAndABitRate)
{
    // The fixture has already chosen a port and a bit rate, so fresh monitors are needed. The
    // first gets the port and then the rate, the second the other way round; the button must stay
    // disabled until both are there.
    Monitor monitor(std::make_unique<FakeSerialPort>(), kShort);
    monitor.FormCreate();
    selectPort(monitor, QStringLiteral("sim0"));
    EXPECT_FALSE(monitor.form().OpenPort().enabled());
    monitor.ComboBaudChange(2, QStringLiteral("4800"));
    EXPECT_TRUE(monitor.form().OpenPort().enabled());

    Monitor other(std::make_unique<FakeSerialPort>(), kShort);
    other.FormCreate();
    other.ComboBaudChange(2, QStringLiteral("4800"));
    EXPECT_FALSE(other.form().OpenPort().enabled());
    selectPort(other, QStringLiteral("sim0"));
    EXPECT_TRUE(other.form().OpenPort().enabled());
}

TEST_F(MonitorTest, RepeatedPollWriteFailureShowsOneErrorUntilAWriteWorks)
{
    openComplete();
    const QString failure = QStringLiteral("WriteFile function failed (error code: 5: Input/output error)");
    m_port->setWriteError(failure);
    // Ten ticks bring several failing polls, yet one message is expected: a failure is reported
    // once and then kept quiet until a write succeeds.
    QTest::qWait(10 * kShort.pollMs);
    EXPECT_EQ(m_errors, QStringList({failure}));
    EXPECT_TRUE(m_monitor->pollRunning()) << "the next tick tries again";

    m_port->setWriteError(QString());
    const int polls = count(m_port->frames(), kPoll);
    // A poll has to get through before the error is set again, otherwise the second failure would
    // count as a continuation of the first.
    ASSERT_TRUE(waitFor([&] { return count(m_port->frames(), kPoll) > polls; }));
    m_port->setWriteError(failure);
    QTest::qWait(10 * kShort.pollMs);
    EXPECT_EQ(m_errors, QStringList({failure, failure})) << "a new failure after a working write is shown";
}

TEST_F(MonitorTest, ErrorBoxesNeverStack)
{
    openComplete();
    const QString failure = QStringLiteral("WriteFile function failed (error code: 5: Input/output error)");
    int depth = 0;
    int maxDepth = 0;
    m_monitor->setErrorBox([&](const QString& text) {
        m_errors << text;
        // Raised on entry and lowered on leaving, so a box opened from inside another would show
        // as 2.
        maxDepth = std::max(maxDepth, ++depth);
        // A modal box runs the event loop; the adapter is pulled out while it is open.
        QTimer::singleShot(kShort.pollMs, m_port, [this] { m_port->unplug(QStringLiteral("gone")); });
        // The box stays open for six ticks and the port is lost after one, so both the loss and
        // further failing polls fall inside it.
        QTest::qWait(6 * kShort.pollMs);
        --depth;
    });
    m_port->setWriteError(failure);
    // The text is stored when the box opens, so depth must also be back at 0 before the results
    // are read.
    ASSERT_TRUE(waitFor([&] { return !m_errors.isEmpty() && depth == 0; }));
    EXPECT_EQ(maxDepth, 1);
    // The loss that happens behind the open box gets no box of its own, neither then nor
    // afterwards.
    EXPECT_EQ(m_errors, QStringList({failure}));
    EXPECT_FALSE(m_monitor->pollRunning()) << "the lost port still stops the poll";
}

TEST_F(MonitorTest, LostPortShowsOneErrorStopsSendingAndCanBeReopened)
{
    openComplete();
    m_port->unplug(QStringLiteral("Input/output error"));
    const int writes = static_cast<int>(m_port->writes().size());
    QTest::qWait(10 * kShort.pollMs);
    EXPECT_EQ(m_errors, QStringList({QStringLiteral("Connection to sim0 lost: Input/output error")}));
    EXPECT_EQ(m_port->writes().size(), writes) << "no poll on a lost port";
    EXPECT_FALSE(m_monitor->pollRunning());
    EXPECT_FALSE(form().out(9).enabled());
    EXPECT_FALSE(form().SetAllOutput().enabled());
    // Close is the way out of this state: it resets the controls, and only then is Open available
    // again.
    EXPECT_TRUE(form().ClosePort().enabled());

    m_monitor->ClosePortClick();
    EXPECT_TRUE(form().OpenPort().enabled());
    openComplete();
    EXPECT_TRUE(form().out(9).enabled());
    EXPECT_EQ(m_errors.size(), 1);
}

TEST_F(MonitorTest, LosingThePortDuringTheOpenSequenceEndsIt)
{
    // Operation 5 stays silent so that the sequence is waiting for the P0 direction when the port
    // goes. Polls must stay silent as well, since an answered one would end that wait and let the
    // sequence move on.
    m_module.setSilentOperations({2, 5});
    QTimer::singleShot(50, m_port, [this] { m_port->unplug(QStringLiteral("gone")); });
    QElapsedTimer clock;
    clock.start();
    m_monitor->OpenPortClick();
    // Returning before the command time-out shows that the loss itself ended the wait.
    EXPECT_LT(clock.elapsed(), kShort.commandMs);
    // The box comes up once the handler has returned.
    EXPECT_TRUE(m_errors.isEmpty());
    ASSERT_TRUE(waitFor([&] { return !m_errors.isEmpty(); }));
    EXPECT_EQ(m_errors, QStringList({QStringLiteral("Connection to sim0 lost: gone")}));
    EXPECT_FALSE(form().SetAllOutput().enabled());
    EXPECT_EQ(withoutPolls(m_port->frames()).last(), QStringLiteral("*01:5,00=00\r\n"));
}

TEST_F(MonitorTest, RepliesWithNonDecimalFieldsAreDroppedAndReceptionGoesOn)
{
    // A silent Open leaves the port open with no poll running, so nothing but the text fed below
    // can change ScanDone or the status.
    m_responder.silent = true;
    m_monitor->OpenPortClick(); // the wait times out, the port stays open
    form().StatusDisplay().setText(QString());
    // Three replies with a field that is not decimal: the line number x9, the value 0A and the
    // code Z. The valid status reply behind them must still arrive, and its value 01 is what shows
    // Error.
    m_port->feed("*01:E2,x9=00\r*01:E4,09=0A\r*01:EZ,00=00\r*01:E1,00=01\r\n");
    EXPECT_EQ(m_monitor->ScanDone(), 0) << "a level reply that cannot be read is not shown";
    EXPECT_EQ(form().StatusDisplay().text(), QStringLiteral("Error"));
}

TEST_F(MonitorTest, CloseDuringAWaitEndsIt)
{
    // Waits of one minute make the result clear: if Close did not end the wait, OpenPortClick
    // would return far beyond the 500 ms allowed.
    MonitorIntervals slow{20, 60000, 60000};
    Monitor monitor(std::make_unique<FakeSerialPort>(), slow);
    monitor.setErrorBox([](const QString&) {});
    monitor.FormCreate();
    selectPort(monitor, QStringLiteral("sim0"));
    monitor.ComboBaudChange(3, QStringLiteral("9600"));
    QTimer::singleShot(50, &monitor, [&] { monitor.ClosePortClick(); });
    QElapsedTimer clock;
    clock.start();
    monitor.OpenPortClick();
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_TRUE(monitor.form().OpenPort().enabled());
    EXPECT_FALSE(monitor.form().out(9).enabled()) << "the sequence did not go on after Close";
}

TEST_F(MonitorTest, ShutDownEndsAPendingPollAndEveryLaterWait)
{
    // The short tick lets a poll start before shutDown is called at 30 ms; the waits of a minute
    // cannot run out by themselves.
    MonitorIntervals slow{20, 60000, 60000};
    m_module.setSilentOperations({2});
    auto port = std::make_unique<FakeSerialPort>();
    // Ownership moves into the monitor, so this pointer is kept for the check on isOpen and is
    // valid as long as the monitor lives.
    FakeSerialPort* raw = port.get();
    raw->setResponder([this](const QByteArray& f) { return m_responder(f); });
    Monitor monitor(std::move(port), slow);
    monitor.FormCreate();
    selectPort(monitor, QStringLiteral("sim0"));
    monitor.ComboBaudChange(3, QStringLiteral("9600"));
    QTimer::singleShot(30, &monitor, [&] { monitor.shutDown(); });
    QElapsedTimer clock;
    clock.start();
    monitor.OpenPortClick(); // a poll nests in its waits and never gets its reply
    // If Open returns before the 30 ms are over, the shutdown still has to run from the event
    // loop.
    QTest::qWait(50);
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_FALSE(raw->isOpen());
    clock.restart();
    // A wait begun after the shutdown must return at once as abandoned, not run for its 60000 ms.
    EXPECT_EQ(monitor.WaitCommandExecute(), ReplyWait::Outcome::Abandoned);
    EXPECT_LT(clock.elapsed(), 100);
}

TEST_F(MonitorTest, PollsNeverNestWhileTheModuleIsSilent)
{
    openComplete();
    m_module.setSilentOperations({2});
    // An output press answered inside a pending poll restarts the poll timer there, so
    // its ticks fall due while that poll still waits for its reply.
    bool pressed = false;
    std::vector<qint64> pollTimes;
    QElapsedTimer clock;
    clock.start();
    m_onFrame = [&](const QString& frame) {
        if (frame != kPoll)
            return;
        pollTimes.push_back(clock.elapsed());
        // Only the first poll triggers a press; its answer restarts the poll timer once, which is
        // enough to create the overlap.
        if (!pressed) {
            pressed = true;
            QTimer::singleShot(10, m_port, [this] { m_monitor->outClick(9); });
        }
    };
    QTest::qWait(3 * kShort.scanMs);
    ASSERT_TRUE(pressed);
    ASSERT_GE(pollTimes.size(), 2u);
    // Each poll waits out its scan time-out before the next one goes; one per 20 ms tick
    // would mean polls nested inside the pending one.
    for (size_t i = 1; i < pollTimes.size(); ++i)
        EXPECT_GE(pollTimes[i] - pollTimes[i - 1], kShort.scanMs / 2) << "poll " << i;
    // Three scan waits of 300 ms leave room for about three or four polls in turn; one per tick
    // would come to about 45.
    EXPECT_LE(pollTimes.size(), 5u);
}

TEST_F(MonitorTest, PollKeepsPaceWithASlowModuleWithoutNesting)
{
    openComplete();
    constexpr int kReplyDelayMs = 50; // longer than the 20 ms tick
    int outstanding = 0;
    int maxOutstanding = 0;
    m_port->setResponder([&](const QByteArray& frame) {
        // The module handles the frame at once; only the delivery of its reply is put off.
        QByteArray reply = m_responder(frame);
        if (frame.mid(4, 1) != "2")
            return reply;
        // Counted up when a poll goes out and down when its reply is fed, so the maximum is the
        // number of polls under way at once.
        maxOutstanding = std::max(maxOutstanding, ++outstanding);
        QTimer::singleShot(kReplyDelayMs, m_port, [&, reply] {
            --outstanding;
            m_port->feed(reply);
        });
        // An empty answer means no reply now; the timer above feeds the real one later.
        return QByteArray();
    });
    const int before = count(m_port->frames(), kPoll);
    QTest::qWait(20 * kReplyDelayMs);
    const int polls = count(m_port->frames(), kPoll) - before;
    EXPECT_EQ(maxOutstanding, 1);
    // In 1000 ms at most about 20 replies of 50 ms fit, and 21 allows for one more at the edge.
    // The lower bound of 8 leaves room for a slow machine.
    EXPECT_GE(polls, 8) << "polling goes on at the pace of the replies";
    EXPECT_LE(polls, 21);
}

TEST_F(MonitorTest, AnOverduePollGoesOutAsSoonAsItsPredecessorIsAnswered)
{
    // The tick is long and the clock is the test's: only the module's round trip decides
    // whether the next poll waits for the tick or goes out at once.
    struct Case {
        const char* name;
        qint64 roundTripMs;
        bool nextAtOnce;
    };
    const Case cases[] = {
        {"slower than the tick", 1500, true},
        {"exactly one tick", 1000, true},
        {"faster than the tick", 10, false},
    };
    for (const Case& c : cases) {
        qint64 now = 0;
        int polls = 0;
        auto port = std::make_unique<FakeSerialPort>();
        port->setResponder([&](const QByteArray& frame) {
            if (frame.mid(4, 1) == "2") {
                ++polls;
                // Moving the clock while the poll goes out makes the reply appear to arrive
                // roundTripMs later, without any real waiting.
                now += c.roundTripMs;
            }
            return m_responder(frame);
        });
        Monitor monitor(std::move(port), MonitorIntervals{1000, 300, 300});
        monitor.setClock([&] { return now; });
        monitor.FormCreate();
        selectPort(monitor, QStringLiteral("sim0"));
        monitor.ComboBaudChange(3, QStringLiteral("9600"));
        monitor.OpenPortClick();
        ASSERT_TRUE(monitor.pollRunning()) << c.name;
        monitor.Timer1Timer();
        // Even an overdue poll is not sent from within the tick that sent its predecessor; it
        // follows through the event loop.
        ASSERT_EQ(polls, 1) << c.name;
        if (c.nextAtOnce) {
            // The limit of 500 ms is half the real tick of 1000 ms, so the timer cannot be what
            // sent the second poll.
            EXPECT_TRUE(waitFor([&] { return polls >= 2; }, 500)) << c.name << ": the next poll waited for a tick";
        } else {
            QTest::qWait(100);
            EXPECT_EQ(polls, 1) << c.name << ": polled before the tick";
        }
    }
}

// ---- dispatcher and builders without a port --------------------------------------

TEST(MonitorDispatch, RepliesRouteByCodeAndLength)
{
    // A reply counts as accepted when its address and its E match, even if nothing is shown for
    // it. Code, length and number then decide which display or flag changes, so accepted is
    // checked apart from status and scanDone.
    struct Case {
        const char* text;
        bool accepted;
        const char* status; // expected StatusDisplay, preset "before"
        bool scanDone;
    };
    const QString bios = QStringLiteral("*01:E0,00=RIO-40 MODULE V1.2a");
    // The prefix up to = has 10 characters, followed by a name of 13, a space and a version of 5,
    // which makes 29. The row with code 1 has the same length and must not be taken for a BIOS
    // reply.
    ASSERT_EQ(bios.size(), 29);
    const Case cases[] = {
        {"*01:E1,00=00", true, "Ready", false},
        {"*01:E1,00=01", true, "Error", false},
        {"*01:E1,00=02", true, "before", false},
        {"*02:E1,00=00", false, "before", false},
        {"*01:X1,00=00", false, "before", false},
        {"*01:E", false, "before", false},
        {"*01:E1,00=RIO-40 MODULE V1.2a", true, "before", false}, // 29 characters, code 1
        {"*01:E2,99=0000000000", true, "before", true},
        {"*01:E2,01=00", true, "before", true},
        {"*01:E3,99=0000000000", true, "before", false},
        {"*01:E4,07=00", true, "before", false},
        {"*01:E1,00=00000000", true, "before", false}, // 18 characters: counted, not shown
        {"*01:EA,00=00", true, "before", false},
        {"*01:E2,x9=00", true, "before", false},
        {"*01:E2,-1=00", true, "before", true}, // a number that names no line: the poll is answered
        {"*01:E2,01=0000000000", true, "before", true}, // a long level field still answers the poll
    };
    for (const Case& c : cases) {
        Monitor monitor(std::make_unique<FakeSerialPort>(), kShort);
        QStringList errors;
        monitor.setErrorBox([&](const QString& t) { errors << t; });
        monitor.FormCreate();
        // Without this tick the heartbeat index would be 0 and no LED could tell an accepted reply
        // from a dropped one.
        monitor.Timer1Timer(); // one tick (its write fails on the closed port): heartbeat 1, all red
        ASSERT_EQ(monitor.HeartbeatIndex(), 1);
        monitor.form().StatusDisplay().setText(QStringLiteral("before"));
        monitor.AnalysisPacket(QLatin1String(c.text));
        EXPECT_EQ(monitor.CommandDone(), c.accepted ? 1 : 0) << c.text;
        EXPECT_EQ(monitor.form().heartbeat(1).colour(), c.accepted ? LedColour::Lime : LedColour::Red)
            << c.text;
        EXPECT_EQ(monitor.form().StatusDisplay().text(), QLatin1String(c.status)) << c.text;
        EXPECT_EQ(monitor.ScanDone(), c.scanDone ? 1 : 0) << c.text;
        EXPECT_TRUE(monitor.form().BiosNameDisplay().text().isEmpty()) << c.text;
    }

    Monitor monitor(std::make_unique<FakeSerialPort>(), kShort);
    monitor.FormCreate();
    monitor.AnalysisPacket(bios);
    // The space between name and version belongs to neither field.
    EXPECT_EQ(monitor.form().BiosNameDisplay().text(), QStringLiteral("RIO-40 MODULE"));
    EXPECT_EQ(monitor.form().BiosVersionDisplay().text(), QStringLiteral("V1.2a"));
    for (int n = 1; n <= kHeartbeatCount; ++n)
        EXPECT_EQ(monitor.form().heartbeat(n).colour(), LedColour::Menu)
            << "heartbeat index 0 lights none";
}

TEST(MonitorDispatch, DirectionRepliesNeedTwelveCharacters)
{
    Monitor monitor(std::make_unique<FakeSerialPort>(), kShort);
    monitor.FormCreate();
    // All lines start as outputs, so a disabled button can come only from a direction reply.
    for (int k = 1; k <= kLineCount; ++k)
        monitor.form().panel().setOutput(k, true);
    monitor.AnalysisPacket(QStringLiteral("*01:E5,00=FF00000000"));
    EXPECT_TRUE(monitor.form().out(1).enabled());
    monitor.AnalysisPacket(QStringLiteral("*01:E8,00=81"));
    EXPECT_FALSE(monitor.form().out(25).enabled());
    EXPECT_TRUE(monitor.form().out(26).enabled());
    EXPECT_FALSE(monitor.form().out(32).enabled());
}

TEST(MonitorDispatch, SelectedAddressIsTheTargetOfCommandsAndReplies)
{
    struct Case {
        std::function<bool(Monitor&)> build;
        int idIndex;
        const char* frame;
    };
    // The address is the index plus 1 in two decimal digits, so 9 gives 10 and 31 gives 32.
    // Read_Px_Direction adds its argument to code 5, so 3 gives 8.
    const Case cases[] = {
        {[](Monitor& m) { return m.ReadSystemStatus(); }, 4, "*05:1,00=00\r\n"},
        {[](Monitor& m) { return m.ReadBIOSVersion(); }, 0, "*01:0,00=00\r\n"},
        {[](Monitor& m) { return m.ResetBit(99); }, 0, "*01:4,99=00\r\n"},
        {[](Monitor& m) { return m.SetBit(40); }, 0, "*01:4,40=01\r\n"},
        {[](Monitor& m) { return m.ReadBitInput(99); }, 9, "*10:2,99=00\r\n"},
        {[](Monitor& m) { return m.ReadBitOutput(99); }, 31, "*32:3,99=00\r\n"},
        {[](Monitor& m) { return m.Read_Px_Direction(3); }, 0, "*01:8,00=00\r\n"},
    };
    for (const Case& c : cases) {
        auto port = std::make_unique<FakeSerialPort>();
        FakeSerialPort* raw = port.get();
        Monitor monitor(std::move(port), kShort);
        monitor.FormCreate();
        monitor.ComboIDChange(c.idIndex);
        // Opened directly on the port, past OpenPortClick, so that the builder's frame is the only
        // one in the list.
        raw->open(QStringLiteral("x"), 9600, nullptr);
        monitor.AnalysisPacket(QStringLiteral("*01:E1,00=00")); // CommandDone 1 (or dropped)
        EXPECT_TRUE(c.build(monitor));
        EXPECT_EQ(raw->frames(), QStringList({QLatin1String(c.frame)}));
        EXPECT_EQ(monitor.CommandDone(), 0) << "each builder clears CommandDone";
    }
    Monitor monitor(std::make_unique<FakeSerialPort>(), kShort);
    monitor.FormCreate();
    // With address 05 selected, a reply from 01 must leave CommandDone alone, and the same reply
    // from 05 must set it.
    monitor.ComboIDChange(4);
    monitor.AnalysisPacket(QStringLiteral("*01:E1,00=00"));
    EXPECT_EQ(monitor.CommandDone(), 0);
    monitor.AnalysisPacket(QStringLiteral("*05:E1,00=00"));
    EXPECT_EQ(monitor.CommandDone(), 1);
}
