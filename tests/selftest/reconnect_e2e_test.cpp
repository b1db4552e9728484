// The monitor in its window on the real serial port, polling the real simulator program, which
// is killed and started again under the same name while nobody touches the monitor.
#include "port/devicewatcher.h"
#include "port/systemserialport.h"
#include "selftest/mainform.h"
#include "tests/selftest/monitorsimprogram.h"
#include "tests/support/waitfor.h"
#include "widgets/programwindow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

#include <cstdio>

using namespace telvora;
using namespace telvora::selftest;
using telvora::testing::waitFor;

namespace {

constexpr MonitorIntervals kIntervals{50, 1500, 1500, 1000};

class ReconnectEndToEnd : public telvora::selftest::testing::MonitorSimProgramTest,
                          public ::testing::WithParamInterface<qint32> {
protected:
    void TearDown() override
    {
        m_window.reset();
        MonitorSimProgramTest::TearDown();
    }

    /// Starts the simulator as sim0 with module 01 at the test's rate, its frames logged to `log`.
    void startSim(QProcess& p, const QString& log)
    {
        // A module hears only frames sent at its own rate.
        const QString module = QStringLiteral("01@%1").arg(GetParam());
        MonitorSimProgramTest::startSim(p, {"--module", module, "--log", log});
        ASSERT_TRUE(outputUntil(p, "run mode").contains("run mode")) << out.toStdString();
    }

    /// Answered polls in a simulator's frame log (the replies it sent).
    static int answeredPolls(const QString& log)
    {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count("*01:E2,99=")) : 0;
    }

    std::unique_ptr<widgets::ProgramWindow> m_window;
};

} // namespace

TEST_P(ReconnectEndToEnd, KilledSimulatorStartedAgainIsPolledWithinTwoSecondsUnderOneOpenBox)
{
    const QString firstLog = filePath("first.jsonl");
    const QString secondLog = filePath("second.jsonl");
    startSim(sim, firstLog);

    auto* form = new TMainForm(std::make_unique<SystemSerialPort>(), kIntervals);
    m_window = std::make_unique<widgets::ProgramWindow>(form);
    Monitor& monitor = form->monitor();
    // Only the simulator: the machine's own serial devices stay untouched.
    monitor.setPortDiscovery([](QStringList& list) { list = {QStringLiteral("sim0")}; });
    DeviceWatcher watcher({{runtime.path() + "/telvora/ports"}}, DeviceWatcher::kDefaultCoalesceMs);
    QObject::connect(&watcher, &DeviceWatcher::changed, &monitor, &Monitor::devicesChanged);

    // A box that stays open until the test ends it.
    QStringList boxes;
    QEventLoop* openBox = nullptr;
    monitor.setErrorBox([&](const QString& text) {
        boxes << text;
        QEventLoop loop;
        openBox = &loop;
        loop.exec();
        openBox = nullptr;
    });
    m_window->show();
    monitor.ComboPortDropDown();
    ASSERT_TRUE(monitor.selectPort(QStringLiteral("sim0"), false));
    monitor.selectBitRate(GetParam());
    monitor.OpenPortClick();
    ASSERT_TRUE(monitor.pollRunning()) << qPrintable(boxes.join('\n'));
    ASSERT_TRUE(waitFor([&] { return answeredPolls(firstLog) >= 3; }));
    // Slow replies keep the monitor inside the poll's wait nearly all the time, so the loss
    // is noticed with the poll's slot on the stack.
    sim.write("delay 60\n");
    const int fast = answeredPolls(firstLog);
    ASSERT_TRUE(waitFor([&] { return answeredPolls(firstLog) >= fast + 3; }));

    QElapsedTimer sinceKill;
    QElapsedTimer sinceRestart;
    qint64 backAfterMs = -1;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (backAfterMs < 0 && sinceRestart.isValid() && answeredPolls(secondLog) >= 1)
            backAfterMs = sinceRestart.elapsed();
        // Ended once polling is back, or after a generous limit so a failure cannot hang.
        const bool done = backAfterMs >= 0 || sinceKill.elapsed() > 10000;
        if (openBox && done)
            openBox->quit();
    });
    watch.start();

    // Started again under the same name while the lost box is open, wherever it opened.
    QTimer::singleShot(300, [&] {
        EXPECT_TRUE(openBox) << "the lost box is open when the simulator comes back";
        sinceRestart.start();
        startSim(other, secondLog);
    });
    sinceKill.start();
    sim.kill(); // SIGKILL: the link and the lock file stay behind
    ASSERT_TRUE(finished(sim));
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty() && !openBox; }, 20000));
    std::printf("polling again %lld ms after the simulator was started again\n",
                static_cast<long long>(backAfterMs));

    ASSERT_GE(backAfterMs, 0) << "no poll answered after the restart";
    EXPECT_LT(backAfterMs, 2000);
    EXPECT_TRUE(monitor.pollRunning());
    const int polls = answeredPolls(secondLog);
    EXPECT_TRUE(waitFor([&] { return answeredPolls(secondLog) >= polls + 3; }));
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.value(0).startsWith(QLatin1String("Connection to sim0 lost: ")));
}

INSTANTIATE_TEST_SUITE_P(Rates, ReconnectEndToEnd, ::testing::Values(9600, 19200),
                         [](const ::testing::TestParamInfo<qint32>& info) {
                             return "At" + std::to_string(info.param);
                         });
