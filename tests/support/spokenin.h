#pragma once

// A message made once in English and once in each translated language, for the tests that
// check a floor's texts follow the catalogs and keep their facts.
#include "i18n/language.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace telvora::testing {

struct Spoken {
    QString english;
    std::vector<std::pair<QString, QString>> translated; ///< language code, text
};

/// `make` run under English, German and Chinese; English is installed again afterwards.
inline Spoken spokenIn(const std::function<QString()>& make)
{
    i18n::useLanguage(QStringLiteral("en"));
    Spoken spoken{make(), {}};
    for (const char* code : {"de", "zh_CN"}) {
        i18n::useLanguage(QLatin1String(code));
        spoken.translated.emplace_back(QLatin1String(code), make());
    }
    i18n::useLanguage(QStringLiteral("en"));
    return spoken;
}

/// Each translation differs from the English text, has as many lines, and names every fact
/// (a port, a path, a key, a value) exactly as the English one does.
inline void expectTranslatedWithFacts(const Spoken& spoken, const QStringList& facts)
{
    ASSERT_FALSE(spoken.english.isEmpty());
    for (const QString& fact : facts)
        EXPECT_TRUE(spoken.english.contains(fact))
            << "en: " << qPrintable(spoken.english) << "\nlacks " << qPrintable(fact);
    for (const auto& [code, text] : spoken.translated) {
        const QByteArray language = code.toUtf8();
        EXPECT_NE(text, spoken.english) << language.constData() << " is not translated";
        EXPECT_EQ(text.count(QLatin1Char('\n')), spoken.english.count(QLatin1Char('\n')))
            << language.constData() << ": " << qPrintable(text);
        for (const QString& fact : facts)
            EXPECT_TRUE(text.contains(fact))
                << language.constData() << ": " << qPrintable(text) << "\nlacks " << qPrintable(fact);
    }
}

} // namespace telvora::testing
