// Time of READ CONFIG and SAVE CONFIG against the simulated module with its wire paced at
// 9600 bit/s, as a ratio to the pure line time of their frames, and the CPU the program
// used meanwhile. The module runs on a thread of its own, so the GUI thread's CPU time is
// the setup program's alone.
#include "port/systemserialport.h"
#include "setup/setupmodel.h"
#include "sim/module.h"
#include "sim/ptyserver.h"
#include "tests/support/cputime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace telvora;

using telvora::testing::threadCpuSeconds;

namespace {

constexpr qint32 kBaud = 9600;
constexpr int kRuns = 5;

// 10 bits per character: commands of 13 bytes, replies of 13 or 30 characters plus CR LF.
double lineSeconds(int commands, int registerReplies, int biosReplies)
{
    // Each command gets one reply, so the first count is the sum of the other two. READ CONFIG's
    // 14, 13 and 1 give 182 + 195 + 32 = 409 bytes, or 0.426 s; SAVE CONFIG's 26, 25 and 1 give
    // 745 bytes, or 0.776 s.
    const int bytes = commands * 13 + registerReplies * 15 + biosReplies * 32;
    return bytes * 10.0 / kBaud;
}

// The module and its server are locals of run(), so they are created, served and destroyed on this
// thread. The two strings are written before the semaphore is released and may be read only after
// waitReady().
class ModuleThread final : public QThread {
public:
    QString slavePath;
    QString error;

protected:
    void run() override
    {
        sim::Module module(sim::Mode::Setup);
        sim::PtyServer server(module);
        server.setWirePacing(kBaud);
        if (!server.start(&error)) {
            // Released on failure too, or waitReady() would block for good; slavePath stays empty,
            // which tells main() that the start failed.
            m_ready.release();
            return;
        }
        slavePath = server.slavePath();
        m_ready.release();
        exec();
    }

public:
    // run() releases once, so a second call would block.
    void waitReady() { m_ready.acquire(); }

private:
    QSemaphore m_ready;
};

struct Run {
    double wall;
    double cpu;
};

// Takes a copy, so sorting leaves the caller's order alone; runs must not be empty. The CPU figure
// belongs to the run with the median wall time (index 2 of 5) and is not a median of its own.
void report(const char* what, std::vector<Run> runs, double line)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
    const Run& median = runs[runs.size() / 2];
    std::printf("%-12s line time %.3f s; wall min %.3f / median %.3f / max %.3f s; ratio median %.3f "
                "(max %.3f); CPU median %.4f s = %.2f%% of the wall time\n",
                what, line, runs.front().wall, median.wall, runs.back().wall, median.wall / line,
                runs.back().wall / line, median.cpu, 100.0 * median.cpu / median.wall);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ModuleThread moduleThread;
    moduleThread.start();
    moduleThread.waitReady();
    if (moduleThread.slavePath.isEmpty()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(moduleThread.error));
        return 1;
    }

    setup::SetupModel model(std::make_unique<SystemSerialPort>());
    QString failure;
    model.setMessageBox([&failure](setup::SetupModel::Message, const QString& text) { failure = text; });
    // The list holds just the simulated port, so index 0 below selects it.
    model.setPortDiscovery([&](QStringList& list) { list = {moduleThread.slavePath}; });
    model.FormCreate();
    model.ComboPortDropDown();
    model.ComboPortChange(0);
    model.OpenPortClick();
    if (model.StatusConnect().text() != QLatin1String("Connect OK")) {
        std::fprintf(stderr, "no connection: %s %s\n", qPrintable(model.StatusConnect().text()), qPrintable(failure));
        return 1;
    }

    // Times only what chain() does before it returns. The braces evaluate left to right, so the
    // wall clock is read before the CPU clock.
    auto measure = [&](auto&& chain) {
        QElapsedTimer wall;
        const double cpu0 = threadCpuSeconds();
        wall.start();
        chain();
        return Run{wall.nsecsElapsed() / 1e9, threadCpuSeconds() - cpu0};
    };

    std::vector<Run> reads, saves;
    // Stays false after one failure: a chain that broke off early could otherwise pass as a fast
    // one.
    bool complete = true;
    for (int i = 0; i < kRuns; ++i) {
        reads.push_back(measure([&] { model.ReadConfigClick(); }));
        complete = complete && model.StatusConnect().text() == QLatin1String("Connect OK");
        saves.push_back(measure([&] { model.SaveConfigClick(); }));
        complete = complete && model.StatusConnect().text() == QLatin1String("Connect OK");
    }
    model.ClosePortClick();
    // Ends exec() in run(); wait() then lets the server go before the thread object does.
    moduleThread.quit();
    moduleThread.wait();

    std::printf("wire paced at %d bit/s, %d runs each%s\n", kBaud, kRuns, complete ? "" : " (SOME CHAINS INCOMPLETE)");
    report("READ CONFIG", reads, lineSeconds(14, 13, 1));
    report("SAVE CONFIG", saves, lineSeconds(26, 25, 1));
    // Each chain's slowest run is divided by its own line time, as the two differ in length.
    const double worst = std::max(std::max_element(reads.begin(), reads.end(), [](auto& a, auto& b) {
                                      return a.wall < b.wall;
                                  })->wall / lineSeconds(14, 13, 1),
                                  std::max_element(saves.begin(), saves.end(), [](auto& a, auto& b) {
                                      return a.wall < b.wall;
                                  })->wall / lineSeconds(26, 25, 1));
    std::printf("target ratio <= 1.1: %s (worst run %.3f)\n", worst <= 1.1 ? "met" : "MISSED", worst);
    return complete && worst <= 1.1 ? 0 : 1;
}
