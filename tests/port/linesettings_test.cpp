// The line settings as the command lines and files give them.
#include "port/linesettings.h"

#include <gtest/gtest.h>

using namespace telvora;

namespace {

// One row of the table below. The values stand in the order mode, config text, echo, guard, and a
// {} leaves that option ungiven. A row fills either settings or error and leaves the other empty.
struct Case {
    const char* name;
    LineOptionValues values;
    const char* settings; ///< lineSettingsText() of the result; empty: refused
    const char* error;    ///< the start of the refusal
};

} // namespace

// Runs each row through applyLineOptions(), which either fills the settings or returns false with
// a text that starts with the option at fault.
TEST(LineOptions, GiveTheSettingsOrNameTheOptionAtFault)
{
    // Limits are tested from both sides where it matters: a guard of 10000 is accepted and 10001
    // refused, a delay of 100 is accepted and 101 refused. Keys match in any case and spaces
    // around them are ignored.
    const Case cases[] = {
        {"nothing given", {}, "rs485 off, echo auto, guard 0 ms", ""},
        {"kernel with its defaults",
         {"kernel", {}, {}, {}},
         "rs485 kernel (RTS_ON_SEND=1,RTS_AFTER_SEND=0,RTS_DELAY_BEFORE_SEND=0,RTS_DELAY_AFTER_SEND=0,"
         "RX_DURING_TX=0), echo auto, guard 0 ms",
         ""},
        {"every key, any case, spaces around",
         {"RTS",
          " rts_on_send=0 , RTS_AFTER_SEND=1,RTS_DELAY_BEFORE_SEND=3,"
          "RTS_DELAY_AFTER_SEND=100,rx_during_tx=1",
          "on", "25"},
         "rs485 rts (RTS_ON_SEND=0,RTS_AFTER_SEND=1,RTS_DELAY_BEFORE_SEND=3,RTS_DELAY_AFTER_SEND=100,"
         "RX_DURING_TX=1), echo on, guard 25 ms",
         ""},
        {"a key given twice: the last wins",
         {"kernel", "RTS_DELAY_AFTER_SEND=1,RTS_DELAY_AFTER_SEND=2", {}, {}},
         "rs485 kernel (RTS_ON_SEND=1,RTS_AFTER_SEND=0,RTS_DELAY_BEFORE_SEND=0,RTS_DELAY_AFTER_SEND=2,"
         "RX_DURING_TX=0), echo auto, guard 0 ms",
         ""},
        {"echo off, the longest guard", {{}, {}, "off", "10000"}, "rs485 off, echo off, guard 10000 ms", ""},
        {"an unknown mode", {"auto", {}, {}, {}}, "", "--rs485: \"auto\" is not one of off, kernel, rts"},
        {"an unknown key",
         {"kernel", "RTS_ON_SNED=1", {}, {}},
         "",
         "--rs485-config: RTS_ON_SNED: unknown key"},
        {"a level that is no level",
         {"kernel", "RTS_ON_SEND=2", {}, {}},
         "",
         "--rs485-config: RTS_ON_SEND: \"2\" is not 0 or 1"},
        {"a delay past the kernel's ceiling",
         {"kernel", "RTS_DELAY_BEFORE_SEND=101", {}, {}},
         "",
         "--rs485-config: RTS_DELAY_BEFORE_SEND: \"101\" is not 0..100 ms"},
        {"a negative delay",
         {"kernel", "RTS_DELAY_AFTER_SEND=-1", {}, {}},
         "",
         "--rs485-config: RTS_DELAY_AFTER_SEND: \"-1\" is not 0..100 ms"},
        {"no value",
         {"kernel", "RTS_ON_SEND", {}, {}},
         "",
         "--rs485-config: \"RTS_ON_SEND\" is not KEY=VALUE"},
        {"an unknown echo", {{}, {}, "yes", {}}, "", "--echo: \"yes\" is not one of auto, on, off"},
        {"a guard with a unit", {{}, {}, {}, "5ms"}, "", "--guard: \"5ms\" is not 0..10000 ms"},
        {"a guard too long", {{}, {}, {}, "10001"}, "", "--guard: \"10001\" is not 0..10000 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each row, so a value left by an earlier row cannot hide a mistake.
        LineSettings settings;
        QString error;
        const bool ok = applyLineOptions(c.values, &settings, &error);
        // An empty settings string marks a row that must be refused, so the first character picks
        // the branch.
        if (*c.settings) {
            ASSERT_TRUE(ok) << error.toStdString();
            EXPECT_EQ(lineSettingsText(settings).toStdString(), c.settings);
        } else {
            EXPECT_FALSE(ok);
            // Only the start is compared, so the message may go on after it.
            EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << error.toStdString();
            // Refusal is all or nothing. In the row with RTS_ON_SEND=2 the mode "kernel" is fine
            // by itself, yet it must not be stored either.
            EXPECT_TRUE(settings.isDefault()) << "a refused option changed the settings";
        }
    }
}

// Writes a config as text and parses it again, which ties rs485ConfigText() to the keys
// parseRs485Config() knows.
TEST(LineOptions, TheConfigTextReadsBack)
{
    // Each value differs from the defaults in the table above, and the two delays differ from each
    // other, so a key that is lost or swapped shows up in the comparison.
    Rs485Config config;
    config.rtsOnSend = false;
    config.rtsAfterSend = true;
    config.delayBeforeSendMs = 7;
    config.delayAfterSendMs = 100;
    config.rxDuringTx = true;
    Rs485Config back;
    QString error;
    ASSERT_TRUE(parseRs485Config(rs485ConfigText(config), &back, &error)) << error.toStdString();
    EXPECT_EQ(back, config);
}
