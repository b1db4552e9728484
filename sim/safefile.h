#pragma once

#include "files/linelog.h"

#include <QIODevice>
#include <QString>

#include <functional>

namespace telvora::sim::safefile {

/// A state file holds a few hundred bytes; anything much larger is not one.
constexpr qint64 kStateFileLimit = qint64(1) << 20;

/// What a path given for a file the simulator reads and replaces stands for.
struct DataFile {
    bool usable = false; ///< false: refused, `error` says why
    bool exists = false; ///< a regular file is there; else none yet, in a folder that exists
    QString target;      ///< the file to read and replace, links resolved
    QString error;
};

/// Accepts a regular file of at most `limit` bytes, a link (or chain of links) to one, or no
/// file yet in a folder that exists. Only looks, never opens: a FIFO or a device is refused
/// without blocking on it or reading it.
DataFile inspect(const QString& path, qint64 limit = kStateFileLimit);

/// Reads a regular file of at most `limit` bytes; anything else is refused without blocking.
bool readRegularFile(const QString& path, qint64 limit, QByteArray* data, QString* error);

/// The frame log as the pty server writes it: a LineLog (whole lines, never blocking). Its
/// first failure and its first dropped line are handed to `onFirstFailure`.
class LogSink : public QIODevice {
public:
    LogSink() = default;
    ~LogSink() override;
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

    /// "-" is standard output; another path must be a regular file or none yet. Anything else
    /// (FIFO, device, folder) is refused without opening it.
    bool openPath(const QString& path, QString* error);
    /// Writes to `fd`, which stays the caller's; `name` is for the failure message.
    void openDescriptor(int fd, const QString& name);
    void close() override;
    bool isSequential() const override { return true; }

    std::function<void(const QString&)> onFirstFailure;
    qint64 droppedLines() const { return m_log.droppedLines(); }
    /// A write failed and logging stopped.
    bool failed() const { return m_log.failed(); }
    /// Lines that never reached the log: dropped by a full pipe, or not written once it failed.
    qint64 lostLines() const { return m_lost; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    LineLog m_log;
    qint64 m_lost = 0;
};

} // namespace telvora::sim::safefile
