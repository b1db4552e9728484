/*
 * Keeps a live log that appends a recorder's entries to a file one at a time, and saves a
 * recorder's present contents as JSON lines or CSV. The live path runs from the recorder's signal
 * through write(); a save builds the full text in memory, then replaces the target file in one
 * step.
 */
#include "trafficlog.h"

#include "wholefile.h"

namespace telvora::traffic {

namespace {

bool save(const QString& path, const QByteArray& data, QString* error)
{
    QString problem;
    if (writeWholeFile(path, data, &problem))
        return true;
    if (error)
        *error = QStringLiteral("cannot write %1: %2").arg(path, problem);
    return false;
}

} // namespace

LogWriter::LogWriter(QObject* parent) : QObject(parent) {}

LogWriter::~LogWriter() = default;

bool LogWriter::open(const QString& path, QString* error)
{
    // Closed first because the file name cannot be changed while the file is open. If the new path
    // then fails, the earlier log is closed too and write() does nothing.
    m_file.close();
    m_file.setFileName(path);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return true;
    if (error)
        *error = QStringLiteral("cannot open log file %1: %2").arg(path, m_file.errorString());
    return false;
}

void LogWriter::attach(Recorder& recorder)
{
    // Without this, a second attach() would leave two connections and write entries twice.
    detach();
    m_appended = connect(&recorder, &Recorder::appended, this,
                         [this, &recorder] { write(recorder.at(recorder.size() - 1)); });
}

void LogWriter::detach()
{
    disconnect(m_appended);
}

void LogWriter::write(const Entry& entry)
{
    if (!m_file.isOpen())
        return;
    m_file.write(jsonLine(entry));
    m_file.flush();
}

QByteArray jsonLines(const Recorder& recorder)
{
    QByteArray data;
    for (qsizetype i = 0; i < recorder.size(); ++i)
        data += jsonLine(recorder.at(i));
    return data;
}

QByteArray csvText(const Recorder& recorder)
{
    QByteArray data = csvHeader();
    for (qsizetype i = 0; i < recorder.size(); ++i)
        data += csvLine(recorder.at(i));
    return data;
}

bool writeJsonLines(const Recorder& recorder, const QString& path, QString* error)
{
    return save(path, jsonLines(recorder), error);
}

bool writeCsv(const Recorder& recorder, const QString& path, QString* error)
{
    return save(path, csvText(recorder), error);
}

} // namespace telvora::traffic
