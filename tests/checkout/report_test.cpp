// The checkout's printed record read back page by page with pdftotext: every page says whose
// it is and which of how many it is, no row is split, the verdict leads and the sign-off ends.
#include "checkout/phrases.h"
#include "checkout/report.h"
#include "i18n/language.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace telvora;
using namespace telvora::checkout;

namespace {

/// A finished checkout of `count` points with long texts; every third output fails, the last
/// point is skipped.
Record longRecord(int count)
{
    Record r;
    r.state = State::Finished;
    r.siteName = QStringLiteral("Pumpwerk Süd");
    r.siteSha256 = QString(64, QLatin1Char('a'));
    r.port = QStringLiteral("ttyUSB0");
    r.address = 5;
    r.moduleName = QStringLiteral("Schaltschrank A");
    r.operatorName = QStringLiteral("J. Meyer");
    r.started.wall = QStringLiteral("2026-12-17T09:00:00.000Z");
    r.ended.wall = QStringLiteral("2026-12-17T11:30:00.000Z");
    r.biosName = QStringLiteral("TELVORA RIO40");
    r.biosVersion = QStringLiteral("V1.00");
    r.status = QStringLiteral("Ready");
    for (int line = 1; line <= count; ++line) {
        PointRecord p;
        p.line = line;
        p.direction = line <= 20 ? site::Direction::Output : site::Direction::Input;
        p.active = p.direction == site::Direction::Output ? line % 2 : -1;
        // A tag of 40 characters with no place to break but its number.
        p.tag = QStringLiteral("TAG%1").arg(line, 2, 10, QLatin1Char('0')) + QString(37, QLatin1Char('X'));
        p.text = QStringLiteral("Förderpumpe %1 Rückmeldung Betrieb, Schaltschrank A, Feld 3, Klemme X%2 und "
                                "weitere Angaben zur Verdrahtung im Feld")
                     .arg(line)
                     .arg(line);
        p.expected = QStringLiteral("follows %1 within 2 polls and back").arg(line + 20);
        p.observed = QStringLiteral("followed in 1 poll, back in 1 poll at 10:%1:00").arg(line, 2, 10, QLatin1Char('0'));
        p.result = line == count ? Verdict::Skip : (line % 3 == 0 && line <= 20 ? Verdict::Fail : Verdict::Pass);
        p.operatorName = r.operatorName;
        r.points.push_back(p);
    }
    return r;
}

class PdfPages {
public:
    explicit PdfPages(const QByteArray& pdf)
    {
        EXPECT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("report.pdf"));
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        file.close();
        // To look at it: TELVORA_REPORT_COPY=/tmp/report.pdf
        if (const QString copy = qEnvironmentVariable("TELVORA_REPORT_COPY"); !copy.isEmpty()) {
            QFile::remove(copy);
            QFile::copy(m_path, copy);
        }
        for (int page = 1; page < 100; ++page) {
            QProcess p;
            p.start(QStringLiteral("pdftotext"), {"-layout", "-f", QString::number(page), "-l", QString::number(page),
                                                  m_path, "-"});
            if (!p.waitForFinished(20000) || p.exitCode() != 0)
                break;
            pages << QString::fromUtf8(p.readAllStandardOutput());
        }
    }

    QString path() const { return m_path; }
    QStringList pages;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

} // namespace

TEST(CheckoutReport, EveryPageIsTraceableAndNoRowIsSplit)
{
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    const ModuleReport report{longRecord(40), QStringLiteral("checkout-05-3.evidence.json"), QString(64, QLatin1Char('b')),
                              3, {}, {}};
    const PdfPages pdf(reportPdf(report, QPageSize::A4));
    ASSERT_GE(pdf.pages.size(), 3) << "40 long rows take several pages";
    const int total = int(pdf.pages.size());
    for (int i = 0; i < total; ++i) {
        const QString page = pdf.pages[i];
        SCOPED_TRACE(QStringLiteral("page %1").arg(i + 1).toStdString());
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(total))) << qPrintable(page);
        EXPECT_TRUE(page.contains(QStringLiteral("Pumpwerk Süd · Schaltschrank A (module 05) · checkout 3 · 2026-12-17")))
            << qPrintable(page);
    }
    // Each row whole on one page: its tag's start and its observation's end are both there.
    for (int line = 1; line <= 40; ++line) {
        const QString tag = QStringLiteral("TAG%1").arg(line, 2, 10, QLatin1Char('0'));
        const QString observed = QStringLiteral("10:%1:00").arg(line, 2, 10, QLatin1Char('0'));
        int pagesWithTag = 0;
        for (const QString& page : pdf.pages) {
            if (page.contains(tag)) {
                ++pagesWithTag;
                EXPECT_TRUE(page.contains(observed)) << qPrintable(tag) << " is split";
            }
        }
        EXPECT_EQ(pagesWithTag, 1) << qPrintable(tag);
    }
    // The table's header on every page the table reaches.
    for (int i = 0; i < total; ++i) {
        if (pdf.pages[i].contains(QStringLiteral("TAG"))) {
            EXPECT_TRUE(pdf.pages[i].contains(QStringLiteral("Expected"))) << "page " << i + 1;
        }
    }
    // The long tag breaks with a hyphen, not in the middle of nowhere.
    EXPECT_TRUE(pdf.pages.join(QString()).contains(QStringLiteral("TAG01XX"))) << qPrintable(pdf.pages.first());
    EXPECT_TRUE(pdf.pages.join(QString()).contains(QStringLiteral("TAG01XXXXXXXXXXXXXXXX-")))
        << "the tag is hyphenated where it breaks";

    const QString first = pdf.pages.first().simplified();
    EXPECT_TRUE(first.contains(QStringLiteral("NOT PASSED: 6 failed, 1 skipped."))) << qPrintable(first);
    EXPECT_TRUE(first.contains(QStringLiteral("Tool telvora "))) << qPrintable(first);
    EXPECT_TRUE(first.contains(QStringLiteral("TELVORA RIO40 V1.00")));
    // An output's row names its active level, the level kept with its word.
    EXPECT_TRUE(first.contains(QStringLiteral("01 out, active 1 TAG01"))) << qPrintable(first);
    const QString last = pdf.pages.last().simplified();
    for (const char* text : {"Sign-off", "Performed by", "Witnessed by (client's or owner's representative)",
                             "Name J. Meyer", "Signature", "Date", "checkout-05-3.evidence.json"})
        EXPECT_TRUE(last.contains(QLatin1String(text))) << text << "\n" << qPrintable(last);
}

TEST(CheckoutReport, TheVerdictSaysPassedOnlyForAFinishedCheckoutWithEveryPointPassed)
{
    struct Case {
        const char* name;
        State state;
        bool failOne;
        QList<int> unchecked;
        const char* verdict;
    };
    const Case cases[] = {
        {"all passed", State::Finished, false, {}, "PASSED: all 4 points passed"},
        {"one failed", State::Finished, true, {}, "NOT PASSED: 1 failed."},
        {"aborted", State::Aborted, false, {}, "NOT PASSED: incomplete (aborted)."},
        {"points missing", State::Paused, false, {7, 8}, "NOT PASSED: incomplete: 2 points not checked."},
    };
    for (const Case& c : cases) {
        Record r = longRecord(5);
        r.points.pop_back(); // the skipped one
        r.state = c.state;
        if (c.failOne)
            r.points[1].result = Verdict::Fail;
        for (PointRecord& p : r.points)
            p.result = c.failOne && p.line == 2 ? Verdict::Fail : Verdict::Pass;
        const QString html = reportHtml(ModuleReport{r, {}, {}, 0, c.unchecked, {}});
        QTextDocument doc;
        doc.setHtml(html);
        EXPECT_TRUE(doc.toPlainText().contains(QLatin1String(c.verdict))) << c.name << "\n" << qPrintable(doc.toPlainText());
    }
}

// A report in German and in Chinese: its headings, labels, verdicts and the record's sentences
// in the reader's language, the module's data as it was read, and for Chinese a face that has
// its characters embedded (not empty boxes).
TEST(CheckoutReport, InGermanAndChineseTheWordsChangeAndTheDataDoesNot)
{
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    struct Case {
        const char* language;
        QStringList words; // of the language, in the text
        QStringList gone;  // English that must not be left
        const char* face;  // a face the PDF embeds
    };
    const Case cases[] = {
        {"de",
         {"Protokoll der Schleifenprüfung: Pumpwerk Süd",
          "NICHT BESTANDEN: 2 nicht bestanden, 1 übersprungen, 1 Verdrahtungsfehler.",
          "Modul Schaltschrank A (Modul 05)",
          "Richtungen P0=00 P1=00 P2=00 P4=00 P5=00 (gesetztes Bit = Eingang)",
          "Inbetriebnahmeprüfung Inbetriebnahmeprüfung 3, abgeschlossen", "01 Aus, aktiv 1", "Abfragen",
          "ÜBERSPRUNGEN", "Verdrahtungsfehler", "04 P-4 in Prüfung, 22 änderte sich (1 -> 0)", "Abnahme",
          "Seite 1 von"},
         {"Loop check record", "Sign-off", "wiring fault", "goes from"},
         "LiberationSans"},
        {"zh_CN",
         {"回路检查记录：Pumpwerk Süd", "未通过", "模块 05", "调试检查 3，已完成", "轮询", "01 输出，有效 1",
          "跳过", "接线故障", "签字确认", "第 1 页，共"},
         {"Loop check record", "Sign-off", "goes from"},
         "WenQuanYi"},
    };
    Record r = longRecord(4);
    r.points[0].expected = phrase(Phrase::GoesAndBack, {"21", "1", "0", polls(2)});
    r.points[1].result = Verdict::Fail; // with the third: two failed, the last skipped
    r.faults.push_back({4, 22, phrase(Phrase::WiringFault, {"04 P-4", "22", "1", "0"}), {}, 0});
    const ModuleReport report{
        r, QStringLiteral("checkout-05-3.evidence.json"), QString(64, QLatin1Char('b')), 3, {}, {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(i18n::useLanguage(QLatin1String(c.language)));
        const PdfPages pdf(reportPdf(report, QPageSize::A4));
        i18n::useLanguage(QStringLiteral("en"));
        const QString text = pdf.pages.join(QLatin1Char(' ')).simplified();
        for (const QString& word : c.words)
            EXPECT_TRUE(text.contains(word)) << qPrintable(word) << "\n" << qPrintable(text);
        for (const QString& english : c.gone)
            EXPECT_FALSE(text.contains(english)) << qPrintable(english) << "\n" << qPrintable(text);
        // The module's data as it was read.
        for (const char* data : {"TELVORA RIO40 V1.00", "Ready", "ttyUSB0", "J. Meyer", "TAG01XX",
                                 "Förderpumpe 1", "checkout-05-3.evidence.json"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(data))) << data << "\n" << qPrintable(text);
        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {pdf.path()});
        ASSERT_TRUE(fonts.waitForFinished(20000));
        EXPECT_TRUE(fonts.readAllStandardOutput().contains(c.face)) << "no " << c.face << " embedded";
    }
}
