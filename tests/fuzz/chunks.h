#pragma once

// How a fuzz input is read, the same for both targets:
//   byte 0    bits 0-4: the monitor's address index (ID 01..32); bits 5-7: n, 0..7
//   bytes 1-n chunk lengths, each byte + 1 (1..256), taken in turn
//   the rest  the bytes the port receives
// With n = 0 everything arrives as one receive event.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace telvora::fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "invariant broken at %s:%d: %s\n", file, line, what);
    std::abort();
}

} // namespace telvora::fuzz

// The checks' own code: their comparisons would steer the fuzzer towards nothing in the code
// under test, and tracing them cost about a third of every run.
#define FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))

// An invariant of the code under test; aborts so that libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::telvora::fuzz::fail(#cond, __FILE__, __LINE__);                                      \
    } while (0)

namespace telvora::fuzz {

struct Input {
    int addressIndex = 0;
    int lengthCount = 0;
    int lengths[7] = {};
    QByteArray stream; ///< raw view of the received bytes, no copy

    static Input parse(const uint8_t* data, size_t size)
    {
        Input in;
        if (size == 0)
            return in;
        in.addressIndex = data[0] & 0x1F;
        const size_t n = data[0] >> 5;
        const size_t taken = n < size - 1 ? n : size - 1;
        in.lengthCount = static_cast<int>(taken);
        for (size_t i = 0; i < taken; ++i)
            in.lengths[i] = data[1 + i] + 1;
        in.stream = QByteArray::fromRawData(reinterpret_cast<const char*>(data) + 1 + taken,
                                            static_cast<qsizetype>(size - 1 - taken));
        return in;
    }

    /// Calls `deliver(chunk)` for each receive event of the chunked stream.
    template <typename F>
    void forEachChunk(F&& deliver) const
    {
        if (lengthCount == 0) {
            deliver(stream);
            return;
        }
        qsizetype at = 0;
        for (int i = 0; at < stream.size(); i = (i + 1) % lengthCount) {
            const qsizetype len = qMin<qsizetype>(lengths[i], stream.size() - at);
            deliver(QByteArray::fromRawData(stream.constData() + at, len));
            at += len;
        }
    }
};

} // namespace telvora::fuzz
