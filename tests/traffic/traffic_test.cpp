/*
 * Checks a traffic recorder from the outside: what its bounded ring keeps, how replies pair with
 * commands, and how latencies become a median and a 99th percentile. The tests feed it frames,
 * timeouts and thrown-away bytes, picking the times in microseconds wherever time matters, then
 * read back entries, signals and health figures. Order carries the meaning: a reply is measured
 * against the command recorded before it, and a command is put in words by the protocol set at
 * that moment. The last test skips the recorder and formats entries built by hand.
 */
#include "traffic/traffic.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

using namespace telvora::traffic;

namespace {

// The histogram keeps latencies below 256 us exactly and then 128 buckets per power of two,
// each read as its middle: the most any latency may read off.
double halfSubBucket(qint64 us)
{
    if (us < 256)
        return 0.0;
    // The early return keeps 0 away from __builtin_clzll, whose result is undefined there. 2500
    // has its top bit at power 11, so its bucket is 2^11 / 128 = 16 us wide and the middle is at
    // most 2^(11 - 8) = 8 us away.
    const int power = 63 - __builtin_clzll(quint64(us));
    return double(qint64(1) << (power - 8));
}

} // namespace

TEST(TrafficRecorder, ARingKeepsTheNewestEntriesAndCountsWhatFellOut)
{
    Recorder recorder(3);
    QSignalSpy appended(&recorder, &Recorder::appended);
    // Five commands into three places: serials 0 and 1 fall out, so the oldest entry left is
    // serial 2, sent at 2000 us.
    for (int i = 0; i < 5; ++i)
        recorder.recordSent(QStringLiteral("*01:2,%1=00\r\n").arg(i, 2, 10, QLatin1Char('0')), 1000 * i);

    ASSERT_EQ(recorder.size(), 3);
    EXPECT_EQ(recorder.evicted(), 2u);
    EXPECT_EQ(recorder.at(0).serial, 2u);
    EXPECT_EQ(recorder.at(0).text, QStringLiteral("*01:2,02=00\r\n"));
    EXPECT_EQ(recorder.at(2).tUs, 4000);
    ASSERT_EQ(appended.size(), 5);
    EXPECT_FALSE(appended.at(2).at(0).toBool()) << "the third still fitted";
    EXPECT_TRUE(appended.at(3).at(0).toBool());

    recorder.clear();
    EXPECT_EQ(recorder.size(), 0);
    EXPECT_EQ(recorder.evicted(), 0u);
    recorder.recordSent(QStringLiteral("*01:0,00=00\r\n"), 9000);
    EXPECT_EQ(recorder.at(0).serial, 5u) << "serials are never reused";
}

TEST(TrafficRecorder, AShrunkRingDropsItsOldestAtOnceAndKeepsTheNewCapacity)
{
    Recorder recorder(10);
    for (int i = 0; i < 6; ++i)
        recorder.recordSent(QStringLiteral("*01:2,99=00\r\n"), i);
    QSignalSpy cleared(&recorder, &Recorder::cleared);
    // Serials 0 to 5 are in the ring here; cutting it to 2 leaves 4 and 5, and the four lost ones
    // count as evicted just as if newer entries had pushed them out.
    recorder.setCapacity(2);
    ASSERT_EQ(recorder.size(), 2);
    EXPECT_EQ(recorder.at(0).serial, 4u);
    EXPECT_EQ(recorder.evicted(), 4u);
    EXPECT_EQ(cleared.size(), 1) << "a view starts again from what is left";
    recorder.recordSent(QStringLiteral("*01:2,99=00\r\n"), 7);
    EXPECT_EQ(recorder.size(), 2);
    EXPECT_EQ(recorder.at(1).serial, 6u);

    recorder.setCapacity(5);
    EXPECT_EQ(cleared.size(), 1) << "growing drops nothing";
    recorder.recordSent(QStringLiteral("*01:2,99=00\r\n"), 8);
    EXPECT_EQ(recorder.size(), 3);
}

TEST(TrafficRecorder, AReplyIsPairedWithTheCommandBeforeItUnlessItsWaitRanOut)
{
    Recorder recorder;
    recorder.recordSent(QStringLiteral("*01:2,21=00\r\n"), 1000);
    recorder.recordReceived(QStringLiteral("*01:E2,21=00"), 3500);
    recorder.recordReceived(QStringLiteral("*01:E2,21=00"), 3600); // a second reply: nothing to pair
    recorder.recordSent(QStringLiteral("*01:2,22=00\r\n"), 4000);
    recorder.recordTimeout(6500);
    recorder.recordReceived(QStringLiteral("*01:E2,22=01"), 7000); // late: its command was given up
    recorder.recordDropped(QByteArray("\x01zz", 3), 7100);

    ASSERT_EQ(recorder.size(), 7);
    EXPECT_EQ(recorder.at(1).latencyUs, 2500);
    EXPECT_EQ(recorder.at(2).latencyUs, -1);
    EXPECT_EQ(recorder.at(4).kind, Kind::Timeout);
    EXPECT_EQ(recorder.at(5).latencyUs, -1);

    // All three replies count, though only the first has a latency (3500 - 1000 = 2500 us); the
    // unpaired ones carry -1 and stay out of the median.
    const Health health = recorder.health();
    EXPECT_EQ(health.replies, 3u);
    EXPECT_EQ(health.timeouts, 1u);
    EXPECT_EQ(health.droppedBytes, 3u);
    EXPECT_NEAR(double(health.medianUs), 2500.0, halfSubBucket(2500))
        << "one paired reply: median is its latency";

    recorder.resetHealth();
    EXPECT_EQ(recorder.health().replies, 0u);
    // With no latency left there is no median, and -1 marks that, because 0 is a latency that can
    // occur.
    EXPECT_EQ(recorder.health().medianUs, -1);
    EXPECT_EQ(recorder.size(), 7) << "the ring stays";
}

TEST(TrafficRecorder, AFloodOfNoiseIsCountedWholeAndKeptShort)
{
    Recorder recorder;
    // Of 1000 bytes the first kMostDroppedText are kept as text and the rest only counted; the
    // expected words fix that limit at 128, as 1000 - 872.
    recorder.recordDropped(QByteArray(1000, 'x'), 100);
    recorder.recordOverflow(65536, 200);
    ASSERT_EQ(recorder.size(), 2);
    const Entry& cut = recorder.at(0);
    EXPECT_EQ(cut.text, QString(Recorder::kMostDroppedText, QLatin1Char('x')));
    EXPECT_EQ(cut.omitted, 1000 - Recorder::kMostDroppedText);
    EXPECT_EQ(cut.decoded, QStringLiteral("and 872 more bytes, not kept"));
    EXPECT_TRUE(jsonLine(cut).contains("\"omitted\":872"));
    const Entry& unread = recorder.at(1);
    EXPECT_TRUE(unread.text.isEmpty());
    EXPECT_EQ(unread.omitted, 65536);
    EXPECT_EQ(recorder.health().droppedBytes, 1000u + 65536u) << "every byte thrown away is counted";
    recorder.recordDropped("short", 300);
    EXPECT_EQ(recorder.at(2).omitted, 0);
    EXPECT_FALSE(jsonLine(recorder.at(2)).contains("omitted"));
}

TEST(TrafficRecorder, EachFrameIsPutInWordsByTheProtocolSpokenWhenItWasRecorded)
{
    // A poll repeats its frames; words kept from one protocol must not be shown for the other.
    // Commands are read by the protocol spoken; replies carry their own marks.
    const QString command = QStringLiteral("*01:2,99=00\r\n");
    const QString reply = QStringLiteral("*01:E2,99=FFFFFFFFFF");
    // Without this the test would prove little: were both readings the same, stale words could not
    // be told from fresh ones.
    ASSERT_NE(frameWords(Protocol::Monitor, command), frameWords(Protocol::Setup, command)) << "read two ways";
    Recorder recorder;
    recorder.setProtocol(Protocol::Setup);
    for (int i = 0; i < 2; ++i) {
        recorder.recordSent(command);
        recorder.recordReceived(reply);
    }
    recorder.setProtocol(Protocol::Monitor);
    recorder.recordSent(command);
    recorder.recordReceived(reply);
    recorder.setProtocol(Protocol::Setup);
    recorder.recordReceived(reply);

    ASSERT_EQ(recorder.size(), 7);
    const Protocol spoken[] = {Protocol::Setup,   Protocol::Setup,   Protocol::Setup, Protocol::Setup,
                               Protocol::Monitor, Protocol::Monitor, Protocol::Setup};
    for (qsizetype i = 0; i < recorder.size(); ++i)
        EXPECT_EQ(recorder.at(i).decoded, frameWords(spoken[i], recorder.at(i).text)) << "entry " << i;
    EXPECT_FALSE(recorder.at(0).decoded.isEmpty() && recorder.at(4).decoded.isEmpty());
}

TEST(TrafficRecorder, MedianAndP99StayWithinHalfASubBucketOfTheExactRanks)
{
    std::mt19937 random(7);
    std::lognormal_distribution<double> latency(std::log(3000.0), 0.8);
    // Ten entries hold five exchanges, while the figures below are compared with all 20000, so
    // they cannot come from the ring.
    Recorder recorder(10);
    std::vector<qint64> exact;
    qint64 t = 0;
    for (int i = 0; i < 20000; ++i) {
        const qint64 us = qint64(latency(random)) + 1;
        exact.push_back(us);
        recorder.recordSent(QStringLiteral("*01:2,99=00\r\n"), t);
        recorder.recordReceived(QStringLiteral("*01:E2,99=FFFFFFFFFF"), t + us);
        t += us + 10;
    }
    std::sort(exact.begin(), exact.end());
    const Health health = recorder.health();
    // Ranks round up and indexes start at 0: of 20000 sorted latencies the median is the 10000th,
    // at index 9999, and the p99 the 19800th, at index 19799.
    const qint64 median = exact[(exact.size() + 1) / 2 - 1];
    const qint64 p99 = exact[(exact.size() * 99 + 99) / 100 - 1];
    EXPECT_NEAR(double(health.medianUs), double(median), halfSubBucket(median));
    EXPECT_NEAR(double(health.p99Us), double(p99), halfSubBucket(p99));
}

TEST(TrafficRecorder, ALatencyOnEitherSideOfABucketEdgeReadsAsItsOwnBucket)
{
    // The last and the first latency of neighbouring buckets: exact ones, then 2, 4, 16 and
    // 2^24 us (about an hour) wide.
    const std::pair<qint64, qint64> edges[] = {
        {0, 1},       {255, 256},   {257, 258},   {511, 512},
        {515, 516},   {999, 1000},  {1003, 1004}, {2047, 2048},
        {2495, 2496}, {2511, 2512}, {4095, 4096}, {214 * (qint64(1) << 24) - 1, 214 * (qint64(1) << 24)}};
    // The last pair lies above 2^31, so it also fails if a latency is squeezed into a signed
    // 32-bit number; its buckets allow 2^23 us either way.
    for (const auto& [below, above] : edges) {
        // A new recorder for each latency makes that one value both median and p99. Below 256 the
        // tolerance is 0, so 255 must read as 255, and 0 as 0 rather than the -1 of an empty
        // histogram.
        for (const qint64 us : {below, above}) {
            SCOPED_TRACE(us);
            Recorder recorder;
            recorder.recordSent(QStringLiteral("*01:2,99=00\r\n"), 0);
            recorder.recordReceived(QStringLiteral("*01:E2,99=00"), us);
            const Health health = recorder.health();
            EXPECT_NEAR(double(health.medianUs), double(us), halfSubBucket(us));
            EXPECT_NEAR(double(health.p99Us), double(us), halfSubBucket(us));
        }
    }
}

TEST(TrafficRecorder, JsonLinesAndCsvCarryEveryFieldAndQuoteWhatNeedsIt)
{
    Entry reply;
    reply.tUs = 42;
    reply.text = QStringLiteral("*01:E2,21=00");
    reply.decoded = QStringLiteral("line 21 is 0, \"low\"");
    reply.latencyUs = 2500;
    const QByteArray json = jsonLine(reply);
    ASSERT_TRUE(json.endsWith('\n'));
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(object.value("dir").toString(), QStringLiteral("rx"));
    EXPECT_EQ(object.value("t_us").toInteger(), 42);
    EXPECT_EQ(object.value("kind").toString(), QStringLiteral("frame"));
    EXPECT_EQ(object.value("latency_us").toInteger(), 2500);
    EXPECT_EQ(object.value("decoded").toString(), reply.decoded);

    Entry sent;
    // Time, words and latency keep their defaults: JSON leaves out the missing words and latency,
    // whereas CSV keeps their columns empty so that a row still has six fields.
    sent.sent = true;
    sent.text = QStringLiteral("*01:2,21=00\r\n");
    const QJsonObject sentObject = QJsonDocument::fromJson(jsonLine(sent)).object();
    EXPECT_EQ(sentObject.value("text").toString(), QStringLiteral("*01:2,21=00")) << "logs keep no CR LF";
    EXPECT_FALSE(sentObject.contains("latency_us"));
    EXPECT_FALSE(sentObject.contains("decoded"));

    // The frame contains a comma, so it is quoted; a quote inside the words is doubled, and the
    // row ends in CR LF while the frame's own is cut.
    EXPECT_EQ(csvLine(reply), QByteArray("42,rx,frame,\"*01:E2,21=00\",\"line 21 is 0, \"\"low\"\"\",2500\r\n"));
    EXPECT_EQ(csvLine(sent), QByteArray("0,tx,frame,\"*01:2,21=00\",,\r\n"));
    EXPECT_EQ(visibleText(QString::fromLatin1("a\x01\x7f\r\n", 5)), QStringLiteral("a\\x01\\x7F\\r\\n"));
}
