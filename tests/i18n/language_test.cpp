/*
 * Checks how a language is chosen and then put to use. Tables of rows go through
 * languageFromEnvironment() and languageOption(), and chooseLanguage() shows which of its three
 * inputs wins. The last test switches the running program with useLanguage() and reads
 * translations back. The chosen language outlasts a call, so that test expects English at its
 * start and sets English again at its end.
 */
#include "i18n/language.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

using namespace telvora::i18n;

namespace {

QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> variables)
{
    // Starts out empty instead of copying the system's environment, so the locale of the machine
    // that runs the tests has no influence.
    QProcessEnvironment env;
    for (const auto& [name, value] : variables)
        env.insert(QLatin1String(name), QLatin1String(value));
    return env;
}

} // namespace

TEST(Language, TheLocaleNamesALanguageAsGettextReadsIt)
{
    struct Case
    {
        const char* what;
        QProcessEnvironment env;
        const char* expected;
    };
    // LC_ALL goes before LC_MESSAGES, and that before LANG. LANGUAGE is consulted after them, and
    // not at all when the locale is C. In "fr:zh_CN:de" the unsupported fr is passed over and
    // zh_CN wins, although de follows. German drops its region, so de_AT gives "de", while Chinese
    // needs it: zh_TW does not become zh_CN.
    const Case cases[] = {
        {"nothing set", environment({}), "en"},
        {"LANG alone", environment({{"LANG", "de_DE.UTF-8"}}), "de"},
        {"LC_MESSAGES over LANG", environment({{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}), "zh_CN"},
        {"LC_ALL over both", environment({{"LANG", "zh_CN"}, {"LC_MESSAGES", "zh_CN"}, {"LC_ALL", "de_AT.UTF-8"}}), "de"},
        {"LC_ALL=C is English whatever LANGUAGE says", environment({{"LC_ALL", "C"}, {"LANGUAGE", "de"}}), "en"},
        {"C.UTF-8 is English too", environment({{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}), "en"},
        {"LANGUAGE's first supported entry", environment({{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:zh_CN:de"}}), "zh_CN"},
        {"LANGUAGE with nothing supported falls back to the locale",
         environment({{"LANG", "de_CH.UTF-8"}, {"LANGUAGE", "fr:it"}}), "de"},
        {"an unsupported locale is English", environment({{"LANG", "fr_FR.UTF-8"}}), "en"},
        {"Traditional Chinese is not Simplified", environment({{"LANG", "zh_TW.UTF-8"}}), "en"},
        {"a modifier is no part of the name", environment({{"LANG", "de_DE@euro"}}), "de"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(languageFromEnvironment(c.env), QLatin1String(c.expected)) << c.what;
}

TEST(Language, TheOptionOverridesAndNamesWhatIsWrong)
{
    const QString program = QStringLiteral("telvora");
    struct Case
    {
        QStringList arguments;
        const char* code;
        bool error;
    };
    // An empty code without an error means that the option was not given. When it is given twice
    // the last one counts, so "--lang=de --lang en" gives "en". A value that is missing and one
    // that is unsupported are both errors.
    const Case cases[] = {
        {{program, QStringLiteral("ports")}, "", false},
        {{program, QStringLiteral("--lang"), QStringLiteral("de"), QStringLiteral("ports")}, "de", false},
        {{program, QStringLiteral("ports"), QStringLiteral("--lang=zh-Hans")}, "zh_CN", false},
        {{program, QStringLiteral("--lang=de"), QStringLiteral("--lang"), QStringLiteral("en")}, "en", false},
        {{program, QStringLiteral("--lang"), QStringLiteral("fr")}, "", true},
        {{program, QStringLiteral("--lang")}, "", true},
        // After "--" an argument is no option.
        {{program, QStringLiteral("--"), QStringLiteral("--lang=de")}, "", false},
    };
    for (const Case& c : cases) {
        const LanguageOption option = languageOption(c.arguments);
        EXPECT_EQ(option.code, QLatin1String(c.code)) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(!option.error.isEmpty(), c.error) << option.error.toStdString();
        if (c.error) {
            // The error has to list the supported codes, so the user can correct the option.
            EXPECT_TRUE(option.error.contains(QLatin1String("de, zh_CN"))) << option.error.toStdString();
        }
    }

    // With a German environment each result shows its source: the first argument wins if it is not
    // empty, then the second, and "system" or an empty second one leaves the choice to the
    // environment.
    const QProcessEnvironment german = environment({{"LANG", "de_DE.UTF-8"}});
    EXPECT_EQ(chooseLanguage(QStringLiteral("zh_CN"), QStringLiteral("en"), german), QLatin1String("zh_CN"));
    EXPECT_EQ(chooseLanguage(QString(), QStringLiteral("en"), german), QLatin1String("en"));
    EXPECT_EQ(chooseLanguage(QString(), QStringLiteral("system"), german), QLatin1String("de"));
    EXPECT_EQ(chooseLanguage(QString(), QString(), german), QLatin1String("de"));
}

TEST(Language, EveryCatalogIsBuiltInAndInstalledForItsLanguage)
{
    // Four catalogs in two languages make eight resource files; English has none in this list.
    for (const char* catalog : {"base", "windows", "cli", "bridge"})
        for (const char* code : {"de", "zh_CN"})
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/i18n/%1_%2.qm").arg(QLatin1String(catalog), QLatin1String(code))))
                << catalog << '_' << code;

    // A refused code must leave the current language as it was.
    EXPECT_FALSE(useLanguage(QStringLiteral("fr")));
    EXPECT_EQ(currentLanguage(), QLatin1String("en"));
    ASSERT_TRUE(useLanguage(QStringLiteral("de")));
    EXPECT_EQ(currentLanguage(), QLatin1String("de"));
    // Qt's own dialog buttons follow.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QLatin1String("Abbrechen"));
    // Going back must also undo the German button texts, so "Cancel" reads as in the source again.
    ASSERT_TRUE(useLanguage(QStringLiteral("en")));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QLatin1String("Cancel"));
}
