#pragma once

#include "record.h"

#include <QByteArray>
#include <QPageSize>
#include <QString>

#include <optional>

// The printed record of a checkout: a PDF for the plant's handover file. Needs a
// QGuiApplication (fonts); the offscreen platform will do.
namespace telvora::checkout {

/// The report's text as HTML: site, module, dates, operators, the summary, a row per point
/// and the evidence file's name and SHA-256.
QString reportHtml(const Record& record, const QString& evidenceName, const QString& evidenceSha256);
/// The report as PDF bytes on `page` (A4 or Letter).
QByteArray reportPdf(const Record& record, const QString& evidenceName, const QString& evidenceSha256,
                     QPageSize::PageSizeId page);
/// Writes the whole PDF or nothing; errors start with the path.
bool writeReport(const QString& path, const Record& record, const QString& evidenceName,
                 const QString& evidenceSha256, QPageSize::PageSizeId page, QString* error);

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
