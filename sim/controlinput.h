#pragma once

#include <QByteArray>
#include <QList>

namespace telvora::sim {

/// Cuts the bytes of standard input into control lines. The bytes kept stay bounded: a line
/// longer than kMaxLineBytes is refused whole, never cut into pieces that run as commands.
class ControlLineReader {
public:
    static constexpr int kMaxLineBytes = 1024;

    struct Line {
        QByteArray text;      // without the newline; empty when refused
        bool tooLong = false; // reported once per over-long line, as soon as it is known
    };

    /// The lines completed by `bytes`, in order.
    QList<Line> feed(const QByteArray& bytes);
    /// Bytes of the line not yet ended.
    qsizetype pendingSize() const { return m_pending.size(); }

private:
    QByteArray m_pending;
    bool m_skipping = false; // inside an over-long line, until its newline
};

} // namespace telvora::sim
