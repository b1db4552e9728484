// The setup tool after a lost device: the port list follows the devices and offers Open again;
// it never opens by itself. And its start choices.
#include "setup/startup.h"
#include "tests/setup/modelfixture.h"
#include "tests/support/configdir.h"
#include "tests/support/waitfor.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::setup;
using namespace telvora::setup::testing;
using telvora::testing::waitFor;

namespace {

class SetupReconnect : public ModelTest {
protected:
    void SetUp() override
    {
        // The base set-up offers sim0 alone. Discovery is replaced before connectModule, whose
        // drop-down fills the list, so both ports are listed when index 0 is picked and sim0 is
        // the port that gets lost.
        ModelTest::SetUp();
        m_model->setPortDiscovery([this](QStringList& list) { list = m_present; });
        connectModule();
        m_port->unplug(QStringLiteral("adapter removed"));
        // Waiting for the message lets a test start with the loss already reported and its text
        // recorded in m_messages.
        ASSERT_TRUE(waitFor([&] { return !m_messages.empty(); }));
    }

    // Discovery copies this list whenever it is called, so a test changes it first and then calls
    // devicesChanged to make the model look again.
    QStringList m_present{QStringLiteral("sim0"), QStringLiteral("sim1")};
};

} // namespace

TEST_F(SetupReconnect, TheLostPortIsOfferedAgainWhenItIsBack)
{
    m_present = {QStringLiteral("sim1")};
    m_model->devicesChanged();
    EXPECT_EQ(m_model->ComboPort().items(), QStringList{"sim1"});
    EXPECT_EQ(m_model->ComboPort().itemIndex(), -1);
    EXPECT_FALSE(m_model->OpenPort().enabled()) << "nothing to open while the device is away";

    m_present = {QStringLiteral("sim0"), QStringLiteral("sim1")};
    m_model->devicesChanged();
    // Nothing was selected and the user picked nothing, so sim0 can only return by its name, which
    // the model has kept while the port was missing from the list.
    EXPECT_EQ(m_model->ComboPort().itemText(), QStringLiteral("sim0"));
    EXPECT_TRUE(m_model->OpenPort().enabled());
    EXPECT_EQ(m_port->openCount(), 1) << "reopened only by the user's Open";
    EXPECT_EQ(m_messages.size(), 1u);

    m_model->OpenPortClick();
    EXPECT_EQ(m_port->openCount(), 2);
    EXPECT_EQ(m_model->StatusConnect().text(), QStringLiteral("Connect OK"));
}

TEST_F(SetupReconnect, ReconnectOffLeavesTheListAlone)
{
    m_model->setAutoReconnect(false);
    m_present = {QStringLiteral("sim2")};
    m_model->devicesChanged();
    EXPECT_EQ(m_model->ComboPort().items(), QStringList({"sim0", "sim1"}));
    EXPECT_EQ(m_model->ComboPort().itemText(), QStringLiteral("sim0"));
}

TEST_F(SetupReconnect, AnotherPickEndsTheWaitForTheLostPort)
{
    // Index 1 is sim1. Afterwards sim0 is present and sim1 is not, yet neither the selection nor
    // the list may follow the devices.
    m_model->ComboPortChange(1);
    m_present = {QStringLiteral("sim0"), QStringLiteral("sim2")};
    m_model->devicesChanged();
    EXPECT_EQ(m_model->ComboPort().itemText(), QStringLiteral("sim1"));
    EXPECT_EQ(m_model->ComboPort().items(), QStringList({"sim0", "sim1"}));
}

TEST(SetupStart, RememberedPortWhenPresentTheOptionsPortAlways)
{
    struct Case {
        const char* name;
        QString remembered;
        QString option;
        QString selected;
    };
    // A remembered port that is absent leaves nothing selected and Open disabled, whereas a port
    // from the options is selected even when discovery does not find it.
    const Case cases[] = {
        {"remembered present", "sim1", "", "sim1"},
        {"remembered absent", "sim7", "", ""},
        {"option wins", "sim1", "sim0", "sim0"},
        {"option absent is listed", "sim1", "ttyUSB7", "ttyUSB7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto port = std::make_unique<telvora::testing::FakeSerialPort>();
        auto* fake = port.get();
        SetupModel model(std::move(port));
        model.FormCreate();
        model.setPortDiscovery([](QStringList& list) {
            list = {QStringLiteral("sim0"), QStringLiteral("sim1")};
        });
        applyStartChoices(model, {c.remembered, {}, {}}, {c.option, {}, {}, false});
        EXPECT_EQ(model.ComboPort().itemText(), c.selected);
        EXPECT_EQ(model.OpenPort().enabled(), !c.selected.isEmpty());
        EXPECT_EQ(fake->openAttempts(), 0);
    }
}

TEST_F(ModelTest, ASuccessfulOpenIsRemembered)
{
    telvora::testing::forgetSettings(kProgramName);
    ProgramSettings settings(kProgramName);
    // This has to come before connectModule: the port is stored when an open succeeds, not at this
    // call, when none has been opened.
    rememberChoices(*m_model, settings);
    connectModule();
    // Reading through a new object checks what was stored, not what `settings` may still hold in
    // memory.
    EXPECT_EQ(ProgramSettings(kProgramName).lastConnection().port, QStringLiteral("sim0"));
}
