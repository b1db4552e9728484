// The receive assembler and the reply field helpers without any QObject: chunked bytes in,
// reply texts out, each text cut into fields by both protocols' rules. The thrown-away bytes
// are fuzz_assembler_drops' part.
#include "protocol/frame.h"
#include "protocol/modulefacts.h"
#include "tests/fuzz/assembly.h"

#include <QString>

#include <climits>
#include <vector>

using namespace telvora;
using telvora::fuzz::Input;

namespace {

constexpr int kBound = PacketAssembler::kBound;
// The field helpers look at the text alone, so any text can come first; cutting every reply
// of a long run (a few dozen allocations each) would cost most of the run.
constexpr size_t kFieldCheckedReplies = 2;

// The checks compare views rather than build texts: under the address sanitizer allocations
// are most of what a run costs.

// The assembler's rule told another way: a CR hands on the part after the last "*" since the
// previous CR, control characters left out, unless that part has grown past the bound.
// Checks `frames` against it.
FUZZ_UNTRACED bool matchesRule(const std::vector<QString>& frames, const QByteArray& stream)
{
    // Plain pointers: Qt's checked operator[] is a call of its own here, traced as code under test.
    const auto* const bytes = reinterpret_cast<const unsigned char*>(stream.constData());
    const qsizetype size = stream.size();
    size_t next = 0;
    qsizetype segment = 0;
    qsizetype star = -1; // the last "*" so far
    for (qsizetype i = 0; i < size; ++i) {
        if (bytes[i] == '*')
            star = i;
        if (bytes[i] != '\r')
            continue;
        const qsizetype from = segment;
        segment = i + 1;
        if (star < from)
            continue;
        qsizetype kept = 0;
        for (qsizetype j = star; j < i; ++j)
            kept += bytes[j] >= 0x20;
        if (kept > kBound)
            continue;
        if (next == frames.size() || frames[next].size() != kept)
            return false;
        const ushort* text = frames[next++].utf16();
        for (qsizetype j = star; j < i; ++j) {
            if (bytes[j] >= 0x20 && *text++ != bytes[j])
                return false;
        }
    }
    return next == frames.size();
}

FUZZ_UNTRACED bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// decimalField's contract: ASCII digits only, at least one; too large reads as INT_MAX.
FUZZ_UNTRACED void checkDecimal(const QString& field)
{
    const std::optional<int> n = decimalField(field);
    bool digits = !field.isEmpty();
    for (QChar c : field)
        digits = digits && isAsciiDigit(c);
    FUZZ_CHECK(n.has_value() == digits);
    if (!digits)
        return;
    QStringView significant(field);
    while (significant.size() > 1 && significant.front() == QLatin1Char('0'))
        significant = significant.mid(1);
    const long long exact = significant.size() > 10 ? LLONG_MAX : significant.toLongLong();
    FUZZ_CHECK(*n == (exact > INT_MAX ? INT_MAX : exact));
}

// A hexadecimal digit of either case; anything else counts as 0.
FUZZ_UNTRACED int hexDigit(QChar c)
{
    return qMax(0, QStringLiteral("0123456789abcdef").indexOf(c, 0, Qt::CaseInsensitive));
}

FUZZ_UNTRACED void checkHex(const QString& field)
{
    const quint8 byte = HexStr2ToByte(field);
    const int high = field.size() >= 1 ? hexDigit(field[0]) : 0;
    const int low = field.size() >= 2 ? hexDigit(field[1]) : 0;
    FUZZ_CHECK(byte == high * 16 + low);
}

FUZZ_UNTRACED void checkFields(const QString& text, int k)
{
    const ReplyFields f = SplitReplyFrame(text, k);
    const QStringView t(text);
    // The fields and the five marks tile a frame that is long enough.
    if (text.size() >= 10 + k) {
        FUZZ_CHECK(f.signature.size() == 5);
        FUZZ_CHECK(f.signature[0] == t[0] && f.target == t.mid(1, 2) && f.signature[1] == t[3] &&
                   f.signature[2] == t[4] && f.operation == t.mid(5, k) && f.signature[3] == t[5 + k] &&
                   f.parameter == t.mid(6 + k, 2) && f.signature[4] == t[8 + k] && f.value == t.mid(9 + k));
    } else {
        FUZZ_CHECK(f.value.isEmpty());
        FUZZ_CHECK(f.signature.size() <= text.size());
    }
    FUZZ_CHECK(f.target.size() <= 2 && f.operation.size() <= k && f.parameter.size() <= 2);
    checkDecimal(f.operation);
    checkDecimal(f.parameter);
    checkDecimal(f.value);
    checkHex(f.value);

    const module::BiosFields bios = module::biosFields(text, k);
    FUZZ_CHECK(bios.name.size() <= 13 && bios.version.size() <= 5);
    if (text.size() == module::biosReplyLength(k))
        FUZZ_CHECK(bios.name.size() == 13 && bios.version.size() == 5);
}

FUZZ_UNTRACED void checkReply(const QString& text)
{
    checkFields(text, kMonitorOpWidth);
    checkFields(text, kSetupOpWidth);

    const QStringView t(text);
    if (isMonitorReply(text, text.mid(1, 2))) {
        FUZZ_CHECK(text.size() >= 10);
        FUZZ_CHECK(t.mid(3, 2) == QLatin1String(":E") && t[6] == QLatin1Char(',') && t[9] == QLatin1Char('='));
    }
    if (isSetupReply(text)) {
        FUZZ_CHECK(text.size() == 13 || text.size() == 30);
        FUZZ_CHECK(t.startsWith(QLatin1String("*??:E")) && t[7] == QLatin1Char(',') && t[10] == QLatin1Char('='));
        if (text.size() == 30)
            FUZZ_CHECK(t.mid(5, 2) == QLatin1String("00") && t.mid(8, 2) == QLatin1String("00"));
    }
}

} // namespace

extern "C" FUZZ_UNTRACED int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept from run to run for their capacity.
    static std::vector<QString> chunked;
    static std::vector<QString> whole;

    const Input in = Input::parse(data, size);
    QString chunkedBuffer;
    QString wholeBuffer;
    fuzz::assemble(in, true, chunked, &chunkedBuffer);
    // How the bytes were split must not matter.
    fuzz::assemble(in, false, whole, &wholeBuffer);
    FUZZ_CHECK(whole == chunked);
    FUZZ_CHECK(wholeBuffer == chunkedBuffer);
    FUZZ_CHECK(matchesRule(chunked, in.stream));

    for (size_t i = 0; i < chunked.size(); ++i) {
        const QString& text = chunked[i];
        FUZZ_CHECK(text.startsWith(QLatin1Char('*')) && text.lastIndexOf(QLatin1Char('*')) == 0);
        for (QChar c : text)
            FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() <= 0xFF && c != QLatin1Char('\r'));
        if (i < kFieldCheckedReplies)
            checkReply(text);
    }
    chunked.clear();
    whole.clear();
    return 0;
}
