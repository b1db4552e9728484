/*
 * Writes recorder entries to files in two ways: LogWriter follows the appended() signal line by
 * line, while writeLog() saves a given list in one go. Both use the line formats of the recorder's
 * own code and read entries through at(), so frames have their words by then.
 */
#include "traffic/trafficlog.h"

#include "files/wholefile.h"

#include <QCoreApplication>
#include <QDir>

namespace telvora::traffic {

LogWriter::LogWriter(QObject* parent) : QObject(parent)
{
    m_log.onProblem = [this](const QString& message) { emit writeFailed(message); };
}

LogWriter::~LogWriter() = default;

bool LogWriter::open(const QString& path, QString* error)
{
    m_path = path;
    return m_log.open(path, error);
}

void LogWriter::attach(Recorder& recorder)
{
    // Without this a second attach() would leave two connections, and entries would be written
    // twice.
    detach();
    // Reads the newest entry, so it has to run during the signal itself. It also means that frames
    // are put in words as they are recorded while a log is attached.
    m_appended = connect(&recorder, &Recorder::appended, this,
                         [this, &recorder] { write(recorder.at(recorder.size() - 1)); });
}

void LogWriter::detach()
{
    disconnect(m_appended);
}

bool LogWriter::write(const Entry& entry)
{
    if (m_log.writeLine(jsonLine(entry)) == LineLog::Outcome::Written)
        return true;
    ++m_lost;
    return false;
}

LogFormat logFormatFor(const QString& path)
{
    return path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? LogFormat::Csv : LogFormat::JsonLines;
}

// The pointers lead into the ring: use them before an entry is evicted or the ring is cleared.
std::vector<const Entry*> allEntries(const Recorder& recorder)
{
    std::vector<const Entry*> entries;
    entries.reserve(size_t(recorder.size()));
    for (qsizetype i = 0; i < recorder.size(); ++i)
        entries.push_back(&recorder.at(i));
    return entries;
}

QByteArray logText(const std::vector<const Entry*>& entries, LogFormat format)
{
    QByteArray text;
    if (format == LogFormat::Csv)
        text += csvHeader();
    for (const Entry* entry : entries)
        text += format == LogFormat::Csv ? csvLine(*entry) : jsonLine(*entry);
    return text;
}

bool writeLog(const QString& path, const std::vector<const Entry*>& entries, QString* error)
{
    QString problem;
    if (writeWholeFile(path, logText(entries, logFormatFor(path)), &problem))
        return true;
    // `error` may be null; the result alone then tells of the failure.
    if (error)
        *error = QCoreApplication::translate("TrafficLog", "Cannot write %1: %2")
                     .arg(QDir::toNativeSeparators(path), problem);
    return false;
}

} // namespace telvora::traffic
