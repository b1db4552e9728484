/*
 * Checks how option texts become module configurations, and how a bus hands one frame, sent at a
 * given line rate, to several modules and chooses the reply. The option tests call the parsers
 * directly. The bus tests build a Line of three modules, prepare it where needed, deliver a frame,
 * and compare the answering station, the reply and the state left in the modules. Stations are
 * numbered by position from 0, so station 1 is the module with ID 05.
 */
#include "sim/bus.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace telvora;
using namespace telvora::sim;

TEST(ModuleOption, ReadsIdAndRateAndRefusesTheRest)
{
    struct Case {
        const char* text;
        int idCode;    // -1 = refused
        int baudIndex; // index into module::kBitRates
    };
    // An ID is two digits from 01 to 32, stored as hex digits that read the same: "17" gives 0x17,
    // which is 23 in decimal. Without a rate, index 3 is expected, the same as for 9600.
    const Case cases[] = {
        {"01", 0x01, 3},      {"05", 0x05, 3},        {"17@19200", 0x17, 4},
        {"32@1200", 0x32, 0}, {"10@115200", 0x10, 7}, {"09@9600", 0x09, 3},
        {"00", -1, 0},        {"33", -1, 0},          {"5", -1, 0},
        {"005", -1, 0},       {"1A", -1, 0},          {"05@14400", -1, 0},
        {"05@", -1, 0},       {"@9600", -1, 0},       {"05@9600x", -1, 0},
        {" 05", -1, 0},       {"05@-9600", -1, 0},    {"05@99999999999", -1, 0},
        {"", -1, 0},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<Configuration> config = parseModuleOption(QString::fromLatin1(c.text), &error);
        if (c.idCode < 0) {
            EXPECT_FALSE(config.has_value()) << c.text;
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.text))) << c.text << ": " << error.toStdString();
            continue;
        }
        ASSERT_TRUE(config.has_value()) << c.text << ": " << error.toStdString();
        EXPECT_EQ(config->idCode, c.idCode) << c.text;
        EXPECT_EQ(config->baudIndex, c.baudIndex) << c.text;
        EXPECT_EQ(config->direction, module::kFactoryConfiguration.direction) << c.text;
    }
}

TEST(ModuleOption, EveryModuleOfALineNeedsItsOwnId)
{
    QString error;
    const std::optional<QList<Configuration>> line = parseModuleOptions({"01", "05", "17@19200"}, &error);
    ASSERT_TRUE(line.has_value()) << error.toStdString();
    ASSERT_EQ(line->size(), 3);
    EXPECT_EQ((*line)[2].idCode, 0x17);

    // The second 05 is refused although its rate differs, so an ID has to be unique on the whole
    // line and not just among modules of one rate.
    EXPECT_FALSE(parseModuleOptions({"01", "05", "05@19200"}, &error).has_value());
    EXPECT_TRUE(error.contains("05")) << error.toStdString();
    EXPECT_FALSE(parseModuleOptions({"01", "40"}, &error).has_value());
    EXPECT_TRUE(error.contains("40")) << error.toStdString();
}

namespace {

// Modules 01 and 05 at 9600 bit/s and 17 at 19200, as --module 01 --module 05 --module 17@19200.
struct Line {
    Line()
    {
        for (const auto& [id, baud] : {std::pair{0x01, 3}, {0x05, 3}, {0x17, 4}}) {
            Configuration c;
            c.idCode = quint8(id);
            c.baudIndex = quint8(baud);
            modules.emplace_back().setConfiguration(c);
        }
    }
    Module& operator[](int i) { return modules[size_t(i)]; }

    std::deque<Module> modules;
    Bus bus{{&modules[0], &modules[1], &modules[2]}};
};

} // namespace

TEST(Bus, ModulesHearOnlyTheirAddressAtTheirRate)
{
    struct Case {
        const char* name;
        const char* frame;
        qint32 lineRate;
        int station; // whose reply goes out, -1 = silence
        const char* reply;
        std::function<void(Line&)> prepare = {};
        std::function<bool(Line&)> holds = {};
    };
    // In setup mode the two digits after the star name a register instead of an address, the next
    // digit is 0 to read or 1 to write, and the data follows the comma. So "*02:0,00=00" reads
    // register 02, the ID, and module 17 answers 17.
    auto setup17 = [](Line& l) { l[2].setMode(Mode::Setup); };
    const Case cases[] = {
        {"01 at 9600", "*01:1,00=00", 9600, 0, "*01:E1,00=00"},
        {"05 at 9600", "*05:1,00=00", 9600, 1, "*05:E1,00=00"},
        {"17 is silent at 9600", "*17:1,00=00", 9600, -1, ""},
        {"17 at 19200", "*17:1,00=00", 19200, 2, "*17:E1,00=00"},
        {"01 is silent at 19200", "*01:1,00=00", 19200, -1, ""},
        {"05 is silent at 38400", "*05:1,00=00", 38400, -1, ""},
        {"nobody at a rate of its own", "*05:1,00=00", 0, -1, ""},
        {"nobody at address 02", "*02:1,00=00", 9600, -1, ""},
        {"a module at the wrong rate does not act",
         "*17:4,07=00",
         9600,
         -1,
         "",
         {},
         [](Line& l) { return l[2].outputLatch(0) == 0xFF; }},
        {"setup mode answers registers at 9600", "*02:0,00=00", 9600, 2, "*??:E02,00=17", setup17},
        {"setup mode takes a frame meant for 05", "*05:1,3C=00", 9600, 2, "*??:E05,00=3C", setup17,
         [](Line& l) {
             // To module 17 the frame "*05:1,3C=00" is a write of 3C to register 05, which is
             // direction[1]. Module 05 hears the same bytes in run mode, where they are no
             // register write, so its own direction stays 00.
             return l[2].configuration().direction[1] == 0x3C && l[1].configuration().direction[1] == 0x00;
         }},
        {"run-mode 05 still acts on it", "*05:4,07=00", 9600, 1, "*05:E4,07=00", setup17,
         [](Line& l) { return l[1].outputLatch(0) == 0xBF; }},
        {"setup mode listens at 9600 only", "*17:1,00=00", 19200, -1, "", setup17},
        {"setup mode ignores its stored rate", "*03:0,00=00", 9600, 2, "*??:E03,00=04", setup17},
        {"a busy module misses the command", "*05:4,07=00", 9600, -1, "",
         [](Line& l) { l.bus.station(1).replyPending = true; },
         [](Line& l) { return l[1].outputLatch(0) == 0xFF && l.bus.station(1).droppedWhileBusy == 1; }},
        {"a busy module does not block the others", "*05:1,00=00", 9600, 1, "*05:E1,00=00",
         [](Line& l) { l.bus.station(0).replyPending = true; },
         [](Line& l) { return l.bus.station(0).droppedWhileBusy == 0; }},
        {"a silent module hears nothing", "*05:4,07=00", 9600, -1, "",
         [](Line& l) { l.bus.station(1).faults.silent = true; },
         [](Line& l) { return l[1].outputLatch(0) == 0xFF && l.bus.station(1).droppedWhileBusy == 0; }},
        {"two modules with one ID both act, the first answers", "*01:4,07=00", 9600, 0, "*01:E4,07=00",
         [](Line& l) {
             // Changing a copy of the stored configuration alters the ID alone. The rate stays at
             // 9600, so both modules hear the frame and both latches change, while just station
             // 0's reply goes out.
             Configuration c = l[1].configuration();
             c.idCode = 0x01;
             l[1].setConfiguration(c);
         },
         [](Line& l) { return l[0].outputLatch(0) == 0xBF && l[1].outputLatch(0) == 0xBF; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases leave modes, faults, pending replies and latches behind, so each gets a new Line.
        Line line;
        if (c.prepare)
            c.prepare(line);
        const Bus::Delivery d = line.bus.deliver(c.frame, c.lineRate);
        EXPECT_EQ(d.station, c.station);
        // Silence has to be an empty array; a lone CR LF would count as a reply.
        EXPECT_EQ(d.reply, c.station < 0 ? QByteArray() : QByteArray(c.reply) + "\r\n");
        if (c.holds) {
            EXPECT_TRUE(c.holds(line));
        }
    }
}

TEST(Bus, RegisterWritesAreReportedForTheModuleThatStoredThem)
{
    Line line;
    line[1].setMode(Mode::Setup);
    // For the module in setup mode this writes 21 to register 02, its ID. The change is reported
    // by station number, hence 1 and not an ID.
    const Bus::Delivery d = line.bus.deliver("*02:1,21=00", 9600);
    EXPECT_EQ(d.station, 1);
    EXPECT_EQ(d.idCode, 0x05); // who answered, as it was known when the frame came
    EXPECT_EQ(d.configurationChanged, QList<int>{1});
    // Lookup follows the stored ID at once, while the module is still in setup mode, and the old
    // ID 05 no longer finds any station.
    EXPECT_EQ(line.bus.stationWithIdCode(0x21), 1);
    EXPECT_EQ(line.bus.stationWithIdCode(0x05), -1);
    EXPECT_EQ(line.bus.stationInSetupMode(), 1);
}
