// The record's sentences stay English in its files and are shown in the reader's language:
// each kept sentence is taken apart by its pattern and put together again in the catalog's
// words, its points, levels, times and notes unchanged.
#include "checkout/phrases.h"
#include "i18n/language.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::checkout;

namespace {

/// Installs a language for one test and goes back to English after it.
class Language : public ::testing::Test {
protected:
    void TearDown() override { i18n::useLanguage(QStringLiteral("en")); }
};

} // namespace

TEST_F(Language, KeptSentencesAreShownInGerman)
{
    ASSERT_TRUE(i18n::useLanguage(QStringLiteral("de")));
    struct Case {
        QString kept;
        const char* shown;
    };
    const Case cases[] = {
        // A count of polls in the reader's plural, one or more.
        {phrase(Phrase::FollowedAndBack, {"21 P-101 FB", polls(1), polls(2)}),
         "21 P-101 FB folgte nach 1 Abfrage und kam nach 2 Abfragen zurück"},
        {phrase(Phrase::GoesAndBack, {"21 P-101 FB", "1", "0", polls(2)}),
         "21 P-101 FB wechselt innerhalb von 2 Abfragen von 1 auf 0 und zurück"},
        // The same level twice, a time of day and seconds.
        {phrase(Phrase::PulseSeen, {"1", "0", "09:15:02.125 UTC", seconds(1250000)}),
         "1 -> 0 um 09:15:02.125 UTC, zurück auf 1 nach 1.25 s"},
        {phrase(Phrase::EdgesExpected, {"1", "0"}), "1 -> 0 -> 1"},
        // Directions and verdicts inside a sentence.
        {phrase(Phrase::DirectionDiffers, {"21 P-101 FB", "input", "output"}),
         "21 P-101 FB: Eingang laut Anlagendatei, Ausgang am Modul"},
        {phrase(Phrase::OperatorNoChange, {"fail"}), "der Bediener: nicht bestanden ohne Änderung"},
        {phrase(Phrase::VerdictNote, {"skip", "cable not yet pulled: ask J. Meyer"}),
         "übersprungen: cable not yet pulled: ask J. Meyer"},
        // A sentence that holds another.
        {phrase(Phrase::WithWiringFault,
                {phrase(Phrase::OperatorSaid, {"pass"}), "22 P-102 FB, 23 LS-5 HIGH"}),
         "der Bediener: bestanden; Verdrahtungsfehler mit 22 P-102 FB, 23 LS-5 HIGH"},
        // A point without a tag, and a tag with words of the patterns and a placeholder in it.
        {phrase(Phrase::ChangedTo, {"07", "0"}), "07 wechselte auf 0"},
        {phrase(Phrase::AtAfter, {"05 %2 at 1 after", "0", polls(3)}),
         "05 %2 at 1 after nach 3 Abfragen auf 0"},
        {phrase(Phrase::WiringFault, {"01 P-101 RUN", "22 P-102 FB", "1", "0"}),
         "01 P-101 RUN in Prüfung, 22 P-102 FB änderte sich (1 -> 0): vertauscht oder kurzgeschlossen"},
        // What no pattern makes (a record of another version) is shown as it is kept.
        {QStringLiteral("the operator hummed"), "the operator hummed"},
        {QString(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.kept), QString::fromUtf8(c.shown)) << qPrintable(c.kept);
    EXPECT_EQ(verdictText(Verdict::Fail), "NICHT BESTANDEN");
    EXPECT_EQ(stateText(State::Aborted), "abgebrochen");
}

TEST_F(Language, EveryPatternIsTranslatedInEachLanguage)
{
    // One sentence of each pattern with words of its own (those of bare levels and verdicts
    // excepted), with arguments its placeholders take.
    const QList<QPair<Phrase, QStringList>> sentences = {
        {Phrase::StatusDiffers, {"Error"}},
        {Phrase::DirectionDiffers, {"03", "output", "input"}},
        {Phrase::SwitchedTo, {"03", "1"}},
        {Phrase::ModuleReports, {"1"}},
        {Phrase::ReplyNotLevel, {"*01:4,05=XX"}},
        {Phrase::DidNotSwitch, {"03 M-1"}},
        {Phrase::None, {}},
        {Phrase::AnInputLine, {}},
        {Phrase::AnOutputLine, {}},
        {Phrase::ModuleHasInput, {}},
        {Phrase::ModuleHasOutput, {}},
        {Phrase::SwitchedAndBack, {"0"}},
        {Phrase::Follows, {"21"}},
        {Phrase::LoopbackIsOutput, {"21"}},
        {Phrase::SwitchedWatched, {"1"}},
        {Phrase::DeviceActs, {}},
        {Phrase::GoesAndBack, {"21", "1", "0", polls(2)}},
        {Phrase::ReadInputs, {}},
        {Phrase::PointAt, {"21", "1"}},
        {Phrase::NotNormalBefore, {"21", "0", "1"}},
        {Phrase::LevelsBefore, {}},
        {Phrase::AtAfter, {"21", "0", polls(1)}},
        {Phrase::StillAtAfter, {"21", "1", polls(2)}},
        {Phrase::AskedOperator, {}},
        {Phrase::Verdict, {"pass"}},
        {Phrase::VerdictNote, {"fail", "no lamp"}},
        {Phrase::OperatorSaid, {"skip"}},
        {Phrase::AtAfterBack, {"21", "1", polls(1)}},
        {Phrase::DidNotFollow, {"21", polls(2)}},
        {Phrase::FollowedNotBack, {"21", polls(1), polls(2)}},
        {Phrase::FollowedAndBack, {"21", polls(1), polls(1)}},
        {Phrase::CheckedWithLoopback, {"01"}},
        {Phrase::FollowsPoint, {"01"}},
        {Phrase::LoopbackCheckOf, {"01"}},
        {Phrase::FollowedLoopback, {"01"}},
        {Phrase::OperatorActuated, {}},
        {Phrase::EdgesExpected, {"1", "0"}},
        {Phrase::AtRest, {"23", "1"}},
        {Phrase::NotNormalAtRest, {"0", "1"}},
        {Phrase::OperatorNoChange, {"pass"}},
        {Phrase::OperatorOneEdge, {"skip"}},
        {Phrase::NoChangeWithin, {seconds(300000000)}},
        {Phrase::NoWayBackWithin, {seconds(1500000)}},
        {Phrase::ChangedTo, {"23", "0"}},
        {Phrase::PulseSeen, {"1", "0", "10:00:00.000 UTC", seconds(250000)}},
        {Phrase::ChangedInstead, {"22, 23"}},
        {Phrase::WiringFault, {"21", "22", "1", "0"}},
        {Phrase::WithWiringFault, {phrase(Phrase::ReadInputs), "22"}},
    };
    ASSERT_EQ(sentences.size(), int(Phrase::WithWiringFault) + 1) << "a pattern without a sentence here";
    for (const QString& code : {QStringLiteral("de"), QStringLiteral("zh_CN")}) {
        for (const auto& [which, args] : sentences) {
            const QString kept = phrase(which, args);
            i18n::useLanguage(QStringLiteral("en"));
            EXPECT_EQ(shown(kept), kept) << "English shows the sentence as kept";
            i18n::useLanguage(code);
            const QString text = shown(kept);
            if (which != Phrase::EdgesExpected) {
                EXPECT_NE(text, kept) << qPrintable(code) << ": " << qPrintable(kept);
            }
            // Points, levels, times, replies and notes are data: kept as they are.
            static const QStringList translated{"input", "output", "pass", "fail", "skip", "read the inputs"};
            for (const QString& arg : args) {
                if (!translated.contains(arg) && !arg.contains(QLatin1String("poll"))) {
                    EXPECT_TRUE(text.contains(arg))
                        << qPrintable(code) << ": " << qPrintable(text) << " lost " << qPrintable(arg);
                }
            }
        }
    }
}
