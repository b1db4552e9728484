#include "protocol/frame.h"

#include <QStringBuilder>

#include <limits>

namespace telvora {

namespace {

// Positions count from 1, the start mark; positions past the end give nothing.
QString range(const QString& text, int from, int to)
{
    if (from > text.size() || to < from)
        return {};
    return text.mid(from - 1, to - from + 1);
}

int nibble(QChar c)
{
    return qMax(0, hexDigitValue(c));
}

} // namespace

QString BuildCommandFrame(const QString& target, const QString& operation, const QString& parameter,
                          const QString& value)
{
    // Built in one allocation: a poll makes one of these every 250 ms.
    return QLatin1Char('*') % target % QLatin1Char(':') % operation % QLatin1Char(',') % parameter %
           QLatin1Char('=') % value % QLatin1String("\r\n");
}

ReplyFields SplitReplyFrame(const QString& text, int k)
{
    ReplyFields f;
    // The marks in one allocation, not one per character and join.
    QChar marks[5];
    qsizetype found = 0;
    for (const int pos : {1, 4, 5, 6 + k, 9 + k}) {
        if (pos <= text.size())
            marks[found++] = text.at(pos - 1);
    }
    f.signature = QString(marks, found);
    f.target = range(text, 2, 3);
    f.operation = range(text, 6, 5 + k);
    f.parameter = range(text, 7 + k, 8 + k);
    f.value = text.size() >= 10 + k ? text.mid(9 + k) : QString();
    return f;
}

QString IntToStr2(int n)
{
    // Below 10 with a leading zero; numbers of more digits, and negative ones, as they are.
    if (n < 0 || n > 99)
        return QString::number(n);
    const QChar digits[2] = {QLatin1Char(char('0' + n / 10)), QLatin1Char(char('0' + n % 10))};
    return QString(digits, 2);
}

QString HexByteToStr2(quint8 value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    return QString(QLatin1Char(kDigits[value >> 4])) + QLatin1Char(kDigits[value & 15]);
}

quint8 HexStr2ToByte(QStringView text)
{
    const int high = text.size() >= 1 ? nibble(text.at(0)) : 0;
    const int low = text.size() >= 2 ? nibble(text.at(1)) : 0;
    return static_cast<quint8>(high * 16 + low);
}

std::optional<int> decimalField(const QString& field)
{
    if (field.isEmpty())
        return std::nullopt;
    constexpr int kMax = std::numeric_limits<int>::max();
    int n = 0;
    for (QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // Saturate: only zero, non-zero and small values mean anything to the programs.
        n = n > (kMax - digit) / 10 ? kMax : n * 10 + digit;
    }
    return n;
}

bool isMonitorReply(const QString& text, const QString& expectedTarget)
{
    // SplitReplyFrame's marks and target, read in place: every reply comes through here.
    constexpr int k = kMonitorOpWidth;
    if (text.size() < 9 + k)
        return false;
    const QStringView t(text);
    return t[0] == u'*' && t[3] == u':' && t[4] == u'E' && t[5 + k] == u',' && t[8 + k] == u'=' &&
           t.mid(1, 2) == expectedTarget;
}

bool isSetupReply(const QString& text)
{
    if (text.size() != 30 && text.size() != 13)
        return false;
    const ReplyFields f = SplitReplyFrame(text, kSetupOpWidth);
    if (f.signature != QLatin1String("*:E,=") || f.target != QLatin1String("??"))
        return false;
    if (text.size() == 30)
        return f.parameter == QLatin1String("00") && decimalField(f.operation) == 0;
    return true;
}

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace telvora
