// Both windows and their dialogs in every language, built as the programs build them: every
// text fits its control, every text outside the fixed window areas is translated, and every
// text inside them stays as it is in English. Also Help > Language and the start language.
#include "files/sitefile.h"
#include "i18n/language.h"
#include "selftest/checkoutwindow.h"
#include "selftest/mainform.h"
#include "selftest/programmenus.h"
#include "selftest/scandialog.h"
#include "selftest/sitenames.h"
#include "selftest/startup.h"
#include "setup/filemenu.h"
#include "setup/mainform.h"
#include "setup/programmenus.h"
#include "setup/startup.h"
#include "tests/support/configdir.h"
#include "tests/support/fakeserialport.h"
#include "traffic/traffic.h"
#include "widgets/aboutbox.h"
#include "widgets/linesettingsdialog.h"
#include "widgets/linkstatusbar.h"
#include "widgets/networkportdialog.h"
#include "widgets/programwindow.h"
#include "windowcore/commandline.h"
#include "windowcore/settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace telvora;
using telvora::testing::FakeSerialPort;

namespace {

// English has to stay first: the export test stores the English bytes on its first pass and
// compares the later languages with them.
const QStringList kLanguages{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("zh_CN")};

/// The texts that read the same in a translation: names, units and words the glossary keeps.
bool sameInTranslation(const QString& language, const QString& english)
{
    // Tested after the placeholders are taken out, so "%p%" shrinks to "%" and "%1: %2" to ": ",
    // and neither counts as words. A unit after a placeholder, as in "%1 ms", still has letters
    // and does not match.
    static const QRegularExpression noWords(QStringLiteral("^[^A-Za-z]*$"));
    // Anchored at both ends: "sim0" and "/dev/ttyS1" match as a whole, while a sentence that
    // merely mentions a port does not and has to be translated.
    static const QRegularExpression portName(QStringLiteral("^(sim\\d+|tty\\w+|/dev/\\S+)$"));
    static const QRegularExpression placeholder(QStringLiteral("%[a-z0-9]"));
    if (noWords.match(QString(english).remove(placeholder)).hasMatch() || portName.match(english).hasMatch())
        return true;
    // Names of languages, paper sizes and formats are names in every language.
    static const QStringList everywhere{QStringLiteral("English"), QStringLiteral("Deutsch"),
                                        QStringLiteral("A4"), QStringLiteral("Letter")};
    if (everywhere.contains(english))
        return true;
    // German keeps these words (i18n/glossary.md: port, frame, echo).
    static const QStringList german{
        QStringLiteral("&Port"), QStringLiteral("Port:"),    QStringLiteral("Host:"),
        QStringLiteral("Frame"), QStringLiteral("&Frames"),  QStringLiteral("&Echo:"),
        QStringLiteral("Start"), QStringLiteral("&Start"),   QStringLiteral("Version"),
        QStringLiteral("Text"),  QStringLiteral("Register"), QStringLiteral("OK")};
    // The whole text is compared, with its mnemonic and colon: "&Port" and "Port:" are exempt by
    // separate entries. The list counts for German alone, so in Chinese the same words must differ
    // from English.
    return language == QLatin1String("de") && german.contains(english);
}

/// One text a person reads, where it is and whether it fits.
struct Shown {
    QString text;
    bool fixedArea = false; ///< inside a window's fixed form: stays English
    QString tooWide;        ///< why it does not fit its control; empty when it does
};
using Texts = std::map<QString, Shown>;

/// Walks windows and menus and keys each text by where it stands, the same in every language.
class Walker {
public:
    // Keeps a reference to the caller's map, which must outlive the walker. All walks of one
    // language add to the same map, so each needs a name of its own: a key used twice keeps only
    // the later text.
    explicit Walker(Texts& texts) : m_texts(texts) {}

    void walkWindow(QWidget* window, const QString& name, const QWidget* fixedArea)
    {
        // The window must have been shown before, as walk() passes over whatever is not visible.
        QTest::qWait(0); // layouts and deferred sizes settle
        // Remembered for the whole walk. With null no text counts as fixed, and all of the
        // window's texts are expected to be translated.
        m_fixed = fixedArea;
        walk(window, name);
    }

    void walkMenu(const QMenu* menu, const QString& name)
    {
        add(name + QStringLiteral("/title"), menu->title(), false);
        // Keys use the action's object name, or its place in the menu when it has none. Separators
        // are skipped but still counted, so with the first action at 0 and a separator at 1 the
        // next unnamed action is 2. This matches between languages as long as the menu is built in
        // the same order.
        const QList<QAction*> actions = menu->actions();
        for (int i = 0; i < actions.size(); ++i) {
            const QAction* a = actions[i];
            if (a->isSeparator())
                continue;
            const QString key = QStringLiteral("%1/%2").arg(
                name, a->objectName().isEmpty() ? QString::number(i) : a->objectName());
            // A submenu's title is added by the call for the submenu itself, so its text is not
            // added a second time here. The status tip belongs to the action and is taken in both
            // cases.
            if (a->menu())
                walkMenu(a->menu(), key);
            else
                add(key, a->text(), false);
            add(key + QStringLiteral("/statusTip"), a->statusTip(), false);
        }
    }

private:
    void walk(QWidget* w, const QString& key)
    {
        // A hidden widget ends the walk of its whole branch: nobody reads its texts, and its
        // layout may not have given it a real width yet.
        if (!w->isVisible())
            return;
        // True for the form itself and everything below it, but not for the window around it,
        // whose menus and status bar are to be translated.
        const bool fixed = m_fixed && (w == m_fixed || m_fixed->isAncestorOf(w));
        // The class name is in the key so that a failure message tells what kind of control it is
        // about.
        const QString what = QStringLiteral("%1 (%2)").arg(key, QLatin1String(w->metaObject()->className()));
        // A program's window carries its form's caption.
        if (w->isWindow())
            add(what + QStringLiteral("/title"), w->windowTitle(),
                fixed || (m_fixed && w->isAncestorOf(m_fixed)));
        add(what + QStringLiteral("/toolTip"), w->toolTip(), fixed);
        // The order of these casts matters: a QPushButton is also a QAbstractButton and must be
        // caught before the general branch, which trusts the size hint. A widget of no listed kind
        // adds only its tool tip, and its children are still walked.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A wrapped label takes as many lines as it needs.
            add(what, label->text(), fixed,
                !label->wordWrap() && label->sizeHint().width() > label->width() ? widths(label) : QString());
        } else if (auto* push = qobject_cast<QPushButton*>(w)) {
            // Its size hint has a least width whatever the text: the text against the room
            // inside the frame.
            const int frame = push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, push);
            // The & marks the mnemonic and is not drawn, so it is left out of the width. A text of
            // 60 px with a 16 px icon needs 60 + 16 + 4 = 80 px; a button 90 px wide with a frame
            // of 2 px has 86, so it fits.
            const int needs =
                push->fontMetrics().horizontalAdvance(QString(push->text()).remove(QLatin1Char('&'))) +
                (push->icon().isNull() ? 0 : push->iconSize().width() + 4);
            add(what, push->text(), fixed,
                needs > push->width() - 2 * frame
                    ? QStringLiteral("needs %1 px, has %2").arg(needs).arg(push->width() - 2 * frame)
                    : QString());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // Check boxes, radio buttons and tool buttons end up here; their size hint grows with
            // the text and can be compared directly.
            add(what, button->text(), fixed,
                button->sizeHint().width() > button->width() ? widths(button) : QString());
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            // The least size of a group box takes in its title, so a title longer than the box
            // shows up here.
            add(what, box->title(), fixed,
                box->minimumSizeHint().width() > box->width() ? widths(box) : QString());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // The port lists cut long names in the middle on purpose; the others fit their items.
            const bool elides = combo->inherits("telvora::widgets::PortComboBox");
            // Every item is taken, not just the current one, since a person sees them all when the
            // list drops down.
            for (int i = 0; i < combo->count(); ++i)
                add(QStringLiteral("%1/item%2").arg(what).arg(i), combo->itemText(i), fixed);
            // This entry exists only where the box is too narrow. Besides its own failure it can
            // therefore make the number of texts differ from the English one.
            if (!elides && combo->sizeHint().width() > combo->width())
                add(what + QStringLiteral("/width"), combo->currentText(), fixed, widths(combo));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // The typed content is data and is left out; only the hint shown in an empty field is
            // the program's own text.
            add(what + QStringLiteral("/placeholder"), edit->placeholderText(), fixed);
        } else if (auto* progress = qobject_cast<QProgressBar*>(w)) {
            add(what + QStringLiteral("/format"), progress->format(), fixed);
        } else if (auto* header = qobject_cast<QHeaderView*>(w);
                   header && header->orientation() == Qt::Horizontal) {
            // Header texts live in the model and not in child widgets, so they are asked for
            // section by section. Vertical headers are not read.
            for (int i = 0; i < header->count(); ++i) {
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                // A stretched last section takes whatever room is left, so its width says nothing
                // about its text and is not checked.
                const bool stretched = header->stretchLastSection() && i == header->count() - 1;
                // The text plus a margin on both sides: 52 px of text with margins of 4 px needs
                // 60 px, and a section of 58 px is reported.
                const int needs = header->fontMetrics().horizontalAdvance(text) +
                                  2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                add(QStringLiteral("%1/section%2").arg(what).arg(i), text, fixed,
                    !stretched && needs > header->sectionSize(i)
                        ? QStringLiteral("needs %1 px, has %2").arg(needs).arg(header->sectionSize(i))
                        : QString());
            }
        }
        // Stands apart from the chain above because it reads the menus and not a text of the
        // widget itself. A main window walked here must have at least one menu, as constLast()
        // needs a list that is not empty.
        if (auto* main = qobject_cast<QMainWindow*>(w)) {
            QMenuBar* bar = main->menuBar();
            const QList<QAction*> menus = bar->actions();
            // Every title on the one line of the bar: none pushed into an overflow menu.
            // and the window as wide as its form: a long title would widen it.
            const QRect last = bar->actionGeometry(menus.constLast());
            // With a fixed form the window may be no wider than that form; otherwise the bar is
            // measured against its own width.
            const int room = m_fixed ? m_fixed->width() : bar->width();
            // Looking at the last title is enough, as the titles run from left to right. A title
            // pushed into the overflow has an empty rectangle, which is why that counts as too
            // wide as well.
            add(what + QStringLiteral("/menuBar"), menus.constLast()->text(), false,
                last.right() >= bar->width() || last.isEmpty() || main->width() > room
                    ? QStringLiteral("menu bar needs %1 px, has %2").arg(bar->sizeHint().width()).arg(room)
                    : QString());
            // Each entry of the bar must carry a menu. Its object name goes into the key, since
            // the title changes with the language.
            for (const QAction* m : menus)
                walkMenu(m->menu(), QStringLiteral("%1/menu:%2").arg(key, m->menu()->objectName()));
        }
        // Children by class and place among their like: the same key in every language.
        std::map<QString, int> seen;
        for (QObject* child : w->children()) {
            auto* cw = qobject_cast<QWidget*>(child);
            // Child windows such as pop-up menus are passed over, because menus are read through
            // walkMenu(). Dialogs are still followed, provided they are visible.
            if (!cw || (cw->isWindow() && !cw->inherits("QDialog")))
                continue;
            const QString cls = QLatin1String(cw->metaObject()->className());
            // Only unnamed children are counted, separately for each class and from 0: two unnamed
            // labels become "QLabel#0" and "QLabel#1", and a named one between them does not shift
            // the numbers.
            const QString name = cw->objectName().isEmpty()
                                     ? QStringLiteral("%1#%2").arg(cls).arg(seen[cls]++)
                                     : cw->objectName();
            walk(cw, key + QLatin1Char('/') + name);
        }
    }

    static QString widths(const QWidget* w)
    {
        return QStringLiteral("needs %1 px, has %2").arg(w->sizeHint().width()).arg(w->width());
    }

    void add(const QString& key, const QString& text, bool fixed, const QString& tooWide = {})
    {
        // Empty texts are dropped, so a translation that comes out empty is missing from the map
        // and shows up as a difference in size. An empty text with a width complaint is kept, or
        // the complaint would be lost.
        if (!text.isEmpty() || !tooWide.isEmpty())
            m_texts[key] = {text, fixed, tooWide};
    }

    Texts& m_texts;
    const QWidget* m_fixed = nullptr;
};

const char* const kSite = R"({"format": "telvora-site", "version": 1, "site": "Pump station 3",
 "modules": [{"port": "sim0", "id": "01", "name": "Cabinet A", "lines": {
   "01": {"tag": "P-101 RUN", "text": "Pump 101 run command", "direction": "output", "loopback": "21"},
   "21": {"tag": "P-101 FB", "direction": "input", "normal": 1}}}]})";

/// The font the language is read in, from the system's fonts: widths are real widths.
QFont fontFor(const QString& language)
{
    // Qt puts another font in place of a missing family without an error, so the first test makes
    // sure that both are installed before any width is judged.
    QFont font(language == QLatin1String("zh_CN") ? QStringLiteral("WenQuanYi Micro Hei")
                                                  : QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    return font;
}

/// Both windows with every menu and dialog in `language`, walked.
Texts textsIn(const QString& language)
{
    // Language and font are set before a window is built, as both shape the texts and sizes it
    // starts with. EXPECT is used throughout this function because ASSERT can only return from a
    // void function.
    EXPECT_TRUE(i18n::useLanguage(language));
    QApplication::setFont(fontFor(language));
    Texts texts;
    Walker walker(texts);

    // Nothing remembered from the previous language's pass or from another test may change what
    // the windows show.
    telvora::testing::forgetSettings(selftest::kProgramName);
    telvora::testing::forgetSettings(setup::kProgramName);
    QApplication::setApplicationName(selftest::kProgramName);
    QApplication::setApplicationDisplayName(QStringLiteral("Demo Selftest"));
    {
        ProgramSettings settings(selftest::kProgramName);
        LineChoices lines(settings, {});
        auto* form = new selftest::TMainForm(std::make_unique<FakeSerialPort>());
        // Without this the list could show the ports of the machine running the test. "sim0" is a
        // port name that sameInTranslation() lets through.
        form->monitor().setPortDiscovery(
            [](QStringList& list) { list = QStringList{QStringLiteral("sim0")}; });
        widgets::ProgramWindow window(form);
        selftest::SiteNames names(*form, form->monitor());
        selftest::addProgramCommands(window, *form, settings, lines, names,
                                     [] { return std::make_unique<FakeSerialPort>(); });
        window.show();
        // The form keeps this size in every language; a long translation must not stretch it.
        EXPECT_EQ(form->size(), QSize(566, 350)) << qPrintable(language);
        walker.walkWindow(&window, QStringLiteral("selftest"), form);

        // The status bar's line as it reads while a module answers.
        const QString health = widgets::LinkStatusBar::healthText({1234, 12, 40, 1234, 27060});
        // The walk above ran without a module answering, so this text is measured by hand against
        // the room its label has.
        const QWidget* line = window.findChild<QWidget*>(QStringLiteral("linkHealth"));
        const int needs = line->fontMetrics().horizontalAdvance(health);
        // Put straight into the map under a key of its own. It is not marked as fixed, so it has
        // to differ from English like the other status bar texts.
        texts[QStringLiteral("selftest/linkHealth")] = {
            health, false,
            needs > line->width() ? QStringLiteral("needs %1 px, has %2").arg(needs).arg(line->width())
                                  : QString()};

        window.showTraffic();
        walker.walkWindow(window.trafficWindow(), QStringLiteral("traffic"), nullptr);
        // Pausing can change the window's texts, so it is walked a second time. The other name
        // keeps the first set from being overwritten.
        window.trafficWindow()->setFollowing(false);
        walker.walkWindow(window.trafficWindow(), QStringLiteral("traffic-paused"), nullptr);

        selftest::ScanDialog scan([](QStringList& list) { list = QStringList{QStringLiteral("sim0")}; },
                                  QStringLiteral("sim0"), 9600,
                                  [] { return std::make_unique<FakeSerialPort>(); }, &window);
        // Shown without exec(), which would block here; the walk needs the dialog visible and the
        // function running.
        scan.show();
        walker.walkWindow(&scan, QStringLiteral("scan"), nullptr);

        widgets::NetworkPortDialog network(&window);
        network.show();
        walker.walkWindow(&network, QStringLiteral("network"), nullptr);

        // Once without a port and once with one. The port is part of the name, so the texts of
        // both dialogs are kept.
        for (const QString& port : {QString(), QStringLiteral("sim0")}) {
            widgets::LineSettingsDialog settingsDialog(port, {}, {}, &window);
            settingsDialog.show();
            walker.walkWindow(&settingsDialog, QStringLiteral("lineSettings-%1").arg(port), nullptr);
        }

        QTemporaryDir folder;
        QString error;
        const std::optional<site::Site> site = site::fromJson(kSite, &error);
        EXPECT_TRUE(site) << qPrintable(error);
        // Declared before the checkout window, which is handed a pointer to it, and so destroyed
        // after it.
        traffic::Recorder recorder;
        selftest::CheckoutWindow checkout(
            *site, site->modules[0], QStringLiteral("sim0"), 9600, &recorder,
            [] { return std::make_unique<FakeSerialPort>(); }, folder.path());
        checkout.show();
        walker.walkWindow(&checkout, QStringLiteral("checkout"), nullptr);

        // The call returns while the box is still open, so it can be walked and then closed before
        // its parent window goes.
        QMessageBox* about = widgets::showAboutBox(&window);
        walker.walkWindow(about, QStringLiteral("about"), nullptr);
        about->close();
    }
    QApplication::setApplicationName(setup::kProgramName);
    QApplication::setApplicationDisplayName(QString());
    {
        ProgramSettings settings(setup::kProgramName);
        LineChoices lines(settings, {});
        auto* form = new setup::TMainForm(std::make_unique<FakeSerialPort>());
        widgets::ProgramWindow window(form);
        setup::addProgramCommands(window, *form, settings, lines);
        window.show();
        // The setup form has a size of its own, held in every language just like the other one.
        EXPECT_EQ(form->size(), QSize(714, 350)) << qPrintable(language);
        walker.walkWindow(&window, QStringLiteral("setup"), form);

        // One differing register is enough to give the table a row to read.
        const std::vector<config::RegisterDifference> rows{
            {2, QStringLiteral("ID code"), QStringLiteral("01"), QStringLiteral("02"), true}};
        QDialog* compare = setup::showComparison(&window, QStringLiteral("cabinet-a.json"), rows);
        walker.walkWindow(compare, QStringLiteral("compare"), nullptr);
        // The table's words of its own; the register names and values are the module's.
        texts[QStringLiteral("compare/differs")] = {
            compare->findChild<QTableWidget*>(QStringLiteral("compareTable"))->item(0, 3)->text(), false, {}};
        compare->close();
    }
    return texts;
}

} // namespace

// Walks everything once per language, then compares key by key with the English map. Width is
// judged in every language, the wording only in the translations.
TEST(WindowsInEveryLanguage, TextsFitAreTranslatedAndTheFixedAreasStayEnglish)
{
    // Real fonts: the widths below are those a person sees.
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Liberation Sans")));
    // A substitute font would have other widths, and the results would say nothing, so the test
    // stops here.
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")));

    std::map<QString, Texts> all;
    for (const QString& language : kLanguages)
        all[language] = textsIn(language);
    // The language is set for the whole process; later tests start from English again.
    i18n::useLanguage(QStringLiteral("en"));
    const Texts& english = all[QStringLiteral("en")];
    // Guards against a walk that finds next to nothing: with empty maps all comparisons below
    // would pass.
    ASSERT_GT(english.size(), 300u) << "the walk found the windows' texts";
    const auto fixedTexts =
        std::count_if(english.begin(), english.end(), [](const auto& t) { return t.second.fixedArea; });
    ASSERT_GT(fixedTexts, 100) << "and those of both fixed window areas";

    for (const QString& language : kLanguages) {
        const Texts& texts = all[language];
        // Equal numbers, together with each key being looked up in English below, mean that both
        // maps have the same keys. A text that is missing in a translation is found this way too.
        EXPECT_EQ(texts.size(), english.size())
            << qPrintable(language) << ": the same widgets in every language";
        for (const auto& [key, shown] : texts) {
            EXPECT_TRUE(shown.tooWide.isEmpty())
                << qPrintable(language) << ": " << qPrintable(key) << " \"" << qPrintable(shown.text)
                << "\" is wider than its control: " << qPrintable(shown.tooWide);
            // Placed after the width check, so that English texts have to fit as well.
            if (language == QLatin1String("en"))
                continue;
            const auto found = english.find(key);
            if (found == english.end()) {
                ADD_FAILURE() << qPrintable(language) << ": " << qPrintable(key) << " is not in English";
                continue;
            }
            const QString& source = found->second.text;
            // Inside the fixed area a translation is the error; outside it, a text equal to the
            // English one is.
            if (shown.fixedArea) {
                EXPECT_EQ(shown.text, source) << qPrintable(language) << ": " << qPrintable(key)
                                              << " lies in the fixed window area and keeps its English text";
            } else if (!sameInTranslation(language, source)) {
                // This shows only that the text differs from English, not that the translation is
                // a good one.
                EXPECT_NE(shown.text, source)
                    << qPrintable(language) << ": " << qPrintable(key) << " is not translated";
            }
        }
    }
}

// Follows one choice through its life: nothing stored, chosen in the menu, used at the next start,
// overruled on the command line, and forgotten again.
TEST(WindowsInEveryLanguage, HelpLanguageIsRememberedForTheNextStart)
{
    telvora::testing::forgetSettings(setup::kProgramName);
    const QStringList plain{setup::kProgramName};
    // An environment with this one variable and nothing else, so the checks that use it do not
    // depend on the locale of the machine.
    const QProcessEnvironment cLocale = [] {
        QProcessEnvironment e;
        e.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        return e;
    }();
    // With no stored choice and no --lang, the environment decides. The expected value is asked
    // for rather than written down, as it differs between machines.
    ASSERT_EQ(chooseStartLanguage(plain, setup::kProgramName), i18n::languageFromEnvironment());

    // A known starting point: the item texts and the check that the language has not switched yet
    // both count on English.
    i18n::useLanguage(QStringLiteral("en"));
    ProgramSettings settings(setup::kProgramName);
    LineChoices lines(settings, {});
    auto* form = new setup::TMainForm(std::make_unique<FakeSerialPort>());
    widgets::ProgramWindow window(form);
    setup::addProgramCommands(window, *form, settings, lines);
    QMenu* menu = window.languageMenu();
    ASSERT_TRUE(menu);
    QStringList items;
    // A star marks the checked item, so a single comparison covers the order, the texts and the
    // check mark.
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            items << QStringLiteral("%1%2").arg(a->isChecked() ? QStringLiteral("*") : QString(), a->text());
    EXPECT_EQ(items, QStringList({"*System default", "English", "Deutsch", "简体中文"}));

    // Found by object name, which is the language code after "language_" whatever the item says;
    // trigger() has the effect of a click.
    menu->findChild<QAction*>(QStringLiteral("language_zh_CN"))->trigger();
    EXPECT_TRUE(window.findChild<QMessageBox*>(QStringLiteral("languageChangedBox")))
        << "says when it takes effect";
    EXPECT_EQ(i18n::currentLanguage(), QStringLiteral("en")) << "not now: at the next start";
    // A new settings object reads what was really stored, not what the first one may still hold in
    // memory.
    EXPECT_EQ(ProgramSettings(setup::kProgramName).language(), QStringLiteral("zh_CN"));

    // The next start: the remembered choice over the locale, --lang over both.
    struct Case {
        QStringList arguments;
        const char* language;
    };
    // zh_CN is stored by now. Without an option it is used, while "--lang de" in two arguments and
    // "--lang=en" in one both overrule it.
    for (const Case& c : {Case{plain, "zh_CN"}, Case{plain + QStringList{"--lang", "de"}, "de"},
                          Case{plain + QStringList{"--lang=en"}, "en"}}) {
        EXPECT_EQ(chooseStartLanguage(c.arguments, setup::kProgramName), QLatin1String(c.language))
            << qPrintable(c.arguments.join(' '));
    }
    // Empty arguments, the stored zh_CN and LC_ALL=C go in together, so the result shows which of
    // the last two ranks higher.
    EXPECT_EQ(i18n::chooseLanguage({}, ProgramSettings(setup::kProgramName).language(), cLocale), "zh_CN")
        << "a choice in the menu wins over LC_ALL=C";

    // The menu of the next start shows the choice; System default forgets it.
    widgets::ProgramWindow next(new setup::TMainForm(std::make_unique<FakeSerialPort>()));
    // Binding the setting is enough to fill the language menu; the other program commands are not
    // needed here.
    next.bindLanguageSetting(settings);
    EXPECT_TRUE(next.languageMenu()->findChild<QAction*>(QStringLiteral("language_zh_CN"))->isChecked());
    next.languageMenu()->findChild<QAction*>(QStringLiteral("language_system"))->trigger();
    // An empty string stands for no choice, which hands the decision back to the environment.
    EXPECT_EQ(ProgramSettings(setup::kProgramName).language(), QString());
    EXPECT_EQ(i18n::chooseLanguage({}, ProgramSettings(setup::kProgramName).language(), cLocale), "en")
        << "LC_ALL=C is English when nothing was chosen";
}

TEST(WindowsInEveryLanguage, HelpAndErrorsOfBothProgramsInTheirLanguage)
{
    telvora::testing::forgetSettings(selftest::kProgramName);
    telvora::testing::forgetSettings(setup::kProgramName);
    struct Case {
        const char* language;
        const char* usage;    ///< the help's first word, Qt's own
        const char* selftest; ///< the monitor's description
        const char* setup;    ///< the setup tool's description
        const char* badRate;  ///< the monitor's error for --rate x
    };
    // Each entry is only a part of the expected message, so the remaining wording can change
    // without touching the test.
    const Case cases[] = {
        {"en", "Usage:", "Monitor of a TELVORA", "Setup of a TELVORA", "is not a positive whole bit rate"},
        {"de", "Aufruf:", "Monitor eines TELVORA", "Einrichtung eines TELVORA",
         "ist keine positive ganzzahlige Bitrate"},
        {"zh_CN", "用法：", "远程 I/O 模块监视程序", "远程 I/O 模块配置程序", "不是正整数波特率"},
    };
    for (const Case& c : cases) {
        // Adds the language to every failure message of this pass.
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(i18n::useLanguage(QLatin1String(c.language)));
        // The program name comes first, as in argv. The parser returns the message and exit status
        // instead of printing and ending, so both can be checked here.
        const CommandLine monitorHelp = selftest::parseCommandLine({selftest::kProgramName, "--help"});
        const CommandLine setupHelp = setup::parseCommandLine({setup::kProgramName, "--help"});
        EXPECT_EQ(monitorHelp.exitStatus, 0);
        // The expected texts are UTF-8 with Chinese among them; read as Latin-1 they would never
        // match.
        EXPECT_TRUE(monitorHelp.message.startsWith(QString::fromUtf8(c.usage)))
            << qPrintable(monitorHelp.message);
        EXPECT_TRUE(monitorHelp.message.contains(QString::fromUtf8(c.selftest)))
            << qPrintable(monitorHelp.message);
        EXPECT_TRUE(setupHelp.message.contains(QString::fromUtf8(c.setup))) << qPrintable(setupHelp.message);
        // The options' names and their list stay as they are in every language.
        for (const CommandLine* help : {&monitorHelp, &setupHelp})
            for (const char* option : {"--port <", "--open", "--log <", "--lang <", "en, de, zh_CN"})
                EXPECT_TRUE(help->message.contains(QLatin1String(option))) << option;

        const CommandLine badRate = selftest::parseCommandLine({selftest::kProgramName, "--rate", "x"});
        EXPECT_EQ(badRate.exitStatus, 2);
        EXPECT_TRUE(badRate.message.contains(QString::fromUtf8(c.badRate))) << qPrintable(badRate.message);

        // Wrapping both parsers in one type lets the same checks run on either program.
        for (const CommandLineReader& read :
             {CommandLineReader(selftest::parseCommandLine), CommandLineReader(setup::parseCommandLine)}) {
            const CommandLine badLanguage = read({QStringLiteral("prog"), "--lang", "xx", "--help"});
            EXPECT_EQ(badLanguage.exitStatus, 2) << "an unknown language is an error, even with --help";
            EXPECT_TRUE(badLanguage.message.contains(QLatin1String("'xx'")))
                << qPrintable(badLanguage.message);
            EXPECT_EQ(read({QStringLiteral("prog"), "--lang=zh_CN"}).options.language,
                      QStringLiteral("zh_CN"));
        }
    }
    i18n::useLanguage(QStringLiteral("en"));
}

TEST(WindowsInEveryLanguage, ExportedTrafficAndSessionLogsAreTheSameInEveryLanguage)
{
    // Files other programs read: the words a person reads may change, these may not.
    QTemporaryDir dir;
    // Holds the English bytes of each kind of file, against which the other languages are
    // compared.
    std::map<QString, QByteArray> files;
    for (const QString& language : kLanguages) {
        ASSERT_TRUE(i18n::useLanguage(language));
        traffic::Recorder recorder;
        // The times are passed in and not taken from a clock, or the files could not be equal byte
        // for byte. The entries cover a request with its reply, one that runs into the timeout
        // 2500000 after it was sent, and dropped bytes.
        recorder.recordSent(QStringLiteral("*01:2,99=00\r\n"), 1000);
        recorder.recordReceived(QStringLiteral("*01:E2,99=FFFFFFFFFF"), 2000);
        recorder.recordSent(QStringLiteral("*01:4,05=01\r\n"), 3000);
        recorder.recordTimeout(2503000);
        recorder.recordDropped("\x15\x15", 2504000);
        widgets::ProgramWindow window(new QWidget);
        // A bare QWidget stands in for the form, as only the traffic part matters here. The
        // callback takes an error text and fails the test if it is ever called.
        window.attachTraffic(recorder, QStringLiteral("Demo Selftest"),
                             {{10, false, [](const QString& e) { ADD_FAILURE() << qPrintable(e); }}});
        window.showTraffic();
        // exportTo() is given nothing but the path, so the suffix is what tells the two formats
        // apart.
        for (const char* kind : {"jsonl", "csv"}) {
            const QString path = dir.filePath(QStringLiteral("%1.%2").arg(language, QLatin1String(kind)));
            ASSERT_TRUE(window.trafficWindow()->exportTo(path));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const QString key = QStringLiteral("export.%1").arg(QLatin1String(kind));
            // The first pass stores, the later ones compare; byte equality also covers line ends,
            // field names and order.
            if (language == QLatin1String("en"))
                files[key] = bytes;
            else
                EXPECT_EQ(bytes, files[key]) << qPrintable(language) << ": " << qPrintable(key);
        }
        // The language is in the file name, so no pass reads a file left by the one before.
        const QString session = dir.filePath(language + QStringLiteral("-session.jsonl"));
        ASSERT_TRUE(window.saveSessionLog(session));
        QFile file(session);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (language == QLatin1String("en"))
            files[QStringLiteral("session")] = bytes;
        else
            EXPECT_EQ(bytes, files[QStringLiteral("session")]) << qPrintable(language);
    }
    // Empty files would also be equal in every language, so at least the table must have content.
    EXPECT_FALSE(files[QStringLiteral("export.csv")].isEmpty());
    i18n::useLanguage(QStringLiteral("en"));
}
