#pragma once

// The language a person reads: chosen from the command line, a remembered choice or the
// locale, and put to work by installing the programs' translation catalogs. Machine output
// (JSON, topics, payloads, exit statuses) never passes through here.

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace telvora::i18n {

struct Language
{
    QString code;       // as in the catalogs' file names: "en", "de", "zh_CN"
    QString nativeName; // as its readers write it
};

// English first: the source language.
const QList<Language>& languages();

// The supported language a locale or language name stands for ("de_AT.UTF-8" is "de",
// "zh_Hans_CN" and "zh" are "zh_CN", "C" and "POSIX" are "en"); empty when none is.
QString supportedLanguage(const QString& name);

// As gettext reads it: LC_ALL, then LC_MESSAGES, then LANG name the locale; a locale of C or
// POSIX means English whatever LANGUAGE says; otherwise the first supported entry of
// LANGUAGE's list wins, then the locale itself. English when nothing is supported.
QString languageFromEnvironment(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// "--lang CODE" or "--lang=CODE" among a program's arguments (the program's name first, as
// QCoreApplication::arguments() has it). Empty when absent; an error names a code that is not
// supported, or a missing code.
struct LanguageOption
{
    QString code;
    QString error;
};
LanguageOption languageOption(const QStringList& arguments);

// The first of: the --lang option, a remembered choice (empty or "system" for none), the
// environment.
QString chooseLanguage(const QString& fromOption, const QString& remembered,
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Installs the catalogs of a supported language (and Qt's own, for standard buttons and
// dialogs, when the system has them), replacing the ones installed before. English installs
// none. Needs the application object. False for a code not supported.
bool useLanguage(const QString& code);

// The language installed last; "en" before any.
QString currentLanguage();

// For a program's --help: what --lang takes.
QString languageOptionHelp();

} // namespace telvora::i18n
