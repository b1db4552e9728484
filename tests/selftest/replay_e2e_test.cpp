// A monitor session against the simulator, logged, then played back by the simulator from the
// log: the monitor shows the same lines and texts as in the recording.
#include "port/systemserialport.h"
#include "selftest/mainform.h"
#include "tests/selftest/monitorsimprogram.h"
#include "tests/support/waitfor.h"
#include "traffic/trafficlog.h"
#include "widgets/programwindow.h"

#include <QMap>

#include <functional>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::selftest;
using telvora::testing::waitFor;

namespace {

constexpr MonitorIntervals kIntervals{50, 1500, 1500, 1000};

/// What the window shows: every control's text, enabled state, colour and selection, but the
/// heartbeat, which moves with time.
QMap<QString, QString> screenOf(const MonitorForm& form)
{
    QMap<QString, QString> screen;
    for (const QString& name : form.names()) {
        if (name.startsWith(QLatin1String("LEDStatus")))
            continue;
        const Control& c = *form.find(name);
        screen.insert(name, QStringLiteral("%1|%2|%3|%4")
                                .arg(c.text())
                                .arg(c.enabled())
                                .arg(static_cast<int>(c.colour()))
                                .arg(c.itemText()));
    }
    return screen;
}

class ReplayEndToEnd : public telvora::selftest::testing::MonitorSimProgramTest {
protected:
    void TearDown() override
    {
        m_window.reset();
        MonitorSimProgramTest::TearDown();
    }

    /// A monitor window on sim0, opened; `beforeOpen` sees it first.
    Monitor& openMonitor(const std::function<void(Monitor&)>& beforeOpen = {})
    {
        auto* form = new TMainForm(std::make_unique<SystemSerialPort>(), kIntervals);
        m_window = std::make_unique<widgets::ProgramWindow>(form);
        Monitor& monitor = form->monitor();
        monitor.setPortDiscovery([](QStringList& list) { list = {QStringLiteral("sim0")}; });
        monitor.setErrorBox([this](const QString& text) { m_boxes << text; });
        m_window->show();
        monitor.ComboPortDropDown();
        EXPECT_TRUE(monitor.selectPort(QStringLiteral("sim0"), false));
        monitor.selectBitRate(9600);
        if (beforeOpen)
            beforeOpen(monitor);
        monitor.OpenPortClick();
        EXPECT_TRUE(monitor.pollRunning()) << qPrintable(m_boxes.join('\n'));
        return monitor;
    }

    /// Polls of the inputs answered since Open.
    static int answeredPolls(const Monitor& monitor)
    {
        int polls = 0;
        const traffic::Recorder& recorder = monitor.recorder();
        for (qsizetype i = 0; i < recorder.size(); ++i)
            polls += recorder.at(i).text.startsWith(QLatin1String("*01:E2,99=")) ? 1 : 0;
        return polls;
    }

    /// Waits for `count` more answered polls.
    static bool morePolls(const Monitor& monitor, int count)
    {
        const int target = answeredPolls(monitor) + count;
        return waitFor([&] { return answeredPolls(monitor) >= target; });
    }

    QStringList m_boxes;
    std::unique_ptr<widgets::ProgramWindow> m_window;
};

} // namespace

TEST_F(ReplayEndToEnd, ARecordedSessionPlayedBackShowsTheSameScreen)
{
    const QString log = filePath("session.jsonl");
    startSim(sim, {"--input", "25=0", "--input", "P5=0F"});

    // The recording: Open, an output switched, an input that changes on the line.
    traffic::LogWriter writer;
    QString error;
    ASSERT_TRUE(writer.open(log, &error)) << qPrintable(error);
    Monitor& recorded = openMonitor([&](Monitor& monitor) { writer.attach(monitor.recorder()); });
    ASSERT_TRUE(morePolls(recorded, 3));
    recorded.outClick(5);
    ASSERT_TRUE(morePolls(recorded, 3));
    sim.write("input 30 0\n");
    ASSERT_TRUE(waitFor([&] { return recorded.form().find(ledName(30))->colour() !=
                                     recorded.form().find(ledName(29))->colour(); }));
    ASSERT_TRUE(morePolls(recorded, 3));
    const QMap<QString, QString> screen = screenOf(recorded.form());
    const int polls = answeredPolls(recorded);
    writer.detach();
    m_window.reset();
    stop(sim);
    ASSERT_TRUE(m_boxes.isEmpty()) << qPrintable(m_boxes.join('\n'));

    // The playback, the same actions, past the end of the recording.
    startSim(other, {"--replay", log, "--fast"});
    Monitor& replayed = openMonitor();
    ASSERT_TRUE(morePolls(replayed, 3));
    replayed.outClick(5);
    ASSERT_TRUE(waitFor([&] { return answeredPolls(replayed) > polls + 3; }, 10000));

    EXPECT_TRUE(m_boxes.isEmpty()) << qPrintable(m_boxes.join('\n'));
    const QMap<QString, QString> played = screenOf(replayed.form());
    for (auto it = screen.cbegin(); it != screen.cend(); ++it)
        EXPECT_EQ(played.value(it.key()).toStdString(), it.value().toStdString()) << qPrintable(it.key());
    EXPECT_EQ(played.size(), screen.size());
    // The screen is not the module's start: the switched output and the changed input show.
    EXPECT_NE(screen.value(ledName(30)), screen.value(ledName(29)));
}
