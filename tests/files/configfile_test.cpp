// Configuration files: what is refused and why, and that a failed write keeps the old file.
#include "files/configfile.h"
#include "tests/support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace telvora;
using telvora::config::fromJson;
using telvora::config::readConfigFile;
using telvora::config::toJson;
using telvora::config::writeConfigFile;

namespace {

// The entries of kBadCases edit this text by exact match, spacing and line breaks included, so a
// change of layout here must be made in their `from` texts too. The values differ between ports
// where a mix-up should show.
const char* const kGoodFile =
    R"({"format": "telvora-module-config", "version": 1, "idCode": "07", "baudRate": 9600,
 "ports": {"P0": {"direction": "0F", "default": "FF"}, "P1": {"direction": "00", "default": "A5"},
           "P2": {"direction": "F0", "default": "FF"}, "P4": {"direction": "FF", "default": "00"},
           "P5": {"direction": "3C", "default": "FF"}}})";

// The same values as kGoodFile, so the two must be changed together. The arrays go by position,
// not by port number: there is no P3, so index 3 is P4 (direction FF, default 00) and index 4 is
// P5 (3C, FF). A `baudIndex` of 3 stands for 9600, the fourth rate counting from 0.
module::Configuration goodConfiguration()
{
    module::Configuration c;
    c.idCode = 0x07;
    c.baudIndex = 3;
    c.direction = {0x0F, 0x00, 0xF0, 0xFF, 0x3C};
    c.powerOnDefault = {0xFF, 0xA5, 0xFF, 0x00, 0xFF};
    return c;
}

/// kGoodFile with the first `from` replaced by `to`; `to` alone without `from`.
QByteArray edited(const char* from, const char* to)
{
    if (!from)
        return to;
    QByteArray text(kGoodFile);
    const int at = text.indexOf(from);
    // Reports a `from` that is no longer in kGoodFile by its text; otherwise only a puzzling
    // mismatch of messages would show that the edit had gone stale.
    EXPECT_GE(at, 0) << from;
    return text.replace(at, qstrlen(from), to);
}

// One edit of kGoodFile and the refusal it must cause. A null `from` makes `to` the whole file,
// for layouts that are easier to write out than to edit.
struct BadCase {
    const char* from;
    const char* to;
    // The complete error text, not just its start: the test compares for equality.
    const char* message;
};

// Each edit leaves valid JSON, so the refusal comes from the checks on keys and values; removing
// P5 therefore takes the comma before it too. Two cases also fix the order of checks: renaming
// "ports" to "Ports", or "P4" to "P3", leaves a key missing as well, yet the unknown key is what
// gets reported. "+7" has the right length and would pass a number parser that allows a sign, and
// "007" has the right value but one digit too many.
const BadCase kBadCases[] = {
    {R"("format": "telvora-module-config", )", "", "format: missing"},
    {R"("telvora-module-config")", R"("other-config")",
     R"(format: "other-config" is not "telvora-module-config")"},
    {R"("telvora-module-config")", "7", "format: 7 is not a string"},
    {R"("version": 1, )", "", "version: missing"},
    {R"("version": 1)", R"("version": 2)", "version: 2 is newer than this program reads (1)"},
    {R"("version": 1)", R"("version": 0)", "version: 0 is not a version"},
    {R"("version": 1)", R"("version": "1")", R"(version: "1" is not a whole number)"},
    {R"("version": 1)", R"("version": 1.5)", "version: 1.5 is not a whole number"},
    {R"("version": 1)", R"("version": 1, "colour": "red")", "colour: unknown key"},
    {R"("idCode": "07", )", "", "idCode: missing"},
    {R"("idCode": "07")", R"("idCode": "G0")", R"(idCode: "G0" is not two hexadecimal digits)"},
    {R"("idCode": "07")", R"("idCode": "7")", R"(idCode: "7" is not two hexadecimal digits)"},
    {R"("idCode": "07")", R"("idCode": "+7")", R"(idCode: "+7" is not two hexadecimal digits)"},
    {R"("idCode": "07")", R"("idCode": "007")", R"(idCode: "007" is not two hexadecimal digits)"},
    {R"("idCode": "07")", R"("idCode": 7)", "idCode: 7 is not a string"},
    {R"("baudRate": 9600,)", "", "baudRate: missing"},
    {R"("baudRate": 9600)", R"("baudRate": 14400)",
     "baudRate: 14400 is not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200"},
    {R"("baudRate": 9600)", R"("baudRate": -9600)",
     "baudRate: -9600 is not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200"},
    {R"("baudRate": 9600)", R"("baudRate": "9600")", R"(baudRate: "9600" is not a whole number)"},
    {R"("baudRate": 9600)", R"("baudRate": 9600.5)", "baudRate: 9600.5 is not a whole number"},
    {R"("ports")", R"("Ports")", "Ports: unknown key"},
    {nullptr,
     R"({"format": "telvora-module-config", "version": 1, "idCode": "07", "baudRate": 9600, "ports": []})",
     "ports: an array is not an object"},
    {nullptr, R"({"format": "telvora-module-config", "version": 1, "idCode": "07", "baudRate": 9600})",
     "ports: missing"},
    {R"("P4")", R"("P3")", "ports.P3: unknown port (the ports are P0, P1, P2, P4, P5)"},
    {R"(,
           "P5": {"direction": "3C", "default": "FF"})",
     "", "ports.P5: missing"},
    {R"({"direction": "3C", "default": "FF"})", R"("3CFF")", R"(ports.P5: "3CFF" is not an object)"},
    {R"("direction": "F0")", R"("direction": "G0")",
     R"(ports.P2.direction: "G0" is not two hexadecimal digits)"},
    {R"("direction": "F0")", R"("direction": null)", "ports.P2.direction: null is not a string"},
    {R"(, "default": "00")", "", "ports.P4.default: missing"},
    {R"("default": "A5")", R"("default": "A5 ")", R"(ports.P1.default: "A5 " is not two hexadecimal digits)"},
    {R"("default": "A5")", R"("default": "A5", "name": "pump")", "ports.P1.name: unknown key"},
};

} // namespace

TEST(ConfigFileJson, ReadsTheDocumentedLayout)
{
    QString error;
    const std::optional<module::Configuration> config = fromJson(kGoodFile, &error);
    // Stops the test here on a refusal, because the next line dereferences the optional.
    ASSERT_TRUE(config) << qPrintable(error);
    EXPECT_EQ(*config, goodConfiguration());
}

TEST(ConfigFileJson, RefusesEachBadValueNamingItsKey)
{
    for (const BadCase& c : kBadCases) {
        // Fresh for each case, so a message left by the case before cannot satisfy the comparison.
        QString error;
        EXPECT_FALSE(fromJson(edited(c.from, c.to), &error)) << c.message;
        EXPECT_EQ(error, QString::fromUtf8(c.message));
    }
}

// Covers text that fails before any key is looked at: an object cut off in the middle does not
// parse, while "[1, 2]" parses but has an array at its top level.
TEST(ConfigFileJson, RefusesWhatIsNotAJsonObject)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "not JSON"},
        {R"({"format": )", "not JSON"},
        {"[1, 2]", "not a JSON object"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(fromJson(c.text, &error)) << c.text;
        // Only the start is compared, which leaves room for details after it.
        EXPECT_TRUE(error.startsWith(QLatin1String(c.message))) << qPrintable(error);
    }
}

TEST(ConfigFileJson, WritesUpperCaseAndReadsEitherCase)
{
    module::Configuration config = goodConfiguration();
    // The new bytes contain letters, since digits alone would not show the case they are written
    // in.
    config.idCode = 0xAB;
    config.baudIndex = 7;
    config.direction[1] = 0xCD;
    config.powerOnDefault[4] = 0xE1;
    const QByteArray json = toJson(config);
    // These searches include the single space after the colon, so they depend on the layout of the
    // output as well. They do not tell which port a value belongs to; the read back below does.
    EXPECT_TRUE(json.contains(R"("idCode": "AB")")) << json.constData();
    EXPECT_TRUE(json.contains(R"("direction": "CD")"));
    EXPECT_TRUE(json.contains(R"("default": "E1")"));
    EXPECT_TRUE(json.contains(R"("baudRate": 115200)"));
    // Passing null for the error is allowed when the caller does not want the text.
    EXPECT_EQ(fromJson(json, nullptr), config);

    const std::optional<module::Configuration> lower =
        fromJson(edited(R"("default": "A5")", R"("default": "a5")"), nullptr);
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->powerOnDefault[1], 0xA5);
}

TEST(ConfigFileJson, EveryRateAndByteSurvivesTheRoundTrip)
{
    for (quint8 index = 0; index < module::kBitRates.size(); ++index) {
        module::Configuration config;
        config.baudIndex = index;
        config.idCode = static_cast<quint8>(0x10 * index + 0x0F);
        for (int p = 0; p < module::kPortCount; ++p) {
            // The casts keep the low byte: at index 7, 7 * 37 = 259 becomes 3 for the first port.
            // Neighbouring ports get different values, and a port's direction and default never
            // match because one is odd when the other is even, so swapped fields or ports would
            // break the comparison.
            config.direction[p] = static_cast<quint8>(index * 37 + p);
            config.powerOnDefault[p] = static_cast<quint8>(255 - index * 29 - p);
        }
        // Printed as an int because a quint8 would come out as a character.
        EXPECT_EQ(fromJson(toJson(config), nullptr), config) << int(index);
    }
}

TEST(ConfigFileJson, ComparisonNamesTheRegistersThatDiffer)
{
    module::Configuration other = goodConfiguration();
    other.baudIndex = 4;
    other.powerOnDefault[2] = 0x7F;
    const std::vector<config::RegisterDifference> rows =
        config::compareConfigurations(goodConfiguration(), other);
    // Registers that agree get a row too: ID code, baud rate, five directions and five defaults
    // make 12. Checked with ASSERT because the lines below index into the rows.
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows.front().reg, module::kRegIdCode);
    EXPECT_EQ(rows.back().reg, module::kLastRegister);
    EXPECT_EQ(rows[1].left, QStringLiteral("9600"));
    EXPECT_EQ(rows[1].right, QStringLiteral("19200"));
    // A row's place is not its register number. Row 9 is the P2 default, after two single
    // registers, five directions and the defaults of P0 and P1, but its register is 11.
    EXPECT_EQ(rows[9].reg, 11);
    EXPECT_EQ(rows[9].left, QStringLiteral("FF"));
    EXPECT_EQ(rows[9].right, QStringLiteral("7F"));
    EXPECT_EQ(config::differingRegisters(rows), QStringLiteral("Baud rate, P2 power-on default"));
    EXPECT_EQ(config::differingRegisters(config::compareConfigurations(other, other)), QString());
}

// Each test gets its own fixture and so its own temporary folder, which is removed with its
// contents when the test ends.
class ConfigFileTest : public ::testing::Test {
protected:
    // Only builds the name; nothing is created on disk.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(ConfigFileTest, WrittenFileReadsBack)
{
    const QString file = path(QStringLiteral("pump.json"));
    QString error;
    ASSERT_TRUE(writeConfigFile(file, goodConfiguration(), &error)) << qPrintable(error);
    // An empty optional never equals a configuration, so this one comparison also fails if the
    // read is refused.
    EXPECT_EQ(readConfigFile(file, &error), goodConfiguration()) << qPrintable(error);
}

TEST_F(ConfigFileTest, WriteIntoAMissingFolderFailsNamingTheFile)
{
    const QString file = path(QStringLiteral("no-such-folder/pump.json"));
    QString error;
    EXPECT_FALSE(writeConfigFile(file, goodConfiguration(), &error));
    EXPECT_TRUE(error.startsWith(file + QStringLiteral(": "))) << qPrintable(error);
    EXPECT_FALSE(QFileInfo::exists(file));
}

using telvora::testing::FileSizeLimit;

TEST_F(ConfigFileTest, FailedWriteLeavesTheExistingFileAsItWas)
{
    const QString file = path(QStringLiteral("pump.json"));
    module::Configuration old = goodConfiguration();
    // Makes the old file differ from the one written later, so a replacement would show in the
    // bytes.
    old.idCode = 0x21;
    ASSERT_TRUE(writeConfigFile(file, old, nullptr));
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = before.readAll();
    before.close();

    QString error;
    {
        // The disk fills up halfway through the new file.
        const FileSizeLimit limit(40);
        EXPECT_FALSE(writeConfigFile(file, goodConfiguration(), &error));
    }
    EXPECT_TRUE(error.startsWith(file + QStringLiteral(": "))) << qPrintable(error);
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), oldBytes);
    // The folder must list nothing else: a partly written file left beside the old one would
    // appear as a second entry.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("pump.json")});
}

TEST_F(ConfigFileTest, RefusesWhatIsNotAConfigurationFileNamingIt)
{
    const QString folder = path(QStringLiteral("folder.json"));
    // Named like a configuration file, so the name gives no reason to refuse it.
    ASSERT_TRUE(QDir().mkdir(folder));
    // Opening a FIFO without a writer would block: it must be refused before that.
    const QString fifo = path(QStringLiteral("fifo.json"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString notJson = path(QStringLiteral("notes.txt"));
    // 100 * 1024 spaces are not JSON either; expecting "is too large" shows that the size is
    // judged before the content is parsed.
    const QString large = path(QStringLiteral("large.json"));
    const QString extraKey = path(QStringLiteral("extra.json"));
    for (const auto& [name, bytes] :
         {std::pair{notJson, QByteArray("pump settings\n")}, std::pair{large, QByteArray(100 * 1024, ' ')},
          std::pair{extraKey, edited(R"("version": 1)", R"("version": 1, "colour": "red")")}}) {
        // Closed by its destructor at the end of each pass, so the bytes are on disk before the
        // reads below.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {path(QStringLiteral("absent.json")), "no such file"},
        {folder, "is a folder"},
        {fifo, "is not a regular file"},
        {QStringLiteral("/dev/null"), "is not a regular file"},
        {notJson, "not JSON"},
        {large, "is too large"},
        {extraKey, "colour: unknown key"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(readConfigFile(c.path, &error)) << qPrintable(c.path);
        // The path comes first, then the reason. For the file with the extra key the reason is the
        // message fromJson gives, so errors in the content also name their file.
        EXPECT_TRUE(error.startsWith(c.path + QStringLiteral(": ") + QLatin1String(c.reason)))
            << qPrintable(error);
    }
}
