#include "report.h"

#include "frame.h"
#include "wholefile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QDateTime>
#include <QFont>
#include <QPdfWriter>
#include <QSet>
#include <QTextDocument>

namespace telvora::checkout {

namespace {

QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

/// "2026-12-17 13:20 UTC" from the record's ISO time.
QString shownTime(const QString& wall)
{
    const QDateTime t = QDateTime::fromString(wall, Qt::ISODateWithMs);
    return t.isValid() ? t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")) : wall;
}

QString resultCell(Verdict v)
{
    static const char* const kColours[] = {"#1a7f37", "#cf222e", "#9a6700"};
    return QStringLiteral("<b style=\"color:%1\">%2</b>")
        .arg(QLatin1String(kColours[int(v)]), verdictName(v).toUpper());
}

} // namespace

QString reportHtml(const Record& r, const QString& evidenceName, const QString& evidenceSha256)
{
    const Summary s = r.summary();
    QStringList operators;
    for (const PointRecord& p : r.points) {
        if (!p.operatorName.isEmpty() && !operators.contains(p.operatorName))
            operators << p.operatorName;
    }
    if (operators.isEmpty() && !r.operatorName.isEmpty())
        operators << r.operatorName;
    const QString moduleName = r.moduleName.isEmpty() ? QStringLiteral("Module %1").arg(IntToStr2(r.address))
                                                      : QStringLiteral("%1 (module %2)").arg(r.moduleName, IntToStr2(r.address));
    QString html;
    html += QStringLiteral("<h2>Loop check record: %1</h2>").arg(esc(r.siteName));
    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
    const auto row = [&html](const QString& key, const QString& value) {
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(key, value);
    };
    row(QStringLiteral("Site"), esc(r.siteName));
    row(QStringLiteral("Module"), esc(moduleName));
    if (!r.location.isEmpty())
        row(QStringLiteral("Location"), esc(r.location));
    row(QStringLiteral("Port"), esc(QStringLiteral("%1 at %2 bit/s").arg(r.port).arg(r.rate)));
    row(QStringLiteral("BIOS"), esc(QStringLiteral("%1 %2").arg(r.biosName, r.biosVersion)));
    row(QStringLiteral("Status"), esc(r.status));
    QStringList dirs;
    for (int p = 0; p < module::kPortCount; ++p)
        dirs << QStringLiteral("%1=%2").arg(QLatin1String(module::port(p).name), HexByteToStr2(r.directions[size_t(p)]));
    row(QStringLiteral("Directions"), esc(dirs.join(QLatin1Char(' '))) + QStringLiteral(" (set bit = input)"));
    row(QStringLiteral("Date"), esc(QStringLiteral("%1 to %2").arg(shownTime(r.started.wall), shownTime(r.ended.wall))));
    row(QStringLiteral("Operator"), esc(operators.join(QStringLiteral(", "))));
    row(QStringLiteral("Checkout"), esc(r.state == State::Finished ? QStringLiteral("finished")
                                                                    : QStringLiteral("%1: not every point was checked")
                                                                          .arg(stateName(r.state))));
    row(QStringLiteral("Summary"),
        esc(QStringLiteral("%1 passed, %2 failed, %3 skipped, %4 wiring faults")
                .arg(s.passed)
                .arg(s.failed)
                .arg(s.skipped)
                .arg(s.wiringFaults)));
    html += QStringLiteral("</table>");
    if (!r.differences.isEmpty()) {
        html += QStringLiteral("<h3>Differences to the site file</h3><ul>");
        for (const QString& d : r.differences)
            html += QStringLiteral("<li>%1</li>").arg(esc(d));
        html += QStringLiteral("</ul>");
    }
    if (!r.faults.empty()) {
        html += QStringLiteral("<h3>Wiring faults</h3><ul>");
        for (const WiringFault& f : r.faults)
            html += QStringLiteral("<li>%1</li>").arg(esc(f.text));
        html += QStringLiteral("</ul>");
    }
    html += QStringLiteral("<h3>Points</h3>"
                           "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
                           "<thead><tr style=\"background:#e8e8e8\"><th>Point</th><th>Tag</th><th>Text</th>"
                           "<th>Expected</th><th>Observed</th><th>Result</th><th>Note</th></tr></thead>");
    for (const PointRecord& p : r.points) {
        html += QStringLiteral("<tr><td>%1 %2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td><td>%8</td></tr>")
                    .arg(IntToStr2(p.line), p.direction == site::Direction::Output ? QStringLiteral("out")
                                                                                   : QStringLiteral("in"),
                         esc(p.tag), esc(p.text), esc(p.expected), esc(p.observed), resultCell(p.result), esc(p.note));
    }
    html += QStringLiteral("</table>");
    html += QStringLiteral("<p>Evidence: %1<br/>SHA-256: <tt>%2</tt><br/>Site file SHA-256: <tt>%3</tt></p>")
                .arg(esc(evidenceName), esc(evidenceSha256), esc(r.siteSha256));
    return html;
}

QByteArray reportPdf(const Record& record, const QString& evidenceName, const QString& evidenceSha256,
                     QPageSize::PageSizeId page)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(page));
        // The document keeps its own margin of 2 cm on the printed page.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        pdf.setResolution(300);
        pdf.setTitle(QStringLiteral("Loop check record: %1, module %2").arg(record.siteName, IntToStr2(record.address)));
        pdf.setCreator(QStringLiteral("telvora"));
        QTextDocument document;
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(8.5);
        document.setDefaultFont(font);
        document.setHtml(reportHtml(record, evidenceName, evidenceSha256));
        // Without a page size of its own the document is laid out on the writer's pages,
        // with a page number at the foot of each.
        document.print(&pdf);
    }
    return bytes;
}

bool writeReport(const QString& path, const Record& record, const QString& evidenceName,
                 const QString& evidenceSha256, QPageSize::PageSizeId page, QString* error)
{
    const QByteArray pdf = reportPdf(record, evidenceName, evidenceSha256, page);
    QString problem;
    if (pdf.startsWith("%PDF") && writeWholeFile(path, pdf, &problem))
        return true;
    if (error)
        *error = path + QStringLiteral(": ") + (problem.isEmpty() ? QStringLiteral("the PDF could not be made") : problem);
    return false;
}

std::optional<Written> writeRecords(const Files& files, const Record& record, QPageSize::PageSizeId page,
                                    QString* error)
{
    const QByteArray evidence = QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented);
    Written w{files.evidence, files.report,
              QString::fromLatin1(QCryptographicHash::hash(evidence, QCryptographicHash::Sha256).toHex())};
    QString problem;
    if (!writeWholeFile(files.evidence, evidence, &problem)) {
        if (error)
            *error = files.evidence + QStringLiteral(": ") + problem;
        return std::nullopt;
    }
    if (!writeReport(files.report, record, QFileInfo(files.evidence).fileName(), w.sha256, page, error)) {
        QFile::remove(files.evidence);
        return std::nullopt;
    }
    return w;
}

} // namespace telvora::checkout
