// telvora checkout, the program itself, against a simulated module served by the test, with
// the operator's answers written to its standard input and the field moved by the test.
#include "checkout/record.h"
#include "sim/module.h"
#include "sim/ptyserver.h"
#include "tests/support/waitfor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <map>

using namespace telvora;
using telvora::testing::waitFor;

namespace {

// The site that the tests check: output 01 has input 21 as its loopback, output 02 has none and
// needs the operator's word, and inputs 22 and 23 are moved by hand. 23 states no normal level.
// PORT stands where SetUp() puts the server's path; the lower-case key "port" is left alone
// because the replacement is case-sensitive.
const char* const kSite = R"({"format": "telvora-site", "version": 1, "site": "Pump station 3",
 "modules": [{"port": "PORT", "id": "01", "name": "Cabinet A", "location": "Room 1.12", "lines": {
   "01": {"tag": "P-101 RUN", "text": "Pump 101 run command", "direction": "output", "loopback": "21"},
   "02": {"tag": "V-7 OPEN", "text": "Valve 7 open", "direction": "output"},
   "21": {"tag": "P-101 FB", "text": "Pump 101 running", "direction": "input", "normal": 1},
   "22": {"tag": "P-102 FB", "direction": "input", "normal": 1},
   "23": {"tag": "LS-5 HIGH", "text": "Sump level high", "direction": "input"}}}]})";

// Shared by both sides: checkout() hands it to the program in its environment and times the moves
// of the field in multiples of it, so changing it keeps the two in step.
constexpr int kPollMs = 15;

/// What the test does at each prompt of the program.
struct Operator {
    // The key is "OUTPUT " and two digits in every language, since checkout() builds it anew from
    // the prompt. The whole value is sent as one line.
    std::map<QString, QString> answers;  ///< "OUTPUT 02" -> "fail valve stuck"; default "pass"
    // An input without an entry moves itself. A crossed pair needs both entries, {22, 23} and {23,
    // 22}.
    std::map<int, int> wiredTo;          ///< input asked -> input the field really moves
    // The tests fill this struct by position, as in Operator{{}, {}, "[3/5]", {}, false}, so a new
    // or moved field changes the meaning of those lists.
    QString killAfter;                   ///< SIGKILL once a line starts with this ("[2/5]")
    QString interruptAfter;              ///< SIGINT once a line starts with this
    bool closeInputAfterStart = false;   ///< no more answers after "go"
};

// run() fills this by position, so the order of the fields counts. When crashed is true the exit
// code says nothing.
struct Outcome {
    int exit = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// Each test gets its own simulated module, server and temporary folder. Runs within one test share
// them, which is how resuming, numbering and --new can be tested by calling checkout() several
// times.
class CheckoutCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<sim::PtyServer>(m_module);
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << qPrintable(error);
        ASSERT_TRUE(m_dir.isValid());
        QFile site(sitePath());
        ASSERT_TRUE(site.open(QIODevice::WriteOnly));
        // The path exists only once the server has started, so the site file is written after it.
        // QByteArray copies kSite, which stays as it is for later replacements.
        site.write(QByteArray(kSite).replace("PORT", m_server->slavePath().toUtf8()));
        site.close();
        // The field side of the "loopback": "21" in kSite: without it output 01 is not followed
        // and fails, as the second case of FaultsFailTheCheckout shows.
        m_module.setLoopback(1, 21);
    }

    QString sitePath() const { return m_dir.filePath("site.json"); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Runs one checkout to its end while playing both the operator and the field. Each full line
    // of output goes to handle(), which answers a prompt, moves an input or stops the program. The
    // files stay in m_dir for the next call.
    Outcome checkout(const Operator& op, const QStringList& extra = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TELVORA_TEST_WAIT_MS", "400");
        env.insert("TELVORA_TEST_POLL_MS", QString::number(kPollMs));
        env.insert("TELVORA_TEST_INPUT_WAIT_MS", "1500");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        // Without m_lang no option is passed at all, which leaves the choice of language to the
        // program and its environment.
        const QStringList lang = m_lang.isEmpty() ? QStringList{} : QStringList{"--lang", m_lang};
        p.start(TELVORA_PATH, QStringList{"checkout", "--site", sitePath()} + m_target +
                                  QStringList{"--operator", "A. Tester", "--dir", m_dir.path()} + lang +
                                  extra);
        // The prompts' words in the program's language; the answers are the same in each.
        const QString output = m_lang == "de" ? "AUSGANG " : "OUTPUT ";
        const QString input = m_lang == "de" ? "EINGANG " : "INPUT ";
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which does not
        // compile in a function that returns an Outcome.
        EXPECT_TRUE(p.waitForStarted(5000));
        Outcome r;
        QByteArray pending;
        // Set once the program has been sent a signal. Lines already in the pipe may still arrive,
        // and answering them would write to a process that is ending.
        bool stopped = false;
        const auto handle = [&](const QString& line) {
            if (stopped)
                return;
            // The check for an empty prefix is needed because every string starts with an empty
            // one: without it the program would be killed at its first line.
            if (!op.killAfter.isEmpty() && line.startsWith(op.killAfter)) {
                stopped = true;
                p.kill();
                return;
            }
            if (!op.interruptAfter.isEmpty() && line.startsWith(op.interruptAfter)) {
                // Sent by the system call because QProcess has only terminate() and kill(), which
                // send SIGTERM and SIGKILL.
                stopped = true;
                ::kill(pid_t(p.processId()), SIGINT);
                return;
            }
            // This prompt begins the same in German, so unlike the two below it needs no
            // translated prefix.
            if (line.startsWith("START:")) {
                p.write("go\n");
                // Qt closes the channel only after the bytes already written have gone out, so
                // "go" still arrives and the next question meets the end of input.
                if (op.closeInputAfterStart)
                    p.closeWriteChannel();
            } else if (line.startsWith(output)) {
                // The two digits follow the prefix, whatever its length: "AUSGANG 02" gives mid(8,
                // 2), "02", and so the key "OUTPUT 02".
                const QString key = "OUTPUT " + line.mid(output.size(), 2);
                const auto it = op.answers.find(key);
                p.write((it == op.answers.end() ? QString("pass") : it->second).toUtf8() + "\n");
            } else if (line.startsWith(input)) {
                // With wiredTo {22, 23}, the prompt "INPUT 22" gives asked 22 and moved 23: the
                // program waits for 22 while 23 changes.
                const int asked = line.mid(input.size(), 2).toInt();
                const auto it = op.wiredTo.find(asked);
                const int moved = it == op.wiredTo.end() ? asked : it->second;
                // With polls of 15 ms the input goes low after 45 ms and high again after 225 ms,
                // so it is low for 180 ms, or 12 polls, and no single poll decides whether the
                // change is seen. The number is captured by value because the timer fires after
                // handle() has returned.
                QTimer::singleShot(3 * kPollMs, [this, moved] { m_module.setInputLevel(moved, false); });
                QTimer::singleShot(15 * kPollMs, [this, moved] { m_module.setInputLevel(moved, true); });
            }
        };
        QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] {
            const QByteArray bytes = p.readAllStandardOutput();
            r.out += QString::fromUtf8(bytes);
            // A read may end in the middle of a line, so the bytes wait here until their newline
            // comes. Decoding whole lines also keeps an umlaut of two bytes together.
            pending += bytes;
            // One read can bring several lines, and each must be handled. The last piece without a
            // newline stays in pending for the next read.
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                handle(QString::fromUtf8(pending.left(end)));
                pending.remove(0, end + 1);
            }
        });
        // The prompts are answered and the field's timers fire during this wait, so it has to keep
        // Qt's events running; a plain waitForFinished() would not fire the timers.
        EXPECT_TRUE(waitFor([&] { return p.state() == QProcess::NotRunning; }, 30000)) << qPrintable(r.out);
        // Picks up what is left after the last signal. It goes into the outcome only, as a program
        // that has ended needs no answers.
        r.out += QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        // True after SIGKILL. After SIGINT the program is expected to end by itself with an exit
        // code, so there it stays false.
        r.crashed = p.exitStatus() == QProcess::CrashExit;
        r.exit = p.exitCode();
        return r;
    }

    // The number n is the checkout's, counted from 1 in the folder. A missing file fails the test
    // and gives an empty object, so the checks after it fail too instead of crashing.
    QJsonObject evidence(int n) const
    {
        QFile f(path(QStringLiteral("checkout-01-%1.evidence.json").arg(n)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(f.fileName());
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    /// "01 pass", a row per point of the evidence.
    static QStringList results(const QJsonObject& evidence)
    {
        QStringList rows;
        for (const QJsonValue& p : evidence["points"].toArray())
            rows << p["point"].toString() + " " + p["result"].toString();
        return rows;
    }

    /// The text of a PDF by pdftotext in the order it is drawn: a table cell's words together.
    static QString pdfText(const QString& pdf)
    {
        QProcess p;
        p.start("pdftotext", {"-raw", pdf, "-"});
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Used for the paper size, which pdfinfo names in brackets after the measures, as "(A4)" or
    // "(letter)".
    static QString pdfInfo(const QString& pdf)
    {
        QProcess p;
        p.start("pdfinfo", {pdf});
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    /// Runs the program with `args` alone, no operator; its exit status and output.
    Outcome run(const QStringList& args)
    {
        // Nothing answers prompts or moves inputs here, and the wait blocks, so this suits only
        // commands that end without an operator.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(TELVORA_PATH, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return {p.exitCode(), p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Declared before the server that is built on it, so it is destroyed after the server.
    sim::Module m_module;
    std::unique_ptr<sim::PtyServer> m_server;
    QTemporaryDir m_dir;
    // Which modules checkout() asks for; a test replaces the whole list, for example with
    // {"--all"}.
    QStringList m_target{"--module", "01"};
    QString m_lang; ///< --lang for checkout(); none: the environment's
};

} // namespace

TEST_F(CheckoutCli, AllPassGivesTheEvidenceAndTheReport)
{
    m_module.handleFrame("*01:4,05=00"); // found low, left low
    const Outcome r = checkout({});
    ASSERT_EQ(r.exit, 0) << qPrintable(r.out) << qPrintable(r.err);
    EXPECT_TRUE(r.out.contains("Directions: as in the site file.")) << qPrintable(r.out);
    EXPECT_TRUE(r.out.contains("Summary: 5 passed, 0 failed, 0 skipped, 0 wiring faults")) << qPrintable(r.out);
    // 0xEF is 0xFF without bit 4, the fifth line: 05 is still low as it was found, and the outputs
    // the checkout switched are high again.
    EXPECT_EQ(m_module.outputLatch(0), 0xEF);

    const QJsonObject e = evidence(1);
    EXPECT_EQ(e["state"].toString(), "finished");
    EXPECT_EQ(results(e), (QStringList{"01 pass", "02 pass", "21 pass", "22 pass", "23 pass"}));
    EXPECT_EQ(e["module"]["bios"]["name"].toString(), sim::Module::biosName());
    // The same latch as it was before the checkout switched anything, kept as hexadecimal text.
    EXPECT_EQ(e["module"]["outputsFound"]["P0"].toString(), "EF");
    EXPECT_EQ(e["operator"].toString(), "A. Tester");
    QFile site(sitePath());
    ASSERT_TRUE(site.open(QIODevice::ReadOnly));
    // The digest is of the file's bytes, so it is compared with the file as it lies on the disk
    // and not with a parsed copy.
    EXPECT_EQ(e["site"]["sha256"].toString(),
              QString(QCryptographicHash::hash(site.readAll(), QCryptographicHash::Sha256).toHex()));
    // Every point's row as the evidence keeps it.
    struct Row {
        const char* point;
        const char* tag;
        const char* expected;
        const char* observed; // start of
    };
    // The points are judged in three ways: 01 and 21 by the loopback between them, 02 by the
    // operator's answer, and 22 and 23 by a pulse from the field. Only the start of each
    // observation is compared, because times and poll counts after it vary from run to run.
    const Row rows[] = {
        {"01", "P-101 RUN", "21 P-101 FB goes from 1 to 0 within 2 polls and back", "21 P-101 FB followed in 1 poll"},
        {"02", "V-7 OPEN", "the field device acts", "the operator: pass"},
        {"21", "P-101 FB", "follows 01 P-101 RUN", "followed 01 P-101 RUN"},
        {"22", "P-102 FB", "1 -> 0 -> 1", "1 -> 0 at "},
        {"23", "LS-5 HIGH", "1 -> 0 -> 1", "1 -> 0 at "},
    };
    const QJsonArray points = e["points"].toArray();
    // Must stop the test when it fails, as the loop below reads five rows by index.
    ASSERT_EQ(points.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const QJsonObject p = points[i].toObject();
        EXPECT_EQ(p["point"].toString(), rows[i].point);
        EXPECT_EQ(p["tag"].toString(), rows[i].tag);
        EXPECT_EQ(p["expected"].toString(), rows[i].expected) << rows[i].point;
        EXPECT_TRUE(p["observed"].toString().startsWith(rows[i].observed)) << qPrintable(p["observed"].toString());
        EXPECT_EQ(p["operator"].toString(), "A. Tester");
        EXPECT_FALSE(p["frames"].toArray().isEmpty()) << rows[i].point;
        EXPECT_GT(p["at"]["t_us"].toDouble(), 0);
    }

    // The report names the site, the module, the operator, the summary, every point and the
    // evidence file's digest.
    QFile evidenceFile(path("checkout-01-1.evidence.json"));
    ASSERT_TRUE(evidenceFile.open(QIODevice::ReadOnly));
    // The report prints this digest of the finished evidence file, so the evidence has to be
    // written first and may not change afterwards.
    const QString sha = QCryptographicHash::hash(evidenceFile.readAll(), QCryptographicHash::Sha256).toHex();
    const QString text = pdfText(path("checkout-01-1.pdf"));
    for (const QString& expected :
         {QString("Loop check record: Pump station 3"), QString("Cabinet A (module 01)"), QString("Room 1.12"),
          QString("A. Tester"), QString("5 passed, 0 failed, 0 skipped, 0 wiring faults"), QString("P-101 RUN"),
          QString("Pump 101 run command"), QString("LS-5 HIGH"), QString("Sump level high"), QString("PASS"),
          QString("checkout-01-1.evidence.json"), sha}) {
        // The text is simplified because a phrase may wrap inside a table cell; line breaks and
        // runs of spaces become one space.
        EXPECT_TRUE(text.simplified().contains(expected)) << qPrintable(expected) << "\n" << qPrintable(text);
    }
    EXPECT_TRUE(pdfInfo(path("checkout-01-1.pdf")).contains("(A4)"));

    // Outcome again: a finished checkout is kept; --new makes the next one, on Letter.
    const Outcome again = checkout({});
    // Without --new a finished checkout is refused with the same exit code as bad usage, and no
    // second one is begun.
    EXPECT_EQ(again.exit, 2);
    EXPECT_TRUE(again.err.contains("it is finished")) << qPrintable(again.err);
    EXPECT_TRUE(again.err.contains("--new starts another")) << qPrintable(again.err);
    const Outcome second = checkout({}, {"--new", "--paper", "letter"});
    EXPECT_EQ(second.exit, 0) << qPrintable(second.err);
    EXPECT_TRUE(QFile::exists(path("checkout-01-1.pdf")));
    // The second checkout has its own number and paper, while the first report stays beside it.
    EXPECT_TRUE(pdfInfo(path("checkout-01-2.pdf")).contains("(letter)"));
    EXPECT_EQ(evidence(2)["state"].toString(), "finished");
}

TEST_F(CheckoutCli, FaultsFailTheCheckout)
{
    struct Case {
        const char* name;
        // Changes the simulated field for this case, after the loop has put back the normal
        // loopback.
        std::function<void(sim::Module&)> field;
        Operator op;
        QStringList results;
        int faults;
        const char* reportText;
    };
    // In the crossed pair each of the two inputs is asked once and the other one changes, which
    // gives two failed points and two wiring faults. A loopback that does not follow fails only
    // its output 01; it counts as no wiring fault, and 21 still passes.
    const Case cases[] = {
        {"a crossed pair", [](sim::Module&) {}, Operator{{}, {{22, 23}, {23, 22}}, {}, {}, false},
         {"01 pass", "02 pass", "21 pass", "22 fail", "23 fail"}, 2,
         "22 P-102 FB under test, 23 LS-5 HIGH changed (1 -> 0): crossed or shorted"},
        {"a loopback that never follows", [](sim::Module& m) { m.clearLoopbacks(); }, Operator{},
         {"01 fail", "02 pass", "21 pass", "22 pass", "23 pass"}, 0, "did not follow within 2 polls"},
        {"an output failed by the operator", [](sim::Module&) {},
         Operator{{{"OUTPUT 02", "fail no movement"}}, {}, {}, {}, false},
         {"01 pass", "02 fail", "21 pass", "22 pass", "23 pass"}, 0, "no movement"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The module is shared by the cases, so the wiring is put back before each one. Without
        // this the third case would run with the loopback that the second removed, and 01 would
        // fail as well.
        m_module.clearLoopbacks();
        m_module.setLoopback(1, 21);
        c.field(m_module);
        // The earlier case left a finished checkout in the same folder, which is refused without
        // --new. The first case has none before it.
        const Outcome r = checkout(c.op, n ? QStringList{"--new"} : QStringList{});
        // Raised right after the run, so that n is now the number in the names of this run's
        // files.
        ++n;
        // Exit code 1 means that the checkout ran to its end and a point failed; the evidence and
        // the report are written all the same.
        EXPECT_EQ(r.exit, 1) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains("Not every point passed.")) << qPrintable(r.err);
        const QJsonObject e = evidence(n);
        EXPECT_EQ(results(e), c.results);
        EXPECT_EQ(e["wiringFaults"].toArray().size(), c.faults);
        EXPECT_EQ(e["summary"]["wiringFaults"].toInt(), c.faults);
        const QString text = pdfText(path(QStringLiteral("checkout-01-%1.pdf").arg(n))).simplified();
        EXPECT_TRUE(text.contains(c.reportText)) << qPrintable(text);
        // No line was set low beforehand in this test, so all eight bits are high again, also
        // after a failed output.
        EXPECT_EQ(m_module.outputLatch(0), 0xFF);
    }
}

// Four runs of one checkout through the same progress file: input ended with one point recorded,
// killed with three, interrupted still with three, then finished with five. Each run depends on
// what the one before it left in the folder.
TEST_F(CheckoutCli, ResumesAfterKillAndPause)
{
    // Standard input closed while an answer is needed: paused after the first point.
    const Outcome closed = checkout(Operator{{}, {}, {}, {}, true});
    EXPECT_EQ(closed.exit, 6) << qPrintable(closed.err);
    EXPECT_TRUE(closed.out.contains("Standard input ended: pausing.")) << qPrintable(closed.out);
    QString error;
    std::optional<checkout::Record> saved = checkout::readRecordFile(path("checkout-01.progress.json"), &error);
    ASSERT_TRUE(saved) << qPrintable(error);
    EXPECT_EQ(saved->state, checkout::State::Paused);
    // Point 01 is checked by its loopback and needs no answer. The question for 02 meets the
    // closed input, so 02 is not recorded.
    EXPECT_EQ(saved->points.size(), 1u);
    EXPECT_EQ(m_module.outputLatch(0), 0xFF); // 02 was active when it paused

    // Killed once three points are recorded: nothing of it is lost.
    const Outcome killed = checkout(Operator{{}, {}, "[3/5]", {}, false});
    EXPECT_TRUE(killed.crashed);
    EXPECT_TRUE(killed.out.contains("Resuming the checkout started")) << qPrintable(killed.out);
    EXPECT_TRUE(killed.out.contains("1 points recorded")) << qPrintable(killed.out);
    saved = checkout::readRecordFile(path("checkout-01.progress.json"), &error);
    ASSERT_TRUE(saved) << qPrintable(error);
    // A killed program cannot mark its record as paused, so a record that still says Running must
    // be resumable too.
    EXPECT_EQ(saved->state, checkout::State::Running);
    // The run is killed at the line "[3/5]", and the third point is already in the file: a point
    // is saved before its result is printed.
    EXPECT_EQ(saved->points.size(), 3u);

    // Interrupted at the next input: paused, resumable, outputs as found.
    const Outcome interrupted = checkout(Operator{{}, {}, {}, "INPUT 22", false});
    // 130 is the shell's convention for a program ended by SIGINT: 128 plus signal number 2.
    EXPECT_EQ(interrupted.exit, 130) << qPrintable(interrupted.err);
    EXPECT_TRUE(interrupted.err.contains("Run the same command to resume")) << qPrintable(interrupted.err);
    saved = checkout::readRecordFile(path("checkout-01.progress.json"), &error);
    ASSERT_TRUE(saved) << qPrintable(error);
    EXPECT_EQ(saved->state, checkout::State::Paused);
    // Point 22 was being asked when the signal came. It has no result, so it is not recorded and
    // is asked again by the next run.
    EXPECT_EQ(saved->points.size(), 3u);

    const Outcome resumed = checkout({});
    EXPECT_EQ(resumed.exit, 0) << qPrintable(resumed.err) << qPrintable(resumed.out);
    EXPECT_FALSE(resumed.out.contains("OUTPUT 02")); // done before the kill
    EXPECT_TRUE(resumed.out.contains("INPUT 22"));
    // Number 1, since pausing and resuming do not start a new checkout.
    const QJsonObject e = evidence(1);
    EXPECT_EQ(results(e), (QStringList{"01 pass", "02 pass", "21 pass", "22 pass", "23 pass"}));
    EXPECT_EQ(m_module.outputLatch(0), 0xFF);
}

TEST_F(CheckoutCli, BadUsageIsRefusedBeforeTheModuleIsAsked)
{
    // SITE and DIR in the arguments stand for paths that are known only at run time; the loop
    // fills them in. The option --site is not touched, as the replacement is case-sensitive.
    struct Case {
        QStringList args;
        const char* err;
    };
    const Case cases[] = {
        {{"checkout", "--module", "01"}, "checkout needs --site FILE and --module ID"},
        {{"checkout", "--site", "SITE", "--module", "07"}, "the site file has no module 07"},
        {{"checkout", "--site", "SITE", "--module", "1x"}, "--module takes 01..32"},
        {{"checkout", "--site", "SITE", "--module", "01", "--paper", "a3"}, "--paper takes a4 or letter"},
        {{"checkout", "--site", "DIR/none.json", "--module", "01"}, "none.json"},
        {{"checkout", "--site", "SITE", "--module", "01", "--dir", "DIR/nothing"}, "is not a folder"},
    };
    for (const Case& c : cases) {
        QStringList args = c.args;
        for (QString& a : args)
            a.replace("SITE", sitePath()).replace("DIR", m_dir.path());
        QProcess p;
        // Several cases give no --dir, so the program is started in the temporary folder, where
        // the check at the end would find a progress file written to the working directory.
        p.setWorkingDirectory(m_dir.path());
        p.start(TELVORA_PATH, args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 2) << c.err;
        EXPECT_TRUE(QString(p.readAllStandardError()).contains(c.err)) << c.err;
    }
    EXPECT_FALSE(QFile::exists(path("checkout-01.progress.json")));
}

TEST_F(CheckoutCli, AWholeSiteInOneRunGoesOnPastAModuleThatCannotBeReached)
{
    // A second module on the same line that nobody answers for.
    QFile site(sitePath());
    ASSERT_TRUE(site.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray text = QByteArray(kSite).replace("PORT", m_server->slavePath().toUtf8());
    // The closing brackets of kSite, for the point, its lines, the module, the list and the
    // document, are opened up to add a second module. If the end of kSite is laid out differently,
    // nothing matches and the site silently keeps one module.
    text.replace("}}}]}", "}}}, {\"port\": \"" + m_server->slavePath().toUtf8() +
                              "\", \"id\": \"02\", \"name\": \"Cabinet B\", \"lines\": {"
                              "\"05\": {\"tag\": \"H-1\", \"text\": \"Horn\", \"direction\": \"output\"}}}]}");
    site.write(text);
    site.close();
    m_module.handleFrame("*01:4,05=00");
    m_target = {"--all"};
    const Outcome r = checkout({});
    // A module that is not reached makes the whole run fail, although module 01 passed every
    // point.
    EXPECT_EQ(r.exit, 1) << qPrintable(r.out) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("Module 02 not reached")) << qPrintable(r.err);
    EXPECT_TRUE(r.out.contains("Site report: " + path("checkout-site-1.pdf"))) << qPrintable(r.out);
    EXPECT_EQ(results(evidence(1)), (QStringList{"01 pass", "02 pass", "21 pass", "22 pass", "23 pass"}));
    const QString report = pdfText(path("checkout-site-1.pdf")).simplified();
    // The row "PASSED 5 0 0 0 checkout 1" is module 01 in the site's table: five points passed,
    // the other counts zero. The later phrases come from the module's own record, which the site
    // report includes.
    for (const char* expected :
         {"Site loop check record: Pump station 3", "NOT PASSED", "Cabinet A (module 01)", "PASSED 5 0 0 0 checkout 1",
          "Cabinet B (module 02)", "NOT REACHED", "Loop check record: Pump station 3", "P-101 RUN", "Sign-off",
          "Performed by", "A. Tester", "Page 1 of "})
        EXPECT_TRUE(report.contains(QLatin1String(expected))) << expected << "\n" << qPrintable(report);

    // Again: the checked module is taken as it is, the one not reached is tried again.
    const Outcome again = checkout({});
    EXPECT_EQ(again.exit, 1) << qPrintable(again.err);
    // In a run over the whole site a finished module is no error as it is for a single module: its
    // evidence is used again. So there is a second site report but no second evidence file for 01.
    EXPECT_TRUE(again.err.contains("Module 01: checked already (checkout-01-1.evidence.json)")) << qPrintable(again.err);
    EXPECT_TRUE(QFile::exists(path("checkout-site-2.pdf")));
    EXPECT_FALSE(QFile::exists(path("checkout-01-2.evidence.json")));
}

TEST_F(CheckoutCli, AReportOfAPausedCheckoutIsMarkedIncomplete)
{
    Operator op;
    // Stopping after two of five points leaves a progress file and no evidence file, the state
    // that the report has to show as incomplete.
    op.killAfter = "[2/5]";
    const Outcome killed = checkout(op);
    ASSERT_TRUE(killed.crashed || killed.exit != 0);
    const Outcome r = run({"checkout", "report", "--site", sitePath(), "--dir", m_dir.path()});
    // Exit code 0 says that the report was written, not that the site passed: the same report
    // reads NOT PASSED.
    ASSERT_EQ(r.exit, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.out.contains(path("checkout-site-report.pdf"))) << qPrintable(r.out);
    const QString report = pdfText(path("checkout-site-report.pdf")).simplified();
    for (const char* expected : {"NOT PASSED", "incomplete", "points not checked", "no result yet for", "P-101 RUN",
                                 "Evidence: not written yet"})
        EXPECT_TRUE(report.contains(QLatin1String(expected))) << expected << "\n" << qPrintable(report);

    // Usage: a report is of the whole site.
    EXPECT_EQ(run({"checkout", "report", "--site", sitePath(), "--module", "01"}).exit, 2);
    EXPECT_EQ(run({"checkout", "print", "--site", sitePath()}).exit, 2);
}

// In German the operator reads German prompts and results and gets a German report; the
// evidence keeps the English sentences and the module's data as they were read.
TEST_F(CheckoutCli, InGermanThePromptsAndTheReportAreGermanAndTheEvidenceIsNot)
{
    // Makes checkout() pass --lang de and look for the prompts AUSGANG and EINGANG.
    m_lang = "de";
    m_module.handleFrame("*01:4,05=00");
    Operator op;
    // Both the key and the verdict word stay English, as the program takes the same answers in
    // each language. What follows "fail" is the operator's note, kept in his own words.
    op.answers["OUTPUT 02"] = QString::fromUtf8("fail Ventil klemmt");
    const Outcome r = checkout(op);
    ASSERT_EQ(r.exit, 1) << qPrintable(r.out) << qPrintable(r.err);
    for (const char* text :
         {"Richtungen: wie in der Anlagendatei.", "START: go (los) oder abort (abbrechen)",
          "[1/5] 01 P-101 RUN: BESTANDEN - 21 P-101 FB folgte nach 1 Abfrage und kam nach",
          "[2/5] 02 V-7 OPEN: NICHT BESTANDEN - der Bediener: nicht bestanden (Ventil klemmt)",
          "Zusammenfassung: 4 bestanden, 1 nicht bestanden, 0 übersprungen, 0 Verdrahtungsfehler"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(text))) << text << "\n" << qPrintable(r.out);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("Nicht alle Punkte bestanden."))) << qPrintable(r.err);

    const QJsonObject e = evidence(1);
    EXPECT_EQ(results(e), (QStringList{"01 pass", "02 fail", "21 pass", "22 pass", "23 pass"}));
    const QJsonArray points = e["points"].toArray();
    ASSERT_EQ(points.size(), 5);
    EXPECT_EQ(points[0]["expected"].toString(), "21 P-101 FB goes from 1 to 0 within 2 polls and back");
    EXPECT_TRUE(
        points[0]["observed"].toString().startsWith("21 P-101 FB followed in 1 poll and came back in"));
    // The evidence keeps the verdict and the note in separate fields; the German output joins them
    // as "nicht bestanden (Ventil klemmt)".
    EXPECT_EQ(points[1]["observed"].toString(), "the operator: fail");
    EXPECT_EQ(points[1]["note"].toString(), QString::fromUtf8("Ventil klemmt"));
    EXPECT_EQ(points[1]["observations"][0]["action"].toString(), "read the inputs");

    const QString report = pdfText(path("checkout-01-1.pdf")).simplified();
    for (const char* text :
         {"Protokoll der Schleifenprüfung: Pump station 3", "NICHT BESTANDEN: 1 nicht bestanden.",
          "Anlage Pump station 3", "Modul Cabinet A (Modul 01)", "Standort Room 1.12",
          "Inbetriebnahmeprüfung Inbetriebnahmeprüfung 1, abgeschlossen", "Punkte", "Erwartet", "Beobachtet",
          "Pump 101 run command", "P-101 RUN", "der Bediener: nicht bestanden", "Ventil klemmt", "Abnahme",
          "Durchgeführt von", "Unterschrift", "Name A. Tester", "Seite 1 von", "checkout-01-1.evidence.json"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(text))) << text << "\n" << qPrintable(report);
    // The module's name for itself is data and appears in the German report just as it was read.
    EXPECT_TRUE(report.contains(sim::Module::biosName())) << qPrintable(report);
    // Looks for English left in the report, including "the operator" from the kept sentences,
    // which the report must translate although the evidence holds them in English.
    for (const char* english : {"Loop check record", "Sign-off", "Expected", "the operator"})
        EXPECT_FALSE(report.contains(QLatin1String(english))) << english << "\n" << qPrintable(report);
}
