// The port's messages in the reader's language: translated, with the port, path, group, option
// and value exactly as in English; the specified open error stays English.
#include "port/errortext.h"
#include "port/linesettings.h"
#include "port/netaddress.h"
#include "port/portdoctor.h"

#include "tests/support/spokenin.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

using namespace telvora;
using telvora::testing::expectTranslatedWithFacts;
using telvora::testing::spokenIn;

namespace {

// A machine where /dev/ttyS7 belongs to "dialout" (0660) and the user anna is not in it.
doctor::Sources notInGroup(const QString& procDir)
{
    // The group number 20 on the device turns up nowhere on the user's side: anna's entry and the
    // process groups hold 100, and "dialout" has an empty member list. The lambdas ignore their
    // arguments, so the answers are the same for whatever path or number is asked.
    doctor::Sources s;
    s.procDir = procDir;
    // No lock folders, so lock files on the machine running the test can't change the advice.
    s.lockDirs = {};
    s.statDevice = [](const QString&) { return doctor::DeviceStat{20, 0660}; };
    s.group = [](quint32) { return doctor::GroupEntry{QStringLiteral("dialout"), {}}; };
    s.user = [] { return doctor::UserEntry{QStringLiteral("anna"), 100}; };
    s.processGroups = [] { return QList<quint32>{100}; };
    return s;
}

// Returns the refusal text for options that must fail. EXPECT_FALSE is used because the ASSERT
// macros return without a value and so don't compile in a function that returns a QString.
QString lineOptionError(const LineOptionValues& values)
{
    LineSettings settings;
    QString error;
    EXPECT_FALSE(applyLineOptions(values, &settings, &error));
    return error;
}

} // namespace

TEST(PortLanguage, MessagesFollowTheCatalogAndKeepTheirFacts)
{
    // The lambdas below capture this folder by reference, so it has to outlive the loop that calls
    // them.
    const QTemporaryDir proc; // no process that grabs adapters
    struct Case {
        const char* name;
        // A function, not a finished text: spokenIn has to build the message again under each
        // language.
        std::function<QString()> make;
        // Pieces that must appear unchanged in the message whatever the language.
        QStringList facts;
    };
    const Case cases[] = {
        {"a port that was never there",
         [] { return openErrorText(ENOENT, QStringLiteral("/dev/ttyNOPE9")); },
         {QStringLiteral("Unable to open com port"), QStringLiteral("ttyNOPE9")}},
        {"permission denied, not in the group",
         [&proc] {
             return doctor::advice(EACCES, QStringLiteral("/dev/ttyS7"), QStringLiteral("/dev/ttyS7"),
                                   notInGroup(proc.path()));
         },
         {QStringLiteral("/dev/ttyS7"), QStringLiteral("\"dialout\""), QStringLiteral("anna"),
          QStringLiteral("sudo usermod -aG dialout $USER")}},
        {"a held port",
         [&proc] {
             // With an empty process folder and no lock folders there is no holder to name, so the
             // path is the one fact expected.
             doctor::Sources s = notInGroup(proc.path());
             return doctor::advice(EBUSY, QStringLiteral("/dev/ttyS7"), QStringLiteral("/dev/ttyS7"), s);
         },
         {QStringLiteral("/dev/ttyS7")}},
        {"a bad direction mode",
         [] {
             // The slots are positional: the first feeds --rs485, the second --rs485-config and
             // the fourth --guard. Empty slots leave their option unset.
             return lineOptionError({QStringLiteral("sideways"), {}, {}, {}});
         },
         {QStringLiteral("--rs485: "), QStringLiteral("\"sideways\""), QStringLiteral("off, kernel, rts")}},
        {"a delay out of range",
         [] {
             // 500 lies above the 0..100 ms limit, and the message must name both the option and
             // the key inside it.
             return lineOptionError({{}, QStringLiteral("RTS_DELAY_BEFORE_SEND=500"), {}, {}});
         },
         {QStringLiteral("--rs485-config: RTS_DELAY_BEFORE_SEND: "), QStringLiteral("\"500\""),
          QStringLiteral("0..100 ms")}},
        {"a bad guard time",
         [] {
             // -1 is just below the lower end of 0..10000 ms.
             return lineOptionError({{}, {}, {}, QStringLiteral("-1")});
         },
         {QStringLiteral("--guard: "), QStringLiteral("\"-1\""), QStringLiteral("0..10000 ms")}},
        {"a network port without a port number",
         [] {
             QString error;
             EXPECT_FALSE(net::parse(QStringLiteral("tcp://gw.plant"), &error));
             return error;
         },
         {QStringLiteral("'tcp://gw.plant'"), QStringLiteral("tcp://HOST:PORT"),
          QStringLiteral("rfc2217://HOST:PORT")}},
        {"a gateway that refuses",
         [] { return doctor::networkAdvice(doctor::NetFailure::Refused, QStringLiteral("fe80::7"), 4001); },
         {QStringLiteral("[fe80::7]:4001"), QStringLiteral("RFC 2217")}},
        {"a gateway that refuses a rate",
         [] {
             // The trailing 14400 is the refused rate, which the message must repeat with its
             // unit.
             return doctor::networkAdvice(doctor::NetFailure::RateRefused, QStringLiteral("10.1.2.3"), 4001,
                                          14400);
         },
         {QStringLiteral("10.1.2.3:4001"), QStringLiteral("14400 bit/s")}},
        {"a lost port",
         [] { return portLostText(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("cable"), false); },
         {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("cable")}},
    };
    for (const Case& c : cases) {
        // The checks run inside a shared helper, so without this trace a failure wouldn't say
        // which case it came from.
        SCOPED_TRACE(c.name);
        expectTranslatedWithFacts(spokenIn(c.make), c.facts);
    }
}

TEST(PortLanguage, TheSpecifiedOpenErrorStaysEnglishBeforeTheTranslatedAdvice)
{
    const auto spoken = spokenIn([] { return openErrorText(ENOENT, QStringLiteral("/dev/ttyNOPE9")); });
    // Section 0 to 0 is the text before the first line break; the section from 1 onwards, used
    // below, is the advice that follows it.
    const QString firstLine = spoken.english.section(QLatin1Char('\n'), 0, 0);
    // ENOENT is 2 on Linux, hence the code in the text. A wrong first line stops the test here,
    // since the comparisons below would prove nothing.
    ASSERT_TRUE(firstLine.startsWith(QStringLiteral("Unable to open com port (error code: 2: ")));
    for (const auto& [code, text] : spoken.translated) {
        EXPECT_EQ(text.section(QLatin1Char('\n'), 0, 0), firstLine) << qPrintable(code);
        // Without this second check, a message left wholly in English would pass the first one.
        EXPECT_NE(text.section(QLatin1Char('\n'), 1), spoken.english.section(QLatin1Char('\n'), 1))
            << qPrintable(code) << ": the advice is translated";
    }
}

TEST(PortLanguage, AWrappedLossIsKnownInEitherLanguage)
{
    const QString port = QStringLiteral("rfc2217://gw:4001");
    const auto spoken = spokenIn([&port] {
        // This check runs once for each language spokenIn tries, on a text made in that same
        // language. The returned English text is kept for the check after the switch to German.
        const QString lost = portLostText(port, QStringLiteral("reset"), true);
        EXPECT_TRUE(isPortLostText(lost, port)) << qPrintable(lost);
        return lost;
    });
    i18n::useLanguage(QStringLiteral("de"));
    // Made before the language changed, or by a part that speaks English.
    EXPECT_TRUE(isPortLostText(spoken.english, port));
    // A failed write is an error on the port but not a loss of it, so it must not match.
    EXPECT_FALSE(
        isPortLostText(QStringLiteral("WriteFile function failed (error code: 5: I/O error)"), port));
    // Language and reason fit here; the different port name alone must make the match fail.
    EXPECT_FALSE(
        isPortLostText(portLostText(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("reset"), true), port))
        << "another port's loss";
    // The language is shared by the whole process, so later tests would otherwise run in German.
    // The checks above are EXPECTs, which lets a failure still reach this line.
    i18n::useLanguage(QStringLiteral("en"));
}
