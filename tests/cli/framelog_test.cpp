// The frame log and the port that feeds it for links made elsewhere (the config commands).
#include "fakeserialport.h"
#include "framelog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvora;
using telvora::cli::FrameLog;
using telvora::cli::ObservedSerialPort;
using telvora::testing::FakeSerialPort;

TEST(ObservedSerialPort, ShowsFramesCutAsTheLinkCutsThemAndPassesEveryByteOn)
{
    auto fake = std::make_unique<FakeSerialPort>();
    // Taken before the pointer is moved away. The fake then belongs to the observed port inside
    // the link, so this reference is good as long as the link lives.
    FakeSerialPort& port = *fake;
    QStringList seen;
    DeviceLink link(std::make_unique<ObservedSerialPort>(
        std::move(fake), [&](bool sent, const QString& frame) { seen << (sent ? "tx " : "rx ") + frame; }));
    QStringList dispatched;
    link.setDispatcher([&](const QString& text) { dispatched << text; });
    QString error;
    ASSERT_TRUE(link.open(QStringLiteral("sim0"), 9600, &error));
    // The setup protocol's register read, sent byte by byte, and its reply in two pieces with noise.
    ASSERT_TRUE(link.SendFrame(QStringLiteral("*00:0,00=00\r\n"), &error));
    // A stray byte comes before the star and the frame breaks off in the middle of "ER", so
    // neither piece is a frame by itself. The dispatcher and the observer must each see one whole
    // frame, without the noise and the line end.
    port.feed("\x7f*??:E");
    port.feed("R0,00=01\r\n");
    // The bytes went out in separate writes, so they are joined before comparing.
    EXPECT_EQ(port.writes().join(), QByteArray("*00:0,00=00\r\n"));
    EXPECT_EQ(dispatched, QStringList{"*??:ER0,00=01"});
    EXPECT_EQ(seen, (QStringList{"tx *00:0,00=00", "rx *??:ER0,00=01"}));

    // A write that failed shows nothing.
    port.failWritesFrom(1, QStringLiteral("WriteFile function failed"));
    EXPECT_FALSE(link.SendFrame(QStringLiteral("*00:1,05=01\r\n"), &error));
    EXPECT_EQ(seen.size(), 2);
}

TEST(FrameLog, AppendsOneJsonLinePerFrameAndRefusesAPathItCannotOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("frames.log");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The file closes at the end of this block, so the earlier line is on disk before the log
        // opens the same path.
        old.write("{\"dir\":\"rx\",\"t_us\":1,\"text\":\"earlier\"}\n");
    }
    FrameLog log;
    QString error;
    ASSERT_TRUE(log.open(path, &error)) << qPrintable(error);
    log.observer()(true, QStringLiteral("*01:2,99=00"));
    log.observer()(false, QStringLiteral("*01:E2,99=FFFFFFFFFF"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    // One line from before plus two new ones: open() must append, not truncate. The log is still
    // open here, so its lines must already have reached the file.
    ASSERT_EQ(lines.size(), 3);
    const QJsonObject tx = QJsonDocument::fromJson(lines[1]).object();
    const QJsonObject rx = QJsonDocument::fromJson(lines[2]).object();
    EXPECT_EQ(tx["dir"].toString(), "tx");
    EXPECT_EQ(tx["text"].toString(), "*01:2,99=00");
    EXPECT_EQ(rx["dir"].toString(), "rx");
    EXPECT_GT(tx["t_us"].toInteger(), 1);
    // Equality is allowed because both frames can fall within the same microsecond.
    EXPECT_GE(rx["t_us"].toInteger(), tx["t_us"].toInteger());

    FrameLog closed;
    EXPECT_FALSE(closed.open(dir.filePath("no/such/folder/x.log"), &error));
    EXPECT_TRUE(error.startsWith("cannot open log file ")) << qPrintable(error);
    EXPECT_FALSE(closed.observer()) << "a log that is not open observes nothing";
}
