// Automatic reconnect of the monitor after a lost device, on the fake serial port with the
// device watcher's report played by the test.
#include "tests/selftest/monitorfixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

using namespace telvora;
using namespace telvora::selftest;
using namespace telvora::selftest::testing;
using telvora::testing::waitFor;

namespace {

// Plays the loss and return of a serial device and checks how the monitor reopens the port by
// itself. ReconnectTest answers the monitor's presence question from m_present, so a test changes
// that list first and then calls devicesChanged(), as the device watcher would. Results are read
// from the fake port's open counters and frames, from the boxes collected in m_errors and from the
// form's controls. Writes are cleared after a loss, so frames seen later belong to the reconnect.
constexpr MonitorIntervals kReconnect{20, 300, 300, 50};
const QString kLost = QStringLiteral("Connection to sim0 lost: device gone");
// Order counts, as the list is compared whole with the frames sent after a reopen, once the polls
// between them are taken out.
const QStringList kOpenSequence{"*01:0,00=00\r\n", "*01:1,00=00\r\n", "*01:5,00=00\r\n", "*01:6,00=00\r\n",
                                "*01:7,00=00\r\n", "*01:8,00=00\r\n", "*01:9,00=00\r\n", "*01:3,99=00\r\n"};

class ReconnectTest : public MonitorTest {
protected:
    ReconnectTest() : MonitorTest(kReconnect)
    {
        // Reads m_present at each call, so a change to the list takes effect at the monitor's next
        // question.
        m_monitor->setPortPresence([this](const QString& name) { return m_present.contains(name); });
    }

    /// Pulls the device out of a connected monitor; the lost box has been shown when this returns.
    void lose()
    {
        // Counted before the unplug, so the wait below looks for a new box even when earlier
        // losses left theirs in the list.
        const int boxes = static_cast<int>(m_errors.size());
        m_port->unplug();
        // Must precede devicesChanged(); with sim0 still listed, the report would look like a
        // device that is present.
        m_present.clear();
        m_monitor->devicesChanged(); // the device's removal is a change too
        ASSERT_TRUE(waitFor([&] { return m_errors.size() > boxes; }));
        m_port->clearWrites();
    }

    void openAndLose()
    {
        openComplete();
        lose();
    }

    void plugBackIn()
    {
        m_present = {QStringLiteral("sim0")};
        m_monitor->devicesChanged();
    }

    // Counts polls since the last clearWrites(). After lose() these can only come from a reopened
    // connection.
    bool pollsAgain(int atLeast = 2)
    {
        return waitFor([&] { return count(m_port->frames(), kPoll) >= atLeast; }, 2000);
    }

    QStringList m_present{QStringLiteral("sim0")};
};

// The parameter is the bit rate, which has to survive the loss.
class ReconnectAtRateTest : public ReconnectTest, public ::testing::WithParamInterface<qint32> {};

} // namespace

TEST_P(ReconnectAtRateTest, DeviceBackRunsTheOpenSequenceAtTheSameRateAndPollingResumes)
{
    m_monitor->selectBitRate(GetParam());
    QSignalSpy reconnected(m_monitor.get(), &Monitor::reconnected);
    openAndLose();
    EXPECT_TRUE(m_monitor->reconnectPending());
    EXPECT_EQ(m_port->openCount(), 1) << "nothing is opened while the device is away";
    ASSERT_EQ(m_port->baudRate(), GetParam());

    plugBackIn();
    // Checked with no wait in between: the reopen runs inside devicesChanged().
    EXPECT_EQ(m_port->openCount(), 2);
    EXPECT_EQ(m_port->portName(), QStringLiteral("sim0"));
    EXPECT_EQ(m_port->baudRate(), GetParam());
    EXPECT_EQ(withoutPolls(m_port->frames()), kOpenSequence);
    EXPECT_TRUE(pollsAgain());
    EXPECT_TRUE(form().SetAllOutput().enabled());
    EXPECT_TRUE(form().out(9).enabled());
    EXPECT_TRUE(form().ClosePort().enabled());
    EXPECT_FALSE(form().OpenPort().enabled());
    EXPECT_EQ(reconnected.count(), 1);
    EXPECT_FALSE(m_monitor->reconnectPending());
    EXPECT_EQ(m_errors, QStringList{kLost});
}

INSTANTIATE_TEST_SUITE_P(Rates, ReconnectAtRateTest, ::testing::Values(9600, 19200),
                         [](const ::testing::TestParamInfo<qint32>& info) {
                             // Makes the rate part of the test's name, so 9600 gives "At9600".
                             return "At" + std::to_string(info.param);
                         });

TEST_F(ReconnectTest, FailedReopensShowNoBoxAndRetryWhileTheDeviceIsThere)
{
    struct Case {
        const char* name;
        std::function<void(FakeSerialPort&, sim::Module&)> fail;
        std::function<void(FakeSerialPort&, sim::Module&)> heal;
    };
    // The cases fail at different steps: the open itself, the reply to the first command of the
    // sequence, and the write of a command. Each heal undoes its fail, so the next case starts
    // from a polling monitor.
    const Case cases[] = {
        {"device busy",
         [](FakeSerialPort& port, sim::Module&) {
             port.setOpenError(
                 QStringLiteral("Unable to open com port (error code: 16: Device or resource busy)"));
         },
         [](FakeSerialPort& port, sim::Module&) { port.setOpenError(QString()); }},
        {"module silent", [](FakeSerialPort&, sim::Module& module) { module.setSilentOperations({0}); },
         [](FakeSerialPort&, sim::Module& module) { module.setSilentOperations({}); }},
        {"write refused",
         [](FakeSerialPort& port, sim::Module&) {
             port.setWriteError(QStringLiteral("WriteFile function failed"));
         },
         [](FakeSerialPort& port, sim::Module&) { port.setWriteError(QString()); }},
    };
    openComplete();
    int discoveries = 0;
    m_monitor->setPortDiscovery([&](QStringList& list) {
        ++discoveries;
        list = {QStringLiteral("sim0")};
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_errors.clear();
        lose();
        // Both counters are read after the loss, whose own report could add to them. Three more
        // tries take at most about 3 x (300 + 50) = 1050 ms, well inside the 3000 ms allowed
        // below.
        const int attempts = m_port->openAttempts();
        const int discovered = discoveries;
        c.fail(*m_port, m_module);
        plugBackIn();
        // Each try takes at most one command wait and the retry interval.
        EXPECT_TRUE(
            waitFor([&] { return m_port->openAttempts() >= attempts + 3; }, 10 * kReconnect.commandMs));
        EXPECT_FALSE(m_monitor->pollRunning());
        EXPECT_EQ(m_errors, QStringList{kLost}) << "a failed reopen shows no box";
        // The one extra discovery belongs to the plug-in report.
        EXPECT_EQ(discoveries, discovered + 1) << "retries do not probe every port again";

        // No further device report follows, so the retry timer alone has to bring the connection
        // back.
        c.heal(*m_port, m_module);
        EXPECT_TRUE(pollsAgain());
        EXPECT_EQ(m_errors, QStringList{kLost});
        EXPECT_FALSE(m_monitor->reconnectRetryTimer().isActive());
    }
}

TEST_F(ReconnectTest, EachLossShowsExactlyOneBox)
{
    openComplete();
    for (int loss = 1; loss <= 3; ++loss) {
        lose();
        plugBackIn();
        m_monitor->devicesChanged(); // more reports of the same plug-in change nothing
        ASSERT_TRUE(pollsAgain()) << "loss " << loss;
        // Gives a surplus box three poll intervals, 60 ms, to show up before the count is checked.
        QTest::qWait(3 * kReconnect.pollMs);
        EXPECT_EQ(m_errors.size(), loss);
    }
    EXPECT_EQ(m_errors, QStringList({kLost, kLost, kLost}));
    // The first open and one reopen for each of the three losses.
    EXPECT_EQ(m_port->openCount(), 4);
}

TEST_F(ReconnectTest, ReconnectOffLeavesTheLostWindowAsBefore)
{
    m_monitor->setAutoReconnect(false);
    openAndLose();
    plugBackIn();
    // Five retry intervals, 250 ms, in which a retry would have shown itself.
    QTest::qWait(5 * kReconnect.reconnectRetryMs);
    EXPECT_EQ(m_port->openCount(), 1);
    EXPECT_TRUE(m_port->writes().isEmpty());
    EXPECT_FALSE(m_monitor->pollRunning());
    EXPECT_FALSE(form().SetAllOutput().enabled());
    EXPECT_TRUE(form().ClosePort().enabled());

    // Turned on again while the device is there: it comes back.
    m_monitor->setAutoReconnect(true);
    // No devicesChanged() is played after the switch, so turning the option on must itself look
    // for the device.
    EXPECT_TRUE(pollsAgain());
    EXPECT_EQ(m_errors, QStringList{kLost});
}

TEST_F(ReconnectTest, ALostLinkShowsNoLevelAsKnown)
{
    // Keeps a reconnect from lighting the lines again before they are checked.
    m_monitor->setAutoReconnect(false);
    openComplete();
    bool lit = false;
    for (int k = 1; k <= kLineCount; ++k)
        lit = lit || form().led(k).colour() != LedColour::Menu;
    // Without a lit line beforehand, the checks after the loss would pass on a form that never
    // showed a level.
    ASSERT_TRUE(lit) << "the module's levels were shown";
    lose();
    for (int k = 1; k <= kLineCount; ++k) {
        EXPECT_EQ(form().led(k).colour(), LedColour::Menu) << "line " << k;
        EXPECT_FALSE(form().led(k).enabled()) << "line " << k;
    }
    for (int n = 1; n <= kHeartbeatCount; ++n)
        EXPECT_EQ(form().heartbeat(n).colour(), LedColour::Menu) << "heartbeat " << n;
}

TEST_F(ReconnectTest, CloseCancelsTheReconnect)
{
    openAndLose();
    m_monitor->ClosePortClick();
    // The same report reopens the port when a reconnect is pending; here Close has already dropped
    // it.
    plugBackIn();
    QTest::qWait(5 * kReconnect.reconnectRetryMs);
    EXPECT_EQ(m_port->openCount(), 1);
    EXPECT_TRUE(form().OpenPort().enabled());
    EXPECT_FALSE(m_monitor->reconnectPending());
}

TEST_F(ReconnectTest, CloseDuringAReconnectAttemptEndsItWithoutRetry)
{
    openAndLose();
    // With the first command unanswered, the attempt sits in its 300 ms wait. Close arrives after
    // 100 ms, from a timer started when that frame is seen, and so lands in the middle of the
    // attempt.
    m_module.setSilentOperations({0});
    m_onFrame = [this](const QString& frame) {
        if (frame.startsWith(QLatin1String("*01:0")))
            QTimer::singleShot(kReconnect.commandMs / 3, m_port, [this] { m_monitor->ClosePortClick(); });
    };
    plugBackIn();
    EXPECT_FALSE(m_port->isOpen());
    EXPECT_FALSE(m_monitor->reconnectRetryTimer().isActive());
    QTest::qWait(5 * kReconnect.reconnectRetryMs);
    // The first open and the one attempt that was cut short.
    EXPECT_EQ(m_port->openCount(), 2);
    EXPECT_TRUE(form().OpenPort().enabled());
    EXPECT_EQ(m_errors, QStringList{kLost});
}

TEST_F(ReconnectTest, AnEntryWithANewDeviceNodeIsReopenedByItsStableName)
{
    const QString before = QStringLiteral("usb-Adapter_A10K3XYZ-if00-port0 (ttyUSB0)");
    const QString after = QStringLiteral("usb-Adapter_A10K3XYZ-if00-port0 (ttyUSB1)");
    const QString stable = QStringLiteral("usb-Adapter_A10K3XYZ-if00-port0");
    selectPort(*m_monitor, before);
    // Presence is asked by the stable name, without the node in brackets, so the entry must be
    // listed that way.
    m_present = {stable};
    openComplete();
    EXPECT_EQ(m_port->portName(), stable);
    // lose() is not used, because it would empty m_present. Here the adapter is already back under
    // another node when the single report arrives.
    m_port->unplug();
    m_monitor->setPortDiscovery([after](QStringList& list) { list = {QStringLiteral("sim0"), after}; });
    m_monitor->devicesChanged();
    EXPECT_EQ(m_port->openCount(), 2);
    EXPECT_EQ(m_port->portName(), stable);
    // The list shows the new node although the port was reopened by the stable name.
    EXPECT_EQ(form().ComboPort().itemText(), after);
    EXPECT_TRUE(pollsAgain());
}

TEST_F(ReconnectTest, LossInsideThePollShowsItsBoxAfterThePollAndPollingRunsUnderTheOpenBox)
{
    openComplete();
    bool unplugged = false;
    m_onFrame = [&](const QString& frame) {
        // The flag limits this to the first poll; otherwise the polls after the reconnect would
        // pull the device out again.
        if (frame == kPoll && !unplugged) {
            unplugged = true;
            m_port->unplug();
        }
    };
    QSignalSpy notes(m_monitor.get(), &Monitor::errorBoxNote);
    int pollsUnderTheBox = 0;
    m_monitor->setErrorBox([&](const QString& text) {
        m_errors << text;
        // A box that stays open: the device comes back while nobody looks.
        m_port->clearWrites();
        // Deferred so that the device returns from the event loop of the wait below, while this
        // handler, standing in for the open box, has not yet returned.
        QTimer::singleShot(0, m_port, [this] { plugBackIn(); });
        waitFor([&] { return count(m_port->frames(), kPoll) >= 3; }, 2000);
        pollsUnderTheBox = count(m_port->frames(), kPoll);
    });
    ASSERT_TRUE(waitFor([&] { return !m_errors.isEmpty(); }));
    EXPECT_GE(pollsUnderTheBox, 3) << "the poll timer must tick while the lost box is open";
    ASSERT_EQ(notes.count(), 1);
    EXPECT_EQ(notes.at(0).at(0).toString(), QStringLiteral("sim0 is back; polling again."));
    EXPECT_EQ(m_errors, QStringList{kLost});
}

TEST_F(ReconnectTest, AReconnectStartsTheLinkHealthAgain)
{
    openAndLose();
    // Added by hand so that there is a timeout for the reconnect to wipe.
    m_monitor->recorder().recordTimeout(); // what the line did before it was lost
    ASSERT_EQ(m_monitor->recorder().health().timeouts, 1u);
    const quint64 repliesBefore = m_monitor->recorder().health().replies;
    ASSERT_GT(repliesBefore, 0u);
    plugBackIn();
    ASSERT_TRUE(form().SetAllOutput().enabled());
    const traffic::Health health = m_monitor->recorder().health();
    EXPECT_EQ(health.timeouts, 0u);
    EXPECT_GT(health.replies, 0u);
    // The open sequence has eight commands with at most one reply each, and each poll sent adds at
    // most one more: with two polls the limit is 10. Replies carried over from before the loss
    // could push the count past it.
    EXPECT_LE(health.replies, 8u + quint64(count(m_port->frames(), kPoll)))
        << "only the replies since the reconnect";
}
