// Site files: what is read, what is refused and why.
#include "files/sitefile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvora;

namespace {

const char* const kGoodFile = R"({
  "format": "telvora-site",
  "version": 1,
  "site": "Pump station 3",
  "modules": [
    {"port": "usb-X-if00-port0", "id": "05", "rate": 19200, "name": "Cabinet A", "location": "Room 1.12",
     "lines": {
       "01": {"tag": "P-101 RUN", "text": "Pump 101 run command", "direction": "output", "loopback": "21"},
       "02": {"tag": "V-7 OPEN", "direction": "output", "active": 1},
       "21": {"tag": "P-101 FB", "text": "Pump 101 running feedback", "direction": "input", "normal": 1}
     }},
    {"port": "sim0", "id": "06", "lines": {}}
  ]
})";

/// kGoodFile with the first `from` replaced by `to`; `to` alone without `from`.
QByteArray edited(const char* from, const char* to)
{
    // Cases without `from` bring a whole document, for faults in the module list that a small
    // replacement could not produce.
    if (!from)
        return to;
    QByteArray text(kGoodFile);
    const int at = text.indexOf(from);
    // A pattern that is missing fails here, not later as a puzzling acceptance of the unchanged
    // file.
    EXPECT_GE(at, 0) << from;
    return text.replace(at, qstrlen(from), to);
}

} // namespace

TEST(SiteFile, ReadsEveryKey)
{
    QString error;
    const std::optional<site::Site> s = site::fromJson(kGoodFile, &error);
    // ASSERT, since everything below dereferences the result.
    ASSERT_TRUE(s) << qPrintable(error);
    EXPECT_EQ(s->name, "Pump station 3");
    // The digest is taken over the bytes as given, not over the parsed values, so a change in
    // white space alone would alter it.
    EXPECT_EQ(s->sha256, QCryptographicHash::hash(kGoodFile, QCryptographicHash::Sha256).toHex());
    ASSERT_EQ(s->modules.size(), 2u);
    const site::Module& a = s->modules[0];
    EXPECT_EQ(a.port, "usb-X-if00-port0");
    // The file writes the ID as a two-digit string; the reader hands it on as a number.
    EXPECT_EQ(a.address, 5);
    EXPECT_EQ(a.rate, 19200);
    EXPECT_EQ(a.title(), "Cabinet A (05)");
    EXPECT_EQ(a.location, "Room 1.12");
    ASSERT_EQ(a.lines.size(), 3u);
    // The indexes below count on the order 01, 02, 21.
    EXPECT_EQ(a.lines[0].line, 1);
    EXPECT_EQ(a.lines[0].direction, site::Direction::Output);
    EXPECT_EQ(a.lines[0].loopback, 21);
    EXPECT_EQ(a.lines[0].active, 0); // outputs drive their device low unless told
    EXPECT_EQ(a.lines[1].active, 1);
    EXPECT_EQ(a.lines[2].tag, "P-101 FB");
    EXPECT_EQ(a.lines[2].text, "Pump 101 running feedback");
    EXPECT_EQ(a.lines[2].normal, 1);
    EXPECT_FALSE(a.lines[1].normal);
    const site::Module& b = s->modules[1];
    // The second module gives no rate, so it gets 9600; without a name its title falls back to
    // "module" and the two-digit ID.
    EXPECT_EQ(b.rate, 9600);
    EXPECT_EQ(b.title(), "module 06");
    EXPECT_TRUE(b.lines.empty());

    // Tags are looked up across the whole site, so the result is a pair: the module and the line
    // in it. Both are pointers, null when nothing matches.
    const auto [m, line] = s->findTag("P-101 FB");
    ASSERT_TRUE(m && line);
    EXPECT_EQ(m->address, 5);
    EXPECT_EQ(line->line, 21);
    EXPECT_EQ(s->findTag("p-101 fb").first, nullptr); // tags are exact
    // The result points into the site's own list, so it must not outlive the site.
    EXPECT_EQ(s->module(6), &s->modules[1]);
    // Address 5 exists, but on the other port; a port given as well has to match too.
    EXPECT_EQ(s->module(5, "sim0"), nullptr);
    // The number is padded to two digits, and without a line it stands alone.
    EXPECT_EQ(site::pointName(21, line), "21 P-101 FB");
    EXPECT_EQ(site::pointName(7, nullptr), "07");
}

// Every refusal names its key, and nothing of a refused file is taken.
TEST(SiteFile, RefusalsNameTheirKey)
{
    struct Case {
        // Null when `to` is the whole document.
        const char* from;
        const char* to;
        // Only the start of the expected error, so that "not JSON" can be followed by the parser's
        // own details.
        const char* message;
    };
    const Case cases[] = {
        {R"("format": "telvora-site",)", "", "format: missing"},
        {R"("telvora-site")", R"("telvora-module-config")",
         R"(format: "telvora-module-config" is not "telvora-site")"},
        {R"("version": 1)", R"("version": 2)", "version: 2 is newer than this program reads (1)"},
        {R"("version": 1)", R"("version": 0)", "version: 0 is not a version"},
        {R"("version": 1)", R"("version": 1, "owner": "x")", "owner: unknown key"},
        {R"("site": "Pump station 3",)", "", "site: missing"},
        {R"("Pump station 3")", R"("  ")", "site: is empty"},
        {R"("Pump station 3")", R"("Pump\nstation")", R"(site: "Pump\x0Astation" holds a control character)"},
        {nullptr, R"({"format": "telvora-site", "version": 1, "site": "x", "modules": {}})",
         "modules: an object is not an array"},
        {nullptr, R"({"format": "telvora-site", "version": 1, "site": "x", "modules": []})", "modules: is empty"},
        {R"("port": "usb-X-if00-port0", )", "", "modules[0].port: missing"},
        {R"("id": "05")", R"("id": "5")", R"(modules[0].id: "5" is not an address "01".."32")"},
        {R"("id": "05")", R"("id": "33")", R"(modules[0].id: "33" is not an address "01".."32")"},
        {R"("id": "05")", R"("id": 5)", "modules[0].id: 5 is not a string"},
        {R"("rate": 19200)", R"("rate": 14400)",
         "modules[0].rate: 14400 is not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200"},
        {R"("location": "Room 1.12",)", R"("room": "1.12",)", "modules[0].room: unknown key"},
        {R"("lines": {})", R"("lines": [])", "modules[1].lines: an array is not an object"},
        {R"(, "lines": {})", "", "modules[1].lines: missing"},
        {R"("02": {)", R"("2": {)", R"(modules[0].lines.2: not a line "01".."40")"},
        {R"("02": {)", R"("41": {)", R"(modules[0].lines.41: not a line "01".."40")"},
        {R"("tag": "V-7 OPEN", )", "", "modules[0].lines.02.tag: missing"},
        {R"("V-7 OPEN")", R"("")", "modules[0].lines.02.tag: is empty"},
        {R"("V-7 OPEN")", R"("12")", R"(modules[0].lines.02.tag: "12" reads as a line; a tag needs a name)"},
        {R"("V-7 OPEN")", R"("ALL")", R"(modules[0].lines.02.tag: "ALL" reads as a line; a tag needs a name)"},
        {R"("V-7 OPEN")", R"("V-7	OPEN")", R"(modules[0].lines.02.tag: "V-7\x09OPEN" holds a control character)"},
        {R"("V-7 OPEN")", R"("P-101 FB")",
         R"(modules[0].lines.21.tag: "P-101 FB" is already the tag of modules[0].lines.02)"},
        {R"("direction": "output", "active": 1)", R"("direction": "out", "active": 1)",
         R"(modules[0].lines.02.direction: "out" is not "input" or "output")"},
        {R"("direction": "output", "active": 1)", R"("active": 1)", "modules[0].lines.02.direction: missing"},
        {R"("active": 1)", R"("active": 2)", "modules[0].lines.02.active: 2 is not 0 or 1"},
        {R"("normal": 1)", R"("normal": true)", "modules[0].lines.21.normal: true is not a whole number"},
        {R"("normal": 1)", R"("normal": 1, "active": 0)", "modules[0].lines.21.active: only an output line has one"},
        {R"("normal": 1)", R"("loopback": "01")", "modules[0].lines.21.loopback: only an output line has one"},
        {R"("active": 1)", R"("active": 1, "normal": 1)", "modules[0].lines.02.normal: only an input line has one"},
        {R"("loopback": "21")", R"("loopback": "22")", "modules[0].lines.01.loopback: line 22 is not in lines"},
        {R"("loopback": "21")", R"("loopback": "02")", "modules[0].lines.01.loopback: line 02 is not an input"},
        {R"("loopback": "21")", R"("loopback": "99")", R"(modules[0].lines.01.loopback: "99" is not a line "01".."40")"},
        {R"("loopback": "21")", R"("colour": "red")", "modules[0].lines.01.colour: unknown key"},
        {R"("lines": {}})", R"("lines": {"03": {"tag": "V-7 OPEN", "direction": "output"}}})",
         R"(modules[1].lines.03.tag: "V-7 OPEN" is already the tag of modules[0].lines.02)"},
        {R"({"port": "sim0", "id": "06")", R"({"port": "usb-X-if00-port0", "id": "05")",
         "modules[1]: module 05 on usb-X-if00-port0 is already modules[0]"},
        {R"("site": "Pump station 3",)", R"("site": "a", "site": "b",)", "site: the key appears twice"},
        {R"("01": {"tag": "P-101 RUN")", R"("01": {"tag": "P-101 RUN", "tag": "x")",
         "modules.0.lines.01.tag: the key appears twice"},
        {R"("version": 1,)", R"("version": 1,,)", "not JSON"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so a refusal that sets no message cannot pass on the text of
        // the case before.
        QString error;
        const QByteArray text = edited(c.from, c.to);
        EXPECT_FALSE(site::fromJson(text, &error)) << c.message;
        // Cuts the error to the length of the expected text before comparing; on a mismatch the
        // whole message is printed.
        EXPECT_EQ(error.toStdString().substr(0, qstrlen(c.message)), std::string(c.message))
            << "whole message: " << qPrintable(error);
    }
}

// Three ways to fail: a folder, a missing file and a file with a bad ID. In each the path comes
// first, so the reader knows which file is meant.
TEST(SiteFile, ReadsOnlyARegularFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    EXPECT_FALSE(site::readSiteFile(dir.path(), &error));
    EXPECT_TRUE(error.startsWith(dir.path() + ": ")) << qPrintable(error);
    EXPECT_FALSE(site::readSiteFile(dir.filePath("none.json"), &error));
    EXPECT_TRUE(error.startsWith(dir.filePath("none.json") + ": ")) << qPrintable(error);

    QFile file(dir.filePath("bad.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(edited(R"("id": "05")", R"("id": "5")"));
    // Closing writes out the buffered bytes; before that the reader could find the file still
    // empty.
    file.close();
    EXPECT_FALSE(site::readSiteFile(file.fileName(), &error));
    // A fault in the content keeps the words fromJson gives it, with the path and a colon put in
    // front.
    EXPECT_EQ(error, file.fileName() + R"(: modules[0].id: "5" is not an address "01".."32")");
}

// The traffic's words name the line by its tag; frames of other modules, lines and kinds keep theirs.
TEST(SiteFile, TagsInTheTrafficWords)
{
    QString error;
    const std::optional<site::Site> s = site::fromJson(kGoodFile, &error);
    ASSERT_TRUE(s) << qPrintable(error);
    struct Case {
        // A frame as it passes on the line, with or without its CR LF.
        const char* frame;
        const char* words;
    };
    const Case cases[] = {
        {"*05:4,01=00\r\n", "w (P-101 RUN)"},
        {"*05:E4,01=00", "w (P-101 RUN)"},
        {"*05:E2,21=01", "w (P-101 FB)"},
        {"*05:3,02=00", "w (V-7 OPEN)"},
        {"*05:4,03=00", "w"},  // not named
        {"*06:4,01=00", "w"},  // another module
        {"*05:2,99=00", "w"},  // all lines
        {"*05:1,01=00", "w"},  // not a level
        {"*05:E0TELVORA", "w"},
    };
    // No port is passed, so the frame's ID alone picks the module.
    for (const Case& c : cases)
        EXPECT_EQ(site::wordsWithTag(*s, c.frame, "w"), c.words) << c.frame;
}
