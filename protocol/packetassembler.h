#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace telvora {

/// Turns the received byte stream into reply texts: "*" starts a frame, printable
/// characters (0x20 and up, 0x80..0xFF included) are gathered, CR hands the frame on,
/// other control characters are dropped. The text stays in the buffer after a CR, but
/// is handed on only once: a CR with no new "*" since the last one hands on nothing.
class PacketAssembler {
public:
    using Dispatch = std::function<void(const QString&)>;
    /// Bytes thrown away: noise outside a frame, a frame cut short by a new "*", an over-long
    /// run, control characters inside a frame. The LF right after a frame's CR is not thrown
    /// away: it ends the frame.
    using Drop = std::function<void(const QByteArray&)>;

    /// Far above the longest reply (30 characters); past it the text is dropped up to the next "*".
    static constexpr int kBound = 1024;

    void feed(const QByteArray& bytes, const Dispatch& dispatch);

    /// Gets what is thrown away, gathered per feed() (one noisy burst is one call); the bytes
    /// before a frame are handed over before that frame is dispatched.
    void setDropHandler(Drop drop) { m_drop = std::move(drop); }

    /// The text gathered since the last "*": PacketBuffer.
    const QString& buffer() const { return m_buffer; }

private:
    // Built twice, so that nobody listening costs nothing.
    template <bool kWatched> void assemble(const QByteArray& bytes, const Dispatch& dispatch);

    QString m_buffer;
    bool m_open = false;    // a "*" came and its frame has not been handed on yet
    bool m_afterCr = false; // the last byte was a CR that handed on a frame (kept while watched)
    Drop m_drop;
};

} // namespace telvora
