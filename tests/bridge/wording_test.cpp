#include "bridge/wording.h"
#include "i18n/language.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace telvora::bridge {
namespace {

TEST(FillIn, PutsEachArgumentInOnceAndLeavesTheirOwnPercentSigns)
{
    const struct {
        const char* pattern;
        QStringList args;
        const char* filled;
    } cases[] = {
        {"module %1 is offline", {"07"}, "module 07 is offline"},
        {"line %1 of module %2 is an input", {"30", "05"}, "line 30 of module 05 is an input"},
        // Outside text may hold what looks like a placeholder: it is not filled in again.
        {"%1: ignored, %2", {"a/%2/set", "100%1"}, "a/%2/set: ignored, 100%1"},
        {"%2 before %1", {"one", "two"}, "two before one"},
        {"50% of %1, %3 unknown", {"x"}, "50% of x, %3 unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillIn(QString::fromUtf8(c.pattern), c.args), QString::fromUtf8(c.filled)) << c.pattern;
}

// A refusal keeps its English for a machine whatever the reader's language.
TEST(Wording, EnglishForMachinesTranslatedForTheLog)
{
    const Wording offline("PollerText", QT_TRANSLATE_NOOP("PollerText", "module %1 is offline"), {"07"});
    ASSERT_TRUE(i18n::useLanguage(QStringLiteral("de")));
    EXPECT_EQ(offline.english(), "module 07 is offline");
    EXPECT_EQ(offline.translated(), "Modul 07 ist offline");
    ASSERT_TRUE(i18n::useLanguage(QStringLiteral("en")));
    EXPECT_EQ(offline.translated(), "module 07 is offline");
    EXPECT_TRUE(Wording().isEmpty());
    EXPECT_EQ(Wording().english(), QString());
}

} // namespace
} // namespace telvora::bridge
