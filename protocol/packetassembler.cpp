#include "protocol/packetassembler.h"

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
    const char* const data = bytes.constData();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char raw = data[i];
        const auto byte = static_cast<unsigned char>(raw);
        bool afterCr = false;
        if constexpr (kWatched)
            afterCr = std::exchange(m_afterCr, false);
        if (m_open && byte >= 0x20 && byte != '*') {
            // A run of text goes in at once: one allocation, not one per character.
            qsizetype end = i + 1;
            while (end < size && static_cast<unsigned char>(data[end]) >= 0x20 && data[end] != '*')
                ++end;
            if (end - i <= kBound - m_buffer.size()) {
                m_buffer.append(QLatin1StringView(data + i, end - i));
            } else {
                // Past the bound: the text so far and the whole run go, up to the next "*".
                dropBuffer();
                if constexpr (kWatched)
                    dropped.append(data + i, end - i);
                m_buffer.clear();
                m_open = false;
            }
            i = end - 1;
        } else if (byte == '*') {
            if (m_open)
                dropBuffer();
            m_buffer = QStringLiteral("*");
            m_open = true;
        } else if (byte == '\r' && m_open) {
            // Closed before dispatching: the dispatcher may run a nested wait that feeds more bytes.
            m_open = false;
            if constexpr (kWatched)
                m_afterCr = true;
            flushDropped();
            const QString frame = m_buffer;
            if (dispatch)
                dispatch(frame);
        } else if (kWatched && byte == '\n' && afterCr) {
            // The frame's own line end.
        } else if constexpr (kWatched) {
            dropped += raw;
        }
    }
    flushDropped();
}

} // namespace telvora
