// telvora config through the real serial port on a pseudo-terminal, against the simulated
// module in setup mode served in this process (the model's waits run the server).
#include "cli/configcommand.h"
#include "files/configfile.h"
#include "port/systemserialport.h"
#include "sim/module.h"
#include "sim/ptyserver.h"
#include "tests/support/casename.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using namespace telvora;
using namespace telvora::cli;
using telvora::module::Configuration;

namespace {

// The two arrays are filled by position, and a position is not the port number in both:
// direction[2] shows up as P2, but powerOnDefault[3] shows up as P4. The diff tests below pin this
// down, with 22 for P2 direction and 88 for P4 power-on default.
Configuration makeConfiguration(quint8 id, quint8 baudIndex, std::array<quint8, 5> direction,
                                std::array<quint8, 5> powerOnDefault)
{
    Configuration c;
    c.idCode = id;
    c.baudIndex = baudIndex;
    c.direction = direction;
    c.powerOnDefault = powerOnDefault;
    return c;
}

// What the module holds at the start, and what file.json holds.
const Configuration kHeld = makeConfiguration(0x05, 4, {0x0F, 0x00, 0xF0, 0xFF, 0x3C}, {0xFF, 0xA5, 0xFF, 0x00, 0xFF});
// Differs from kHeld in all twelve values (2B against 05, baud index 3 against 4, and so on), so a
// write that skips a register leaves a mismatch in the final comparison and a diff has to flag
// every row.
const Configuration kFile = makeConfiguration(0x2B, 3, {0x00, 0x11, 0x22, 0x33, 0x44}, {0x55, 0x66, 0x77, 0x88, 0x99});

// Takes its argument by value, so kFile itself stays as it is and the table can still use it for
// the rows where the whole file arrives.
Configuration withP2Direction(Configuration c, quint8 value)
{
    c.direction[2] = value;
    return c;
}

/// The real port, except that the module seems to keep its own P2 direction (F0) whatever
/// is written to register 06.
class P2KeepingPort final : public SerialPort {
public:
    // Signals are relayed from the inner port because the link listens to this object. Without the
    // two connections no reply would reach it, and each command would end in a time-out.
    P2KeepingPort()
    {
        connect(&m_port, &SerialPort::received, this, &SerialPort::received);
        connect(&m_port, &SerialPort::lost, this, &SerialPort::lost);
    }
    bool open(const QString& name, qint32 rate, QString* error) override { return m_port.open(name, rate, error); }
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    // Passes on as many bytes as it was given and returns the inner port's own result, so the
    // caller cannot tell that two digits were swapped. The command can find out only by reading
    // the register back.
    bool write(const QByteArray& data, QString* error) override
    {
        // The link writes a frame a byte at a time: follow the frame to find its value digits.
        QByteArray out;
        for (char byte : data) {
            // A star opens a new frame, so whatever was collected before it is dropped. This keeps
            // the size test below counting from the start of the current frame.
            if (byte == '*')
                m_frame.clear();
            // Appended before the test, so the size includes the current byte, and appended
            // unchanged, so the prefix is matched against what the caller sent.
            m_frame.append(byte);
            // The prefix is six characters long, so sizes 7 and 8 are the two digits after the
            // comma. For "*06:1,22" the first 2 goes out as F (index 0) and the second as 0 (index
            // 1), giving "*06:1,F0". Later bytes of the frame pass unchanged.
            if (m_frame.startsWith("*06:1,") && (m_frame.size() == 7 || m_frame.size() == 8))
                byte = "F0"[m_frame.size() - 7];
            out.append(byte);
        }
        return m_port.write(out, error);
    }
    QByteArray read(qint64 maxCount) override { return m_port.read(maxCount); }

private:
    SystemSerialPort m_port;
    // Has to outlive a single write() call, since one frame is spread over many of them.
    QByteArray m_frame;
};

// The status starts at -1 and is overwritten with what the command returns, while the two strings
// collect what it printed.
struct Result {
    int status = -1;
    QString out;
    QString err;
};

// Runs one command in this process and captures its output. The context is copied because its io
// pointer is set to a local object: the caller's context must not be left pointing at something
// that ends with this call.
Result runConfig(const QStringList& arguments, const ConfigContext& base, bool json = false)
{
    Result r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    ConfigContext context = base;
    cli::Output io(out, err, json);
    context.io = &io;
    r.status = runConfigCommand(arguments, context);
    // Both streams write into the strings of r, so they are flushed before r is handed back.
    out.flush();
    err.flush();
    return r;
}

// The context that tests start from and then adjust. The 2000 ms wait is generous for a module
// that answers; rows that expect a time-out lower it so that they do not sit through it.
ConfigContext contextFor(const QString& portName)
{
    ConfigContext c;
    c.portName = portName;
    // A factory rather than a port, so a test can put P2KeepingPort in its place without touching
    // the command.
    c.makePort = [] { return std::make_unique<SystemSerialPort>(); };
    c.waitMs = 2000;
    return c;
}

/// One module in setup mode on its own pseudo-terminal.
struct SimModule {
    // The body runs after both members exist, so the module already holds its configuration before
    // start() is called.
    explicit SimModule(const Configuration& config) { module.setConfiguration(config); }
    bool start(QString* error) { return server.start(error); }

    // Must stay declared above the server, which is initialised from it. Members are built in this
    // order and destroyed in reverse, so the server goes first.
    sim::Module module{sim::Mode::Setup};
    sim::PtyServer server{module};
};

// One row of the table: the arguments, what may be changed before the run, and what must hold
// afterwards. The outHas and errHas texts are substrings, and "" is contained in any output, so an
// empty one checks nothing.
struct Case {
    const char* name;
    QStringList args; ///< "{dir}" stands for the test's folder
    int status;
    const char* outHas;
    const char* errHas;
    // What the simulated module must hold after the run. For refused or failed commands this is
    // kHeld, which shows that nothing was written on the way to the error.
    Configuration heldAfter;
    // Called after the default context is built and before the command runs, so it can override
    // the port, the wait or the server's faults. Left empty, it is skipped.
    std::function<void(sim::PtyServer&, ConfigContext&, const QString& dir)> arrange = {};
    bool json = false;
};

// Has to stay below kHeld and kFile: these are set at start-up in order of definition, and the
// rows copy them. The two rows with P2KeepingPort expect kFile with F0 in P2 direction, because
// the remaining registers do get written.
const Case kCases[] = {
    {"read as text", {"read"}, kDone, "03  Baud rate            19200\n", "", kHeld},
    {"read as json", {"read"}, kDone, "\"baudRate\": 19200", "", kHeld, {}, true},
    {"read into a file", {"read", "-o", "{dir}/saved.json"}, kDone, "13  P5 power-on default  FF\n", "", kHeld},
    {"read into a folder that is missing", {"read", "-o", "{dir}/none/saved.json"}, kBadUsage, "", "saved.json", kHeld},
    {"write", {"write", "{dir}/file.json"}, kDone, "", "", kFile},
    {"write and verify", {"write", "{dir}/file.json", "--verify"}, kDone, "", "", kFile},
    {"write and verify on a module that keeps a byte",
     {"write", "--verify", "{dir}/file.json"},
     kModuleError,
     "06  P2 direction         22      F0      differs\n",
     "",
     withP2Direction(kFile, 0xF0),
     [](sim::PtyServer&, ConfigContext& c, const QString&) { c.makePort = [] { return std::make_unique<P2KeepingPort>(); }; }},
    {"write to a module that keeps a byte",
     {"write", "{dir}/file.json"},
     kModuleError,
     "",
     "P2 direction: written 22, read back F0",
     withP2Direction(kFile, 0xF0),
     [](sim::PtyServer&, ConfigContext& c, const QString&) { c.makePort = [] { return std::make_unique<P2KeepingPort>(); }; }},
    {"default", {"default"}, kDone, "", "", module::kFactoryConfiguration},
    {"diff with an equal file", {"diff", "{dir}/same.json"}, kDone, "02  ID code              05      05\n", "", kHeld},
    {"diff with another file", {"diff", "{dir}/file.json"}, kModuleError,
     "02  ID code              2B      05      differs\n", "", kHeld},
    {"write a bad file", {"write", "{dir}/bad.json"}, kBadUsage, "", "idCode", kHeld},
    {"write a file with an unknown key", {"write", "{dir}/bad-key.json"}, kBadUsage, "", "colour", kHeld},
    {"write a file with a key twice", {"write", "{dir}/twice.json"}, kBadUsage, "", "idCode: the key appears twice", kHeld},
    {"diff a missing file", {"diff", "{dir}/absent.json"}, kBadUsage, "", "absent.json", kHeld},
    {"missing port", {"read"}, kPortFailed, "", "Unable to open com port", kHeld,
     [](sim::PtyServer&, ConfigContext& c, const QString& dir) { c.portName = dir + "/no-such-port"; }},
    {"silent module", {"write", "{dir}/file.json"}, kNoAnswer, "", "Time-Out", kHeld,
     [](sim::PtyServer& s, ConfigContext& c, const QString&) {
         s.faults().silent = true;
         // The time-out is the expected result here, so a shorter wait than the usual 2000 ms only
         // saves time.
         c.waitMs = 100;
     }},
    {"module falls silent during the read", {"read"}, kNoAnswer, "", "Time-Out", kHeld,
     [](sim::PtyServer& s, ConfigContext& c, const QString&) {
         // Unlike the row above, the module is not silent from the start, so the command has to
         // cope with a reply that goes missing partway and still report a time-out.
         s.faults().dropEvery = 4;
         c.waitMs = 200;
     }},
    {"no subcommand", {}, kBadUsage, "", "usage:", kHeld},
    {"unknown subcommand", {"frobnicate"}, kBadUsage, "", "unknown subcommand", kHeld},
    {"write without a file", {"write"}, kBadUsage, "", "write takes one FILE", kHeld},
    {"read with a file", {"read", "{dir}/file.json"}, kBadUsage, "", "read takes no FILE", kHeld},
    {"verify a diff", {"diff", "{dir}/file.json", "--verify"}, kBadUsage, "", "--verify belongs to write", kHeld},
    {"unknown option", {"read", "--bogus"}, kBadUsage, "", "bogus", kHeld},
    {"no port", {"read"}, kBadUsage, "", "no port given", kHeld,
     [](sim::PtyServer&, ConfigContext& c, const QString&) { c.portName.clear(); }},
};

// ctest lists the row by its name, not by its bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// gtest builds a new fixture for each row, so every row gets its own folder and a module that
// starts at kHeld. A row that writes cannot affect the next one.
class ConfigCommandTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no row runs against a
        // missing folder or a server that did not start.
        ASSERT_TRUE(m_dir.isValid());
        QString error;
        ASSERT_TRUE(m_sim.start(&error)) << error.toStdString();
        ASSERT_TRUE(config::writeConfigFile(path("file.json"), kFile, &error)) << error.toStdString();
        ASSERT_TRUE(config::writeConfigFile(path("same.json"), kHeld, &error)) << error.toStdString();
        QFile bad(path("bad.json"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        // Turns the ID code "2B" into "2G", which is not a hexadecimal number. The rest of the
        // file stays valid, so the complaint has to name idCode.
        bad.write(config::toJson(kFile).replace("\"2B\"", "\"2G\""));
        QFile badKey(path("bad-key.json"));
        ASSERT_TRUE(badKey.open(QIODevice::WriteOnly));
        // Adds a key in front of idCode and leaves the real one in place, so the unknown key is
        // the sole reason to refuse the file.
        badKey.write(config::toJson(kFile).replace("\"idCode\"", "\"colour\": \"red\",\n    \"idCode\""));
        QFile twice(path("twice.json"));
        ASSERT_TRUE(twice.open(QIODevice::WriteOnly));
        // Both values, 01 and 2B, are valid by themselves, so the repetition is what must be
        // refused. The three QFile objects close at the end of SetUp, which puts their contents on
        // disk before the command reads them.
        twice.write(config::toJson(kFile).replace("\"idCode\"", "\"idCode\": \"01\",\n    \"idCode\""));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    SimModule m_sim{kHeld};
};

TEST_P(ConfigCommandTest, RunsTheSubcommand)
{
    const Case& c = GetParam();
    ConfigContext context = contextFor(m_sim.server.slavePath());
    if (c.arrange)
        c.arrange(m_sim.server, context, m_dir.path());
    // The row is const and shared, so the folder is filled in on a copy.
    QStringList args = c.args;
    args.replaceInStrings(QStringLiteral("{dir}"), m_dir.path());

    const Result r = runConfig(args, context, c.json);

    EXPECT_EQ(r.status, c.status) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.outHas))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.errHas))) << r.err.toStdString();
    // Asks the simulator directly instead of reading over the port, so the check does not depend
    // on the command or the port under test.
    EXPECT_EQ(m_sim.module.configuration(), c.heldAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigCommandTest, ::testing::ValuesIn(kCases), telvora::testing::CaseName());

// For tests that look into the JSON itself, which the table's substring checks cannot do.
class ConfigOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QString error;
        ASSERT_TRUE(m_sim.start(&error)) << error.toStdString();
        ASSERT_TRUE(config::writeConfigFile(m_dir.filePath("file.json"), kFile, &error));
    }
    // Carries nothing specific to JSON; the format is chosen by the last argument of runConfig.
    ConfigContext jsonContext() const { return contextFor(m_sim.server.slavePath()); }

    QTemporaryDir m_dir;
    SimModule m_sim{kHeld};
};

TEST_F(ConfigOutputTest, ReadGivesTheConfigurationFileAndTheSameFileWithO)
{
    const QString saved = m_dir.filePath("saved.json");
    const Result r = runConfig({"read", "-o", saved}, jsonContext(), true);
    ASSERT_EQ(r.status, kDone) << r.err.toStdString();

    QString error;
    // A text that does not parse gives an empty optional, which is unequal to kHeld, so one
    // comparison covers both the parsing and the values.
    EXPECT_EQ(config::fromJson(r.out.toUtf8(), &error), std::optional<Configuration>(kHeld)) << error.toStdString();
    EXPECT_EQ(config::readConfigFile(saved, &error), std::optional<Configuration>(kHeld)) << error.toStdString();
}

TEST_F(ConfigOutputTest, DiffListsEveryRegisterWithFileAndModuleValues)
{
    const Result r = runConfig({"diff", m_dir.filePath("file.json")}, jsonContext(), true);
    // The command itself worked: a difference between file and module is reported through the same
    // status as a module error.
    EXPECT_EQ(r.status, kModuleError);

    const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8())["registers"].toArray();
    // ID code, baud rate, five directions and five power-on defaults make 12 rows. They start at
    // register 2, so row 10 is register 12.
    ASSERT_EQ(rows.size(), 12);
    const QJsonObject id = rows[0].toObject();
    EXPECT_EQ(id["register"].toInt(), 2);
    EXPECT_EQ(id["file"].toString(), "2B");
    EXPECT_EQ(id["module"].toString(), "05");
    EXPECT_TRUE(id["differs"].toBool());
    // P4 power-on default: 88 in the file, 00 held.
    const QJsonObject p4 = rows[10].toObject();
    EXPECT_EQ(p4["name"].toString(), "P4 power-on default");
    EXPECT_EQ(p4["file"].toString(), "88");
    EXPECT_EQ(p4["module"].toString(), "00");
}

TEST_F(ConfigOutputTest, VerifyListsOnlyTheByteTheModuleKept)
{
    ConfigContext context = jsonContext();
    context.makePort = [] { return std::make_unique<P2KeepingPort>(); };
    const Result r = runConfig({"write", m_dir.filePath("file.json"), "--verify"}, context, true);
    EXPECT_EQ(r.status, kModuleError);

    // Collects the names of all rows marked as different. Comparing the whole list fails on an
    // extra name and also on an empty list, which is what unreadable JSON would give.
    QStringList differing;
    for (const QJsonValue& row : QJsonDocument::fromJson(r.out.toUtf8())["registers"].toArray()) {
        if (row.toObject()["differs"].toBool())
            differing << row.toObject()["name"].toString();
    }
    EXPECT_EQ(differing, QStringList{"P2 direction"});
}

TEST(ConfigCopyTest, ASetUpSavedFromOneModuleAndWrittenToAnotherLeavesBothHoldingTheSame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SimModule source(kHeld);
    // Starts from a different configuration than the source, so the two can end up equal only if
    // the copy really took place.
    SimModule target(kFile);
    QString error;
    ASSERT_TRUE(source.start(&error)) << error.toStdString();
    ASSERT_TRUE(target.start(&error)) << error.toStdString();
    const QString saved = dir.filePath("copy.json");

    const Result read = runConfig({"read", "-o", saved}, contextFor(source.server.slavePath()));
    ASSERT_EQ(read.status, kDone) << read.err.toStdString();
    const Result write = runConfig({"write", saved, "--verify"}, contextFor(target.server.slavePath()));
    EXPECT_EQ(write.status, kDone) << write.err.toStdString() << write.out.toStdString();

    EXPECT_EQ(target.module.configuration(), kHeld);
    // Reading must not change the module that is read.
    EXPECT_EQ(source.module.configuration(), kHeld);
}

} // namespace
