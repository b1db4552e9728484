// The traffic's words in the reader's language for a view, and in English in every log: a log
// written under German is the same file, byte for byte, as under English.
#include "traffic/framewords.h"
#include "traffic/traffic.h"
#include "traffic/trafficlog.h"

#include "tests/support/spokenin.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::traffic;
using telvora::testing::expectTranslatedWithFacts;
using telvora::testing::spokenIn;

namespace {

constexpr Protocol M = Protocol::Monitor;
constexpr Protocol S = Protocol::Setup;

/// A session of the monitor: commands, replies, an echo, noise and an overflow.
void recordSession(Recorder& recorder)
{
    // Set before the first frame, because an entry's words are made as it is recorded. The order
    // of the calls matters too, since a test below picks entries by index: 4 is the direction
    // reply, 7 the noise, 8 the overflow.
    recorder.setProtocol(M);
    recorder.recordSent(QStringLiteral("*05:4,07=01\r\n"), 1000);
    recorder.recordEcho(QStringLiteral("*05:4,07=01"), 1100);
    recorder.recordReceived(QStringLiteral("*05:E4,07=01"), 1500);
    recorder.recordSent(QStringLiteral("*05:7,00=00\r\n"), 2000);
    recorder.recordReceived(QStringLiteral("*05:E7,00=F0"), 2400);
    recorder.recordSent(QStringLiteral("*05:2,99=00\r\n"), 3000);
    recorder.recordTimeout(5500);
    // Three bytes past the limit, so the entry's words have to name the number 3.
    recorder.recordDropped(QByteArray(Recorder::kMostDroppedText + 3, '~'), 6000);
    recorder.recordOverflow(65536, 7000);
}

// Writes the recorder's whole ring to `path` and returns the file's bytes, read without text mode
// so that line ends compare as written. The checks are EXPECT because GoogleTest's ASSERT returns
// without a value and cannot stand in a function that returns one. The pointers reach into the
// recorder, so nothing may be recorded until the log is written.
QByteArray logOf(const Recorder& recorder, const QString& path)
{
    std::vector<const Entry*> entries;
    for (qsizetype i = 0; i < recorder.size(); ++i)
        entries.push_back(&recorder.at(i));
    QString error;
    EXPECT_TRUE(writeLog(path, entries, &error)) << qPrintable(error);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

TEST(TrafficLanguage, WordsFollowTheCatalogAndKeepLinesPortsAndValues)
{
    struct Case {
        Protocol protocol;
        const char* frame;
        // Pieces that must stand unchanged in the English words and in each translation; an empty
        // list leaves just the checks on difference and line count.
        QStringList facts;
    };
    const Case cases[] = {
        {M, "*01:0,00=00\r\n", {QStringLiteral("BIOS")}},
        {M, "*01:1,00=00", {}},
        {M, "*01:2,21=00", {QStringLiteral("21")}},
        {M, "*01:2,43=00", {QStringLiteral("P2")}},
        {M, "*01:2,99=00", {}},
        {M, "*01:3,40=00", {QStringLiteral("40")}},
        {M, "*01:3,45=00", {QStringLiteral("P5")}},
        {M, "*01:3,99=00", {}},
        {M, "*01:4,05=01", {QStringLiteral("5"), QStringLiteral("1")}},
        {M, "*01:4,41=00", {QStringLiteral("P0"), QStringLiteral("0")}},
        {M, "*01:4,99=01", {QStringLiteral("1")}},
        {M, "*01:7,00=00", {QStringLiteral("P2")}},
        {M, "*01:E2,21=00", {QStringLiteral("21"), QStringLiteral("0")}},
        {M, "*01:E2,43=F0", {QStringLiteral("P2"), QStringLiteral("F0")}},
        {M, "*01:E1,00=00", {QStringLiteral("Ready")}},
        {M, "*01:E5,00=00", {QStringLiteral("P0"), QStringLiteral("00")}},
        {M,
         "*01:E7,00=F0",
         {QStringLiteral("P2"), QStringLiteral("F0"), QStringLiteral("4-7"), QStringLiteral("21-24")}},
        {M,
         "*01:E8,00=10",
         {QStringLiteral("P4"), QStringLiteral("10"), QStringLiteral(" 4 "), QStringLiteral("29")}},
        {M, "*01:E9,00=FF", {QStringLiteral("P5"), QStringLiteral("FF"), QStringLiteral("33-40")}},
        {S, "*02:0,00=00", {}},
        {S, "*03:0,00=00", {}},
        {S, "*05:0,00=00", {QStringLiteral("P1")}},
        {S, "*10:0,00=00", {QStringLiteral("P1")}},
        {S, "*02:1,07=00", {QStringLiteral("07")}},
        {S, "*03:1,03=00", {QStringLiteral("9600")}},
        {S,
         "*06:1,F0=00",
         {QStringLiteral("P2"), QStringLiteral("F0"), QStringLiteral("4-7"), QStringLiteral("21-24")}},
        {S, "*11:1,A5=00", {QStringLiteral("P2"), QStringLiteral("A5")}},
        {S, "*??:E02,00=07", {QStringLiteral("07")}},
        {S, "*??:E03,00=03", {QStringLiteral("9600")}},
        {S, "*??:E06,00=F0", {QStringLiteral("P2"), QStringLiteral("F0"), QStringLiteral("21-24")}},
        {S, "*??:E11,00=A5", {QStringLiteral("P2"), QStringLiteral("A5")}},
        {S, "*??:E01,00=01", {QStringLiteral("Error")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const QString frame = QLatin1String(c.frame);
        // The lambda runs three times, under English, German and Chinese, so the check inside
        // covers the default argument under each. That check alone would pass if both calls were
        // translated; the comparison under German further down rules this out.
        const auto spoken = spokenIn([&] {
            // Words for a file are English under any catalog.
            EXPECT_EQ(frameWords(c.protocol, frame), frameWords(c.protocol, frame, Speech::English));
            return frameWords(c.protocol, frame, Speech::Reader);
        });
        i18n::useLanguage(QStringLiteral("de"));
        EXPECT_EQ(frameWords(c.protocol, frame), spoken.english) << "English words under German";
        i18n::useLanguage(QStringLiteral("en"));
        expectTranslatedWithFacts(spoken, c.facts);
    }
}

TEST(TrafficLanguage, TheLogIsTheSameInEveryLanguageAndTheViewSpeaksTheReaders)
{
    const QTemporaryDir dir;
    const auto names = [](const QString& frame, const QString& words) {
        return frame.contains(QLatin1String(",07=")) ? words + QStringLiteral(" (P-101 RUN)") : words;
    };

    Recorder english;
    english.setNames(names);
    recordSession(english);
    const QByteArray englishJson = logOf(english, dir.filePath(QStringLiteral("en.jsonl")));
    const QByteArray englishCsv = logOf(english, dir.filePath(QStringLiteral("en.csv")));
    // The raw string needs the delimiter x, because the text itself contains )" and would end a
    // plain one. The check also makes sure the names reached the log, as the two comparisons below
    // would hold without them.
    ASSERT_TRUE(englishJson.contains(R"x("decoded":"set output line 7 to 1 (P-101 RUN)")x")) << englishJson.constData();

    i18n::useLanguage(QStringLiteral("de"));
    // Recorded, shown and logged all under German, so a translation slipping in at any of these
    // steps would change the bytes.
    Recorder german;
    german.setNames(names);
    recordSession(german);
    // The view reads first: its words must not end up in the log.
    QStringList shown;
    for (qsizetype i = 0; i < german.size(); ++i)
        shown << german.readerWords(german.at(i));
    EXPECT_EQ(logOf(german, dir.filePath(QStringLiteral("de.jsonl"))), englishJson);
    EXPECT_EQ(logOf(german, dir.filePath(QStringLiteral("de.csv"))), englishCsv);
    // English returns before the next ASSERT, which could leave the test early and keep German
    // installed for the tests after it.
    i18n::useLanguage(QStringLiteral("en"));

    ASSERT_EQ(shown.size(), english.size());
    for (qsizetype i = 0; i < english.size(); ++i) {
        const Entry& entry = english.at(i);
        SCOPED_TRACE(qPrintable(visibleText(entry.text) + QStringLiteral(" = ") + entry.decoded));
        if (entry.decoded.isEmpty())
            EXPECT_TRUE(shown.at(int(i)).isEmpty());
        else
            EXPECT_NE(shown.at(int(i)), entry.decoded);
        EXPECT_EQ(english.readerWords(entry), entry.decoded) << "under English the view shows the log's words";
    }
    EXPECT_TRUE(shown.at(0).endsWith(QStringLiteral(" (P-101 RUN)"))) << qPrintable(shown.at(0));
    EXPECT_TRUE(shown.at(4).contains(QStringLiteral("21-24"))) << qPrintable(shown.at(4));
    EXPECT_TRUE(shown.at(7).contains(QStringLiteral("3"))) << qPrintable(shown.at(7));
    EXPECT_TRUE(shown.at(8).contains(QStringLiteral("65536"))) << qPrintable(shown.at(8));
}

TEST(TrafficLanguage, TheViewsWordsFollowALanguageChange)
{
    Recorder recorder;
    recorder.setProtocol(S);
    recorder.recordSent(QStringLiteral("*06:1,F0=00\r\n"), 1);
    recorder.recordReceived(QStringLiteral("*??:E06,00=F0"), 2);

    i18n::useLanguage(QStringLiteral("de"));
    // This first request makes the German words; the ones that follow must notice a change of
    // names or language since then.
    const QString german = recorder.readerWords(recorder.at(1));
    // A site file read later names the line in the words already made.
    recorder.setNames([](const QString&, const QString& words) { return words + QStringLiteral(" (P-101 RUN)"); });
    EXPECT_EQ(recorder.readerWords(recorder.at(1)), german + QStringLiteral(" (P-101 RUN)"));
    // Without names again, so that the comparisons below differ by language alone.
    recorder.setNames({});
    i18n::useLanguage(QStringLiteral("zh_CN"));
    const QString chinese = recorder.readerWords(recorder.at(1));
    i18n::useLanguage(QStringLiteral("en"));
    const QString english = recorder.readerWords(recorder.at(1));

    EXPECT_EQ(english, QStringLiteral("P2 direction is F0: bits 4-7 input (lines 21-24)"));
    // The entry's own words were made at recording and stay English through both changes of
    // language.
    EXPECT_EQ(recorder.at(1).decoded, english);
    EXPECT_NE(german, english);
    EXPECT_NE(chinese, german) << "not the words kept from before the change";
    EXPECT_NE(chinese, english);
}
