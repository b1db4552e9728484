/*
 * Turns the record of one module's checkout, or of a whole site, into a paged PDF, and writes or
 * finds the JSON evidence that goes with it. A ModuleReport joins a record to its evidence name,
 * hash, number and unchecked lines. The HTML builders make a front part, rows of plain cell texts
 * and closing blocks from it, and addModule passes them to Pager as one Flow. Pager::add only
 * collects pages and Pager::draw paints them afterwards, because each footer gives the total page
 * count. printed runs both against a PDF in memory, and writePdf puts the bytes on disk.
 */
#include "checkout/report.h"

#include "checkout/phrases.h"

#include "files/wholefile.h"
#include "protocol/frame.h"
#include "version.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <numeric>

namespace telvora::checkout {

namespace {

// Gives the free functions here a tr() of their own. The context name must stay equal to the one
// spelt out in kColumns and checkoutName(), or those texts are looked up under another context.
struct Report {
    Q_DECLARE_TR_FUNCTIONS(CheckoutReport)
};

QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

/// "2026-12-17 13:20 UTC" from the record's ISO time.
QString shownTime(const QString& wall)
{
    // A time that does not parse is shown as it stands, so an empty one stays empty.
    const QDateTime t = QDateTime::fromString(wall, Qt::ISODateWithMs);
    return t.isValid() ? t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")) : wall;
}

QString resultCell(Verdict v)
{
    // Indexed by the value of Verdict, so the order must stay Pass, Fail, Skip; a new verdict
    // needs its colour here.
    static const char* const kColours[] = {"#1a7f37", "#cf222e", "#9a6700"};
    return QStringLiteral("<b style=\"color:%1\">%2</b>")
        .arg(QLatin1String(kColours[int(v)]), verdictText(v));
}

} // namespace

namespace {

// Passes only a finished checkout with no unchecked line, no failed or skipped point and no wiring
// fault. Otherwise it lists the reasons: one failed and two skipped points of a finished checkout
// read "1 failed, 2 skipped." after NOT PASSED.
QString verdictLine(const Record& r, const QList<int>& unchecked)
{
    const Summary s = r.summary();
    const bool complete = r.state == State::Finished && unchecked.isEmpty();
    if (complete && s.failed == 0 && s.skipped == 0 && s.wiringFaults == 0)
        return QStringLiteral("<p style=\"font-size:13pt\"><b style=\"color:#1a7f37\">%1</b>: %2</p>")
            .arg(Report::tr("PASSED"),
                 esc(Report::tr("all %1 points passed, no wiring fault.").arg(s.passed)));
    QStringList why;
    if (s.failed)
        why << Report::tr("%1 failed", "points").arg(s.failed);
    if (s.skipped)
        why << Report::tr("%1 skipped", "points").arg(s.skipped);
    if (s.wiringFaults)
        why << (s.wiringFaults == 1 ? Report::tr("1 wiring fault")
                                    : Report::tr("%1 wiring faults").arg(s.wiringFaults));
    // With no unchecked line the state alone makes it incomplete, so the state is named; otherwise
    // the count says more, even for a finished record.
    if (!complete)
        why << (unchecked.isEmpty() ? Report::tr("incomplete (%1)").arg(stateText(r.state))
                                    : Report::tr("incomplete: %1 points not checked").arg(unchecked.size()));
    // The list of reasons cannot be empty here: whatever kept the return above from being taken
    // has added one.
    return QStringLiteral("<p style=\"font-size:13pt\"><b style=\"color:#cf222e\">%1</b>: %2</p>")
        .arg(Report::tr("NOT PASSED"), esc(Report::tr("%1.", "the reasons a check did not pass")
                                               .arg(why.join(Report::tr(", ", "between the reasons")))));
}

QString summaryText(const Summary& s)
{
    return Report::tr("%1 passed, %2 failed, %3 skipped, %4 wiring faults")
        .arg(s.passed)
        .arg(s.failed)
        .arg(s.skipped)
        .arg(s.wiringFaults);
}

QString moduleTitle(const Record& r)
{
    return r.moduleName.isEmpty() ? Report::tr("Module %1").arg(IntToStr2(r.address))
                                  : Report::tr("%1 (module %2)").arg(r.moduleName, IntToStr2(r.address));
}

// Names come in the order in which they first appear at a point, each once. Who started the
// checkout is named only when no point has an operator.
QStringList operatorsOf(const Record& r)
{
    QStringList operators;
    for (const PointRecord& p : r.points) {
        if (!p.operatorName.isEmpty() && !operators.contains(p.operatorName))
            operators << p.operatorName;
    }
    if (operators.isEmpty() && !r.operatorName.isEmpty())
        operators << r.operatorName;
    return operators;
}

QString pointCell(const PointRecord& p)
{
    // No-break spaces: the point stays with its direction, "active" with its level.
    const auto kept = [](QString text) { return text.replace(QLatin1Char(' '), QChar(0x00A0)); };
    if (p.direction != site::Direction::Output)
        return kept(Report::tr("%1 in", "an input point").arg(IntToStr2(p.line)));
    const QString point = kept(Report::tr("%1 out", "an output point").arg(IntToStr2(p.line)));
    // A negative level means it is not known, so nothing is claimed about it.
    return p.active < 0
               ? point
               : Report::tr("%1, %2", "an output point, its active level")
                     .arg(point, kept(Report::tr("active %1", "an output's active level").arg(p.active)));
}

} // namespace

// Numbers start at 1; 0 stands for a checkout without an evidence file, as numberOf() returns it
// for names that do not match.
QString ModuleReport::checkoutName() const
{
    // Spelt out: this member's class is not one the catalogs' scanner follows.
    return number > 0 ? QCoreApplication::translate("CheckoutReport", "checkout %1").arg(number)
                      : QCoreApplication::translate("CheckoutReport", "checkout not finished");
}

// Builds what stands above the points table: verdict, facts, open lines, differences and wiring
// faults. The table itself is left out because Pager has to split it by rows. Sections without
// entries are dropped with their heading.
QString reportHtml(const ModuleReport& m)
{
    const Record& r = m.record;
    const Summary s = r.summary();
    QString html;
    html += QStringLiteral("<h2>%1</h2>").arg(esc(Report::tr("Loop check record: %1").arg(r.siteName)));
    html += verdictLine(r, m.unchecked);
    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
    // The value goes in as HTML, so callers escape it. Passing both texts to one arg() call
    // replaces them in a single pass, so a "%1" inside the key is not taken for a place to fill.
    const auto row = [&html](const QString& key, const QString& value) {
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(key, value);
    };
    row(Report::tr("Site"), esc(r.siteName));
    row(Report::tr("Module"), esc(moduleTitle(r)));
    if (!r.location.isEmpty())
        row(Report::tr("Location"), esc(r.location));
    row(Report::tr("Port"), esc(Report::tr("%1 at %2 bit/s").arg(r.port).arg(r.rate)));
    row(QStringLiteral("BIOS"), esc(QStringLiteral("%1 %2").arg(r.biosName, r.biosVersion)));
    row(Report::tr("Status"), esc(r.status));
    QStringList dirs;
    // One "name=hex" entry for each port, in port order.
    for (int p = 0; p < module::kPortCount; ++p)
        dirs << QStringLiteral("%1=%2").arg(QLatin1String(module::port(p).name), HexByteToStr2(r.directions[size_t(p)]));
    row(Report::tr("Directions"), esc(Report::tr("%1 (set bit = input)").arg(dirs.join(QLatin1Char(' ')))));
    row(Report::tr("Date"),
        esc(Report::tr("%1 to %2").arg(shownTime(r.started.wall), shownTime(r.ended.wall))));
    row(Report::tr("Operator"), esc(operatorsOf(r).join(QStringLiteral(", "))));
    row(Report::tr("Checkout"),
        esc(r.state == State::Finished ? Report::tr("%1, finished").arg(m.checkoutName())
                                       : Report::tr("%1: %2, not every point was checked")
                                             .arg(m.checkoutName(), stateText(r.state))));
    row(Report::tr("Summary"), esc(summaryText(s)));
    row(Report::tr("Tool"), esc(QStringLiteral("telvora %1").arg(QLatin1String(::telvora::kVersion))));
    html += QStringLiteral("</table>");
    if (!m.unchecked.isEmpty()) {
        QStringList lines;
        for (const int line : m.unchecked)
            lines << IntToStr2(line);
        html += QStringLiteral("<p><b style=\"color:#cf222e\">%1</b> %2</p>")
                    .arg(Report::tr("Incomplete:"),
                         esc(Report::tr("no result yet for %1.").arg(lines.join(QStringLiteral(", ")))));
    }
    if (!r.differences.isEmpty()) {
        html += QStringLiteral("<h3>%1</h3><ul>").arg(Report::tr("Differences to the site file"));
        for (const QString& d : r.differences)
            html += QStringLiteral("<li>%1</li>").arg(esc(shown(d)));
        html += QStringLiteral("</ul>");
    }
    if (!r.faults.empty()) {
        html += QStringLiteral("<h3>%1</h3><ul>").arg(Report::tr("Wiring faults"));
        for (const WiringFault& f : r.faults)
            html += QStringLiteral("<li>%1</li>").arg(esc(shown(f.text)));
        html += QStringLiteral("</ul>");
    }
    return html;
}

namespace {

// The order must follow kColumns, with the verdict at kResultColumn. The cells are plain text:
// widths and hyphens are worked out on the characters, and rowHtml escapes them afterwards.
QStringList pointCells(const PointRecord& p)
{
    return {pointCell(p), p.tag, p.text, shown(p.expected), shown(p.observed), verdictText(p.result), p.note};
}

QString evidenceHtml(const ModuleReport& m)
{
    // An empty evidence name marks a checkout that has no evidence file yet; the hash of the site
    // file is printed in both cases.
    if (m.evidenceName.isEmpty())
        return QStringLiteral("<p><br/>%1<br/>%2 <tt>%3</tt></p>")
            .arg(esc(Report::tr("Evidence: not written yet (the checkout is not over).")),
                 esc(Report::tr("Site file SHA-256:")), esc(m.record.siteSha256));
    return QStringLiteral("<p><br/>%1<br/>SHA-256: <tt>%2</tt><br/>%3 <tt>%4</tt></p>")
        .arg(esc(Report::tr("Evidence: %1").arg(m.evidenceName)), esc(m.evidenceSha256),
             esc(Report::tr("Site file SHA-256:")), esc(m.record.siteSha256));
}

// Fills in only the performer's name. The witness's name stays blank, and signature and date get a
// line to write on in both columns, which is why %2 occurs twice in those rows.
QString signOffHtml(const QString& performedBy)
{
    const QString line = QStringLiteral("______________________________");
    QString html =
        QStringLiteral("<h3>%1</h3>"
                       "<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\">"
                       "<tr style=\"background:#e8e8e8\"><th width=\"18%\"></th><th width=\"41%\">%2</th>"
                       "<th width=\"41%\">%3</th></tr>")
            .arg(Report::tr("Sign-off"), Report::tr("Performed by"),
                 Report::tr("Witnessed by (client's or owner's representative)"));
    html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td></td></tr>")
                .arg(Report::tr("Name"), esc(performedBy));
    html += QStringLiteral("<tr><td><b>%1</b></td><td><br/>%2</td><td><br/>%2</td></tr>")
                .arg(Report::tr("Signature"), line);
    html += QStringLiteral("<tr><td><b>%1</b></td><td><br/>%2</td><td><br/>%2</td></tr>")
                .arg(Report::tr("Date"), line);
    html += QStringLiteral("</table>");
    return html;
}

// The points' columns; translated where shown, as the language is chosen after start.
const char* const kColumns[] = {
    QT_TRANSLATE_NOOP("CheckoutReport", "Point"), QT_TRANSLATE_NOOP("CheckoutReport", "Tag"),
    //: a point's description
    QT_TRANSLATE_NOOP("CheckoutReport", "Text"), QT_TRANSLATE_NOOP("CheckoutReport", "Expected"),
    QT_TRANSLATE_NOOP("CheckoutReport", "Observed"), QT_TRANSLATE_NOOP("CheckoutReport", "Result"),
    QT_TRANSLATE_NOOP("CheckoutReport", "Note")};
// Taken from the array, so that a new column is counted by itself; pointCells must then return one
// more cell, since tableHeader indexes each row up to this count.
constexpr int kColumnCount = int(std::size(kColumns));

/// The verdict a result cell shows.
Verdict verdictShown(const QString& cell)
{
    // Recovers the verdict by comparing with the same translated text that pointCells put in. This
    // holds while the language does not change in between. A text that is neither pass nor skip
    // counts as a failure and is shown in red.
    for (const Verdict v : {Verdict::Pass, Verdict::Skip}) {
        if (cell == verdictText(v))
            return v;
    }
    return Verdict::Fail;
}

QString columnName(int column)
{
    return Report::tr(kColumns[column]);
}

/// Han ideographs, kana and hangul: text that breaks between any two characters.
bool breaksAnywhere(QChar c)
{
    // Looks at one UTF-16 unit. Surrogates lie outside these ranges, so characters beyond the
    // first plane stay in the run around them and are not cut in half.
    const ushort u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFF00 && u <= 0xFFEF);
}

/// The pieces a line may break between: words, and each CJK character on its own.
QStringList breakable(const QString& text)
{
    // "Tank 液位A" gives "Tank", "液", "位" and "A". Only the plain space splits, so the no-break
    // spaces from pointCell keep "01 out" in one piece and its column is made wide enough for it.
    QStringList pieces;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString run;
        for (const QChar c : word) {
            if (breaksAnywhere(c)) {
                // The letters gathered so far end before the CJK character; without this they
                // would join those after it into a word that does not exist.
                if (!run.isEmpty())
                    pieces << run;
                run.clear();
                pieces << QString(c);
            } else {
                run += c;
            }
        }
        if (!run.isEmpty())
            pieces << run;
    }
    return pieces;
}
// Index of "Result" in kColumns. This column is measured in bold and drawn in its verdict's
// colour, so the number must move with the column.
constexpr int kResultColumn = 5;
constexpr qreal kMarginMm = 18;
constexpr qreal kFooterMm = 8;
constexpr int kCellPadding = 3;

/// One stretch of pages: a module's record, or a site's cover or sign-off.
struct Flow {
    QString footer;   ///< whom the pages belong to, on each of them
    QString prefix;   ///< before the table, on its first page
    QStringList tail; ///< blocks after the table, each kept whole
};

// A page is kept as HTML until draw(), when the number of pages is known.
struct Page {
    QString html;
    QString footer;
};

/// Lays out HTML at the body's width of the PDF's pages and puts whole rows and whole blocks
/// on them, the table's header on each page the table reaches.
class Pager {
public:
    Pager(QPagedPaintDevice& device, const QFont& font) : m_device(device), m_font(font)
    {
        // Works from the full paper, as printed() sets the writer's own margins to zero. On A4,
        // 210 by 297 mm, the body is 174 mm wide (210 - 36) and 253 mm high (297 - 36 - 8).
        const QRect paper = device.pageLayout().fullRectPixels(device.logicalDpiX());
        const qreal mm = device.logicalDpiX() / 25.4;
        m_margin = kMarginMm * mm;
        m_width = paper.width() - 2 * m_margin;
        m_height = paper.height() - 2 * m_margin - kFooterMm * mm;
        // The body ends 8 mm above the bottom margin and the footer starts 4.8 mm above it, which
        // leaves a gap of 3.2 mm.
        m_footerTop = paper.height() - m_margin - kFooterMm * mm * 0.6;
    }

    // Fills pages greedily: each row or block is tried on the current page and opens a new one if
    // the result is too high. The last page is closed at the end, so each flow starts on a page of
    // its own.
    void add(const Flow& flow, const QList<QStringList>& cells)
    {
        // Must run before the first rowHtml(), because it also sets m_widths for this flow, and
        // the hyphenation reads them.
        const QString header = cells.isEmpty() ? QString() : tableHeader(cells);
        QString page = flow.prefix;
        bool tableOpen = false;
        const auto closed = [&] { return tableOpen ? page + QStringLiteral("</table>") : page; };
        // closed() has to read the page and tableOpen before both are reset. With tableOpen false,
        // the next row writes the header again.
        const auto flush = [&] {
            m_pages.push_back({closed(), flow.footer});
            page.clear();
            tableOpen = false;
        };
        for (const QStringList& row : cells) {
            const QString html = rowHtml(row);
            // The trial includes the header if no table is open yet, so a header is not left at
            // the foot of a page without a row.
            const QString candidate = (tableOpen ? page : page + header) + html + QStringLiteral("</table>");
            // An empty page takes the row without a test; flushing it would only add a blank page.
            if (!page.isEmpty() && heightOf(candidate) > m_height)
                flush();
            if (!tableOpen) {
                page += header;
                tableOpen = true;
            }
            page += html;
        }
        for (const QString& block : flow.tail) {
            if (!page.isEmpty() && heightOf(closed() + block) > m_height)
                flush();
            // closed() needs the old value of tableOpen, so the flag is cleared after it. From
            // here on the table is ended in the page text itself, and a second end tag would be
            // one too many.
            page = closed() + block;
            tableOpen = false;
        }
        if (!page.isEmpty())
            flush();
    }

    // To be called once, after the last add(): the total in "Page 1 of 5" is the number of pages
    // collected by then.
    void draw()
    {
        QPainter painter(&m_device);
        QFont small = m_font;
        small.setPointSizeF(m_font.pointSizeF() * 0.85);
        const QFontMetricsF smallMetrics(small, &m_device);
        for (qsizetype i = 0; i < m_pages.size(); ++i) {
            // The writer already stands on its first page when painting begins, so a new one is
            // asked for only from the second on.
            if (i > 0)
                m_device.newPage();
            const std::unique_ptr<QTextDocument> doc = laidOut(m_pages[i].html);
            // Only the body is drawn shifted by the margins; the footer's band is in paper
            // coordinates, so the shift must be undone before it.
            painter.save();
            painter.translate(m_margin, m_margin);
            doc->drawContents(&painter, QRectF(0, 0, m_width, m_height));
            painter.restore();
            painter.setFont(small);
            painter.setPen(QColor(0x55, 0x55, 0x55));
            const QRectF band(m_margin, m_footerTop, m_width, smallMetrics.height() * 1.5);
            const QString number = Report::tr("Page %1 of %2").arg(i + 1).arg(m_pages.size());
            const qreal numberWidth = smallMetrics.horizontalAdvance(number);
            // Footer and page number share one line. The footer gets the width less one and a half
            // times the number's, and is shortened in the middle, which keeps the site at its
            // start and the date at its end.
            painter.drawText(band, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             smallMetrics.elidedText(m_pages[i].footer, Qt::ElideMiddle, m_width - 1.5 * numberWidth));
            painter.drawText(band, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, number);
        }
    }

private:
    // Measuring and drawing both go through here. They must use the same device, font and width,
    // or a page that fitted when measured could come out higher when drawn.
    std::unique_ptr<QTextDocument> laidOut(const QString& html) const
    {
        auto doc = std::make_unique<QTextDocument>();
        doc->documentLayout()->setPaintDevice(&m_device);
        doc->setDefaultFont(m_font);
        doc->setDocumentMargin(0);
        doc->setTextWidth(m_width);
        doc->setHtml(html);
        return doc;
    }

    // Lays the HTML out from scratch on each call, and add() passes the whole page so far for each
    // row, so the cost grows with the rows on a page.
    qreal heightOf(const QString& html) const { return laidOut(html)->size().height(); }

    // Column widths from their content: each at least its longest word (at most a quarter of
    // the page), the rest shared by how much more each column's texts want.
    QString tableHeader(const QList<QStringList>& cells)
    {
        const QFontMetricsF metrics(m_font, &m_device);
        QFont bold = m_font;
        bold.setBold(true);
        const QFontMetricsF boldMetrics(bold, &m_device);
        const int n = kColumnCount;
        // Padding on both sides and a border, in the device's pixels.
        const qreal pad = 2 * kCellPadding * m_device.logicalDpiX() / 96.0 + m_device.logicalDpiX() / 96.0;
        // At 300 dpi the padding and border take 21.875 pixels a column (18.75 + 3.125), about 153
        // for seven columns, out of some 2055 on A4.
        const qreal usable = m_width - n * pad;
        std::vector<qreal> least(static_cast<size_t>(n)), want(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) {
            // word becomes the widest piece that cannot be broken, whole the widest text set on
            // one line; the column's header counts for both, in bold.
            qreal word = 0;
            for (const QString& w : breakable(columnName(c)))
                word = qMax(word, boldMetrics.horizontalAdvance(w));
            qreal whole = boldMetrics.horizontalAdvance(columnName(c));
            for (const QStringList& row : cells) {
                const QString& text = row[c];
                for (const QString& w : breakable(text))
                    word = qMax(word, (c == kResultColumn ? boldMetrics : metrics).horizontalAdvance(w));
                whole = qMax(whole, metrics.horizontalAdvance(text));
            }
            // A little over the longest word, so that the header's words never wrap; a column
            // of short texts (points, tags) keeps each on one line.
            const qreal unwrapped = whole <= usable * 0.15 ? whole : word;
            // With 1900 usable, texts up to 285 stay on one line: a widest text of 200 with a word
            // of 120 asks for 220. A widest text of 900 with a word of 300 asks for 330. A word of
            // 600 would ask for 660 and is held to 475, a quarter, so that one long word cannot
            // take the page.
            least[size_t(c)] = qMin(qMax(word, unwrapped) * 1.1, usable / 4);
            // Never below least, so the differences shared out below are not negative.
            want[size_t(c)] = qMax(least[size_t(c)], whole);
        }
        const qreal leastSum = std::accumulate(least.begin(), least.end(), 0.0);
        const qreal wantSum = std::accumulate(want.begin(), want.end(), 0.0);
        m_widths.assign(size_t(n), 0);
        for (size_t k = 0; k < size_t(n); ++k) {
            // If all wishes fit, they are stretched in proportion to fill the width. If they are
            // no more than the least widths, the second branch would divide by zero. Otherwise the
            // rest is shared by unmet wish: with 1000 usable, least 200 and 300, want 400 and
            // 1100, the rest of 500 splits 1 to 4 and gives 300 and 700.
            m_widths[k] = wantSum <= usable || wantSum <= leastSum
                              ? want[k] * usable / wantSum
                              : least[k] + (usable - leastSum) * (want[k] - least[k]) / (wantSum - leastSum);
        }
        QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"%1\" width=\"100%\">"
                                      "<tr style=\"background:#e8e8e8\">")
                           .arg(kCellPadding);
        // The percentages refer to the whole table, so the padding taken off above is added again;
        // together they come to about 100.
        for (int c = 0; c < n; ++c)
            html += QStringLiteral("<th width=\"%1%\">%2</th>")
                        .arg(QString::number(100.0 * (m_widths[size_t(c)] + pad) / m_width, 'f', 1),
                             columnName(c));
        html += QStringLiteral("</tr>");
        // The widths the layout really gives the cells' texts, for the hyphenation.
        QString probe = html + QStringLiteral("<tr>");
        for (int c = 0; c < n; ++c)
            probe += QStringLiteral("<td>x</td>");
        const std::unique_ptr<QTextDocument> doc = laidOut(probe + QStringLiteral("</tr></table>"));
        for (QTextFrame* frame : doc->rootFrame()->childFrames()) {
            // Row 0 is the header and row 1 the probe cells, so two rows are needed before
            // reading. If no such table is found, the computed widths stand.
            if (auto* table = qobject_cast<QTextTable*>(frame); table && table->rows() > 1) {
                for (int c = 0; c < n && c < table->columns(); ++c) {
                    const QTextBlock block = table->cellAt(1, c).firstCursorPosition().block();
                    m_widths[size_t(c)] = doc->documentLayout()->blockBoundingRect(block).width();
                }
            }
        }
        return html;
    }

    // A word wider than its column is hyphenated where it must break (a hyphen and a
    // zero-width space), not cut at a random letter without one.
    QString fitted(const QString& text, int column) const
    {
        const QFontMetricsF metrics(m_font, &m_device);
        const qreal width = m_widths[size_t(column)];
        // Keeps space for the hyphen and 3 percent in reserve: a column of 200 with a hyphen of 10
        // leaves 184 for each piece.
        const qreal room = 0.97 * width - metrics.horizontalAdvance(QLatin1Char('-'));
        // Empty parts are kept here, unlike in breakable(), so that joining gives back repeated
        // spaces as they were.
        QStringList words = text.split(QLatin1Char(' '));
        for (QString& w : words) {
            // CJK text wraps between its characters by itself.
            if (metrics.horizontalAdvance(w) <= width || std::any_of(w.cbegin(), w.cend(), breaksAnywhere))
                continue;
            QString broken;
            qreal run = 0;
            for (const QChar ch : std::as_const(w)) {
                const qreal advance = metrics.horizontalAdvance(ch);
                // With room for 184 and characters 20 wide, nine make 180 and the hyphen goes in
                // before the tenth. The test for run > 0 puts at least one character in each
                // piece; otherwise one wider than the room would get a hyphen in front of it.
                if (run + advance > room && run > 0) {
                    broken += QStringLiteral("-\u200B");
                    run = 0;
                }
                broken += ch;
                run += advance;
            }
            w = broken;
        }
        return words.join(QLatin1Char(' '));
    }

    // Relies on the widths tableHeader() has set. A text is fitted first and escaped after, or a
    // break could fall inside an entity such as "&amp;".
    QString rowHtml(const QStringList& cells) const
    {
        QString html = QStringLiteral("<tr>");
        for (int c = 0; c < int(cells.size()); ++c) {
            if (c == kResultColumn)
                html += QStringLiteral("<td>%1</td>").arg(resultCell(verdictShown(cells[c])));
            else
                html += QStringLiteral("<td>%1</td>").arg(esc(fitted(cells[c], c)));
        }
        return html + QStringLiteral("</tr>");
    }

    // Only referred to: the device must outlive the pager, and its page size and resolution must
    // be set before the pager is built, as the constructor reads them once.
    QPagedPaintDevice& m_device;
    QFont m_font;
    qreal m_margin = 0;
    qreal m_width = 0;
    qreal m_height = 0;
    qreal m_footerTop = 0;
    // Width for the text of each column, without padding, in the device's pixels; replaced with
    // each flow that has rows.
    std::vector<qreal> m_widths;
    QList<Page> m_pages;
};

// The first ten characters of the shown time are its date, "2026-12-17" out of "2026-12-17 13:20
// UTC".
QString footerOf(const ModuleReport& m)
{
    const Record& r = m.record;
    return QStringLiteral("%1 · %2 · %3 · %4")
        .arg(r.siteName, moduleTitle(r), m.checkoutName(), shownTime(r.started.wall).left(10));
}

// Makes a PDF in memory: fill adds the flows, then the pages are drawn. The inner block ends the
// pager and the writer before the bytes are returned, while the buffer they use still exists.
QByteArray printed(const QString& title, QPageSize::PageSizeId page, const std::function<void(Pager&)>& fill)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(page));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        pdf.setResolution(300);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("telvora"));
        // Chinese text takes its glyphs from a CJK face; Latin text keeps Liberation Sans.
        QFont font;
        font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("WenQuanYi Micro Hei")});
        font.setPointSizeF(8.5);
        Pager pager(pdf, font);
        fill(pager);
        pager.draw();
    }
    return bytes;
}

// Passes the whole module as one flow, so that the evidence follows the last row on the same page
// if there is room. signOff is false within a site's report, which has a single sign-off at its
// end.
void addModule(Pager& pager, const ModuleReport& m, bool signOff)
{
    Flow flow;
    flow.footer = footerOf(m);
    flow.prefix = reportHtml(m) + QStringLiteral("<h3>%1</h3>").arg(Report::tr("Points"));
    flow.tail << evidenceHtml(m);
    if (signOff)
        flow.tail << signOffHtml(m.record.operatorName);
    QList<QStringList> cells;
    for (const PointRecord& p : m.record.points)
        cells << pointCells(p);
    pager.add(flow, cells);
}

// The conditions of verdictLine and, in addition, that the module was reached. The two must change
// together, or the cover and the module's own page would disagree.
bool passed(const ModuleReport& m)
{
    const Summary s = m.record.summary();
    return m.unreachable.isEmpty() && m.unchecked.isEmpty() && m.record.state == State::Finished && s.failed == 0 &&
           s.skipped == 0 && s.wiringFaults == 0;
}

} // namespace

QByteArray reportPdf(const ModuleReport& report, QPageSize::PageSizeId page)
{
    const Record& r = report.record;
    return printed(Report::tr("Loop check record: %1, module %2").arg(r.siteName, IntToStr2(r.address)), page,
                   [&](Pager& pager) { addModule(pager, report, true); });
}

// Makes the site's first pages: an overall verdict, the time span, the operators and a row for
// each module, including those that were not reached.
QString siteCoverHtml(const SiteReport& site)
{
    QString first;
    QString last;
    QStringList operators;
    // A site without modules does not count as passed.
    bool allPassed = !site.modules.isEmpty();
    for (const ModuleReport& m : site.modules) {
        const Record& r = m.record;
        if (m.unreachable.isEmpty()) {
            // The times are ISO 8601 texts in UTC with the same number of digits, so comparing
            // them as text puts them in order of time. Modules that were not reached do not take
            // part.
            if (first.isEmpty() || r.started.wall < first)
                first = r.started.wall;
            if (r.ended.wall > last)
                last = r.ended.wall;
        }
        for (const QString& o : operatorsOf(r)) {
            if (!operators.contains(o))
                operators << o;
        }
        allPassed = allPassed && passed(m);
    }
    QString html =
        QStringLiteral("<h2>%1</h2>").arg(esc(Report::tr("Site loop check record: %1").arg(site.siteName)));
    html += allPassed
                ? QStringLiteral("<p style=\"font-size:13pt\"><b style=\"color:#1a7f37\">%1</b>: %2</p>")
                      .arg(Report::tr("PASSED"), Report::tr("every module passed."))
                : QStringLiteral("<p style=\"font-size:13pt\"><b style=\"color:#cf222e\">%1</b>: %2</p>")
                      .arg(Report::tr("NOT PASSED"), Report::tr("see the modules below."));
    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
    const auto row = [&html](const QString& key, const QString& value) {
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(key, value);
    };
    row(Report::tr("Site"), esc(site.siteName));
    row(Report::tr("Date"), esc(Report::tr("%1 to %2").arg(shownTime(first), shownTime(last))));
    row(Report::tr("Operators"), esc(operators.join(QStringLiteral(", "))));
    row(Report::tr("Tool"), esc(QStringLiteral("telvora %1").arg(QLatin1String(::telvora::kVersion))));
    row(Report::tr("Site file SHA-256"), QStringLiteral("<tt>%1</tt>").arg(esc(site.siteSha256)));
    // The widths add up to 100: 20 + 17 + 13 + 4 * 8 + 18. The rows below have one placeholder
    // fewer, as %1 here is the heading above the table.
    html +=
        QStringLiteral("</table><h3>%1</h3>"
                       "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
                       "<tr style=\"background:#e8e8e8\"><th width=\"20%\">%2</th><th width=\"17%\">%3</th>"
                       "<th width=\"13%\">%4</th><th width=\"8%\">%5</th><th width=\"8%\">%6</th>"
                       "<th width=\"8%\">%7</th><th width=\"8%\">%8</th>"
                       "<th width=\"18%\">%9</th></tr>")
            .arg(Report::tr("Modules"), Report::tr("Module"), Report::tr("Port"), Report::tr("Verdict"),
                 Report::tr("Passed", "a column of counts"), Report::tr("Failed", "a column of counts"),
                 Report::tr("Skipped", "a column of counts"), Report::tr("Wiring faults"),
                 Report::tr("Checkout"));
    for (const ModuleReport& m : site.modules) {
        const Record& r = m.record;
        const Summary s = r.summary();
        QString verdict = QStringLiteral("<b style=\"color:#1a7f37\">%1</b>").arg(Report::tr("PASSED"));
        QString checkout = esc(m.checkoutName());
        // Asked first, because passed() is false for such a module as well and would show it as
        // checked but not passed. The reason takes the place of the checkout's name.
        if (!m.unreachable.isEmpty()) {
            verdict = QStringLiteral("<b style=\"color:#cf222e\">%1</b>").arg(Report::tr("NOT REACHED"));
            checkout = esc(m.unreachable);
        } else if (!passed(m)) {
            verdict = QStringLiteral("<b style=\"color:#cf222e\">%1</b>").arg(Report::tr("NOT PASSED"));
            // A checkout that went through all points but had failures keeps its plain name; only
            // missing results or an unfinished state add "incomplete".
            if (!m.unchecked.isEmpty() || r.state != State::Finished)
                checkout = esc(Report::tr("%1, incomplete").arg(m.checkoutName()));
        }
        // The first arg() fills %1 to %3, and each later one the lowest number left, so the order
        // of the calls is the order of the columns.
        html +=
            QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td>"
                           "<td>%8</td></tr>")
                .arg(esc(moduleTitle(r)), esc(Report::tr("%1 at %2 bit/s").arg(r.port).arg(r.rate)), verdict)
                .arg(s.passed)
                .arg(s.failed)
                .arg(s.skipped)
                .arg(s.wiringFaults)
                .arg(checkout);
    }
    return html + QStringLiteral("</table>");
}

// Cover, modules and sign-off are separate flows, so each begins on a new page. A module that was
// not reached has no pages of its own and appears only in the cover's table.
QByteArray siteReportPdf(const SiteReport& site, QPageSize::PageSizeId page)
{
    return printed(Report::tr("Loop check record: %1").arg(site.siteName), page, [&](Pager& pager) {
        const QString footer = Report::tr("%1 · site record").arg(site.siteName);
        pager.add(Flow{footer, siteCoverHtml(site), {}}, {});
        for (const ModuleReport& m : site.modules) {
            if (m.unreachable.isEmpty())
                addModule(pager, m, false);
        }
        QStringList operators;
        for (const ModuleReport& m : site.modules) {
            for (const QString& o : operatorsOf(m.record)) {
                if (!operators.contains(o))
                    operators << o;
            }
        }
        pager.add(Flow{footer, {}, {signOffHtml(operators.join(QStringLiteral(", ")))}}, {});
    });
}

bool writePdf(const QString& path, const QByteArray& pdf, QString* error)
{
    QString problem;
    // Data that does not begin like a PDF is not written at all, so a file already at the path
    // stays as it was. problem is then still empty, which selects the general message below.
    if (pdf.startsWith("%PDF") && writeWholeFile(path, pdf, &problem))
        return true;
    if (error)
        *error = path + QStringLiteral(": ") +
                 (problem.isEmpty() ? Report::tr("the PDF could not be made") : problem);
    return false;
}

// "checkout-05-3.evidence.json" gives 3. Another name gives 0, and so does a number too large for
// an int.
int numberOf(const QString& evidencePath)
{
    static const QRegularExpression number(QStringLiteral("^checkout-\\d\\d-(\\d+)\\.evidence\\.json$"));
    const QRegularExpressionMatch m = number.match(QFileInfo(evidencePath).fileName());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

namespace {

// Lists the lines of the site file without a point in the record. A skipped point has a record, so
// it is not listed here but counted as skipped.
QList<int> unchecked(const site::Module& module, const Record& record)
{
    QList<int> lines;
    for (const site::Line& line : module.lines) {
        if (!record.point(line.line))
            lines << line.line;
    }
    return lines;
}

} // namespace

std::optional<ModuleReport> latestEvidence(const QString& folder, int address)
{
    // filesFor() names the first free number, so the one before it is the latest in use: with 1 to
    // 3 taken it names 4, and 3 is read. In an empty folder this gives 0 and there is nothing to
    // read.
    const int number = numberOf(filesFor(folder, address).evidence) - 1;
    if (number < 1)
        return std::nullopt;
    const QString path =
        QDir(folder).filePath(QStringLiteral("checkout-%1-%2.evidence.json").arg(IntToStr2(address)).arg(number));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QString error;
    std::optional<Record> record = Record::fromJson(QJsonDocument::fromJson(bytes).object(), &error);
    if (!record)
        return std::nullopt;
    // The hash covers the bytes as read from the file, the same way writeRecords takes it over the
    // bytes it writes. The unchecked lines stay empty because the site's module is not known here;
    // moduleReportFromFiles fills them in.
    return ModuleReport{std::move(*record), QFileInfo(path).fileName(),
                        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
                        number, {}, {}};
}

// Takes the first that applies: a progress file of this very site file whose checkout is not over,
// then the latest evidence, then an empty record with all lines unchecked. Progress saved under
// another hash of the site file is passed over.
ModuleReport moduleReportFromFiles(const site::Site& site, const site::Module& module, const QString& folder)
{
    QString error;
    if (std::optional<Record> progress = readRecordFile(filesFor(folder, module.address).progress, &error);
        progress && progress->siteSha256 == QString::fromLatin1(site.sha256) && progress->state != State::Finished &&
        progress->state != State::Aborted) {
        // Must come before the record is moved into the result, since it reads the record's
        // points.
        const QList<int> missing = unchecked(module, *progress);
        return {std::move(*progress), {}, {}, 0, missing, {}};
    }
    if (std::optional<ModuleReport> latest = latestEvidence(folder, module.address)) {
        latest->unchecked = unchecked(module, latest->record);
        return *latest;
    }
    const Record nothing = Record::of(site, module);
    return {nothing, {}, {}, 0, unchecked(module, nothing), {}};
}

// The reason must not be empty: an empty text is how the rest of the code tells that a module was
// reached. All lines count as unchecked, as the record has no points.
ModuleReport unreachableModule(const site::Site& site, const site::Module& module, const QString& why)
{
    const Record r = Record::of(site, module);
    return {r, {}, {}, 0, unchecked(module, r), why};
}

// Writes the evidence first and the report second, because the report prints the evidence's name
// and hash. It leaves both files or, if the report fails, takes the evidence back.
std::optional<Written> writeRecords(const Files& files, const Record& record, QPageSize::PageSizeId page,
                                    QString* error)
{
    // These same bytes are hashed and written, so the hash in the report can be checked against
    // the file.
    const QByteArray evidence = QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented);
    Written w{files.evidence, files.report,
              QString::fromLatin1(QCryptographicHash::hash(evidence, QCryptographicHash::Sha256).toHex())};
    QString problem;
    if (!writeWholeFile(files.evidence, evidence, &problem)) {
        if (error)
            *error = files.evidence + QStringLiteral(": ") + problem;
        return std::nullopt;
    }
    // The number is read back from the file's name. No unchecked lines are passed, so the report
    // judges completeness by the record's state.
    const ModuleReport report{record, QFileInfo(files.evidence).fileName(), w.sha256, numberOf(files.evidence), {}, {}};
    if (!writePdf(files.report, reportPdf(report, page), error)) {
        // Without its report the evidence would keep its number in use, and latestEvidence would
        // take it for a complete result.
        QFile::remove(files.evidence);
        return std::nullopt;
    }
    return w;
}

} // namespace telvora::checkout
