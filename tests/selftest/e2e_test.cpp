// The real window and serial port against the simulated module on a pseudo-terminal.
#include "port/systemserialport.h"
#include "selftest/mainform.h"
#include "sim/module.h"
#include "sim/ptyserver.h"
#include "tests/support/waitfor.h"
#include "widgets/ledshape.h"
#include "widgets/windowparts.h"

#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace telvora;
using namespace telvora::selftest;
using telvora::widgets::LedShape;
using telvora::sim::Module;
using telvora::sim::PtyServer;
using telvora::testing::waitFor;

namespace {

// Runs the monitor form from Open to Close over a pseudo-terminal, with the simulator at the far
// end. Each test may first set levels or faults on the simulator, then opens the port through the
// widgets and compares what the form shows with the module's latches and the frames in the
// server's log. A click returns only after its exchange with the module has ended or timed out, so
// results of a click are checked at once, while results of polling are waited for. The last test
// uses the form's default intervals and measures them.
constexpr MonitorIntervals kE2e{50, 1500, 1500};

class EndToEnd : public ::testing::Test {
protected:
    // The log is open and attached before the form exists, so the first frame is already counted.
    // makeForm is virtual and called here, not in a constructor, so a derived fixture can supply
    // another form.
    void SetUp() override
    {
        m_server = std::make_unique<PtyServer>(m_module);
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << qPrintable(error);
        m_log.open(QIODevice::ReadWrite);
        m_server->setLog(&m_log);
        m_form = makeForm();
        m_form->monitor().setErrorBox([this](const QString& text) { m_errors << text; });
        m_form->monitor().setPortDiscovery([this](QStringList& list) {
            // The server is looked up at each call, because a test may end it and start another
            // with a new path. The list may already hold the path, and then it is not added twice.
            if (m_server && !list.contains(m_server->slavePath()))
                list << m_server->slavePath();
        });
        m_form->show();
    }

    // The form goes first, so it does not see the far end vanish. Both resets are needed here:
    // m_log and m_errors are declared after the objects that write to them and would otherwise be
    // destroyed before them.
    void TearDown() override
    {
        m_form.reset();
        m_server.reset();
    }

    virtual std::unique_ptr<TMainForm> makeForm()
    {
        return std::make_unique<TMainForm>(std::make_unique<SystemSerialPort>(), kE2e);
    }

    // Uses EXPECT because ASSERT cannot stand in a function that returns a value; a missing widget
    // is reported by name and null is returned.
    template <typename T = QWidget> T* find(const QString& name)
    {
        T* w = m_form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << qPrintable(name);
        return w;
    }

    LedShape* led(int line) { return find<LedShape>(ledName(line)); }
    void click(const QString& name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }

    // The popup is opened and shut before the path is looked up, so a port that has appeared since
    // the last Open can be found.
    void open()
    {
        auto* port = find<widgets::PortComboBox>(QStringLiteral("ComboPort"));
        port->showPopup();
        port->hidePopup();
        port->setCurrentIndex(port->findText(m_server->slavePath()));
        find<QComboBox>(QStringLiteral("ComboBaud"))->setCurrentIndex(3);
        click(QStringLiteral("OpenPort"));
    }

    // The log holds one line per frame. The direction is seen from the simulator: "rx" is a frame
    // the module received, so "rx" with the poll's text counts the polls sent by the form.
    int framesLogged(const char* dir, const QString& text)
    {
        int n = 0;
        for (const QByteArray& line : m_log.data().split('\n'))
            n += line.contains(QByteArray("\"dir\":\"") + dir + '"') && line.contains(text.toLatin1());
        return n;
    }

    Module m_module;
    std::unique_ptr<PtyServer> m_server;
    QBuffer m_log;
    std::unique_ptr<TMainForm> m_form;
    QStringList m_errors;
};

} // namespace

TEST_F(EndToEnd, OpenPollSwitchAndClose)
{
    // Set before Open, so the form has to learn the low level from the module and cannot have seen
    // it change.
    m_module.setInputLevel(33, false);
    open();
    ASSERT_TRUE(find(QStringLiteral("SetAllOutput"))->isEnabled()) << qPrintable(m_errors.join('\n'));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("BiosNameDisplay"))->text(), Module::biosName());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("BiosVersionDisplay"))->text(), Module::biosVersion());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("StatusDisplay"))->text(), QStringLiteral("Ready"));
    // Factory directions: P0 P1 outputs, P2 F0, P4 P5 inputs.
    for (int k = 1; k <= kLineCount; ++k)
        EXPECT_EQ(find(outName(k))->isEnabled(), k <= 20) << "line " << k;

    // Poll: input levels follow the module.
    EXPECT_TRUE(waitFor([&] { return led(33)->colour() == LedColour::Lime; }));
    EXPECT_EQ(led(34)->colour(), LedColour::Menu);
    m_module.setInputLevel(33, true);
    m_module.setInputLevel(40, false);
    // A low input is lime and a high one has the menu colour. Both changes are awaited together,
    // as they may show up in different polls.
    EXPECT_TRUE(waitFor(
        [&] { return led(40)->colour() == LedColour::Lime && led(33)->colour() == LedColour::Menu; }));
    EXPECT_GE(framesLogged("rx", QStringLiteral("*01:2,99=00")), 2);
    // Each answered poll steps the heartbeat on; after the last LED comes the first again.
    const auto beating = [&](int n) { return find<LedShape>(heartbeatName(n))->colour() == LedColour::Lime; };
    // The order of the two waits matters: the first LED seen lit after the last one shows that the
    // heartbeat starts over.
    EXPECT_TRUE(waitFor([&] { return beating(kHeartbeatCount); }));
    EXPECT_TRUE(waitFor([&] { return beating(1); }));

    // Switch one output, then all of them.
    click(QStringLiteral("out01"));
    EXPECT_EQ(m_module.outputLatch(0) & 0x01, 0);
    EXPECT_EQ(led(1)->colour(), LedColour::Red);
    EXPECT_EQ(led(2)->colour(), LedColour::Menu);
    click(QStringLiteral("ResetAllOutput"));
    EXPECT_EQ(m_module.outputLatch(1), 0x00);
    EXPECT_EQ(led(16)->colour(), LedColour::Red);
    EXPECT_EQ(led(17)->colour(), LedColour::Red);
    click(QStringLiteral("SetAllOutput"));
    EXPECT_EQ(m_module.outputLatch(0), 0xFF);
    EXPECT_EQ(led(1)->colour(), LedColour::Menu);
    click(QStringLiteral("out01"));
    EXPECT_EQ(m_module.outputLatch(0) & 0x01, 0) << "the toggle starts from the reported level";

    click(QStringLiteral("ClosePort"));
    EXPECT_TRUE(find(QStringLiteral("OpenPort"))->isEnabled());
    // Counted after Close and again five poll intervals later, 250 ms in all; one more poll would
    // change the number.
    const int polls = framesLogged("rx", QStringLiteral("*01:2,99=00"));
    QTest::qWait(5 * kE2e.pollMs);
    EXPECT_EQ(framesLogged("rx", QStringLiteral("*01:2,99=00")), polls) << "Close stops the poll";

    // The port is free again: a second Open works.
    click(QStringLiteral("OpenPort"));
    EXPECT_TRUE(find(QStringLiteral("SetAllOutput"))->isEnabled());
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join('\n'));
}

TEST_F(EndToEnd, NoisySplitRepliesStillComplete)
{
    // The faults are set before Open, so the very first replies arrive with noise and in three
    // pieces. The name is compared exactly, so no noise may end up in it.
    m_server->faults().noise = sim::defaultNoise();
    m_server->faults().splitPieces = 3;
    m_server->faults().splitGapMs = 5;
    m_server->faults().strayCr = true;
    open();
    EXPECT_TRUE(find(QStringLiteral("SetAllOutput"))->isEnabled());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("BiosNameDisplay"))->text(), Module::biosName());
}

TEST_F(EndToEnd, SilentModuleTimesOutAfterOneFrame)
{
    // Open gives up when the wait for a reply runs out. The port itself stays open: Close is
    // enabled while the outputs are not.
    m_server->faults().silent = true;
    open();
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("StatusDisplay"))->text(), QStringLiteral("Time-Out"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("BiosNameDisplay"))->text(), QStringLiteral("Unknown"));
    EXPECT_FALSE(find(QStringLiteral("out01"))->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("ClosePort"))->isEnabled());
}

TEST_F(EndToEnd, FarEndGoneShowsOneErrorAndOpenWorksOnceItIsBack)
{
    open();
    ASSERT_TRUE(find(QStringLiteral("SetAllOutput"))->isEnabled());
    // Kept because the server, and the path with it, is gone when the error text is checked.
    const QString slave = m_server->slavePath();
    m_server.reset(); // the simulator ends
    ASSERT_TRUE(waitFor([&] { return !m_errors.isEmpty(); }));
    // Ten poll intervals, 500 ms, in which a repeated error would add a second entry.
    QTest::qWait(10 * kE2e.pollMs);
    ASSERT_EQ(m_errors.size(), 1) << qPrintable(m_errors.join('\n'));
    EXPECT_TRUE(
        m_errors.first().startsWith(QStringLiteral("Connection to ") + slave + QStringLiteral(" lost: ")))
        << qPrintable(m_errors.first());
    EXPECT_FALSE(find(QStringLiteral("out01"))->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("ClosePort"))->isEnabled());

    click(QStringLiteral("ClosePort"));
    // The module object lives on behind a new server, and the port discovery now reports the new
    // server's path.
    m_server = std::make_unique<PtyServer>(m_module);
    ASSERT_TRUE(m_server->start());
    open();
    EXPECT_TRUE(find(QStringLiteral("SetAllOutput"))->isEnabled()) << qPrintable(m_errors.join('\n'));
    EXPECT_EQ(m_errors.size(), 1);
}

// The window as the program builds it, with its own intervals.
class EndToEndAsBuilt : public EndToEnd {
protected:
    std::unique_ptr<TMainForm> makeForm() override
    {
        return std::make_unique<TMainForm>(std::make_unique<SystemSerialPort>());
    }
};

TEST_F(EndToEndAsBuilt, PollsEveryQuarterSecondAndWaitsTwoAndAHalfSeconds)
{
    const MonitorIntervals& intervals = m_form->monitor().intervals();
    EXPECT_EQ(intervals.pollMs, 250);
    EXPECT_EQ(intervals.commandMs, 2500);
    EXPECT_EQ(intervals.scanMs, 2500);

    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> polls;
    // Polls are timed where they arrive, at the simulator. The connection is made before Open so
    // that the first poll counts too.
    QObject::connect(m_server.get(), &PtyServer::frameReceived, m_form.get(), [&](const QByteArray& frame) {
        if (frame.startsWith("*01:2,99=00"))
            polls.push_back(clock.elapsed());
    });
    open();
    ASSERT_TRUE(find(QStringLiteral("SetAllOutput"))->isEnabled()) << qPrintable(m_errors.join('\n'));
    // Nine polls give eight gaps. Their median is used, so a single late tick does not decide the
    // result.
    ASSERT_TRUE(waitFor([&] { return polls.size() >= 9; }, 6000)) << polls.size() << " polls";
    std::vector<qint64> gaps;
    for (size_t i = 1; i < polls.size(); ++i)
        gaps.push_back(polls[i] - polls[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    const qint64 median = gaps[gaps.size() / 2];
    // The pty answers in well under a millisecond, so the tick alone sets the pace.
    EXPECT_GE(median, 240);
    EXPECT_LE(median, 285);

    // A silent module: the command wait ends after its interval, not before.
    m_server->faults().silent = true;
    clock.restart();
    click(QStringLiteral("SetAllOutput"));
    // The click blocks until the command times out, so the elapsed time is the command wait
    // itself: at least 2500 ms and below 4000 ms.
    const qint64 waited = clock.elapsed();
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("StatusDisplay"))->text(), QStringLiteral("Time-Out"));
    EXPECT_GE(waited, 2500);
    EXPECT_LT(waited, 2500 + 1500);
}
