#include "packetassembler.h"

namespace telvora {

void PacketAssembler::feed(const QByteArray& bytes, const Dispatch& dispatch)
{
    for (const char raw : bytes) {
        const auto byte = static_cast<unsigned char>(raw);
        if (byte == '*') {
            m_buffer = QStringLiteral("*");
            m_open = true;
        } else if (byte == '\r') {
            if (m_open) {
                // Closed before dispatching: the dispatcher may run a nested wait that feeds more bytes.
                m_open = false;
                const QString frame = m_buffer;
                if (dispatch)
                    dispatch(frame);
            }
        } else if (byte >= 0x20 && m_open) {
            if (m_buffer.size() >= kBound) {
                m_buffer.clear();
                m_open = false;
            } else {
                m_buffer.append(QChar(byte));
            }
        }
    }
}

} // namespace telvora
