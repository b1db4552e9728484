#pragma once

#include "checkout/record.h"

#include <QByteArray>
#include <QList>
#include <QPageSize>
#include <QString>

#include <optional>

// The printed record of a checkout: a PDF for the plant's handover file. Needs a
// QGuiApplication (fonts); the offscreen platform will do.
namespace telvora::checkout {

/// One module's part of a report.
struct ModuleReport {
    Record record;
    QString evidenceName;   ///< empty while no evidence was written (a checkout not over)
    QString evidenceSha256;
    int number = 0;         ///< the checkout's number (checkout-05-N); 0 while not over
    QList<int> unchecked;   ///< lines of the site file with no result yet
    QString unreachable;    ///< why the module could not be checked; empty when it was

    /// "checkout 2", or "checkout not finished".
    QString checkoutName() const;
};

/// A site's checkout: a cover page, each module's pages and one sign-off.
struct SiteReport {
    QString siteName;
    QString siteSha256;
    QList<ModuleReport> modules; ///< in the site file's order
};

/// The first page's text as HTML: the verdict, site, module, dates, operators, the summary,
/// the tool, the points not checked yet, the differences and wiring faults.
QString reportHtml(const ModuleReport& report);
/// The site's cover as HTML: the verdict, dates, operators and a row per module.
QString siteCoverHtml(const SiteReport& site);
/// A module's report as PDF bytes on `page` (A4 or Letter): its text, a row per point (never
/// split, the table's header on each page), the evidence's name and digest and a sign-off
/// block; each page names the site, the module, the checkout and the date, and "page X of Y".
QByteArray reportPdf(const ModuleReport& report, QPageSize::PageSizeId page);
/// The site's report as PDF bytes: the cover, each reached module's pages, one sign-off.
QByteArray siteReportPdf(const SiteReport& site, QPageSize::PageSizeId page);
/// Writes the whole PDF or nothing; errors start with the path.
bool writePdf(const QString& path, const QByteArray& pdf, QString* error);
/// The N of checkout-05-N.evidence.json; 0 for another name.
int numberOf(const QString& evidencePath);

/// The latest evidence of module `address` in `folder`, when there is one.
std::optional<ModuleReport> latestEvidence(const QString& folder, int address);
/// A module's part of a report from what its files in `folder` hold now: its progress while
/// under way, else its latest evidence, else nothing yet; the lines with no result are named.
ModuleReport moduleReportFromFiles(const site::Site& site, const site::Module& module, const QString& folder);
/// A module that could not be checked, and why.
ModuleReport unreachableModule(const site::Site& site, const site::Module& module, const QString& why);

/// What writeRecords() wrote.
struct Written {
    QString evidence;
    QString report;
    QString sha256; ///< of the evidence file
};
/// Writes the evidence to `files.evidence`, then the report with the evidence's digest to
/// `files.report`, each whole; when either fails neither stays, and the error names the file.
std::optional<Written> writeRecords(const Files& files, const Record& record, QPageSize::PageSizeId page,
                                    QString* error);

} // namespace telvora::checkout
