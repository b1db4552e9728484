// The setup tool's open and READ CONFIG through a real serial device server (ser2net) on
// localhost, raw TCP and RFC 2217, serving the simulator program in setup mode.
#include "port/portfactory.h"
#include "port/portlist.h"
#include "setup/setupmodel.h"
#include "tests/sim/gatewayfixture.h"

#include <gtest/gtest.h>

using namespace telvora;
using telvora::testing::Ser2netGateway;

namespace {

using SetupThroughGateway = telvora::testing::SimThroughGateway;

// Runs the same open and read over a raw TCP port and an RFC 2217 one, both leading to the same
// simulated module.
TEST_F(SetupThroughGateway, OpenAndReadConfigThroughBothKinds)
{
    start(sim, {"--name", "sim0", "--mode", "setup", "--address", "07"});
    // Waiting for this output makes sure the simulator is up before its port link is resolved.
    ASSERT_TRUE(outputUntil(sim, "setup mode").contains("setup mode")) << out.toStdString();
    // The simulator's port is a symbolic link; ser2net is given the terminal it points to.
    const QString pts = QFile::symLinkTarget(portPath("sim0"));
    ASSERT_TRUE(m_gateway.configure(runtime.path(), pts));
    ASSERT_TRUE(m_gateway.start()) << m_gateway.output().toStdString();

    for (const QString& port : {m_gateway.raw(), m_gateway.telnet()}) {
        SCOPED_TRACE(port.toStdString());
        setup::SetupModel model(makeSerialPort());
        QStringList messages;
        model.setMessageBox([&](setup::SetupModel::Message, const QString& text) { messages << text; });
        // Discovery finds nothing, so the network port has to be accepted by name through
        // selectPort.
        model.setPortDiscovery([](PortList&) {});
        model.FormCreate();
        ASSERT_TRUE(model.selectPort(port, true));
        model.OpenPortClick();
        ASSERT_EQ(model.StatusConnect().text(), QStringLiteral("Connect OK"))
            << qPrintable(messages.join('\n'));
        EXPECT_EQ(model.BiosNameDisplay().text(), QStringLiteral("TELVORA RIO40"));
        model.ReadConfigClick();
        // Comes from the --address argument given to the simulator above.
        EXPECT_EQ(model.IDDisplay().text(), QStringLiteral("07"));
        EXPECT_EQ(model.ComboBaud().itemText(), QStringLiteral("9600"));
        EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
        // Both network ports share one terminal, so this connection must end before the next round
        // opens the other.
        model.ClosePortClick();
        Ser2netGateway::settle();
    }
}

} // namespace
