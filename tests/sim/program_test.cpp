/*
 * Runs the simulator's parts from the outside: text lines go through a Controller into a PtyServer
 * and its Modules, and the tests then read the settings back from those objects. Configurations
 * are followed on to JSON and to disk, and from there into a restarted module. Some tests open the
 * pty with a real serial port, and so exercise the path a program on the line would use. The rest
 * step a demo pattern over a module's input lines and create, contest and remove symbolic links in
 * a temporary directory. Modules are declared before the server that points at them, so they
 * outlive it.
 */
#include "port/systemserialport.h"
#include "protocol/frame.h"
#include "sim/controller.h"
#include "sim/statefile.h"
#include "sim/virtualport.h"
#include "windowcore/devicelink.h"
#include "windowcore/replywait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string_view>

using namespace telvora;
using namespace telvora::sim;
using namespace std::literals;

TEST(Controller, ControlLinesChangeTheirSettingAndBadOnesChangeNothing)
{
    // An accepted line can carry a check on the module and the server. Lines without one leave
    // holds as an empty function, which tests as false and is skipped below.
    struct Case {
        const char* line;
        bool ok;
        std::function<bool(const Module&, const PtyServer&)> holds = {};
    };
    const Case cases[] = {
        {"delay 40", true, [](auto&, auto& s) { return s.faults().delayMs == 40; }},
        {"delay 0", true, [](auto&, auto& s) { return s.faults().delayMs == 0; }},
        {"drop 3", true, [](auto&, auto& s) { return s.faults().dropEvery == 3; }},
        {"silent on", true, [](auto&, auto& s) { return s.faults().silent; }},
        {"wrong-address on", true, [](auto&, auto& s) { return s.faults().wrongAddress; }},
        {"stray-cr on", true, [](auto&, auto& s) { return s.faults().strayCr; }},
        {"noise on", true, [](auto&, auto& s) { return s.faults().noise == defaultNoise(); }},
        {"noise 7e00", true, [](auto&, auto& s) { return s.faults().noise == QByteArray("~\0", 2); }},
        {"split 3", true,
         [](auto&, auto& s) { return s.faults().splitPieces == 3 && s.faults().splitGapMs == 10; }},
        {"split 4:25", true,
         [](auto&, auto& s) { return s.faults().splitPieces == 4 && s.faults().splitGapMs == 25; }},
        {"pace 9600", true, [](auto&, auto& s) { return s.wirePacing() == 9600; }},
        {"echo on", true, [](auto&, auto& s) { return s.echo(); }},
        {"echo off", true, [](auto&, auto& s) { return !s.echo(); }},
        {"  PACE   auto ", true, [](auto&, auto& s) { return s.wirePacingFollowsLine(); }},
        {"input 7 0", true, [](auto& m, auto&) { return m.inputPort(0) == 0xBF; }},
        {"input 40 0", true, [](auto& m, auto&) { return m.inputPort(4) == 0x7F; }},
        {"input p4 0f", true, [](auto& m, auto&) { return m.inputPort(3) == 0x0F; }},
        {"mode setup", true, [](auto& m, auto&) { return m.mode() == Mode::Setup; }},
        {"address 12", true,
         [](auto& m, auto&) { return m.configuration().idCode == 0x12 && m.address() == "12"; }},
        {"id-code 1A", true,
         [](auto& m, auto&) { return m.configuration().idCode == 0x1A && m.address().isEmpty(); }},
        {"", true},
        {"help", true},
        {"delay", false},
        {"delay -5", false},
        {"delay 4x", false},
        {"drop many", false},
        {"silent yes", false},
        {"echo", false},
        {"echo loud", false},
        {"module 01 echo on", false},
        {"noise 7", false},
        {"noise zz", false},
        {"split 3:", false},
        {"split 3:4:5", false},
        {"split 65", false},
        {"pace fast", false},
        {"pace 10", false},
        {"input 0 0", false},
        {"input 41 0", false},
        {"input 7 2", false},
        {"input P3 00", false},
        {"input P4 0", false},
        {"input P4 0FF", false},
        {"mode fast", false},
        {"address 0", false},
        {"address 33", false},
        {"address 1A", false},
        {"id-code 123", false},
        {"demo maybe", false},
        {"reset now", false},
        {"frobnicate", false},
    };
    for (const Case& c : cases) {
        // Each line gets a new module, server and controller, so no case depends on a setting left
        // by an earlier one and the table can be reordered.
        Module module;
        PtyServer server(module);
        Controller controller(server);
        // The status text serves as a snapshot: a refused line that had applied part of its
        // command would show up as a difference, as far as the status reports that setting.
        const QString before = controller.statusText();
        const Controller::Result r = controller.execute(QString::fromLatin1(c.line));
        EXPECT_EQ(r.ok, c.ok) << c.line << ": " << r.text.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(r.text.isEmpty()) << c.line;
            EXPECT_EQ(controller.statusText(), before) << c.line;
        }
        if (c.holds) {
            EXPECT_TRUE(c.holds(module, server)) << c.line;
        }
    }
}

TEST(Controller, AModulePrefixPicksTheModuleOfTheLine)
{
    // The line is a string_view because one case has a NUL in the middle, where a plain C string
    // would end.
    struct Case {
        std::string_view line;
        bool ok;
        const char* says = ""; // a part of the answer
        std::function<bool(PtyServer&)> holds = {};
        std::function<void(PtyServer&)> prepare = {};
    };
    // Puts the third module, ID code 17, into setup mode beforehand. While it is there another
    // module is refused setup mode, but repeating the command for 17 itself is accepted.
    auto inSetup = [](PtyServer& s) { s.module(2).setMode(Mode::Setup); };
    const Case cases[] = {
        {"input 3 0", true, "",
         [](auto& s) { return s.module(0).inputPort(0) == 0xFB && s.module(1).inputPort(0) == 0xFF; }},
        {"module 05 input 3 0", true, "",
         [](auto& s) { return s.module(0).inputPort(0) == 0xFF && s.module(1).inputPort(0) == 0xFB; }},
        {"MODULE 17 delay 40", true, "",
         [](auto& s) { return s.faults(2).delayMs == 40 && s.faults(0).delayMs == 0; }},
        {"module 17 mode setup", true, "9600", [](auto& s) { return s.module(2).mode() == Mode::Setup; }},
        {"module 17 mode setup", true, "", [](auto& s) { return s.module(2).mode() == Mode::Setup; },
         inSetup},
        {"module 05 address 09", true, "",
         [](auto& s) { return s.module(1).configuration().idCode == 0x09; }},
        {"module 05 status", true, "module 2 of 3: mode run, address 05"},
        {"status",
         true,
         "commands dropped while busy 7",
         {},
         [](auto& s) { s.bus().station(2).droppedWhileBusy = 7; }},
        {"module 05 mode setup", false, "ID code 17 is in setup mode", {}, inSetup},
        {"mode setup", false, "ID code 17 is in setup mode", {}, inSetup},
        {"module 05 address 01", false, "ID code 01"},
        {"id-code 17", false, "ID code 17"},
        {"module 09 input 3 0", false, "(01 05 17)"},
        {"module 05", false, "usage"},
        {"module 5 input 3 0", false, "usage"},
        {"module 05 pace 9600", false, "whole line"},
        {"module 05 quit", false, "whole line"},
        {"module 05 module 17 reset", false, "whole line"},
        {"module 05 bogus", false, "unknown command"},
        {"fro\0b id-code 07"sv, false, "\"fro\\x00b\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        // A deque keeps its elements in place when it grows at the end, so the pointers collected
        // in line stay valid while further modules are added.
        std::deque<Module> modules;
        QList<Module*> line;
        for (const quint8 id : {0x01, 0x05, 0x17}) {
            Configuration config;
            config.idCode = id;
            modules.emplace_back().setConfiguration(config);
            line << &modules.back();
        }
        PtyServer server(line);
        Controller controller(server);
        bool quit = false;
        // Records the signal itself, since a refused "module 05 quit" must not end the simulator
        // even though it answers with an error.
        QObject::connect(&controller, &Controller::quitRequested, [&] { quit = true; });
        if (c.prepare)
            c.prepare(server);
        // Taken after prepare has run, so that the changes made by the preparation are not blamed
        // on the refused line.
        const QString before = controller.statusText();
        // The length is passed along because a conversion that stops at the first NUL would cut
        // the last case down to "fro".
        const Controller::Result r =
            controller.execute(QString::fromLatin1(c.line.data(), qsizetype(c.line.size())));
        EXPECT_EQ(r.ok, c.ok) << r.text.toStdString();
        EXPECT_TRUE(r.text.contains(QLatin1String(c.says))) << r.text.toStdString();
        EXPECT_FALSE(quit);
        if (!c.ok) {
            EXPECT_EQ(controller.statusText(), before);
        }
        if (c.holds) {
            EXPECT_TRUE(c.holds(server));
        }
    }
}

// Both halves first move a setting away from its resting value. Without that, a reset or an "off"
// that did nothing would still pass.
TEST(Controller, ResetAndSwitchesOff)
{
    Module module;
    PtyServer server(module);
    Controller controller(server);
    // Drives the outputs low through the module's own protocol, so the 0xFF expected after the
    // reset can only come from the reset.
    ASSERT_FALSE(module.handleFrame("*01:4,99=00\r\n").isEmpty());
    ASSERT_EQ(module.outputLatch(0), 0x00);
    EXPECT_TRUE(controller.execute("reset").ok);
    EXPECT_EQ(module.outputLatch(0), 0xFF);

    for (const char* line : {"silent on", "noise on", "split 3", "pace 1200"})
        ASSERT_TRUE(controller.execute(line).ok) << line;
    for (const char* line : {"silent off", "noise off", "split 0", "pace off"})
        ASSERT_TRUE(controller.execute(line).ok) << line;
    EXPECT_FALSE(server.faults().silent);
    EXPECT_TRUE(server.faults().noise.isEmpty());
    EXPECT_EQ(server.faults().splitPieces, 0);
    EXPECT_EQ(server.wirePacing(), 0);
}

TEST(Controller, AutoPaceFollowsTheRateTheProgramSetsOnTheLine)
{
    // Starts in setup mode because the test later writes the rate register, which a module in run
    // mode would not take as a register write.
    Module module(Mode::Setup);
    PtyServer server(module);
    Controller controller(server);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    ASSERT_TRUE(controller.execute("pace auto").ok);
    SystemSerialPort program;
    ASSERT_TRUE(program.open(server.slavePath(), module::kSetupLineRate, &error)) << error.toStdString();
    EXPECT_EQ(server.wirePacing(), 9600);
    ASSERT_FALSE(module.handleFrame("*03:1,07=00\r\n").isEmpty()); // stored rate 115200
    // The stored rate does not matter to the module while it is in setup mode; going back to run
    // mode puts it to use.
    ASSERT_TRUE(controller.execute("mode run").ok);
    program.close();
    ASSERT_TRUE(program.open(server.slavePath(), 115200, &error)) << error.toStdString();
    EXPECT_EQ(server.wirePacing(), 115200);
    ASSERT_TRUE(controller.execute("pace 2400").ok); // a fixed rate ends auto
    program.close();
    // Opens at a rate other than 2400 on purpose: if pacing still followed the line, the next
    // check would see 9600.
    ASSERT_TRUE(program.open(server.slavePath(), 9600, &error)) << error.toStdString();
    EXPECT_EQ(server.wirePacing(), 2400);
    EXPECT_FALSE(server.wirePacingFollowsLine());
}

TEST(StateFile, RoundTripsAndRejectsIncompleteFiles)
{
    // The ten port bytes all differ, so a swap of two ports, or of the direction and power-on
    // lists, cannot pass unnoticed.
    Configuration c;
    c.idCode = 0x1A;
    c.baudIndex = 6;
    c.direction = {0x01, 0x02, 0x03, 0x04, 0xFE};
    c.powerOnDefault = {0xA5, 0x5A, 0x00, 0xFF, 0x10};
    QList<Configuration> back;
    QString error;
    ASSERT_TRUE(statefile::fromJson(statefile::toJson({c}), back, &error)) << error.toStdString();
    EXPECT_EQ(back, QList<Configuration>{c});

    // The longer entries are complete objects with one thing spoiled in each: a one-digit ID code,
    // a rate index of 8 (one past the 7 that stands for 115200), a fractional index, four
    // directions instead of five, and a byte that is not hex.
    const char* bad[] = {
        "",
        "[]",
        "{\"idCode\":\"01\"}",
        "{\"idCode\":\"1\",\"baudIndex\":3,\"direction\":[\"00\",\"00\",\"F0\",\"FF\",\"FF\"],"
        "\"powerOnDefault\":[\"FF\",\"FF\",\"FF\",\"FF\",\"FF\"]}",
        "{\"idCode\":\"01\",\"baudIndex\":8,\"direction\":[\"00\",\"00\",\"F0\",\"FF\",\"FF\"],"
        "\"powerOnDefault\":[\"FF\",\"FF\",\"FF\",\"FF\",\"FF\"]}",
        "{\"idCode\":\"01\",\"baudIndex\":2.5,\"direction\":[\"00\",\"00\",\"F0\",\"FF\",\"FF\"],"
        "\"powerOnDefault\":[\"FF\",\"FF\",\"FF\",\"FF\",\"FF\"]}",
        "{\"idCode\":\"01\",\"baudIndex\":3,\"direction\":[\"00\",\"00\",\"F0\",\"FF\"],"
        "\"powerOnDefault\":[\"FF\",\"FF\",\"FF\",\"FF\",\"FF\"]}",
        "{\"idCode\":\"01\",\"baudIndex\":3,\"direction\":[\"00\",\"00\",\"F0\",\"FF\",\"FF\"],"
        "\"powerOnDefault\":[\"FF\",\"FF\",\"XY\",\"FF\",\"FF\"]}",
    };
    for (const char* json : bad) {
        // The output list starts with a known value and must come back unchanged, so a caller can
        // keep its current configuration when reading fails.
        QList<Configuration> kept{c};
        EXPECT_FALSE(statefile::fromJson(json, kept, &error)) << json;
        EXPECT_EQ(kept, QList<Configuration>{c}) << json;
    }
}

TEST(StateFile, HoldsEveryModuleOfTheLineAndReadsTheOneModuleFormat)
{
    // Three configurations start out alike; the changes below make each one distinct, so the
    // comparison also proves their order.
    QList<Configuration> line(3);
    line[1].idCode = 0x05;
    line[2].idCode = 0x17;
    line[2].baudIndex = 4;
    QList<Configuration> back;
    QString error;
    ASSERT_TRUE(statefile::fromJson(statefile::toJson(line), back, &error)) << error.toStdString();
    EXPECT_EQ(back, line);

    // A file written before buses: one module's object.
    ASSERT_TRUE(statefile::fromJson("{\"idCode\":\"07\",\"baudIndex\":4,\"direction\":[\"00\",\"00\",\"F0\","
                                    "\"FF\",\"FF\"],\"powerOnDefault\":[\"FF\",\"FF\",\"FF\",\"FF\",\"0F\"]}",
                                    back, &error))
        << error.toStdString();
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].idCode, 0x07);
    EXPECT_EQ(back[0].baudIndex, 4);
    EXPECT_EQ(back[0].powerOnDefault[4], 0x0F);

    // One more than the limit, so 33 entries. They also share one ID code, but the error has to be
    // about the count.
    QByteArray tooMany = statefile::toJson(QList<Configuration>(statefile::kMaxModules + 1));
    // The quotes in the pattern matter: they limit the replacement to the ID code string "17".
    // That belongs to the third entry, and since errors count modules from 1, the text expected
    // below is "module 3".
    QByteArray secondBroken = statefile::toJson(line).replace("\"17\"", "\"1\"");
    struct Bad {
        QByteArray json;
        const char* says;
    };
    const Bad bad[] = {
        {"{\"modules\":[]}", "1 to 32"},   {"{\"modules\":\"01\"}", "1 to 32"},
        {"{\"modules\":[1]}", "module 1"}, {tooMany, "1 to 32"},
        {secondBroken, "module 3"},
    };
    for (const Bad& b : bad) {
        // Filled beforehand so that a list replaced halfway, for instance by the two good modules
        // ahead of the broken third, would be caught.
        QList<Configuration> kept = line;
        EXPECT_FALSE(statefile::fromJson(b.json, kept, &error)) << b.json.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(b.says))) << error.toStdString();
        EXPECT_EQ(kept, line);
    }
}

TEST(StateFile, AControlLineForOneModuleSavesTheWholeLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("line.json");
    std::deque<Module> modules(2);
    Configuration second;
    second.idCode = 0x05;
    modules[1].setConfiguration(second);
    PtyServer server({&modules[0], &modules[1]});
    Controller controller(server);
    // Nothing below asks for a save. With a path set, the accepted ID code change alone has to
    // write the file.
    controller.setStatePath(path);
    ASSERT_TRUE(controller.execute("module 05 id-code 21").ok);
    QList<Configuration> saved;
    QString error;
    ASSERT_TRUE(statefile::load(path, saved, &error)) << error.toStdString();
    // Two entries show that the file holds the whole line and not just the module the prefix
    // named; the first still has its untouched code 01.
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].idCode, 0x01);
    EXPECT_EQ(saved[1].idCode, 0x21);
}

// The server and the module live in an inner scope and are gone before the file is read, so what
// is loaded can only have come from disk.
TEST(StateFile, RegisterWritesOnTheLineSurviveARestart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("module.json");
    {
        Module module(Mode::Setup);
        PtyServer server(module);
        Controller controller(server);
        controller.setStatePath(path);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        DeviceLink link(std::make_unique<SystemSerialPort>());
        quint8 done = 0;
        // Anything that is not a setup reply leaves done as it was, so stray text cannot end the
        // wait early.
        link.setDispatcher([&](const QString& text) { done = isSetupReply(text) ? 1 : done; });
        ASSERT_TRUE(link.open(server.slavePath(), 9600, &error)) << error.toStdString();
        WaitControl control;
        // Register 02 takes the ID code, and register 06 the direction of the third port, which is
        // index 2 in the configuration.
        for (const char* frame : {"*02:1,07=00\r\n", "*06:1,0F=00\r\n"}) {
            // Cleared before sending. Otherwise the flag left by the first reply would end the
            // second wait before the second register had been answered.
            done = 0;
            ASSERT_TRUE(link.SendFrame(frame, &error));
            // The wait runs the event loop, which the server in this same thread also needs in
            // order to read the frame and answer it. A blocking wait here would run into its time
            // limit.
            ReplyWait wait(control, 2000);
            ASSERT_EQ(wait.run(done), ReplyWait::Outcome::Done) << frame;
        }
    }
    QList<Configuration> modules;
    QString error;
    ASSERT_TRUE(statefile::load(path, modules, &error)) << error.toStdString();
    ASSERT_EQ(modules.size(), 1);
    const Configuration& loaded = modules[0];
    EXPECT_EQ(loaded.idCode, 0x07);
    EXPECT_EQ(loaded.direction[2], 0x0F);
    EXPECT_EQ(loaded.baudIndex, 3);

    Module restarted;
    restarted.setConfiguration(loaded);
    // A written ID code takes effect at power-on, so the restart goes through it before the module
    // is addressed as 07.
    restarted.powerOn();
    EXPECT_EQ(restarted.handleFrame("*07:7,00=00\r\n"), "*07:E7,00=0F\r\n");
}

TEST(DemoPattern, WalksOneLowLevelAcrossTheInputLines)
{
    Module module; // factory: lines 21-40 are inputs
    DemoPattern demo(module);
    QList<int> lows;
    for (int i = 0; i < 22; ++i) {
        const int line = demo.step();
        lows << line;
        int lowCount = 0;
        // Counts the zero bits over all 40 lines, as 8 minus the one bits of each port. A total of
        // 1 proves that the previous line went high again when the next one went low.
        for (int port = 0; port < 5; ++port)
            lowCount += 8 - qPopulationCount(module.inputPort(port));
        EXPECT_EQ(lowCount, 1) << i;
    }
    QList<int> expected;
    for (int line = 21; line <= 40; ++line)
        expected << line;
    expected << 21 << 22;
    EXPECT_EQ(lows, expected);
    EXPECT_EQ(module.handleFrame("*01:2,99=00\r\n"), "*01:E2,99=FFFFDFFFFF\r\n"); // line 22 low

    // With every line an output there is nothing to walk. Step then returns 0, which cannot be
    // mistaken for a line because lines count from 1.
    Configuration noInputs;
    noInputs.direction = {0, 0, 0, 0, 0};
    module.setConfiguration(noInputs);
    EXPECT_EQ(demo.step(), 0);
    demo.stop();
    for (int port = 0; port < 5; ++port)
        EXPECT_EQ(module.inputPort(port), 0xFF);
}

// Every test gets its own temporary directory, removed with the fixture after the links declared
// in the test body are gone.
class VirtualPortLinkTest : public ::testing::Test {
protected:
    QString linkTarget(const QString& name) const { return QFile::symLinkTarget(dir.filePath(name)); }
    QTemporaryDir dir;
};

TEST_F(VirtualPortLinkTest, RegistersAndRemovesItsLink)
{
    VirtualPortLink link;
    QString error;
    // /dev/null and /dev/zero both exist, so neither link counts as stale, and the target tells
    // which of the two simulators made it.
    ASSERT_TRUE(link.create(dir.path(), "sim0", "/dev/null", &error)) << error.toStdString();
    EXPECT_EQ(linkTarget("sim0"), "/dev/null");

    VirtualPortLink rival; // a second simulator with the same name
    EXPECT_FALSE(rival.create(dir.path(), "sim0", "/dev/zero", &error));
    EXPECT_TRUE(error.contains("another simulator")) << error.toStdString();
    EXPECT_EQ(linkTarget("sim0"), "/dev/null");

    link.remove();
    EXPECT_FALSE(QFileInfo(dir.filePath("sim0")).isSymLink());
    // Hidden entries are listed as well, because the lock file's name starts with a dot and would
    // otherwise be overlooked.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_TRUE(rival.create(dir.path(), "sim0", "/dev/zero", &error)) << error.toStdString();
}

TEST_F(VirtualPortLinkTest, ReplacesWhatADeadSimulatorLeftButNotOtherPrograms)
{
    QString error;
    // A killed simulator leaves its link and its lock file, with nobody holding the lock.
    QFile lock(dir.filePath(".sim1.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("sim1")));
    VirtualPortLink next;
    // The old link still points at an existing device, so only the unheld lock file beside it
    // marks it as a dead simulator's and lets it be replaced. The link socat0 below has the same
    // target but no lock file, and is kept.
    EXPECT_TRUE(next.create(dir.path(), "sim1", "/dev/zero", &error)) << error.toStdString();
    EXPECT_EQ(linkTarget("sim1"), "/dev/zero");

    // A stale link whose device is gone.
    ASSERT_TRUE(QFile::link("/dev/telvora-gone", dir.filePath("sim2")));
    VirtualPortLink stale;
    EXPECT_TRUE(stale.create(dir.path(), "sim2", "/dev/zero", &error)) << error.toStdString();

    // Another program's live link, and a plain file: left alone, also on a second try.
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("socat0")));
    // The second round catches a refused attempt that leaves its own lock file behind: the foreign
    // link would then look like one from a dead simulator and be replaced.
    for (int attempt = 0; attempt < 2; ++attempt) {
        VirtualPortLink onOther;
        EXPECT_FALSE(onOther.create(dir.path(), "socat0", "/dev/zero", &error)) << attempt;
        EXPECT_EQ(linkTarget("socat0"), "/dev/null");
    }
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    VirtualPortLink onFile;
    EXPECT_FALSE(onFile.create(dir.path(), "plain", "/dev/zero", &error));
    EXPECT_TRUE(QFileInfo(dir.filePath("plain")).isFile());
}

// The name alone does not prove ownership. After the swap sim3 points at /dev/zero and not at the
// /dev/null this object registered, so remove() has to leave it.
TEST_F(VirtualPortLinkTest, RemoveLeavesALinkSomeoneElsePutThere)
{
    VirtualPortLink link;
    QString error;
    ASSERT_TRUE(link.create(dir.path(), "sim3", "/dev/null", &error));
    ASSERT_TRUE(QFile::remove(dir.filePath("sim3")));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("sim3")));
    link.remove();
    EXPECT_EQ(linkTarget("sim3"), "/dev/zero");
}

TEST(VirtualPortName, OnlyPlainFileNames)
{
    for (const char* good : {"sim0", "bench-1", "a_b.c"})
        EXPECT_TRUE(VirtualPortLink::isValidName(good)) << good;
    // A slash would lead out of the link directory, and a leading dot would hide the link and is
    // the form the lock files use. The trailing newline catches a pattern whose end anchor also
    // matches just before a final line break.
    for (const char* bad : {"", ".", "..", ".hidden", "a/b", "../x", "sim 0", "sim0\n"})
        EXPECT_FALSE(VirtualPortLink::isValidName(bad)) << bad;
}
