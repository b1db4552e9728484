#include "devicelink.h"
#include "fakeserialport.h"

#include <gtest/gtest.h>

using namespace telvora;
using telvora::testing::FakeSerialPort;

namespace {

// A port whose n-th write fails, to see that sending stops right there.
class FailingPort final : public SerialPort {
public:
    explicit FailingPort(int failAt) : m_failAt(failAt) {}
    bool open(const QString&, qint32, QString*) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    bool write(const QByteArray& data, QString* error) override
    {
        if (int(writes.size()) == m_failAt) {
            *error = QStringLiteral("WriteFile function failed");
            return false;
        }
        writes << data;
        return true;
    }
    QByteArray read(qint64) override { return {}; }
    QByteArrayList writes;

private:
    int m_failAt;
};

} // namespace

TEST(DeviceLink, SendFrameWritesOneByteAtATimeAndStopsAtAFailedWrite)
{
    auto fake = std::make_unique<FakeSerialPort>();
    FakeSerialPort& port = *fake;
    DeviceLink link(std::move(fake));
    QString error;
    ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
    ASSERT_TRUE(link.SendFrame(QStringLiteral("*01:0,00=00\r\n"), &error));
    ASSERT_EQ(port.writes().size(), 13);
    for (const QByteArray& w : port.writes())
        EXPECT_EQ(w.size(), 1);
    EXPECT_EQ(port.writes().join(), QByteArray("*01:0,00=00\r\n"));

    auto failing = std::make_unique<FailingPort>(4);
    FailingPort& bad = *failing;
    DeviceLink broken(std::move(failing));
    EXPECT_FALSE(broken.SendFrame(QStringLiteral("*01:0,00=00\r\n"), &error));
    EXPECT_EQ(error, QStringLiteral("WriteFile function failed"));
    EXPECT_EQ(bad.writes.join(), QByteArray("*01:")); // nothing after the failed byte
}

TEST(DeviceLink, ReceiveEventsAssembleRepliesAndTheBufferOutlivesAReopen)
{
    auto fake = std::make_unique<FakeSerialPort>();
    FakeSerialPort& port = *fake;
    DeviceLink link(std::move(fake));
    QStringList dispatched;
    link.setDispatcher([&](const QString& text) { dispatched << text; });
    QString error;
    ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
    port.feed("xx*01:E1,0");
    port.feed("0=00\r\n*01:E5,00=\xb0" "1\r");
    EXPECT_EQ(dispatched, QStringList({"*01:E1,00=00", QStringLiteral("*01:E5,00=") + QChar(0xB0) + "1"}));

    link.close();
    ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
    EXPECT_EQ(link.PacketBuffer(), QStringLiteral("*01:E5,00=") + QChar(0xB0) + "1");
}
