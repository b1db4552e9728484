#pragma once

#include "files/linelog.h"
#include "traffic/traffic.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <vector>

// The session logs: a live log that grows with the recorder, and saves of the whole ring.
namespace telvora::traffic {

/// Appends each new entry of a recorder to a file as its JSON line, written at once so a
/// program ended by a signal leaves every line it recorded. Lines are whole or absent, and a
/// write never blocks (see LineLog).
class LogWriter final : public QObject {
    Q_OBJECT
public:
    explicit LogWriter(QObject* parent = nullptr);
    ~LogWriter() override;

    /// Opens `path` for appending, "-" for standard output. A FIFO, a device or a folder is
    /// refused without blocking on it. False with the user's text (the path in it) in `error`.
    bool open(const QString& path, QString* error);
    bool isOpen() const { return m_log.isOpen(); }
    QString path() const { return m_path; }
    /// Writes every entry `recorder` appends from now on, until detach() or another attach().
    void attach(Recorder& recorder);
    void detach();
    /// One entry, as attach() writes it; false when it was not written.
    bool write(const Entry& entry);

    /// A write failed and logging stopped.
    bool failed() const { return m_log.failed(); }
    /// Lines a full pipe on standard output could not take.
    qint64 droppedLines() const { return m_log.droppedLines(); }
    /// Entries that never reached the log: dropped, or not written once a write failed.
    qint64 lostLines() const { return m_lost; }

signals:
    /// Once when logging stops on a failed write, once when lines start to be dropped; the
    /// text names the log and the reason, ready for standard error or a status bar.
    void writeFailed(const QString& message);

private:
    LineLog m_log;
    qint64 m_lost = 0;
    QString m_path;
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
