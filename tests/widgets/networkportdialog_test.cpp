// "Add network port...": checked by connecting once, remembered for every program, listed
// with the other ports with its details.
#include "port/networkportbook.h"
#include "port/portfactory.h"
#include "port/portlist.h"
#include "port/portnames.h"
#include "tests/support/configdir.h"
#include "tests/support/waitfor.h"
#include "widgets/networkportdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvora;
using telvora::testing::waitFor;

namespace {

// Drives the dialog as a user would: fill in kind, host and port, click the add button, then wait
// for the outcome. The connection check finishes only while events are processed, so its result is
// read after waitFor has seen it and not straight after the click. A QTcpServer on the loopback
// address plays the gateway, on a port the system picks. SetUp clears the stored network ports
// before each test, so the book holds just what that test added.
class NetworkPortDialogTest : public ::testing::Test {
protected:
    void SetUp() override { telvora::testing::forgetSettings(QStringLiteral("network-ports")); }

    // The kind is found by the data behind its item, so the shown text does not matter. keyClicks
    // types into the host field without clearing it, so a second call would add to the first host.
    void fill(const QString& kind, const QString& host, quint16 port)
    {
        auto* k = dialog.findChild<QComboBox*>("kind");
        k->setCurrentIndex(k->findData(kind));
        QTest::keyClicks(dialog.findChild<QLineEdit*>("host"), host);
        dialog.findChild<QSpinBox*>("port")->setValue(port);
    }
    QPushButton* add() { return dialog.findChild<QPushButton*>("add"); }

    widgets::NetworkPortDialog dialog;
};

TEST_F(NetworkPortDialogTest, AGatewayThatAnswersIsRememberedAndListedWithItsDetails)
{
    QTcpServer gateway;
    ASSERT_TRUE(gateway.listen(QHostAddress::LocalHost));
    dialog.show();
    fill("tcp", "localhost", gateway.serverPort());
    const QString name = QStringLiteral("tcp://localhost:%1").arg(gateway.serverPort());
    EXPECT_EQ(dialog.portName(), name);
    ASSERT_TRUE(add()->isEnabled());
    QTest::mouseClick(add(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return dialog.result() == QDialog::Accepted; }))
        << dialog.statusText().toStdString();
    EXPECT_EQ(dialog.addedName(), name);

    const QList<NetworkPortEntry> book = NetworkPortBook::entries();
    ASSERT_EQ(book.size(), 1);
    EXPECT_EQ(book.first().name, name);
    // "localhost" may resolve to the IPv4 or the IPv6 loopback address, depending on the machine.
    EXPECT_TRUE(book.first().address == "127.0.0.1" || book.first().address == "::1")
        << book.first().address.toStdString();

    // The port list offers it beside the devices, with host, address and kind; never probed.
    QStringList list;
    QHash<QString, QString> details;
    ports::PortRoots roots;
    // Roots that do not exist keep the machine's own serial devices out, so the list holds the
    // remembered port alone.
    roots.dev = roots.byId = roots.sysTty = QStringLiteral("/nonexistent");
    ports::discoverPorts(list, details, roots);
    EXPECT_EQ(list, QStringList{name});
    const QString text = details.value(name);
    EXPECT_TRUE(text.contains("Network port (raw TCP)")) << text.toStdString();
    EXPECT_TRUE(text.contains("Host: localhost"));
    EXPECT_TRUE(text.contains("Address: " + book.first().address));
    EXPECT_TRUE(text.contains("bit rate is set in the gateway"));
}

TEST_F(NetworkPortDialogTest, AGatewayThatCannotBeReachedIsNotAddedAndTheDialogSaysWhy)
{
    // Listening for a moment yields a port number that was just free. The server has to be gone
    // before the click, or it would accept the connection.
    quint16 free = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
        free = s.serverPort();
    }
    dialog.show();
    fill("rfc2217", "127.0.0.1", free);
    QTest::mouseClick(add(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return dialog.statusText().contains("Nothing listens"); }))
        << dialog.statusText().toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(add()->isEnabled()) << "the user may correct the fields and check again";
    EXPECT_TRUE(NetworkPortBook::entries().isEmpty());
    dialog.grab().save(QStringLiteral("networkportdialog.png"));
}

TEST_F(NetworkPortDialogTest, FieldsThatNameNoPortCannotBeChecked)
{
    dialog.show();
    fill("tcp", "gw 1", 4001);
    EXPECT_TRUE(dialog.portName().isEmpty());
    EXPECT_FALSE(add()->isEnabled());
    // setText replaces the host, unlike fill(). The brackets in the name keep the colons of the
    // IPv6 address apart from the one before the port.
    dialog.findChild<QLineEdit*>("host")->setText("::1");
    EXPECT_EQ(dialog.portName(), "tcp://[::1]:4001");
}

} // namespace
