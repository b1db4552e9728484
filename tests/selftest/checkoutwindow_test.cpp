// The site file on the monitor and the checkout window, against the simulated module on a
// pseudo-terminal.
#include "checkout/phrases.h"
#include "checkout/report.h"
#include "i18n/language.h"
#include "port/portfactory.h"
#include "port/systemserialport.h"
#include "selftest/checkoutwindow.h"
#include "selftest/form.h"
#include "selftest/mainform.h"
#include "selftest/sitenames.h"
#include "sim/module.h"
#include "sim/ptyserver.h"
#include "tests/support/waitfor.h"
#include "traffic/traffic.h"
#include "widgets/ledshape.h"
#include "widgets/windowparts.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::selftest;
using telvora::testing::waitFor;

namespace {

// Drives the monitor form and the checkout window against a simulated module behind a
// pseudo-terminal, so a click travels through a real serial port and comes back as a module reply.
// The fixture owns the module, its server and a temporary folder; the tests write a site file
// there, load it and work the widgets. Results are read from three sides: the module's output
// latch, the text and colour of the widgets, and the files left in the folder. The window moves on
// while events are processed, so the tests wait for a prompt, a row or an enabled button before
// they go on.
const char* const kSite = R"({"format": "telvora-site", "version": 1, "site": "Pump station 3",
 "modules": [{"port": "PORT", "id": "01", "name": "Cabinet A", "lines": {
   "01": {"tag": "P-101 RUN", "text": "Pump 101 run command", "direction": "output", "loopback": "21"},
   "02": {"tag": "V-7 OPEN", "direction": "output"},
   "21": {"tag": "P-101 FB", "direction": "input", "normal": 1},
   "22": {"tag": "P-102 FB", "direction": "DIR22"}}}]})";

class SiteOnMonitor : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests use m_server and m_dir
    // without checking them again.
    void SetUp() override
    {
        m_server = std::make_unique<sim::PtyServer>(m_module);
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << qPrintable(error);
        ASSERT_TRUE(m_dir.isValid());
        m_module.setLoopback(1, 21);
    }

    QString writeSite(const char* direction22)
    {
        QFile f(m_dir.filePath("site.json"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The replacement is case-sensitive, so PORT is filled in while the "port" key stays as it
        // is. It works on a copy, and kSite keeps its placeholders for the next test.
        f.write(QByteArray(kSite).replace("PORT", m_server->slavePath().toUtf8()).replace("DIR22", direction22));
        return f.fileName();
    }

    /// A checkout window on the site's first module, with short waits, shown.
    std::unique_ptr<CheckoutWindow> checkoutWindow(const site::Site& site, traffic::Recorder& recorder,
                                                   bool wholeSite = false)
    {
        const site::Module& first = site.modules[0];
        // The window gets a bare pointer to the recorder, so callers declare the recorder first
        // and it outlives the window.
        auto window = std::make_unique<CheckoutWindow>(site, first, first.port, first.rate, &recorder,
                                                       [] { return makeSerialPort(); }, m_dir.path());
        // The options are set before the window is shown and before Start can be clicked, so the
        // whole checkout runs with the short waits.
        checkout::Options options;
        options.replyMs = 300;
        options.pollMs = 15;
        options.inputWaitMs = 3000;
        window->setOptions(options);
        if (wholeSite)
            window->checkWholeSite();
        window->show();
        return window;
    }

    // A failed ASSERT leaves only this helper and the test goes on; the prompt is printed because
    // it tells at which step the window stands when a button is disabled.
    static void click(CheckoutWindow& window, const char* name)
    {
        auto* b = window.findChild<QPushButton*>(name);
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled()) << name << ": " << qPrintable(window.promptText());
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Only the start of the prompt is compared, so the rest of its wording may change. The answer
    // is false if the text has not come up within 5 seconds.
    static bool promptStarts(const CheckoutWindow& window, const QString& text)
    {
        return waitFor([&] { return window.promptText().startsWith(text); }, 5000);
    }

    // Members are destroyed in reverse order, so the server goes before the module it works on.
    sim::Module m_module;
    std::unique_ptr<sim::PtyServer> m_server;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SiteOnMonitor, TagsNameTheLinesAndADifferentDirectionIsMarked)
{
    TMainForm form(std::make_unique<SystemSerialPort>(), MonitorIntervals{50, 1500, 1500});
    form.monitor().setErrorBox([](const QString&) {});
    // Adds the pseudo-terminal to the ports found; without it the lookup by path below would give
    // -1 and select no port.
    form.monitor().setPortDiscovery([this](QStringList& list) { list << m_server->slavePath(); });
    form.show();
    SiteNames names(form, form.monitor());
    QString error;
    ASSERT_TRUE(names.load(writeSite("output"), &error)) << qPrintable(error);
    // Named before Open; nothing is marked while the directions are unknown.
    auto* led1 = form.findChild<QWidget*>(ledName(1));
    auto* out1 = form.findChild<QPushButton*>(outName(1));
    ASSERT_TRUE(led1 && out1);
    EXPECT_EQ(led1->toolTip(), "P-101 RUN: Pump 101 run command (output)");
    EXPECT_EQ(out1->accessibleName(), "Line 01 P-101 RUN");
    EXPECT_EQ(led1->accessibleName(), "LED 01 P-101 RUN");
    EXPECT_EQ(form.findChild<QWidget*>(ledName(3))->toolTip(), "");
    EXPECT_TRUE(form.windowTitle().endsWith(" - Cabinet A (01)")) << qPrintable(form.windowTitle());
    EXPECT_TRUE(names.differing().isEmpty());

    auto* port = form.findChild<widgets::PortComboBox*>("ComboPort");
    port->showPopup();
    port->hidePopup();
    port->setCurrentIndex(port->findText(m_server->slavePath()));
    form.findChild<QComboBox*>("ComboBaud")->setCurrentIndex(3);
    QTest::mouseClick(form.findChild<QPushButton*>("OpenPort"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !names.differing().isEmpty(); }, 5000));
    EXPECT_EQ(names.differing(), QList<int>{22}); // an input on the module
    auto* out22 = form.findChild<QPushButton*>(outName(22));
    EXPECT_FALSE(out22->styleSheet().isEmpty());
    EXPECT_TRUE(out22->toolTip().contains("Differs from the site file: an input on the module"))
        << qPrintable(out22->toolTip());
    EXPECT_TRUE(out1->styleSheet().isEmpty());

    // The traffic's words name the line switched.
    QTest::mouseClick(out1, Qt::LeftButton);
    const traffic::Recorder& recorder = form.monitor().recorder();
    // Polls are recorded too, so the place of the switching frame is not known and the whole
    // recording is searched again on each try.
    ASSERT_TRUE(waitFor([&] {
        for (qsizetype i = 0; i < recorder.size(); ++i) {
            if (recorder.at(i).text.startsWith("*01:E4,01=") && recorder.at(i).decoded.endsWith("(P-101 RUN)"))
                return true;
        }
        return false;
    }));

    // A bad site file changes nothing shown.
    QFile bad(m_dir.filePath("bad.json"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{}");
    bad.close();
    // The empty object has no "format", so load fails and fills in the error; the names from the
    // first load must still be there afterwards.
    EXPECT_FALSE(names.load(bad.fileName(), &error));
    EXPECT_TRUE(error.contains("format: missing")) << qPrintable(error);
    EXPECT_EQ(out1->accessibleName(), "Line 01 P-101 RUN");
}

TEST_F(SiteOnMonitor, TheCheckoutWindowRunsTheWholeCheckout)
{
    QString error;
    const std::optional<site::Site> site = site::readSiteFile(writeSite("input"), &error);
    ASSERT_TRUE(site) << qPrintable(error);
    traffic::Recorder recorder;
    const auto window = checkoutWindow(*site, recorder);
    // The qualified name is needed: inside its own initializer a bare click would mean the lambda
    // being defined, not the fixture's helper.
    const auto click = [&](const char* name) { SiteOnMonitor::click(*window, name); };
    const auto promptStarts = [&](const QString& text) { return SiteOnMonitor::promptStarts(*window, text); };
    window->findChild<QComboBox*>("paperCombo")->setCurrentIndex(1);
    window->findChild<QLineEdit*>("operatorEdit")->setText("K. Schulz");
    // Start is needed twice. The first click reads the module and compares its directions with the
    // site file; no point is switched until the second.
    click("startButton");
    ASSERT_TRUE(promptStarts("Start switches the first point.")) << qPrintable(window->promptText());
    EXPECT_TRUE(window->findChild<QLabel*>("moduleText")->text().contains("Directions as in the site file."));
    click("startButton");
    ASSERT_TRUE(promptStarts("Output 02 V-7 OPEN is at 0")) << qPrintable(window->promptText());
    EXPECT_FALSE(window->findChild<QPushButton*>("startButton")->isEnabled());
    EXPECT_EQ(m_module.outputLatch(0), 0xFD);
    // The note must be typed before Pass, which records it with the point; it turns up in the last
    // column checked below.
    window->findChild<QLineEdit*>("noteEdit")->setText("opens slowly");
    click("passButton");
    ASSERT_TRUE(promptStarts("Actuate the field device of input 22 P-102 FB")) << qPrintable(window->promptText());
    EXPECT_FALSE(window->findChild<QPushButton*>("passButton")->isEnabled()); // an input passes when seen
    m_module.setInputLevel(22, false);
    // The input goes low at once and high again after 200 ms, about 13 polls of 15 ms, so the
    // window can see both changes. The timer fires during the wait that follows.
    QTimer::singleShot(200, [this] { m_module.setInputLevel(22, true); });
    ASSERT_TRUE(promptStarts("The checkout is finished.")) << qPrintable(window->promptText());
    // Four lines give four points: 02 by the Pass button, 22 by its change of level, and 01 and 21
    // without a click.
    EXPECT_TRUE(window->resultText().contains("4 passed, 0 failed, 0 skipped, 0 wiring faults"))
        << qPrintable(window->resultText());
    EXPECT_EQ(m_module.outputLatch(0), 0xFF);
    QTableWidget* table = window->table();
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->item(1, 1)->text(), "V-7 OPEN");
    EXPECT_EQ(table->item(1, 5)->text(), "PASS");
    EXPECT_EQ(table->item(1, 6)->text(), "opens slowly");
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(table->item(row, 5)->foreground().color(), QColor(0x1a, 0x7f, 0x37)) << "a pass is green, row " << row;
    // The next checkout starts with the operator of this one.
    const auto next = std::make_unique<CheckoutWindow>(*site, site->modules[0], m_server->slavePath(), 9600,
                                                       &recorder, [] { return makeSerialPort(); }, m_dir.path());
    // Nothing was typed into this second window, so the name has to come from somewhere outside
    // the first window object.
    EXPECT_EQ(next->findChild<QLineEdit*>("operatorEdit")->text(), "K. Schulz");
    EXPECT_TRUE(QFile::exists(m_dir.filePath("checkout-01-1.evidence.json")));
    EXPECT_TRUE(QFile::exists(m_dir.filePath("checkout-01-1.pdf")));
    // The finished one is kept: Start offers a new one.
    ASSERT_TRUE(waitFor([&] { return window->resultText().contains("not resumed (it is finished)"); }))
        << qPrintable(window->resultText());
    EXPECT_TRUE(window->findChild<QPushButton*>("startButton")->isEnabled());
}

TEST_F(SiteOnMonitor, TheWindowShowsTheRecordInTheReadersLanguageWhileTheEvidenceKeepsEnglish)
{
    QString error;
    const std::optional<site::Site> site = site::readSiteFile(writeSite("input"), &error);
    ASSERT_TRUE(site) << qPrintable(error);
    ASSERT_TRUE(i18n::useLanguage(QStringLiteral("de")));
    // Puts English back when the scope ends, also when an ASSERT returns early; otherwise later
    // tests in the same process would compare English text with German. It is declared before the
    // window, so the window is destroyed first.
    const struct English {
        ~English() { i18n::useLanguage(QStringLiteral("en")); }
    } english;
    traffic::Recorder recorder;
    const auto window = checkoutWindow(*site, recorder);
    // Waits on the button instead of the prompt, whose wording depends on the language in use.
    const auto enabled = [&](const char* name) {
        return waitFor([&] { return window->findChild<QPushButton*>(name)->isEnabled(); }, 5000);
    };
    window->findChild<QLineEdit*>("operatorEdit")->setText("K. Schulz");
    click(*window, "startButton");
    ASSERT_TRUE(promptStarts(*window, CheckoutWindow::tr("Start switches the first point."))) << qPrintable(window->promptText());
    click(*window, "startButton");
    ASSERT_TRUE(enabled("failButton")) << qPrintable(window->promptText());
    click(*window, "failButton");
    // The second row shows that the failed verdict on output 02 is recorded. Without this wait,
    // Skip could still be enabled for that same point and the click would land on it.
    ASSERT_TRUE(waitFor([&] { return window->table()->rowCount() >= 2; }, 5000));
    ASSERT_TRUE(enabled("skipButton")) << qPrintable(window->promptText());
    click(*window, "skipButton");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(m_dir.filePath("checkout-01-1.evidence.json")); }, 5000));
    // The file may exist before the window is done with it, so it is read only after Start is
    // enabled again.
    ASSERT_TRUE(waitFor([&] { return window->findChild<QPushButton*>("startButton")->isEnabled(); }, 5000));

    QFile evidence(m_dir.filePath("checkout-01-1.evidence.json"));
    ASSERT_TRUE(evidence.open(QIODevice::ReadOnly));
    const QJsonArray points = QJsonDocument::fromJson(evidence.readAll()).object().value("points").toArray();
    QTableWidget* table = window->table();
    ASSERT_EQ(table->rowCount(), points.size());
    int translated = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QJsonObject point = points[row].toObject();
        // Column 3 shows what was expected and column 4 what was observed. Row and point share an
        // index, so each cell is compared with its own record put through checkout::shown.
        for (const auto& [column, key] : {std::pair{3, "expected"}, std::pair{4, "observed"}}) {
            const QString recorded = point.value(QLatin1String(key)).toString();
            EXPECT_EQ(table->item(row, column)->text(), checkout::shown(recorded)) << row << ' ' << key;
            // Adds 1 for each cell that differs from the record. The comparison above would also
            // hold if shown returned its input unchanged, so the count has to end above zero.
            translated += table->item(row, column)->text() != recorded;
        }
    }
    EXPECT_GT(translated, 0) << "the window shows the record's sentences in German";
    EXPECT_EQ(points[1].toObject().value("result").toString(), "fail") << "the evidence keeps its words";
    EXPECT_EQ(table->item(1, 5)->text(), checkout::verdictText(checkout::Verdict::Fail));
    // Guards the line before it in the same way: verdictText must really give a translated word.
    EXPECT_NE(table->item(1, 5)->text(), "FAIL");
}

TEST_F(SiteOnMonitor, TheCheckoutWindowTakesAWholeSiteAndGoesOnPastAModuleNotReached)
{
    // A second module on the same line that nobody answers for.
    QFile f(m_dir.filePath("site.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray text = QByteArray(kSite).replace("PORT", m_server->slavePath().toUtf8()).replace("DIR22", "input");
    text.replace("}}}]}", "}}}, {\"port\": \"" + m_server->slavePath().toUtf8() +
                              "\", \"id\": \"02\", \"name\": \"Cabinet B\", \"lines\": {"
                              "\"05\": {\"tag\": \"H-2\", \"direction\": \"output\"}}}]}");
    f.write(text);
    f.close();
    QString error;
    const std::optional<site::Site> site = site::readSiteFile(f.fileName(), &error);
    ASSERT_TRUE(site) << qPrintable(error);
    traffic::Recorder recorder;
    const auto window = checkoutWindow(*site, recorder, true);
    const auto click = [&](const char* name) { SiteOnMonitor::click(*window, name); };
    const auto promptStarts = [&](const QString& text) { return SiteOnMonitor::promptStarts(*window, text); };
    EXPECT_TRUE(window->windowTitle().contains("module 1 of 2")) << qPrintable(window->windowTitle());
    click("startButton");
    ASSERT_TRUE(promptStarts("Start switches the first point.")) << qPrintable(window->promptText());
    click("startButton");
    ASSERT_TRUE(promptStarts("Output 02 V-7 OPEN is at 0")) << qPrintable(window->promptText());
    click("passButton");
    ASSERT_TRUE(promptStarts("Actuate the field device of input 22 P-102 FB")) << qPrintable(window->promptText());
    m_module.setInputLevel(22, false);
    QTimer::singleShot(200, [this] { m_module.setInputLevel(22, true); });
    // The first module is written, the second comes up and is not reached.
    ASSERT_TRUE(waitFor([&] { return window->windowTitle().contains("module 2 of 2"); }, 5000))
        << qPrintable(window->promptText());
    EXPECT_TRUE(QFile::exists(m_dir.filePath("checkout-01-1.pdf")));
    // One Start is enough this time. Module 02 never answers, so there is no point to switch and
    // the window goes straight on to the site report.
    click("startButton");
    ASSERT_TRUE(promptStarts("The site's checkout is over.")) << qPrintable(window->promptText());
    EXPECT_TRUE(window->resultText().startsWith("Site report: ")) << qPrintable(window->resultText());
    EXPECT_TRUE(QFile::exists(m_dir.filePath("checkout-site-1.pdf")));
    // After a single module Start offers a new checkout; after the whole site it stays disabled.
    EXPECT_FALSE(window->findChild<QPushButton*>("startButton")->isEnabled());
}
