// One rule for text from outside: control bytes and invalid UTF-8 as \xHH, cut with "…".
#include "bridge/bridgeconfig.h"
#include "bridge/topics.h"
#include "files/configfile.h"
#include "protocol/outsidetext.h"
#include "sim/controller.h"
#include "sim/module.h"
#include "sim/ptyserver.h"
#include "sim/statefile.h"

#include <gtest/gtest.h>

using namespace telvora;
using namespace std::string_view_literals;

namespace {

const QString kEllipsis = QString(QChar(0x2026));

// The view carries its own length, so a zero byte inside the text survives; a copy from a bare
// char pointer would end there.
QByteArray bytes(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

// Puts each row through outsideText as raw bytes and, where those bytes decode cleanly, again as a
// QString, which must be shown the same way. A lone surrogate and the default limit follow the
// table.
TEST(OutsideText, ControlBytesNonCharactersAndBadUtf8AreShownAsHexAndLongTextsAreCut)
{
    struct Case {
        std::string_view in; // UTF-8 bytes as they came
        // Counted in whole characters, with the "…" on top: "abcdef" at 4 gives "abcd…", while
        // "abcd" at 4 just fits and gets no mark.
        qsizetype limit;
        QString shown;
    };
    // The sv suffix keeps the zero byte in its row, which would otherwise end at "nul". Two
    // literals are split because a \x escape takes every hex digit after it: the "c" of "char" and
    // the "e" after \x9f would be read as part of the byte.
    const Case cases[] = {
        {"plain words", 120, "plain words"},
        {"home\tassistant", 120, "home\\x09assistant"},
        {"\x1b[2Jcleared", 120, "\\x1B[2Jcleared"},
        {"cr\r\nlf", 120, "cr\\x0D\\x0Alf"},
        {"nul\0byte"sv, 120, "nul\\x00byte"},
        {"del\x7f", 120, "del\\x7F"},
        {"next\xc2\x85line", 120, "next\\xC2\\x85line"}, // U+0085, a C1 control
        {"non\xef\xbf\xbe"
         "char",
         120, "non\\xEF\\xBF\\xBEchar"},          // U+FFFE
        {"\xef\xb7\x90", 120, "\\xEF\\xB7\\x90"}, // U+FDD0
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac",
         120, QString::fromUtf8("Grüße €")},
        {"\xf0\x9f\x98\x80 face", 3, QString::fromUtf8("😀 f") + kEllipsis}, // one character, two UTF-16 units
        {"bad\xff", 120, "bad\\xFF"},
        {"cut\xc3", 120, "cut\\xC3"},
        {"over\xc0\xaflong", 120, "over\\xC0\\xAFlong"},
        {"\xed\xa0\x80", 120, "\\xED\\xA0\\x80"}, // a surrogate's bytes are no UTF-8
        {"abcdef", 4, "abcd" + kEllipsis},
        {"abcd", 4, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        EXPECT_EQ(outsideText(QByteArrayView(bytes(c.in)), c.limit), c.shown);
        // The same text decoded first: only the bytes that were no UTF-8 differ.
        const QString decoded = QString::fromUtf8(bytes(c.in));
        // Decoding turns a bad byte such as \xFF into U+FFFD and the byte itself is lost, so those
        // rows have nothing left to compare. U+0085 decodes to one character, yet must still be
        // shown as its two UTF-8 bytes.
        if (!decoded.contains(QChar::ReplacementCharacter)) {
            EXPECT_EQ(outsideText(decoded, c.limit), c.shown);
        }
    }
    // A lone surrogate has no valid UTF-8 form, so it is shown by its UTF-16 unit instead of by
    // bytes.
    EXPECT_EQ(outsideText(QString(QChar(0xD800)) + "x"), "\\uD800x") << "a lone surrogate";
    const QString huge(60000, QLatin1Char('v'));
    EXPECT_EQ(outsideText(huge), QString(kOutsideTextLimit, QLatin1Char('v')) + kEllipsis);
}

// Every input a user or a peer fills reaches a message through the rule: no raw ESC, no
// 60 KB echo.
TEST(OutsideText, EveryInputReachesItsMessageShownByTheRule)
{
    // The control sequence stands first so that it survives the cut; the 60000 letters after it
    // force one.
    const QString hostile = QStringLiteral("\x1b]0;owned\x07") + QString(60000, QLatin1Char('z'));
    const QByteArray hostileJson = QByteArray("\"\\u001b]0;owned\\u0007") + QByteArray(60000, 'z') + '"';
    struct Case {
        const char* input;
        // An empty message fails the checks below, so no row passes by saying nothing.
        std::function<QString()> message;
    };
    const Case cases[] = {
        {"configuration file value",
         [&] {
             QString error;
             config::fromJson("{\"format\":" + hostileJson + "}", &error);
             return error;
         }},
        {"configuration file key",
         [&] {
             // Here the text is only a key, after an ordinary format and version, so a message
             // that shows it must come from the key.
             QString error;
             config::fromJson("{\"format\":\"telvora-module-config\",\"version\":1," + hostileJson + ":1}",
                              &error);
             return error;
         }},
        {"bridge configuration value",
         [&] {
             QString error;
             bridge::configFromJson("{\"format\":" + hostileJson + "}", "bus", &error);
             return error;
         }},
        {"simulator state file key",
         [&] {
             QList<module::Configuration> modules;
             QString error;
             sim::statefile::fromJson("{\"modules\":[{" + hostileJson + ":1}]}", modules, &error);
             return error;
         }},
        {"bridge command payload",
         [&] {
             bridge::BridgeConfig config;
             config.busName = "bus";
             config.topicPrefix = "telvora/bus";
             config.modules = {bridge::ModuleEntry{}};
             QString why;
             bridge::TopicTree(config).parseCommand("telvora/bus/01/line/05/set", hostile.toUtf8(), &why);
             return why;
         }},
        {"bridge command topic",
         [&] {
             bridge::BridgeConfig config;
             config.busName = "bus";
             config.topicPrefix = "telvora/bus";
             config.modules = {bridge::ModuleEntry{}};
             QString why;
             // The text holds no slash, so it stays a single topic level, in the place where the
             // row above has "01".
             bridge::TopicTree(config).parseCommand("telvora/bus/" + hostile + "/line/05/set", "1", &why);
             return why;
         }},
        {"simulator control line",
         [&] {
             sim::Module module;
             sim::PtyServer server(module);
             sim::Controller controller(server);
             return controller.execute(hostile).text;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const QString message = c.message();
        EXPECT_TRUE(message.contains("\\x1B]0;owned\\x07")) << message.left(300).toStdString();
        EXPECT_FALSE(message.contains(QChar(0x1b)));
        // The input has 60010 characters, so a message this short cannot be echoing it whole.
        EXPECT_LT(message.size(), 400) << "the value is cut";
    }
}
