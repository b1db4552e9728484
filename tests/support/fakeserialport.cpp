/*
 * Plays a serial port in memory: opens and writes are recorded and fail as the test arranged, and
 * fed bytes wait in m_rx until read() takes them. Written bytes also gather in m_pendingFrame, and
 * each frame ended by LF goes to the responder, whose answer returns through the event loop.
 */
#include "tests/support/fakeserialport.h"

#include <QTimer>

#include <utility>

namespace telvora::testing {

bool FakeSerialPort::open(const QString& portName, qint32 baudRate, QString* error)
{
    m_portName = portName;
    m_baudRate = baudRate;
    ++m_openAttempts;
    if (!m_openError.isEmpty()) {
        if (error)
            *error = m_openError;
        return false;
    }
    m_open = true;
    m_ready = !m_connectsFirst;
    m_lostBeforeReady = false;
    ++m_openCount;
    return true;
}

void FakeSerialPort::close()
{
    m_open = false;
}

bool FakeSerialPort::write(const QByteArray& data, QString* error)
{
    bool failing = !m_writeError.isEmpty();
    // After failWritesFrom(3, text) the counter is 2: two writes pass, the third and later ones
    // fail.
    if (failing && m_open && m_writesBeforeError > 0) {
        --m_writesBeforeError;
        failing = false;
    }
    // Checked before the write error, so a loss due on this write wins. The counter then rests at
    // 0, so it happens once.
    if (m_open && m_writesBeforeLoss > 0 && --m_writesBeforeLoss == 0) {
        if (m_lossReportsWritten)
            m_writes << data;
        unplug(QStringLiteral("device gone during the write"));
        if (!m_lossReportsWritten) {
            ++m_failedWrites;
            if (error)
                *error = QStringLiteral("device gone during the write");
        }
        return m_lossReportsWritten;
    }
    if (!m_open || failing) {
        ++m_failedWrites;
        if (error)
            *error = m_writeError.isEmpty() ? QStringLiteral("port closed") : m_writeError;
        return false;
    }
    m_writes << data;
    m_pendingFrame += data;
    int lf;
    // One write may complete several frames or none: "a\nb" passes on "a\n" and keeps "b".
    while ((lf = m_pendingFrame.indexOf('\n')) >= 0) {
        const QByteArray frame = m_pendingFrame.left(lf + 1);
        m_pendingFrame.remove(0, lf + 1);
        if (m_responder) {
            const QByteArray answer = m_responder(frame);
            if (!answer.isEmpty())
                feedLater(answer);
        }
    }
    return true;
}

QByteArray FakeSerialPort::read(qint64 maxCount)
{
    // Taking everything hands the buffer over; removing from it would copy it first.
    if (maxCount >= m_rx.size())
        return std::exchange(m_rx, QByteArray());
    const QByteArray out = m_rx.left(maxCount);
    m_rx.remove(0, out.size());
    return out;
}

void FakeSerialPort::feed(const QByteArray& bytes)
{
    if (!m_open)
        return;
    m_rx += bytes;
    // Reports all unread bytes, not just the new ones: 3 waiting plus 2 fed gives 5.
    emit received(m_rx.size());
}

void FakeSerialPort::feedLater(const QByteArray& bytes)
{
    // Whether the port is open is checked on delivery, so an answer due after close() is dropped.
    QTimer::singleShot(0, this, [this, bytes] { feed(bytes); });
}

void FakeSerialPort::unplug(const QString& text)
{
    if (!m_open)
        return;
    m_open = false;
    // Set before the signal, so a handler of `lost` can already query it.
    m_lostBeforeReady = !m_ready;
    emit lost(text);
}

QStringList FakeSerialPort::frames() const
{
    QStringList out;
    // Joined first, because a frame may be spread over several writes.
    const QByteArray all = m_writes.join();
    qsizetype start = 0;
    qsizetype lf;
    while ((lf = all.indexOf('\n', start)) >= 0) { // complete frames only
        out << QString::fromLatin1(all.mid(start, lf + 1 - start));
        start = lf + 1;
    }
    return out;
}

void FakeSerialPort::clearWrites()
{
    m_writes.clear();
    m_pendingFrame.clear();
}

} // namespace telvora::testing
