/*
 * Turns text of unknown content into something that can be shown on one line, and finds the spot
 * where such text breaks the rules. Both outsideText overloads decode their input, UTF-16 or
 * UTF-8, into code points and hand them to appendCodePoint, which escapes the forbidden ones.
 * firstForbidden applies the same isForbiddenCodePoint test, so what is refused and what is
 * escaped stay in step.
 */
#include "protocol/outsidetext.h"

namespace telvora {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendHexByte(QString& out, uchar b)
{
    out += QLatin1String("\\x");
    out += QLatin1Char(kHex[b >> 4]);
    out += QLatin1Char(kHex[b & 0xF]);
}

void appendCodePoint(QString& out, char32_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF) { // no UTF-8 form: its number
        out += QLatin1String("\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QLatin1Char(kHex[(c >> shift) & 0xF]);
        return;
    }
    if (!isForbiddenCodePoint(c)) {
        out += QString::fromUcs4(&c, 1);
        return;
    }
    // One escape per UTF-8 byte, not per code point: U+0085 becomes "\xC2\x85".
    for (const char b : QString::fromUcs4(&c, 1).toUtf8())
        appendHexByte(out, uchar(b));
}

// Decodes one UTF-8 sequence at `i`; 0 for an invalid one (shown byte by byte).
int utf8Sequence(QByteArrayView bytes, qsizetype i, char32_t* c)
{
    const uchar b0 = uchar(bytes[i]);
    int n = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // A zero byte is a valid sequence of length 1, so a result of 0 can only mean invalid.
    if (b0 < 0x80)
        return *c = b0, 1;
    if ((b0 & 0xE0) == 0xC0)
        n = 2, value = b0 & 0x1F, minimum = 0x80;
    else if ((b0 & 0xF0) == 0xE0)
        n = 3, value = b0 & 0x0F, minimum = 0x800;
    else if ((b0 & 0xF8) == 0xF0)
        n = 4, value = b0 & 0x07, minimum = 0x10000;
    else
        return 0;
    // A sequence cut off by the end of the input is invalid; this also keeps the loop below inside
    // the array.
    if (i + n > bytes.size())
        return 0;
    for (int k = 1; k < n; ++k) {
        const uchar b = uchar(bytes[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (b & 0x3F);
    }
    // `minimum` refuses overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *c = value;
    return n;
}

QString cut(QString shown, bool more)
{
    if (more)
        shown += QChar(0x2026);
    return shown;
}

} // namespace

bool isForbiddenCodePoint(char32_t c)
{
    // The mask catches the last two code points of every plane, 0x1FFFF as well as 0xFFFF.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF) ||
           (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE || c > 0x10FFFF;
}

QString outsideText(const QString& text, qsizetype limit)
{
    QString out;
    qsizetype characters = 0;
    qsizetype i = 0;
    // The limit counts characters of the input, not of the result, so escapes can make the result
    // longer than `limit`.
    for (; i < text.size() && characters < limit; ++characters) {
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        ++i;
        appendCodePoint(out, c);
    }
    return cut(out, i < text.size());
}

QString outsideText(QByteArrayView bytes, qsizetype limit)
{
    QString out;
    qsizetype characters = 0;
    qsizetype i = 0;
    for (; i < bytes.size() && characters < limit; ++characters) {
        char32_t c = 0;
        const int n = utf8Sequence(bytes, i, &c);
        if (n == 0) {
            appendHexByte(out, uchar(bytes[i]));
            // Skips just the one byte, so the next is tried as a new start: E2 41 shows as
            // "\xE2A".
            ++i;
            continue;
        }
        appendCodePoint(out, c);
        i += n;
    }
    return cut(out, i < bytes.size());
}

QString quotedOutsideText(const QString& text, qsizetype limit)
{
    return QLatin1Char('"') + outsideText(text, limit) + QLatin1Char('"');
}

qsizetype firstForbidden(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A valid pair is judged as one code point and reported at its first half; a lone half
        // falls through to the check below and is reported there.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (isForbiddenCodePoint(QChar::surrogateToUcs4(text.at(i), text.at(i + 1))))
                return i;
            ++i;
            continue;
        }
        if (isForbiddenCodePoint(c))
            return i;
    }
    return -1;
}

} // namespace telvora
