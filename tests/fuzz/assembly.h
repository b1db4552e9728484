#pragma once

// Both assembler targets feed a stream the same way.
#include "protocol/packetassembler.h"
#include "tests/fuzz/chunks.h"

#include <QString>

#include <vector>

namespace telvora::fuzz {

/// Feeds the stream, in the input's chunks or whole, and collects what reached the dispatcher
/// and, when `dropped` is given, every byte thrown away.
FUZZ_UNTRACED inline void assemble(const Input& in, bool chunked, std::vector<QString>& frames, QString* lastBuffer,
                     QByteArray* dropped = nullptr)
{
    constexpr int kBound = PacketAssembler::kBound;
    PacketAssembler assembler;
    if (dropped) {
        dropped->clear();
        assembler.setDropHandler([dropped](const QByteArray& bytes) {
            FUZZ_CHECK(!bytes.isEmpty());
            dropped->append(bytes);
        });
    }
    frames.clear();
    const PacketAssembler::Dispatch dispatch = [&](const QString& text) {
        FUZZ_CHECK(assembler.buffer().size() <= kBound);
        frames.push_back(text);
    };
    const auto deliver = [&](const QByteArray& chunk) {
        assembler.feed(chunk, dispatch);
        FUZZ_CHECK(assembler.buffer().size() <= kBound);
    };
    if (chunked)
        in.forEachChunk(deliver);
    else
        deliver(in.stream);
    *lastBuffer = assembler.buffer();
}

} // namespace telvora::fuzz
