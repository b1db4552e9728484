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

    /// Far above the longest reply (30 characters); past it the text is dropped up to the next "*".
    static constexpr int kBound = 1024;

    void feed(const QByteArray& bytes, const Dispatch& dispatch);

    /// The text gathered since the last "*": PacketBuffer.
    const QString& buffer() const { return m_buffer; }

private:
    QString m_buffer;
    bool m_open = false; // a "*" came and its frame has not been handed on yet
};

} // namespace telvora
