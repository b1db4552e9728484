// The receive assembler's thrown-away bytes, as the traffic recorder gets them: listening for
// them changes nothing handed on, and what is thrown away does not depend on how the bytes
// were split. Apart from fuzz_assembler, whose every run would cost twice as much with these.
#include "tests/fuzz/assembly.h"

using namespace telvora;
using telvora::fuzz::Input;

extern "C" FUZZ_UNTRACED int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept from run to run for their capacity.
    static std::vector<QString> plain;
    static std::vector<QString> chunked;
    static std::vector<QString> whole;

    const Input in = Input::parse(data, size);
    QString plainBuffer;
    QString chunkedBuffer;
    QString wholeBuffer;
    QByteArray chunkedDropped;
    QByteArray wholeDropped;
    fuzz::assemble(in, true, plain, &plainBuffer);
    fuzz::assemble(in, true, chunked, &chunkedBuffer, &chunkedDropped);
    FUZZ_CHECK(chunked == plain && chunkedBuffer == plainBuffer);
    fuzz::assemble(in, false, whole, &wholeBuffer, &wholeDropped);
    FUZZ_CHECK(whole == chunked && wholeBuffer == chunkedBuffer);
    FUZZ_CHECK(chunkedDropped == wholeDropped);
    // A frame's bytes and its CR are never counted as dropped.
    qsizetype handedOn = 0;
    for (const QString& text : chunked)
        handedOn += text.size() + 1;
    FUZZ_CHECK(chunkedDropped.size() + handedOn <= in.stream.size());
    plain.clear();
    chunked.clear();
    whole.clear();
    return 0;
}
