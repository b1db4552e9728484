/*
 * Settles which supported language to use and installs its translators. Free text from an option,
 * a setting or the environment goes through supportedLanguage, which yields a code from
 * languages() or nothing; chooseLanguage ranks the sources, and useLanguage accepts only such a
 * code. The installed translators and the current code are kept in function-local statics that
 * useLanguage replaces.
 */
#include "i18n/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>
#include <vector>

namespace telvora::i18n {

namespace {

// One catalog per group of floors; every program installs them all.
const char* const kCatalogs[] = {"base", "windows", "cli", "bridge"};

// Owns the translators: installTranslator keeps a bare pointer, so each one has to live here for
// as long as it is installed.
std::vector<std::unique_ptr<QTranslator>>& installed()
{
    static std::vector<std::unique_ptr<QTranslator>> translators;
    return translators;
}

QString& current()
{
    static QString code = QStringLiteral("en");
    return code;
}

} // namespace

const QList<Language>& languages()
{
    static const QList<Language> all = {
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("zh_CN"), QStringLiteral("简体中文")},
    };
    return all;
}

// Cuts the name down to its parts and judges the first one, so "zh-Hans-CN" becomes zh, Hans, CN
// and gives "zh_CN", while "zh-Hant" gives nothing.
QString supportedLanguage(const QString& name)
{
    // language[_territory][.codeset][@modifier], also with '-' and a script: zh-Hans-CN.
    QString bare = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    bare.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (bare == QLatin1String("C") || bare == QLatin1String("POSIX"))
        return QStringLiteral("en");
    const QStringList parts = bare.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    // An empty name, or one made of separators alone, leaves no parts, and first() below needs
    // one.
    if (parts.isEmpty())
        return {};
    const QString language = parts.first().toLower();
    if (language == QLatin1String("en") || language == QLatin1String("de"))
        return language;
    if (language == QLatin1String("zh")) {
        // Simplified Chinese only: Traditional (Hant, Taiwan, Hong Kong, Macau) is not it.
        for (const QString& part : parts.mid(1)) {
            const QString p = part.toUpper();
            if (p == QLatin1String("HANT") || p == QLatin1String("TW") || p == QLatin1String("HK") ||
                p == QLatin1String("MO"))
                return {};
        }
        return QStringLiteral("zh_CN");
    }
    return {};
}

QString languageFromEnvironment(const QProcessEnvironment& environment)
{
    QString locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable that is set but empty counts as unset, and the next one is asked.
        locale = environment.value(QLatin1String(name));
        if (!locale.isEmpty())
            break;
    }
    const QString bare = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (bare == QLatin1String("C") || bare == QLatin1String("POSIX"))
        return QStringLiteral("en");
    // With LANGUAGE "fr:de" and LANG "en_US.UTF-8" the answer is "de": fr is not supported and is
    // passed over, and the locale is not reached.
    const QStringList preferred = environment.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& entry : preferred) {
        const QString code = supportedLanguage(entry);
        if (!code.isEmpty())
            return code;
    }
    const QString code = supportedLanguage(locale);
    return code.isEmpty() ? QStringLiteral("en") : code;
}

LanguageOption languageOption(const QStringList& arguments)
{
    static const QString kOption = QStringLiteral("--lang");
    LanguageOption found;
    // Starts behind the program's name and goes on after a match, so the last --lang wins: "--lang
    // de --lang en" gives "en".
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        QString value;
        if (argument == kOption) {
            if (i + 1 >= arguments.size()) {
                found.error = QStringLiteral("--lang needs a language: %1").arg(languageOptionHelp());
                return found;
            }
            // Steps over the value so that it is not read as an argument of its own; even "--" is
            // taken as a value here, and then refused as a language.
            value = arguments.at(++i);
        } else if (argument.startsWith(kOption + QLatin1Char('='))) {
            // "--lang=" leaves an empty value, which is refused below like an unknown code.
            value = argument.mid(kOption.size() + 1);
        } else {
            continue;
        }
        const QString code = supportedLanguage(value);
        if (code.isEmpty()) {
            found.code.clear();
            found.error = QStringLiteral("--lang: no language \"%1\"; there are %2").arg(value, languageOptionHelp());
            return found;
        }
        found.code = code;
    }
    return found;
}

// fromOption is returned as it is, so it should be a code from languageOption; remembered is
// checked, and "system" matches no language and so leads on to the environment.
QString chooseLanguage(const QString& fromOption, const QString& remembered, const QProcessEnvironment& environment)
{
    if (!fromOption.isEmpty())
        return fromOption;
    const QString kept = supportedLanguage(remembered);
    if (!kept.isEmpty())
        return kept;
    return languageFromEnvironment(environment);
}

// Compares codes exactly: "de_AT" is refused here although supportedLanguage would make it "de". A
// refused code leaves the installed translators and the current language as they were.
bool useLanguage(const QString& code)
{
    bool known = false;
    for (const Language& language : languages())
        known = known || language.code == code;
    if (!known)
        return false;
    // Taken out of the application first, because clear() destroys them.
    for (const std::unique_ptr<QTranslator>& translator : installed())
        QCoreApplication::removeTranslator(translator.get());
    installed().clear();
    current() = code;
    if (code == QLatin1String("en"))
        return true;
    auto add = [](const QString& fileName, const QString& directory) {
        auto translator = std::make_unique<QTranslator>();
        // A catalog that does not load is dropped without a word, and useLanguage still returns
        // true.
        if (translator->load(fileName, directory) && QCoreApplication::installTranslator(translator.get()))
            installed().push_back(std::move(translator));
    };
    // Qt asks the translator installed last first, so a text found in two catalogs is answered by
    // the later one.
    for (const char* catalog : kCatalogs)
        add(QStringLiteral("%1_%2").arg(QLatin1String(catalog), code), QStringLiteral(":/i18n"));
    add(QStringLiteral("qtbase_%1").arg(code), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return true;
}

QString currentLanguage()
{
    return current();
}

QString languageOptionHelp()
{
    QStringList codes;
    for (const Language& language : languages())
        codes << language.code;
    return codes.join(QStringLiteral(", "));
}

} // namespace telvora::i18n
