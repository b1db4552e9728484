// The traffic table over the recorder's ring: batches of inserts and removals as the ring
// fills and rolls, the cells, the filter and the log files of the rows.
#include "tests/support/waitfor.h"
#include "widgets/trafficmodel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::widgets;
using telvora::testing::waitFor;
using traffic::Kind;
using traffic::Recorder;

namespace {

// Checks how TrafficModel turns a Recorder's ring into table rows, how TrafficFilter narrows them,
// and how entries are written to log files. Entries do not become rows one by one: the model
// gathers them into batches, which come with the interval or with catchUp(), so between batches
// its rows trail the ring. The tests therefore wait with waitFor or a signal spy, or call
// catchUp(), before they look at new rows. Serials count up from 0 and still identify an entry
// after others were evicted. This short interval keeps the waits brief.
constexpr int kBatchMs = 5;

// Takes the base class, so it reads the model and the filter alike.
QStringList rowTexts(const QAbstractItemModel& model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

/// Commands sent and answered, `count` frames in all, 1 ms apart from t = 1 s.
void recordPairs(Recorder& recorder, int count, qint64 fromUs = 1000000)
{
    for (int i = 0; i < count; ++i) {
        // Two digits with a leading zero, wrapping at 100 so that the field keeps its width: i = 7
        // records "*01:E2,07=01" at fromUs + 7000. Even numbers are sent and odd ones received, so
        // an odd count ends on a command with no answer.
        const QString n = QStringLiteral("%1").arg(i % 100, 2, 10, QLatin1Char('0'));
        if (i % 2 == 0)
            recorder.recordSent(QStringLiteral("*01:2,%1=00\r\n").arg(n), fromUs + i * 1000);
        else
            recorder.recordReceived(QStringLiteral("*01:E2,%1=01").arg(n), fromUs + i * 1000);
    }
}

} // namespace

TEST(TrafficModel, FollowsTheRingPastItsCapacityUnderTheModelTester)
{
    Recorder recorder(8);
    TrafficModel model(recorder, kBatchMs);
    TrafficFilter filter(&model);
    // The testers follow the change signals of the model and of the filter and check that rows and
    // indexes agree with them. In Fatal mode a violation aborts the run, so it cannot pass
    // unnoticed as a log message.
    QAbstractItemModelTester checkModel(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester checkFilter(&filter, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Six bursts of five and a time-out after every second one make 33 entries for a ring of
    // eight. The first burst only fills it to five; the second brings the total to 11, so three
    // are evicted and the ring rolls from there on.
    for (int burst = 0; burst < 6; ++burst) {
        recordPairs(recorder, 5, 1000000 + burst * 10000);
        if (burst % 2 == 1)
            recorder.recordTimeout(2000000 + burst);
        // Once the ring is full the row count stays at 8 and says nothing about progress, so the
        // wait also asks that the top row is the oldest entry now in the ring.
        ASSERT_TRUE(waitFor([&] { return model.rowCount() == qMin<int>(int(recorder.size()), 8) &&
                                         model.entryAt(0) == &recorder.at(0); }));
    }
    ASSERT_EQ(recorder.size(), 8);
    ASSERT_EQ(model.rowCount(), 8);
    for (int row = 0; row < 8; ++row) {
        // Compares addresses: the model hands out the ring's own entries, not copies.
        ASSERT_EQ(model.entryAt(row), &recorder.at(row)) << row;
        EXPECT_EQ(model.index(row, TrafficModel::FrameColumn).data().toString(),
                  traffic::visibleText(recorder.at(row).text));
    }
    EXPECT_EQ(filter.rowCount(), 8);
}

TEST(TrafficModel, ABurstIsOneInsertAndTheEvictionsOneRemovalAtTheTop)
{
    Recorder recorder(6);
    TrafficModel model(recorder, kBatchMs);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    recordPairs(recorder, 5);
    EXPECT_EQ(model.rowCount(), 0) << "rows come with the batch, not with each entry";
    ASSERT_TRUE(inserted.wait(1000));
    ASSERT_EQ(inserted.size(), 1);
    // Arguments 1 and 2 of the signal are the first and the last row, after the parent: five
    // entries are rows 0 to 4.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 4);
    EXPECT_TRUE(removed.isEmpty());

    // Four more into a ring of six: three of the first five fall out.
    recordPairs(recorder, 4, 2000000);
    ASSERT_TRUE(inserted.wait(1000));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(removed[0][2].toInt(), 2);
    ASSERT_EQ(inserted.size(), 2);
    // The removal came first: it left two rows, so the four new ones land at 2 to 5. In the other
    // order they would have started at 5.
    EXPECT_EQ(inserted[1][1].toInt(), 2);
    EXPECT_EQ(inserted[1][2].toInt(), 5);
    // Nine entries were recorded, serials 0 to 8, and the ring keeps the last six.
    EXPECT_EQ(model.entryAt(0)->serial, 3u);
    EXPECT_EQ(model.entryAt(5)->serial, 8u);
}

TEST(TrafficModel, ABatchThatIsDueGoesWithTheEntryAndAQuietLineGetsItsLastRowsByTimer)
{
    // Long enough that no step below takes as long, even on a loaded machine.
    constexpr int kLongBatchMs = 1000;
    Recorder recorder(100);
    TrafficModel model(recorder, kLongBatchMs);
    // A whole interval passes with nothing recorded, so the first entry finds its batch already
    // due.
    QTest::qWait(kLongBatchMs);

    QElapsedTimer since;
    since.start();
    recorder.recordSent(QStringLiteral("*01:2,99=00\r\n"));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 1) << "the batch was due: it goes as soon as the entry is in, with no timer";

    recorder.recordReceived(QStringLiteral("*01:E2,99=FFFFFFFFFF"));
    QCoreApplication::processEvents();
    ASSERT_LT(since.elapsed(), kLongBatchMs / 2) << "the machine stalled; the rest would not show anything";
    EXPECT_EQ(model.rowCount(), 1) << "within the interval the entry waits";
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 2; }, 5 * kLongBatchMs))
        << "the line went quiet: the timer brings the last row";
    // The clock started just before the first row went in, and the second has to wait out a whole
    // interval after it. Only 800 of the 1000 ms are asked for, which leaves room for a timer that
    // fires a little early.
    EXPECT_GE(since.elapsed(), kLongBatchMs - kLongBatchMs / 5);
}

TEST(TrafficModel, RowsOfEntriesGoneBeforeTheBatchShowNothingAndCleanUpLater)
{
    Recorder recorder(4);
    // A minute is far longer than the test runs, so the timer stays out of it and catchUp()
    // decides when the rows change.
    TrafficModel model(recorder, 60000);
    recordPairs(recorder, 4);
    model.catchUp();
    ASSERT_EQ(model.rowCount(), 4);

    recordPairs(recorder, 3, 2000000); // the batch timer has not run
    // The ring now holds serials 3 to 6, while the rows still stand for 0 to 3. Row 0 has lost its
    // entry and must give nullptr and an invalid cell, not the newer entry that has come into the
    // ring; row 3 still finds its own.
    EXPECT_EQ(model.entryAt(0), nullptr);
    EXPECT_FALSE(model.index(0, TrafficModel::FrameColumn).data().isValid());
    EXPECT_EQ(model.entryAt(3)->serial, 3u);

    model.catchUp();
    // Three rows go and three come, so the count is 4 as before; only the serial shows that the
    // rows moved on.
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.entryAt(0)->serial, 3u);
}

TEST(TrafficModel, ClearIsAResetAndTimesCountFromTheFirstEntryAfterIt)
{
    Recorder recorder(10);
    TrafficModel model(recorder, kBatchMs);
    recordPairs(recorder, 3);
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 3; }));

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    recorder.clear();
    // The reset arrives within clear() itself, with no batch to wait for.
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.rowCount(), 0);

    recorder.recordSent(QStringLiteral("*01:1,00=00\r\n"), 7000000);
    recorder.recordReceived(QStringLiteral("*01:E1,00=00"), 7001234);
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 2; }));
    // The first entry after the clear is the new zero, not the one recorded before it: 7001234 -
    // 7000000 = 1234 us, shown in seconds with six decimals.
    EXPECT_EQ(rowTexts(model, TrafficModel::TimeColumn), QStringList({"0.000000", "0.001234"}));
}

TEST(TrafficModel, CellsOfEachKindOfEntry)
{
    Recorder recorder;
    TrafficModel model(recorder, kBatchMs);
    recorder.recordSent(QStringLiteral("*01:0,00=00\r\n"), 5000000);
    recorder.recordReceived(QStringLiteral("*01:E0,00=TELVORA-IO-40 V1.00"), 5012345);
    recorder.recordSent(QStringLiteral("*01:1,00=00\r\n"), 6000000);
    recorder.recordTimeout(8500000);
    recorder.recordDropped(QByteArray("\x07zz\r", 4), 12345678901);
    model.catchUp();

    struct Row {
        const char* time;
        const char* direction;
        const char* kind;
        const char* frame;
        const char* latency;
    };
    // Times count from the first entry at 5000000 us, so the time-out at 8500000 shows 3.500000
    // and the last entry 12340.678901. The reply came 12345 us after its command, shown as 12.3
    // ms. Control characters appear escaped, and only the reply has a latency.
    const Row expected[] = {
        {"0.000000", "sent", "frame", "*01:0,00=00\\r\\n", ""},
        {"0.012345", "received", "frame", "*01:E0,00=TELVORA-IO-40 V1.00", "12.3"},
        {"1.000000", "sent", "frame", "*01:1,00=00\\r\\n", ""},
        {"3.500000", "\u2014", "time-out", "", ""},
        {"12340.678901", "\u2014", "dropped", "\\x07zz\\r", ""},
    };
    ASSERT_EQ(model.rowCount(), int(std::size(expected)));
    for (int row = 0; row < model.rowCount(); ++row) {
        const Row& e = expected[row];
        const auto cell = [&](int column) { return model.index(row, column).data().toString(); };
        EXPECT_EQ(cell(TrafficModel::TimeColumn), QString::fromUtf8(e.time)) << row;
        // The dash lies outside Latin-1, so this column has to be decoded as UTF-8; the kinds,
        // frames and latencies are plain ASCII.
        EXPECT_EQ(cell(TrafficModel::DirectionColumn), QString::fromUtf8(e.direction)) << row;
        EXPECT_EQ(cell(TrafficModel::KindColumn), QLatin1String(e.kind)) << row;
        EXPECT_EQ(cell(TrafficModel::FrameColumn), QLatin1String(e.frame)) << row;
        EXPECT_EQ(cell(TrafficModel::LatencyColumn), QLatin1String(e.latency)) << row;
    }
    // 50 us is 0.05 ms and rounds up to 0.1. A latency of zero still gives a number, unlike the
    // empty cell of an entry that has none.
    EXPECT_EQ(TrafficModel::latencyText(50), QStringLiteral("0.1"));
    EXPECT_EQ(TrafficModel::latencyText(0), QStringLiteral("0.0"));
}

TEST(TrafficFilter, ByKindAndByTextInTheFrameOrItsMeaning)
{
    Recorder recorder;
    TrafficModel model(recorder, kBatchMs);
    TrafficFilter filter(&model);
    recorder.recordSent(QStringLiteral("*01:2,21=00\r\n"));
    recorder.recordReceived(QStringLiteral("*01:E2,21=01"));
    recorder.recordSent(QStringLiteral("*01:4,05=01\r\n"));
    recorder.recordTimeout();
    recorder.recordDropped("noise");
    model.catchUp();

    struct Case {
        bool frames, timeouts, dropped;
        const char* text;
        QStringList kinds;
    };
    // Kind and text must both match: "NOISE" finds the dropped entry while that kind is shown, and
    // nothing when only time-outs are. An empty text lets through every entry of the shown kinds.
    const Case cases[] = {
        {true, true, true, "", {"frame", "frame", "frame", "time-out", "dropped"}},
        {false, true, true, "", {"time-out", "dropped"}},
        {true, false, false, "", {"frame", "frame", "frame"}},
        {true, true, true, "e2,21", {"frame"}},          // case ignored
        {true, true, true, "\\r\\n", {"frame", "frame"}}, // the CR LF as shown
        {true, true, true, "NOISE", {"dropped"}},
        {false, true, false, "NOISE", {}},
        {true, true, true, "nothing like it", {}},
    };
    for (const Case& c : cases) {
        // Each case sets all three kinds and the text, so nothing carries over from the case
        // before.
        filter.setKindShown(Kind::Frame, c.frames);
        filter.setKindShown(Kind::Timeout, c.timeouts);
        filter.setKindShown(Kind::Dropped, c.dropped);
        filter.setText(QLatin1String(c.text));
        EXPECT_EQ(rowTexts(filter, TrafficModel::KindColumn), c.kinds) << c.text;
        EXPECT_EQ(int(filter.shownEntries().size()), c.kinds.size()) << c.text;
    }
}

TEST(TrafficFilter, MatchesTheMeaningToo)
{
    // The link fills in the meanings; here by hand on a copy of the ring's entry.
    Recorder recorder;
    TrafficModel model(recorder, kBatchMs);
    TrafficFilter filter(&model);
    recorder.recordSent(QStringLiteral("*01:2,21=00\r\n"));
    recorder.recordSent(QStringLiteral("*01:2,22=00\r\n"));
    // Writes through the const reference into the entry that the model reads, and does so before
    // catchUp(), so the row already has its meaning when it is inserted. The second frame gets
    // none and must stay hidden, as neither frame text holds "input line".
    const_cast<traffic::Entry&>(recorder.at(0)).decoded = QStringLiteral("read input line 21");
    model.catchUp();
    filter.setText(QStringLiteral("INPUT LINE"));
    ASSERT_EQ(filter.rowCount(), 1);
    EXPECT_EQ(filter.index(0, TrafficModel::MeaningColumn).data().toString(), QStringLiteral("read input line 21"));
}

TEST(TrafficLog, JsonLinesAndCsvOfTheEntries)
{
    Recorder recorder;
    recorder.recordSent(QStringLiteral("*01:1,00=00\r\n"), 100);
    recorder.recordReceived(QStringLiteral("*01:E1,00=00"), 2100);
    recorder.recordTimeout(9000);
    // A comma, a quote and a newline in one text. The newline has to be escaped in the JSON, or
    // the split below would find more than five pieces.
    recorder.recordDropped(QByteArray("a,\"b\n", 5), 9500);
    // These are pointers to entries, not copies, so the recorder has to stay unchanged until their
    // last use below.
    const std::vector<const traffic::Entry*> entries = traffic::allEntries(recorder);

    QTemporaryDir dir;
    const QString jsonPath = dir.filePath(QStringLiteral("log.jsonl"));
    QString error;
    ASSERT_TRUE(traffic::writeLog(jsonPath, entries, &error)) << qPrintable(error);
    QFile json(jsonPath);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = json.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5) << "four lines and the empty rest after the last newline";
    EXPECT_TRUE(lines.last().isEmpty());
    const char* kinds[] = {"frame", "frame", "timeout", "dropped"};
    for (int i = 0; i < 4; ++i) {
        QJsonParseError parse{};
        const QJsonObject o = QJsonDocument::fromJson(lines[i], &parse).object();
        ASSERT_EQ(parse.error, QJsonParseError::NoError) << lines[i].constData();
        EXPECT_EQ(o.value(QStringLiteral("kind")).toString(), QLatin1String(kinds[i]));
        EXPECT_EQ(o.value(QStringLiteral("t_us")).toInteger(), recorder.at(i).tUs);
    }
    // 2100 - 100: the reply's time less that of its command.
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value(QStringLiteral("latency_us")).toInteger(), 2000);

    // The ending in capitals still selects CSV.
    const QString csvPath = dir.filePath(QStringLiteral("log.CSV"));
    ASSERT_TRUE(traffic::writeLog(csvPath, entries, &error)) << qPrintable(error);
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Built from the same helpers, so this checks that the file is the header and the rows in
    // order with nothing between or after them, not how a row is laid out.
    EXPECT_EQ(csv.readAll(), traffic::csvHeader() + traffic::csvLine(recorder.at(0)) + traffic::csvLine(recorder.at(1)) +
                                 traffic::csvLine(recorder.at(2)) + traffic::csvLine(recorder.at(3)));

    EXPECT_FALSE(traffic::writeLog(dir.filePath(QStringLiteral("no/such/dir/log.jsonl")), entries, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write "))) << qPrintable(error);
}

TEST(TrafficLog, FormatByTheFileName)
{
    struct Case {
        const char* path;
        traffic::LogFormat format;
    };
    // Only the last ending counts, in either case: "a.csv.jsonl" gives JSON lines. "csv" without a
    // dot is a bare name, not an ending, and like "session" falls to JSON lines.
    const Case cases[] = {
        {"a.csv", traffic::LogFormat::Csv},        {"A.CSV", traffic::LogFormat::Csv},       {"a.jsonl", traffic::LogFormat::JsonLines},
        {"a.csv.jsonl", traffic::LogFormat::JsonLines}, {"session", traffic::LogFormat::JsonLines}, {"csv", traffic::LogFormat::JsonLines},
    };
    for (const Case& c : cases)
        EXPECT_EQ(traffic::logFormatFor(QLatin1String(c.path)), c.format) << c.path;
}
