#pragma once

#include "sim/module.h"
#include "tests/support/fakeserialport.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace telvora::testing {

/// A module on a line that is not clean, unlike the simulator: it answers late, in batches,
/// wrongly on purpose, and the line keeps bytes that nobody read.
class StandIn {
public:
    /// A reply as the stand-in sends it; return something else to answer wrongly.
    using Rewrite = std::function<QByteArray(const QByteArray& frame, const QByteArray& reply)>;

    sim::Module module;
    int delayMs = 0;    ///< from the command to the first byte of the reply
    int batchBytes = 0; ///< hands the reply over this many bytes at a time (0: whole)
    int batchGapMs = 16;
    /// Bytes already on the line: they arrive right after the next command, before its reply.
    QByteArray stale;
    Rewrite rewrite;
    /// The next this many commands first get the module's earlier reply to the same command (a
    /// repeater or a slow gateway that delivers it late), `earlierGapMs` before the true one.
    int lateEarlier = 0;
    int earlierGapMs = 5;
    QStringList heard; ///< every command frame, CR LF cut

    /// A port with this stand-in on its far side; the stand-in must outlive it.
    std::unique_ptr<SerialPort> makePort()
    {
        auto port = std::make_unique<FakeSerialPort>();
        FakeSerialPort* p = port.get();
        m_port = p;
        p->setResponder([this, p](const QByteArray& frame) {
            heard << QString::fromLatin1(frame).trimmed();
            if (!stale.isEmpty())
                p->feedLater(std::exchange(stale, QByteArray()));
            QByteArray reply = module.handleFrame(frame);
            if (rewrite)
                reply = rewrite(frame, reply);
            int afterMs = delayMs;
            if (lateEarlier > 0 && m_earlier.contains(frame)) {
                --lateEarlier;
                deliver(p, m_earlier.value(frame), afterMs);
                afterMs += earlierGapMs;
            }
            if (!reply.isEmpty()) {
                m_earlier.insert(frame, reply);
                deliver(p, reply, afterMs);
            }
            return QByteArray();
        });
        return port;
    }
    FakeSerialPort* port() const { return m_port; }

private:
    void deliver(FakeSerialPort* p, const QByteArray& bytes, int afterMs)
    {
        const int n = batchBytes > 0 ? batchBytes : int(bytes.size());
        QTimer::singleShot(afterMs, p, [p, part = bytes.left(n)] { p->feed(part); });
        if (bytes.size() > n)
            deliver(p, bytes.mid(n), afterMs + batchGapMs);
    }

    QPointer<FakeSerialPort> m_port;
    QHash<QByteArray, QByteArray> m_earlier; // the last reply to each command
};

} // namespace telvora::testing
