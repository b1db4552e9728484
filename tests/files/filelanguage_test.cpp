// The file readers' errors in the reader's language: translated, the key and the value named
// exactly as in English. What goes into JSON output (register names) stays English.
#include "files/configfile.h"
#include "files/sitefile.h"

#include "tests/support/spokenin.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace telvora;
using telvora::testing::expectTranslatedWithFacts;
using telvora::testing::spokenIn;

namespace {

// A configuration that the cases below spoil with one edit each. The edits lean on its exact
// spacing and on what occurs once: "9600" is found only in the baud rate and "A5" only in P1's
// default, so replacing the first match hits the intended key.
const char* const kConfig =
    R"({"format": "telvora-module-config", "version": 1, "idCode": "07", "baudRate": 9600,
 "ports": {"P0": {"direction": "0F", "default": "FF"}, "P1": {"direction": "00", "default": "A5"},
           "P2": {"direction": "F0", "default": "FF"}, "P4": {"direction": "FF", "default": "00"},
           "P5": {"direction": "3C", "default": "FF"}}})";

const char* const kSite = R"({"format": "telvora-site", "version": 1, "site": "Pump station 3",
  "modules": [{"port": "sim0", "id": "05", "lines": {"01": {"tag": "P-101 RUN", "direction": "output"}}}]})";

// Only the first match is replaced. A pattern that is not in the text gives -1 and fails the test
// here, so a case that no longer fits its constant cannot pass unnoticed.
QByteArray edited(const char* text, const char* from, const char* to)
{
    QByteArray bytes(text);
    const int at = bytes.indexOf(from);
    EXPECT_GE(at, 0) << from;
    return bytes.replace(at, qstrlen(from), to);
}

// EXPECT rather than ASSERT: a failing ASSERT does a bare return, which does not compile in a
// function with a result.
QString configError(const QByteArray& json)
{
    QString error;
    EXPECT_FALSE(config::fromJson(json, &error));
    return error;
}

QString siteError(const QByteArray& json)
{
    QString error;
    EXPECT_FALSE(site::fromJson(json, &error));
    return error;
}

} // namespace

TEST(FileLanguage, RefusalsFollowTheCatalogAndKeepKeyAndValue)
{
    const QTemporaryDir dir;
    struct Case {
        const char* name;
        // A function, not a finished text, because the message has to be built again under each
        // language that spokenIn tries.
        std::function<QString()> make;
        // The parts no translation may change: the key's path with its colon, the refused value
        // and, where the message lists them, the accepted values.
        QStringList facts;
    };
    const Case cases[] = {
        {"a bit rate the module has not",
         [] { return configError(edited(kConfig, "9600", "9601")); },
         {QStringLiteral("baudRate: "), QStringLiteral("9601"), QStringLiteral("1200, 2400")}},
        {"a byte that is not hexadecimal",
         [] { return configError(edited(kConfig, R"("default": "A5")", R"("default": "G5")")); },
         {QStringLiteral("ports.P1.default: "), QStringLiteral("\"G5\"")}},
        {"an unknown port",
         [] { return configError(edited(kConfig, R"("P5":)", R"("P3":)")); },
         {QStringLiteral("ports.P3: "), QStringLiteral("P0, P1, P2, P4, P5")}},
        {"a missing key",
         [] { return configError(edited(kConfig, R"("idCode": "07", )", "")); },
         {QStringLiteral("idCode: ")}},
        {"a key given twice",
         [] { return configError(edited(kConfig, R"("version": 1,)", R"("version": 1, "version": 1,)")); },
         {QStringLiteral("version: ")}},
        {"a line's direction",
         [] { return siteError(edited(kSite, R"("output")", R"("sideways")")); },
         {QStringLiteral("modules[0].lines.01.direction: "), QStringLiteral("\"sideways\""),
          QStringLiteral("\"input\""), QStringLiteral("\"output\"")}},
        {"an address out of range",
         [] { return siteError(edited(kSite, R"("id": "05")", R"("id": "33")")); },
         {QStringLiteral("modules[0].id: "), QStringLiteral("\"33\""), QStringLiteral("\"01\"..\"32\"")}},
        {"a file that is not there",
         [&dir] {
             // Nothing creates gone.json in the temporary folder, so the read fails before there
             // is a key to name; the message leads with the path instead.
             QString error;
             EXPECT_FALSE(config::readConfigFile(dir.filePath(QStringLiteral("gone.json")), &error));
             return error;
         },
         {dir.filePath(QStringLiteral("gone.json")) + QStringLiteral(": ")}},
        {"a folder for a site file",
         [&dir] {
             QString error;
             EXPECT_FALSE(site::readSiteFile(dir.path(), &error));
             return error;
         },
         {dir.path() + QStringLiteral(": ")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectTranslatedWithFacts(spokenIn(c.make), c.facts);
    }
}

TEST(FileLanguage, RegisterNamesStayEnglishForJsonAndAreTranslatedWhenAsked)
{
    const module::Configuration left;
    module::Configuration right;
    // The one register in which the two sides differ; index 2 is port P2.
    right.direction[2] = 0x0F;
    const auto names = [&] {
        QStringList out;
        // Equal registers get a row too: the ID code and the baud rate are listed below although
        // only P2's direction was changed.
        for (const config::RegisterDifference& row : config::compareConfigurations(left, right))
            out << row.name;
        return out.join(QLatin1Char('|'));
    };
    const auto machine = spokenIn(names);
    for (const auto& [code, text] : machine.translated)
        EXPECT_EQ(text, machine.english) << qPrintable(code);
    // Being the same in each language does not prove the names right, so the start of the English
    // list is pinned as well, order included.
    EXPECT_TRUE(machine.english.startsWith(QStringLiteral("ID code|Baud rate|P0 direction|")))
        << qPrintable(machine.english);

    const auto shown = spokenIn([&] {
        // Of all the rows only those that differ are named here, and Speech::Reader asks for the
        // reader's language.
        return config::differingRegisters(config::compareConfigurations(left, right), Speech::Reader);
    });
    EXPECT_EQ(shown.english, QStringLiteral("P2 direction"));
    expectTranslatedWithFacts(shown, {QStringLiteral("P2")});
}
