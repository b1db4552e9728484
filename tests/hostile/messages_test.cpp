// Messages that lead somewhere: what --open lacks, a port that never was, too many open files.
#include "port/errortext.h"
#include "port/portdoctor.h"
#include "port/portlist.h"
#include "windowcore/commandline.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace telvora;

// Each row: what the window had when --open came, and what the user is told.
TEST(StartMessages, OpenSaysWhatIsMissing)
{
    struct Case {
        bool port, rate, rateChoice;
        const char* said; ///< empty: Open was possible, nothing is said
    };
    const Case cases[] = {
        {true, false, true,
         "--open: the port was not opened: no bit rate is picked and none is remembered (give one with "
         "--rate, for example --rate 9600)."},
        {false, true, true,
         "--open: the port was not opened: no port is picked (give one with --port, for example --port "
         "ttyUSB0)."},
        {false, false, false, "--open: the port was not opened: no port is picked"},
        {true, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        QStringList boxes;
        bool pressed = false;
        ::testing::internal::CaptureStderr();
        openAtStart(
            false, [&] { pressed = true; }, "telvora-test", c.port, c.rate, c.rateChoice,
            [&](const QString& text) { boxes << text; });
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(pressed);
        if (!*c.said) {
            EXPECT_TRUE(boxes.isEmpty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes.first().startsWith(QLatin1String(c.said))) << boxes.first().toStdString();
        EXPECT_EQ(err, "telvora-test: " + boxes.first().toStdString() + "\n");
    }
}

// Each row: a failed open and the advice after "Unable to open com port (error code: …)".
TEST(StartMessages, APortThatNeverWasAndTooManyOpenFilesSayWhatTheyAre)
{
    doctor::Sources sources;
    sources.procDir = "/nonexistent";
    sources.lockDirs = {};
    sources.wasListed = [](const QString& name, const QString&) { return name == "sim5"; };
    sources.portList = [] { return QStringList{"sim0", "ttyUSB0"}; };
    struct Case {
        int code;
        const char* port;
        const char* advice;
    };
    const Case cases[] = {
        {ENOENT, "sim9", "\nNo such port: sim9. The ports there are now: sim0, ttyUSB0."},
        {ENOENT, "/dev/ttyNOPE", "\nNo such port: /dev/ttyNOPE. The ports there are now: sim0, ttyUSB0."},
        {ENOENT, "sim5", "\nThe port sim5 was there when the list was made and is gone now"},
        {EMFILE, "sim0",
         "\nToo many open files: this program has used up its limit of open files (ulimit -n)."},
        {ENFILE, "sim0", "\nToo many open files: the system has used up its open files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const QString advice = doctor::advice(c.code, c.port, c.port, sources);
        EXPECT_TRUE(advice.startsWith(QLatin1String(c.advice))) << advice.toStdString();
    }
    // The real machine: a device path that never existed is no port that went away.
    const QString real = openErrorText(ENOENT, "/dev/ttyNOPE", "/dev/ttyNOPE");
    EXPECT_TRUE(real.contains("\nNo such port: /dev/ttyNOPE.")) << real.toStdString();
}
