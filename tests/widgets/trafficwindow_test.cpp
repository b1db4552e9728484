// The traffic window offscreen, fed by hand: rows arrive, follow and pause, export, filter,
// clear; and the program window's status bar, View > Traffic and File > Save session log.
#include "tests/support/waitfor.h"
#include "widgets/linkstatusbar.h"
#include "widgets/programwindow.h"
#include "widgets/textline.h"
#include "widgets/trafficwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace telvora;
using namespace telvora::widgets;
using telvora::testing::waitFor;
using traffic::Recorder;

namespace {

// One poll is a sent frame and its reply, so n polls add 2n rows to the ring and n to the reply
// count. The tests work out their expected row counts and "Replies n" texts from this.
void recordPolls(Recorder& recorder, int polls)
{
    for (int i = 0; i < polls; ++i) {
        recorder.recordSent(QStringLiteral("*01:2,99=00\r\n"));
        recorder.recordReceived(QStringLiteral("*01:E2,99=FFFFFFFFFF"));
    }
}

/// What the screen shows of a top-level window (the offscreen platform keeps each window's
/// backing store), after the parts repainted since it was shown.
QImage onScreen(QWidget& window)
{
    // Delivers the pending paint events first; otherwise the grab would hold the picture from
    // before the last change. It asks for no repaint itself, so a part the widget did not update
    // stays stale and shows up in the comparison.
    QApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

/// The whole window painted afresh: where a part was not repainted, or repainted from a stale
/// picture, the screen differs from it.
QImage freshPaint(QWidget& window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QList<QByteArray> fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // "a\nb\n" splits into "a", "b" and an empty piece after the last newline. Just that one piece
    // is dropped, so a blank line before it still counts and makes a size check fail.
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Holds a shown traffic window on its own recorder. Rows go into the recorder by hand and reach
// the table in batches from the event loop, so a test waits with showsRows() before it looks at
// the view. The order of the members matters: m_window comes last and is destroyed first, while
// the recorder it reads and the error list its callback writes still exist.
class TrafficWindowTest : public ::testing::Test {
protected:
    explicit TrafficWindowTest(qsizetype capacity = 1000) : m_recorder(capacity)
    {
        TrafficWindowOptions options;
        options.batchMs = 5;
        // The file dialog must be a Qt widget, so that a test can find it among the window's
        // children, pick a file and accept it.
        options.nativeDialogs = false;
        options.showError = [this](const QString& text) { m_errors << text; };
        m_window = std::make_unique<TrafficWindow>(m_recorder, QStringLiteral("Test"), options);
        m_window->resize(700, 300);
        m_window->show();
    }

    QScrollBar& scroll() { return *m_window->view().verticalScrollBar(); }
    // Waits for exactly this many rows in the view's model, which holds what the filter lets
    // through.
    bool showsRows(int rows) { return waitFor([&] { return m_window->view().model()->rowCount() == rows; }); }
    /// The serial of the top row on screen.
    quint64 topSerial()
    {
        // The view's rows are those of the filter, so the index goes through mapToSource() before
        // the model is asked. A serial stays with its entry while row numbers shift as old entries
        // leave. There must be a row at the top of the viewport.
        const QModelIndex top = m_window->view().indexAt(QPoint(1, 1));
        return m_window->model().entryAt(m_window->filter().mapToSource(top).row())->serial;
    }

    Recorder m_recorder;
    QStringList m_errors;
    QTemporaryDir m_dir;
    std::unique_ptr<TrafficWindow> m_window;
};

class SmallRingWindow : public TrafficWindowTest {
protected:
    SmallRingWindow() : TrafficWindowTest(100) {}
};

} // namespace

TEST_F(TrafficWindowTest, RowsAppearAndFollowKeepsTheNewestInView)
{
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Traffic - Test"));
    EXPECT_TRUE(m_window->following());
    recordPolls(m_recorder, 100);
    ASSERT_TRUE(showsRows(200));
    ASSERT_GT(scroll().maximum(), 0) << "more rows than fit";
    EXPECT_EQ(scroll().value(), scroll().maximum());

    recordPolls(m_recorder, 20);
    ASSERT_TRUE(showsRows(240));
    EXPECT_EQ(scroll().value(), scroll().maximum());
    // Row 239 is the last of 240. Its rectangle is checked too, as the scroll bar alone could
    // match an outdated range.
    const QModelIndex last = m_window->view().model()->index(239, TrafficModel::FrameColumn);
    EXPECT_TRUE(m_window->view().viewport()->rect().intersects(m_window->view().visualRect(last)));
}

// A hidden window leaves its model alone while the recorder goes on, and show() fetches the
// missing rows. The model is read straight after show(), with no event loop in between, to tell
// this from an ordinary batch.
TEST_F(TrafficWindowTest, AHiddenWindowCatchesUpWhenShownAgain)
{
    recordPolls(m_recorder, 5);
    ASSERT_TRUE(showsRows(10));
    m_window->hide();
    recordPolls(m_recorder, 5);
    QTest::qWait(50); // ten batches' time
    EXPECT_EQ(m_window->model().rowCount(), 10) << "nobody sees the rows: they wait in the ring";
    m_window->show();
    EXPECT_EQ(m_window->model().rowCount(), 20) << "at once, not a batch later";
    EXPECT_TRUE(showsRows(20));
    EXPECT_EQ(scroll().value(), scroll().maximum());
    recordPolls(m_recorder, 1);
    EXPECT_TRUE(showsRows(22)) << "and it follows again";
}

// The view must hold on to the entries on screen, not to row numbers. 30 polls give serials 0 to
// 59; 30 more make 120 rows for a ring of 100, so serials 0 to 19 leave and the older entries that
// remain move up 20 rows.
TEST_F(SmallRingWindow, PauseKeepsTheRowsOnScreenWhileRowsArriveAndOldOnesLeave)
{
    recordPolls(m_recorder, 30);
    ASSERT_TRUE(showsRows(60));
    auto* pause = m_window->findChild<QPushButton*>(QStringLiteral("pauseButton"));
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->text(), QStringLiteral("&Pause"));
    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_FALSE(m_window->following());
    EXPECT_EQ(pause->text(), QStringLiteral("&Follow"));

    // A row clicked near the top: it falls out of the ring below, and the row that becomes
    // current in its place must not move the view.
    scroll().setValue(0);
    QTableView& view = m_window->view();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.model()->index(2, 0)).center());
    ASSERT_EQ(view.currentIndex().row(), 2);
    // The top row must be one that stays in the ring, so the view goes past the first 20 rows; the
    // clicked row 2 is among those about to leave.
    scroll().setValue(30);
    const quint64 top = topSerial();
    // Past the ring's capacity: the 20 oldest rows fall out above the ones on screen.
    recordPolls(m_recorder, 30);
    ASSERT_TRUE(showsRows(100));
    EXPECT_EQ(m_window->model().entryAt(0)->serial, 20u);
    EXPECT_EQ(topSerial(), top);
    EXPECT_LT(scroll().value(), scroll().maximum());

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_TRUE(m_window->following());
    EXPECT_EQ(scroll().value(), scroll().maximum());
}

// Export takes the filtered rows. Three polls make six rows, the time-out a seventh, and the
// dropped bytes are hidden by their check box: seven JSON lines, and eight CSV lines with the
// header.
TEST_F(TrafficWindowTest, ExportWritesTheRowsShownAsJsonLinesOrCsv)
{
    recordPolls(m_recorder, 3);
    m_recorder.recordTimeout();
    m_recorder.recordDropped("\x15\x15");
    m_window->findChild<QCheckBox*>(QStringLiteral("showDropped"))->setChecked(false);
    ASSERT_TRUE(showsRows(7));

    const QString json = m_dir.filePath(QStringLiteral("shown.jsonl"));
    ASSERT_TRUE(m_window->exportTo(json));
    const QList<QByteArray> lines = fileLines(json);
    ASSERT_EQ(lines.size(), 7);
    for (const QByteArray& line : lines) {
        QJsonParseError error{};
        EXPECT_TRUE(QJsonDocument::fromJson(line, &error).isObject()) << line.constData();
        EXPECT_EQ(error.error, QJsonParseError::NoError);
    }
    // Entry 6 is the time-out, the last one shown. jsonLine() ends with a newline that fileLines()
    // took off, hence chopped(1).
    EXPECT_EQ(lines.last(), traffic::jsonLine(m_recorder.at(6)).chopped(1));

    const QString csv = m_dir.filePath(QStringLiteral("shown.csv"));
    ASSERT_TRUE(m_window->exportTo(csv));
    const QList<QByteArray> rows = fileLines(csv);
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows.first() + '\n', traffic::csvHeader());
    EXPECT_TRUE(m_errors.isEmpty()) << qPrintable(m_errors.join(QLatin1Char(10)));

    EXPECT_FALSE(m_window->exportTo(m_dir.filePath(QStringLiteral("missing/shown.csv"))));
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors[0].contains(QStringLiteral("missing"))) << qPrintable(m_errors[0]);
}

// The click must return with the dialog open. A dialog run in its own event loop would hold the
// test here before it could answer.
TEST_F(TrafficWindowTest, ExportAsksForTheFileWithoutBlocking)
{
    recordPolls(m_recorder, 2);
    ASSERT_TRUE(showsRows(4));
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("exportButton")), Qt::LeftButton);
    auto* dialog = m_window->findChild<QFileDialog*>(QStringLiteral("logFileDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    const QString path = m_dir.filePath(QStringLiteral("picked"));
    dialog->selectFile(path);
    // accept() is protected in QFileDialog and public in QDialog; the call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(path + QStringLiteral(".jsonl")); }));
    EXPECT_EQ(fileLines(path + QStringLiteral(".jsonl")).size(), 4) << "the default suffix gives JSON lines";
}

// Two polls, one more sent frame and a time-out make six rows. Hiding time-outs leaves five, and
// the text "4,05" leaves the one frame that contains it. The filter acts at once, so the counts
// are read without waiting; undoing both settings brings six back.
TEST_F(TrafficWindowTest, TheFilterBarHidesRows)
{
    recordPolls(m_recorder, 2);
    m_recorder.recordSent(QStringLiteral("*01:4,05=01\r\n"));
    m_recorder.recordTimeout();
    ASSERT_TRUE(showsRows(6));

    m_window->findChild<QCheckBox*>(QStringLiteral("showTimeouts"))->setChecked(false);
    EXPECT_EQ(m_window->view().model()->rowCount(), 5);
    QTest::keyClicks(m_window->findChild<QLineEdit*>(QStringLiteral("textFilter")), QStringLiteral("4,05"));
    ASSERT_EQ(m_window->view().model()->rowCount(), 1);
    EXPECT_EQ(m_window->view().model()->index(0, TrafficModel::FrameColumn).data().toString(),
              QStringLiteral("*01:4,05=01\\r\\n"));
    m_window->findChild<QLineEdit*>(QStringLiteral("textFilter"))->clear();
    m_window->findChild<QCheckBox*>(QStringLiteral("showTimeouts"))->setChecked(true);
    EXPECT_EQ(m_window->view().model()->rowCount(), 6);
}

// After each change the screen is compared with a fresh paint, which differs when a row was moved
// or reused without a repaint. The batches add 4, 8, 5, 16 and 4 rows, so the table is checked
// both nearly empty and with 37 rows.
TEST_F(TrafficWindowTest, TheScreenShowsWhatAFreshPaintShowsAsRowsArriveInBatches)
{
    // Plain and alternate rows apart, so that a cell's picture on the wrong row shows.
    QPalette palette = m_window->view().palette();
    palette.setColor(QPalette::AlternateBase, QColor(220, 235, 255));
    m_window->view().setPalette(palette);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    for (const int polls : {1, 3, 2, 7, 1}) {
        recordPolls(m_recorder, polls);
        m_recorder.recordSent(QStringLiteral("*01:4,05=01\r\n"));
        if (polls % 2)
            m_recorder.recordTimeout();
        const int rows = int(m_recorder.size());
        ASSERT_TRUE(showsRows(rows));
        EXPECT_EQ(onScreen(*m_window), freshPaint(*m_window)) << "after " << rows << " rows";
    }
    m_window->view().selectRow(m_window->view().model()->rowCount() - 2);
    EXPECT_EQ(onScreen(*m_window), freshPaint(*m_window)) << "a selected row";
    // Paused at the bottom while rows arrive below, scrolled by hand, then following again.
    m_window->setFollowing(false);
    recordPolls(m_recorder, 3);
    ASSERT_TRUE(showsRows(int(m_recorder.size())));
    EXPECT_EQ(onScreen(*m_window), freshPaint(*m_window)) << "paused";
    scroll().setValue(scroll().value() - 3);
    EXPECT_EQ(onScreen(*m_window), freshPaint(*m_window)) << "scrolled by hand";
    recordPolls(m_recorder, 2);
    ASSERT_TRUE(showsRows(int(m_recorder.size())));
    m_window->setFollowing(true);
    EXPECT_EQ(onScreen(*m_window), freshPaint(*m_window)) << "following again";

    // Each frame cell starts with its row's background, also after the colours change.
    palette.setColor(QPalette::AlternateBase, QColor(255, 240, 200));
    m_window->view().setPalette(palette);
    m_window->view().clearSelection();
    const QImage shown = onScreen(*m_window);
    EXPECT_EQ(shown, freshPaint(*m_window));
    // visualRect() counts from the viewport's corner and the picture from the window's; this
    // offset joins the two.
    const QPoint viewAt = m_window->view().viewport()->mapTo(m_window.get(), QPoint(0, 0));
    int checked = 0;
    for (int row = 0; row < m_window->view().model()->rowCount(); ++row) {
        const QRect cell = m_window->view().visualRect(m_window->view().model()->index(row, TrafficModel::FrameColumn));
        if (!m_window->view().viewport()->rect().contains(cell))
            continue;
        // Odd rows have the alternate colour, counted from the table's first row and not from the
        // top of the screen.
        const QColor expected = palette.color(QPalette::Active, row % 2 ? QPalette::AlternateBase : QPalette::Base);
        const QPoint inside = viewAt + cell.topLeft() + QPoint(6, 1);
        EXPECT_EQ(shown.pixelColor(inside).rgb(), expected.rgb()) << "row " << row;
        ++checked;
    }
    // Without this the loop could skip all rows and still pass.
    EXPECT_GT(checked, 4);
}

TEST_F(TrafficWindowTest, ClearEmptiesTheRingAndTheTable)
{
    recordPolls(m_recorder, 5);
    ASSERT_TRUE(showsRows(10));
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("clearButton")), Qt::LeftButton);
    EXPECT_EQ(m_recorder.size(), 0);
    EXPECT_EQ(m_window->view().model()->rowCount(), 0);
    EXPECT_GT(m_recorder.health().replies, 0u) << "health counts since Open, not since Clear";
}

// The fields are replies, time-outs, dropped bytes, then median and 99th percentile in
// microseconds. Latencies are shown in milliseconds with one decimal: 1234 gives 1.2 and 27060
// gives 27.1. A dash stands for no latency, given as -1 or by an empty Health.
TEST(LinkStatusBar, HealthText)
{
    struct Case {
        traffic::Health health;
        const char* text;
    };
    const Case cases[] = {
        {{}, "Replies 0 · Time-outs 0 · Dropped 0 bytes · Latency median —, p99 —"},
        {{12, 3, 40, 1234, 27060}, "Replies 12 · Time-outs 3 · Dropped 40 bytes · Latency median 1.2 ms, p99 27.1 ms"},
        {{0, 7, 0, -1, -1}, "Replies 0 · Time-outs 7 · Dropped 0 bytes · Latency median —, p99 —"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkStatusBar::healthText(c.health), QString::fromUtf8(c.text));
}

// The bar has just been made, so its 40 ms are still running when 50 replies come in one turn of
// the event loop. The text stays as it was until the interval ends and then shows the 50 together.
TEST(LinkStatusBar, ABurstOfChangesIsShownOnceAfterTheInterval)
{
    Recorder recorder;
    LinkStatusBar bar(recorder, 40);
    EXPECT_EQ(bar.text(), LinkStatusBar::healthText({}));
    recordPolls(recorder, 50);
    EXPECT_EQ(bar.text(), LinkStatusBar::healthText({})) << "not once per reply";
    ASSERT_TRUE(waitFor([&] { return bar.text() != LinkStatusBar::healthText({}); }, 2000));
    EXPECT_EQ(bar.text(), LinkStatusBar::healthText(recorder.health()));
    EXPECT_TRUE(bar.text().startsWith(QStringLiteral("Replies 50 "))) << qPrintable(bar.text());
}

// After 30 ms of quiet a line with a 20 ms interval is due, so the first reply shows before
// recordPolls() returns. That starts a new interval, in which the second reply waits; it must
// appear later although no further change comes.
TEST(LinkStatusBar, AChangeThatComesWhenTheLineIsDueIsShownAtOnce)
{
    Recorder recorder;
    LinkStatusBar bar(recorder, 20);
    QTest::qWait(30);
    recordPolls(recorder, 1);
    EXPECT_TRUE(bar.text().startsWith(QStringLiteral("Replies 1 "))) << "in the turn of the reply: " << qPrintable(bar.text());
    recordPolls(recorder, 1);
    EXPECT_TRUE(bar.text().startsWith(QStringLiteral("Replies 1 "))) << "not again within the interval";
    ASSERT_TRUE(waitFor([&] { return bar.text().startsWith(QStringLiteral("Replies 2 ")); }, 2000))
        << "the last change is shown without another";
}

namespace {

/// A status bar alone in a window of its own width, shown.
class StatusBarWindow : public ::testing::Test {
protected:
    // The window owns the bar. It is declared after the recorder, so both are gone before the
    // recorder the bar reads.
    StatusBarWindow() : bar(new LinkStatusBar(recorder, 5, &window)) { setWidth(560); }
    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void setWidth(int width)
    {
        window.resize(width, 24);
        bar->setGeometry(0, 0, width, 24);
    }

    Recorder recorder;
    QWidget window;
    LinkStatusBar* bar;
};

} // namespace

// Each change must leave the screen as a fresh paint would. The reply count goes 9, 10, 100, 111,
// 112: the steps to 10 and 100 widen it and push the rest of the line along, the last two keep its
// width.
TEST_F(StatusBarWindow, TheScreenShowsWhatAFreshPaintShowsAsTheHealthChanges)
{
    const QImage empty = onScreen(window);
    // A count that gains a digit moves every word after it; time-outs and the latencies
    // change in the middle and at the end; dropped bytes in the middle again.
    const std::function<void()> changes[] = {
        [&] { recordPolls(recorder, 9); },
        [&] { recordPolls(recorder, 1); },
        [&] { recorder.recordTimeout(); },
        [&] { recordPolls(recorder, 90); },
        [&] { recorder.recordDropped("\x07\x07\x07"); },
        // Digits change, nothing moves.
        [&] { recordPolls(recorder, 11); },
        [&] { recordPolls(recorder, 1); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        const QString before = bar->text();
        changes[i]();
        ASSERT_TRUE(waitFor([&] { return bar->text() != before; })) << "change " << i;
        EXPECT_EQ(onScreen(window), freshPaint(window)) << "change " << i << ": " << qPrintable(bar->text());
    }
    EXPECT_NE(onScreen(window), empty) << "the line shows something";
}

// Going from 560 to 120 pixels may change where the line ends but not how it begins, so the left
// 60 pixels must match the wide picture.
TEST_F(StatusBarWindow, ANarrowBarCutsTheLineAtAWord)
{
    const QImage wide = onScreen(window);
    setWidth(120);
    const QImage narrow = onScreen(window);
    EXPECT_EQ(narrow, freshPaint(window));
    EXPECT_EQ(narrow.copy(0, 0, 60, 24), wide.copy(0, 0, 60, 24)) << "the start of the line stays";
    // Nothing is drawn in the last few pixels but the ellipsis, which ends before the edge.
    const QColor background = narrow.pixelColor(narrow.width() - 1, 0);
    for (int y = 0; y < narrow.height(); ++y)
        EXPECT_EQ(narrow.pixelColor(narrow.width() - 1, y), background);
}

// One TextLine goes through the texts in order, so a picture could depend on what was there
// before. 100 to 111 swaps digits in place; 0 to 13 or 112 to 9999 changes a word's width and
// moves what follows.
TEST(TextLine, ALineThatChangesShowsWhatALineMadeWithItsTextShows)
{
    // Against a line made afresh for each text: a piece kept from before, or a digit swapped
    // in place where the words after it should have moved, shows as a difference.
    const char* const texts[] = {
        "Replies 100 · Time-outs 0 · p99 1.2 ms",
        "Replies 111 · Time-outs 0 · p99 1.9 ms",
        "Replies 112 · Time-outs 13 · p99 1.9 ms",
        "Replies 112 · Time-outs 13 · p99 —",
        "Replies 9999 · Time-outs 13 · p99 2.0 ms",
        "Replies 9999 · Time-outs 14 · p99 2.1 ms",
    };
    for (const int width : {400, 130}) {
        QWidget window;
        window.resize(width, 24);
        auto* line = new TextLine(&window);
        line->setGeometry(0, 0, width, line->height());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const char* text : texts) {
            line->setText(QString::fromUtf8(text));
            QImage shown = onScreen(window).copy(line->geometry());
            // Has no parent and is not shown: grab() paints it all the same. It needs the same
            // size, as the width limits the line.
            TextLine fresh;
            fresh.resize(line->size());
            fresh.setText(QString::fromUtf8(text));
            const QImage expected = fresh.grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(shown, expected) << width << " px: " << text;
        }
    }
}

namespace {

// A program window around a fixed-size form, with traffic attached before it is shown. m_window is
// declared last and so destroyed before the recorder and the error list.
class ProgramWindowTraffic : public ::testing::Test {
protected:
    ProgramWindowTraffic() : m_form(new QWidget)
    {
        m_form->setFixedSize(300, 200);
        m_form->setWindowTitle(QStringLiteral("Form"));
        m_window = std::make_unique<ProgramWindow>(m_form);
        TrafficOptions options;
        options.window.batchMs = 5;
        options.window.nativeDialogs = false;
        options.window.showError = [this](const QString& text) { m_errors << text; };
        options.healthIntervalMs = 5;
        m_window->attachTraffic(m_recorder, QStringLiteral("Program"), options);
        m_window->show();
    }

    Recorder m_recorder;
    QStringList m_errors;
    QTemporaryDir m_dir;
    QWidget* m_form;
    std::unique_ptr<ProgramWindow> m_window;
};

} // namespace

// The form keeps its 300 by 200 pixels and the window grows: its height is the menu bar, 200 and
// the status bar. Equal minimum and maximum sizes are what makes the window fixed.
TEST_F(ProgramWindowTraffic, TheStatusBarGoesBelowTheFormAndTheWindowGrowsByIt)
{
    LinkStatusBar* bar = m_window->linkStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(m_form->size(), QSize(300, 200));
    EXPECT_EQ(m_window->size(), QSize(300, m_window->menuBar()->height() + 200 + bar->height()));
    EXPECT_EQ(m_window->minimumSize(), m_window->maximumSize()) << "still fixed size";
    EXPECT_EQ(bar->geometry().top(), m_form->geometry().bottom() + 1);

    recordPolls(m_recorder, 3);
    m_recorder.recordTimeout();
    ASSERT_TRUE(waitFor([&] { return bar->text().startsWith(QStringLiteral("Replies 3 · Time-outs 1 ")); }))
        << qPrintable(bar->text());
    EXPECT_TRUE(m_window->grab().save(m_dir.filePath(QStringLiteral("programwindow-statusbar.png"))));
}

TEST_F(ProgramWindowTraffic, MenusFileViewPortHelp)
{
    QStringList titles;
    for (QAction* menu : m_window->menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, QStringList({"&File", "&View", "&Port", "&Help"}));
    EXPECT_EQ(m_window->fileMenu()->actions(), QList<QAction*>{m_window->saveSessionLogAction()});
    EXPECT_EQ(m_window->trafficAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
}

// The traffic window is made at the first use and kept: closing it hides it, and the action shows
// the same object again. Closing the program window takes it down as well.
TEST_F(ProgramWindowTraffic, ViewTrafficOpensOneWindowBesideTheProgramAndItClosesWithIt)
{
    EXPECT_EQ(m_window->trafficWindow(), nullptr) << "made on first use";
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_T, Qt::ControlModifier);
    TrafficWindow* traffic = m_window->trafficWindow();
    ASSERT_NE(traffic, nullptr);
    EXPECT_TRUE(traffic->isVisible());
    EXPECT_TRUE(traffic->isWindow());
    EXPECT_EQ(traffic->windowTitle(), QStringLiteral("Traffic - Program"));
    EXPECT_FALSE(traffic->geometry().intersects(m_window->frameGeometry()));

    traffic->close();
    m_window->trafficAction()->trigger();
    EXPECT_EQ(m_window->trafficWindow(), traffic);
    EXPECT_TRUE(traffic->isVisible());

    m_window->close();
    EXPECT_FALSE(traffic->isVisible());
}

// The session log comes from the recorder, not from the view: the filter text hides the rows, yet
// the file has nine entries, eight from the polls and a time-out, under one header line.
TEST_F(ProgramWindowTraffic, SaveSessionLogWritesTheWholeRingWhateverTheViewShows)
{
    recordPolls(m_recorder, 4);
    m_recorder.recordTimeout();
    m_window->showTraffic();
    m_window->trafficWindow()->filter().setText(QStringLiteral("nothing shows"));

    m_window->saveSessionLogAction()->trigger();
    auto* dialog = m_window->findChild<QFileDialog*>(QStringLiteral("logFileDialog"));
    ASSERT_NE(dialog, nullptr);
    const QString path = m_dir.filePath(QStringLiteral("session.csv"));
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(path); }));
    const QList<QByteArray> rows = fileLines(path);
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows.first() + '\n', traffic::csvHeader());
    EXPECT_TRUE(rows.last().contains(",timeout,")) << rows.last().constData();

    // A failed save reports through the same showError callback that the traffic window's options
    // carry.
    EXPECT_FALSE(m_window->saveSessionLog(m_dir.filePath(QStringLiteral("gone/session.jsonl"))));
    EXPECT_EQ(m_errors.size(), 1);
}
