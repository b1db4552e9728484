// What a program remembers, in a private XDG_CONFIG_HOME.
#include "tests/support/configdir.h"
#include "windowcore/settings.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace telvora;
using telvora::testing::forgetSettings;
using telvora::testing::privateConfigHome;

namespace {

// Two program names, so that a test can show that what one stores does not leak into the other.
const QString kMonitor = QStringLiteral("telvora-selftest");
const QString kSetup = QStringLiteral("telvora-setup");

class SettingsTest : public ::testing::Test {
protected:
    // Settings outlive the objects that write them, so both programs are cleared before each test;
    // otherwise the first-run checks would depend on test order.
    void SetUp() override
    {
        forgetSettings(kMonitor);
        forgetSettings(kSetup);
    }
};

} // namespace

TEST_F(SettingsTest, FirstRunRemembersNothingAndReconnectsAutomatically)
{
    const ProgramSettings settings(kMonitor);
    const RememberedConnection none = settings.lastConnection();
    EXPECT_TRUE(none.port.isEmpty());
    // Rate and address are optionals: "nothing remembered" is an absent value, not a zero.
    EXPECT_FALSE(none.rate);
    EXPECT_FALSE(none.address);
    EXPECT_TRUE(settings.autoReconnect());
}

TEST_F(SettingsTest, EachProgramKeepsItsOwnFileUnderTheConfigFolder)
{
    // Each step builds a new ProgramSettings, so the values read below come from what was stored
    // and not from the object that wrote them.
    ProgramSettings(kMonitor).rememberConnection({QStringLiteral("sim0"), 14400, 7});
    ProgramSettings(kSetup).rememberConnection({QStringLiteral("usb-Adapter_A10K3XYZ-if00-port0"), {}, {}});
    ProgramSettings(kSetup).setAutoReconnect(false);

    EXPECT_EQ(ProgramSettings(kMonitor).fileName(), privateConfigHome() + "/telvora/telvora-selftest.conf");
    EXPECT_TRUE(QFileInfo::exists(privateConfigHome() + "/telvora/telvora-setup.conf"));
    const RememberedConnection monitor = ProgramSettings(kMonitor).lastConnection();
    EXPECT_EQ(monitor.port, QStringLiteral("sim0"));
    EXPECT_EQ(monitor.rate, 14400);
    EXPECT_EQ(monitor.address, 7);
    // Reconnecting was switched off for the setup program alone; this one still has the default.
    EXPECT_TRUE(ProgramSettings(kMonitor).autoReconnect());
    const RememberedConnection setup = ProgramSettings(kSetup).lastConnection();
    EXPECT_EQ(setup.port, QStringLiteral("usb-Adapter_A10K3XYZ-if00-port0"));
    EXPECT_FALSE(setup.rate);
    EXPECT_FALSE(ProgramSettings(kSetup).autoReconnect());
}

TEST_F(SettingsTest, ValuesEditedOutOfRangeReadAsAbsent)
{
    struct Case {
        const char* rate;
        const char* address;
        std::optional<qint32> wantRate;
        std::optional<int> wantAddress;
    };
    // Addresses 1 and 32 are accepted while 0 and 33 are not, and "0A" is not decimal. Rates must
    // be positive and fit a qint32: 4294967296 is 2^32, which would become 0 if it were cut to 32
    // bits.
    const Case cases[] = {
        {"9600", "32", 9600, 32}, {"0", "0", {}, {}},         {"-1", "33", {}, {}},
        {"fast", "0A", {}, {}},   {"4294967296", "", {}, {}}, {"115200", "1", 115200, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " / " + c.address);
        {
            // Writes the strings past ProgramSettings, as a hand edit would, under the same
            // organisation and program name. The enclosing block matters: QSettings saves pending
            // changes when it is destroyed, before the read that follows.
            QSettings raw(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("telvora"), kMonitor);
            raw.setValue(QStringLiteral("connection/rate"), QString::fromLatin1(c.rate));
            raw.setValue(QStringLiteral("connection/address"), QString::fromLatin1(c.address));
        }
        const RememberedConnection got = ProgramSettings(kMonitor).lastConnection();
        EXPECT_EQ(got.rate, c.wantRate);
        EXPECT_EQ(got.address, c.wantAddress);
    }
}
