/*
 * Cuts the received byte stream into reply texts and, when a drop handler is set, hands that
 * handler the bytes that end up in no frame. feed() picks one of two instantiations, so the
 * bookkeeping for dropped bytes is compiled out without a handler. The buffer and the open flag
 * outlive a call, so a frame may arrive in pieces.
 */
#include "packetassembler.h"

#include <utility>

namespace telvora {

void PacketAssembler::feed(const QByteArray& bytes, const Dispatch& dispatch)
{
    if (m_drop)
        assemble<true>(bytes, dispatch);
    else
        assemble<false>(bytes, dispatch);
}

template <bool kWatched> void PacketAssembler::assemble(const QByteArray& bytes, const Dispatch& dispatch)
{
    QByteArray dropped;
    const auto flushDropped = [&] {
        if constexpr (kWatched) {
            if (!dropped.isEmpty() && m_drop)
                m_drop(std::exchange(dropped, QByteArray()));
        }
    };
    const auto dropBuffer = [&] {
        if constexpr (kWatched)
            dropped += m_buffer.toLatin1();
    };
    for (const char raw : bytes) {
        const auto byte = static_cast<unsigned char>(raw);
        bool afterCr = false;
        if constexpr (kWatched)
            afterCr = std::exchange(m_afterCr, false);
        if (byte == '*') {
            // A new "*" abandons an unfinished frame: in "*01*02" the first "*01" is dropped.
            if (m_open)
                dropBuffer();
            m_buffer = QStringLiteral("*");
            m_open = true;
        } else if (byte == '\r' && m_open) {
            // Closed before dispatching: the dispatcher may run a nested wait that feeds more bytes.
            m_open = false;
            if constexpr (kWatched)
                m_afterCr = true;
            // Dropped bytes go out before the frame that followed them, keeping stream order.
            flushDropped();
            // A copy, since a nested feed may change m_buffer while the dispatcher still uses its
            // text.
            const QString frame = m_buffer;
            if (dispatch)
                dispatch(frame);
        } else if (kWatched && byte == '\n' && afterCr) {
            // The frame's own line end.
        } else if (byte >= 0x20 && m_open) {
            if (m_buffer.size() >= kBound) {
                dropBuffer();
                if constexpr (kWatched)
                    dropped += raw;
                m_buffer.clear();
                m_open = false;
            } else {
                m_buffer.append(QChar(byte));
            }
        } else if constexpr (kWatched) {
            dropped += raw;
        }
    }
    flushDropped();
}

} // namespace telvora
