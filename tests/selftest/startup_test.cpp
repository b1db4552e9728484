// The monitor's start: remembered choices, command-line choices over them, and what an Open
// leaves in the settings.
#include "selftest/startup.h"
#include "tests/selftest/monitorfixture.h"
#include "tests/support/casename.h"
#include "tests/support/configdir.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::selftest;
using namespace telvora::selftest::testing;
using telvora::testing::forgetSettings;

namespace {

// One row of the table: what was remembered and given as options, followed by what the form must
// show. The rows are filled by position, so the order of the fields matters.
struct StartCase {
    const char* name;
    RememberedConnection remembered;
    StartOptions options;
    QStringList present; ///< what the port discovery finds
    QString port;        ///< selected entry, empty for none
    int rateIndex;       ///< ComboBaud entry, -1 for a typed rate
    // Checked along with the index, because a rate outside the list, such as 14400, has index -1
    // and shows in the text alone.
    QString rateText;
    // One less than the address: 5 is entry 4 and 32 is entry 31. Without a remembered or given
    // address it is entry 0.
    int addressIndex;
    // True in the rows that end with a port selected.
    bool openEnabled;
};

// One case per line, so a row reads as the command line it is.
// clang-format off
const StartCase kStartCases[] = {
    {"first run", {}, {}, {"sim0"}, "", -1, "", 0, false},
    {"remembered port present", {"sim1", 19200, 5}, {}, {"sim0", "sim1"}, "sim1", 4, "19200", 4, true},
    {"remembered port absent", {"sim1", 19200, 5}, {}, {"sim0"}, "", 4, "19200", 4, false},
    {"typed rate remembered", {"sim0", 14400, 1}, {}, {"sim0"}, "sim0", -1, "14400", 0, true},
    {"options win", {"sim1", 19200, 5}, {"sim0", 9600, 32, false}, {"sim0", "sim1"}, "sim0", 3, "9600", 31, true},
    {"option port absent is listed", {"sim1", 19200, 5}, {"ttyUSB7", {}, {}, false}, {"sim0", "sim1"},
     "ttyUSB7", 4, "19200", 4, true},
    {"option rate typed", {}, {"sim0", 14400, {}, false}, {"sim0"}, "sim0", -1, "14400", 0, true},
};
// clang-format on

class StartChoices : public ::testing::TestWithParam<StartCase> {};

// ctest and failures name the row, not its bytes.
void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

// Options win field by field over remembered values. With sim1, 19200, 5 remembered and just
// ttyUSB7 given, the result is ttyUSB7 with rate entry 4 and address entry 4. An absent port is
// dropped if it was remembered but listed if it was given as an option.
TEST_P(StartChoices, PreselectWithoutOpening)
{
    const StartCase& c = GetParam();
    auto port = std::make_unique<FakeSerialPort>();
    // The monitor takes over the port, so this plain pointer is good just as long as the monitor
    // lives.
    FakeSerialPort* fake = port.get();
    Monitor monitor(std::move(port), kShort);
    monitor.FormCreate();
    // Counted because the start must look for ports exactly once.
    int discoveries = 0;
    monitor.setPortDiscovery([&](QStringList& list) {
        ++discoveries;
        list = c.present;
    });
    applyStartChoices(monitor, c.remembered, c.options);

    EXPECT_EQ(discoveries, 1);
    EXPECT_EQ(monitor.form().ComboPort().itemText(), c.port);
    EXPECT_EQ(monitor.form().ComboBaud().itemIndex(), c.rateIndex);
    EXPECT_EQ(monitor.form().ComboBaud().text(), c.rateText);
    EXPECT_EQ(monitor.form().ComboID().itemIndex(), c.addressIndex);
    EXPECT_EQ(monitor.form().OpenPort().enabled(), c.openEnabled);
    EXPECT_EQ(fake->openCount(), 0) << "nothing opens without Open";
}

INSTANTIATE_TEST_SUITE_P(Monitor, StartChoices, ::testing::ValuesIn(kStartCases),
                         telvora::testing::CaseName());

TEST(MonitorStart, AbsentOptionPortOpensWithTheSystemsExplanation)
{
    auto port = std::make_unique<FakeSerialPort>();
    FakeSerialPort* fake = port.get();
    // Set up before the open, so the fake fails with the text the system would give.
    fake->setOpenError(QStringLiteral("Unable to open com port (error code: 2: No such file or directory)"));
    Monitor monitor(std::move(port), kShort);
    QStringList errors;
    monitor.setErrorBox([&](const QString& text) { errors << text; });
    monitor.FormCreate();
    monitor.setPortDiscovery([](QStringList& list) { list = {QStringLiteral("sim0")}; });
    // The last option is true, yet the port is opened by the click below. The single entry in
    // `errors` shows that applyStartChoices() made no attempt of its own.
    applyStartChoices(monitor, {}, {QStringLiteral("ttyUSB7"), 9600, 1, true});
    monitor.OpenPortClick();
    // The absent name reaches the port unchanged and is not replaced by the discovered sim0.
    EXPECT_EQ(fake->portName(), QStringLiteral("ttyUSB7"));
    EXPECT_EQ(errors, QStringList{"Unable to open com port (error code: 2: No such file or directory)"});
}

class MonitorRemembers : public MonitorTest {
protected:
    // Runs before the test body, so settings left by an earlier test cannot pass for a remembered
    // open.
    MonitorRemembers() { forgetSettings(kProgramName); }
};

TEST_F(MonitorRemembers, ASuccessfulOpenIsRememberedByPortName)
{
    ProgramSettings settings(kProgramName);
    // Has to be connected before the first click, as it is what makes a later open write the
    // settings.
    rememberChoices(*m_monitor, settings);
    // A failed open leaves the settings alone.
    m_port->setOpenError(QStringLiteral("Unable to open com port (error code: 16: Device or resource busy)"));
    m_monitor->OpenPortClick();
    // A new ProgramSettings reads what was really stored, not what `settings` may hold.
    EXPECT_TRUE(ProgramSettings(kProgramName).lastConnection().port.isEmpty());

    // An empty text lets the next open succeed.
    m_port->setOpenError(QString());
    selectPort(*m_monitor, QStringLiteral("usb-Adapter_A10K3XYZ-if00-port0 (ttyUSB0)"));
    // -1 stands for a typed rate, which is then taken from the text.
    m_monitor->ComboBaudChange(-1, QStringLiteral("14400"));
    // Entry 6 is address 7, the value expected below.
    m_monitor->ComboIDChange(6);
    m_monitor->OpenPortClick();

    const RememberedConnection kept = ProgramSettings(kProgramName).lastConnection();
    // The list entry ends in "(ttyUSB0)", but just the name before it is stored.
    EXPECT_EQ(kept.port, QStringLiteral("usb-Adapter_A10K3XYZ-if00-port0"));
    EXPECT_EQ(kept.rate, 14400);
    EXPECT_EQ(kept.address, 7);
}
