/*
 * Builds command frames and takes reply texts apart by fixed character positions.
 * SplitReplyFrame() cuts a text for a given operation width, and the two reply checks call it with
 * their own width before comparing the fields. The hex and decimal helpers convert single fields
 * and keep no state.
 */
#include "frame.h"

namespace telvora {

namespace {

// 1-based position as in the frame tables; positions past the end give nothing.
QString charAt(const QString& text, int pos)
{
    return pos >= 1 && pos <= text.size() ? QString(text.at(pos - 1)) : QString();
}

QString range(const QString& text, int from, int to)
{
    // A text that ends inside the range gives a shortened field, not an error.
    if (from > text.size() || to < from)
        return {};
    return text.mid(from - 1, to - from + 1);
}

int nibble(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    // Other characters count as 0, so "G1" converts to 1 just as "01" does.
    return 0;
}

} // namespace

QString BuildCommandFrame(const QString& target, const QString& operation, const QString& parameter,
                          const QString& value)
{
    return QLatin1Char('*') + target + QLatin1Char(':') + operation + QLatin1Char(',') + parameter +
           QLatin1Char('=') + value + QLatin1String("\r\n");
}

// k is the width of the operation. With k = 2, "*01:E05,00=7" gives target "01", operation "05",
// parameter "00", value "7" and signature "*:E,=".
ReplyFields SplitReplyFrame(const QString& text, int k)
{
    ReplyFields f;
    f.Signature = charAt(text, 1) + charAt(text, 4) + charAt(text, 5) + charAt(text, 6 + k) + charAt(text, 9 + k);
    f.Target = range(text, 2, 3);
    f.Operation = range(text, 6, 5 + k);
    f.Parameter = range(text, 7 + k, 8 + k);
    f.Value = text.size() >= 10 + k ? text.mid(9 + k) : QString();
    return f;
}

QString IntToStr2(int n)
{
    const QString digits = QString::number(n);
    return digits.size() == 1 ? QLatin1Char('0') + digits : digits;
}

QString HexByteToStr2(quint8 value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    return QString(QLatin1Char(kDigits[value >> 4])) + QLatin1Char(kDigits[value & 15]);
}

quint8 HexStr2ToByte(const QString& text)
{
    const int high = text.size() >= 1 ? nibble(text.at(0)) : 0;
    const int low = text.size() >= 2 ? nibble(text.at(1)) : 0;
    return static_cast<quint8>(high * 16 + low);
}

std::optional<int> DecimalField(const QString& field)
{
    // Nine digits reach at most 999999999, which fits an int, so the loop cannot overflow.
    if (field.isEmpty() || field.size() > 9)
        return std::nullopt;
    int n = 0;
    for (QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

bool IsMonitorReply(const QString& text, const QString& expectedTarget)
{
    const ReplyFields f = SplitReplyFrame(text, kMonitorOpWidth);
    return f.Signature == QLatin1String("*:E,=") && f.Target == expectedTarget;
}

bool IsSetupReply(const QString& text)
{
    if (text.size() != 30 && text.size() != 13)
        return false;
    const ReplyFields f = SplitReplyFrame(text, kSetupOpWidth);
    if (f.Signature != QLatin1String("*:E,=") || f.Target != QLatin1String("??"))
        return false;
    // Only the long form has its parameter and operation checked. An operation that is not a
    // number gives nullopt, which never equals 0, so the reply is refused.
    if (text.size() == 30)
        return f.Parameter == QLatin1String("00") && DecimalField(f.Operation) == 0;
    return true;
}

} // namespace telvora
