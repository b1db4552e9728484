#pragma once

#include "port/serialport.h"

#include <QByteArrayList>
#include <QStringList>

#include <functional>

namespace telvora::testing {

/// A serial port for tests: records every write and every open, and lets the test feed
/// received bytes (delivered as a receive event, at once or from the event loop).
class FakeSerialPort final : public SerialPort {
    Q_OBJECT
public:
    using Responder = std::function<QByteArray(const QByteArray& frame)>;

    using SerialPort::SerialPort;

    bool open(const QString& portName, qint32 baudRate, QString* error) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool isReady() const override { return m_open && m_ready; }
    bool lostBeforeReady() const override { return m_lostBeforeReady; }
    bool write(const QByteArray& data, QString* error) override;
    QByteArray read(qint64 maxCount) override;

    /// Delivers `bytes` as one receive event right now.
    void feed(const QByteArray& bytes);
    /// Delivers `bytes` as one receive event from the event loop.
    void feedLater(const QByteArray& bytes);

    /// Called with each complete command frame (up to LF); its answer, if not empty, is
    /// fed from the event loop, as a module would answer after the command.
    void setResponder(Responder responder) { m_responder = std::move(responder); }

    /// Makes the next opens fail with this text; an empty text lets them succeed.
    void setOpenError(const QString& text) { m_openError = text; }
    /// Makes writes fail with this text; an empty text lets them succeed.
    void setWriteError(const QString& text) { failWritesFrom(1, text); }
    /// Counting the next write as 1, write `n` and every one after it fail with this text.
    void failWritesFrom(int n, const QString& text)
    {
        m_writesBeforeError = n - 1;
        m_writeError = text;
    }
    /// Counting the next write as 1, write `n` loses the device while it writes: the port closes
    /// and `lost` is emitted from inside the call, which then returns `reportsWritten` (true: as a
    /// write whose bytes had left before its flush found the device gone).
    void loseDuringWrite(int n, bool reportsWritten)
    {
        m_writesBeforeLoss = n;
        m_lossReportsWritten = reportsWritten;
    }
    /// The device vanishes: the port closes and `lost` is emitted.
    void unplug(const QString& text = QStringLiteral("device gone"));
    /// From the next open on, the port connects first (a gateway): it is open but not ready
    /// until connected().
    void setConnectsFirst(bool connects) { m_connectsFirst = connects; }
    /// The connection is made: the port is ready and says so.
    void connected()
    {
        m_ready = true;
        emit ready(QStringLiteral("fake"));
    }

    /// Every write call, in order (one byte each when frames are sent byte-wise).
    const QByteArrayList& writes() const { return m_writes; }
    /// Write calls that failed, closed port included.
    int failedWrites() const { return m_failedWrites; }
    /// The written bytes split into frames at LF.
    QStringList frames() const;
    void clearWrites();

    QString portName() const { return m_portName; }
    qint32 baudRate() const { return m_baudRate; }
    int openCount() const { return m_openCount; }
    /// Every open call, failed ones included.
    int openAttempts() const { return m_openAttempts; }

private:
    bool m_open = false;
    bool m_ready = false;
    bool m_connectsFirst = false;
    bool m_lostBeforeReady = false;
    QString m_portName;
    qint32 m_baudRate = 0;
    int m_openCount = 0;
    int m_openAttempts = 0;
    QString m_openError;
    QString m_writeError;
    int m_writesBeforeError = 0;
    int m_failedWrites = 0;
    int m_writesBeforeLoss = 0;
    bool m_lossReportsWritten = false;
    QByteArrayList m_writes;
    QByteArray m_pendingFrame;
    QByteArray m_rx;
    Responder m_responder;
};

} // namespace telvora::testing
