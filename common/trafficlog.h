#pragma once

#include "traffic.h"

#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <vector>

// The session logs: a live log that grows with the recorder, and saves of the whole ring.
namespace telvora::traffic {

/// Appends each new entry of a recorder to a file as its JSON line, flushed at once so a
/// program ended by a signal leaves every line it recorded.
class LogWriter final : public QObject {
    Q_OBJECT
public:
    explicit LogWriter(QObject* parent = nullptr);
    ~LogWriter() override;

    /// Opens `path` for appending; false with the user's text in `error` when it cannot be opened.
    bool open(const QString& path, QString* error);
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }
    /// Writes every entry `recorder` appends from now on, until detach() or another attach().
    void attach(Recorder& recorder);
    void detach();
    /// One entry, as attach() writes it.
    void write(const Entry& entry);

private:
    QFile m_file;
    QMetaObject::Connection m_appended;
};

enum class LogFormat { JsonLines, Csv };

/// CSV for a name ending in ".csv" (any case), JSON lines (the live log's format) otherwise.
LogFormat logFormatFor(const QString& path);
/// Every entry the ring holds, oldest first.
std::vector<const Entry*> allEntries(const Recorder& recorder);
/// The entries as JSON lines, or as CSV with its header row.
QByteArray logText(const std::vector<const Entry*>& entries, LogFormat format);
/// Writes the entries to `path`, replacing the file, in the format its name asks for; false
/// with the reason in `error`.
bool writeLog(const QString& path, const std::vector<const Entry*>& entries, QString* error);

} // namespace telvora::traffic
