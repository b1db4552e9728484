#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable GoogleTest failure messages for Qt texts. Every test source gets this header
// first (see CMakeLists.txt): a printer seen by some sources only would make the same
// GoogleTest template print two ways within one program.
namespace telvora::testing::detail {

// Quotes `bytes` with C escapes for controls, quote and backslash; bytes from 0x80 up are
// escaped too unless `utf8` says they are text.
inline void quoted(const QByteArray& bytes, bool utf8, std::ostream* os)
{
    static const char hex[] = "0123456789abcdef";
    *os << '"';
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '\r':
            *os << "\\r";
            break;
        case '\n':
            *os << "\\n";
            break;
        case '\t':
            *os << "\\t";
            break;
        case '"':
            *os << "\\\"";
            break;
        case '\\':
            *os << "\\\\";
            break;
        default:
            if (b < 0x20 || b == 0x7F || (b >= 0x80 && !utf8))
                *os << "\\x" << hex[b >> 4] << hex[b & 0xF];
            else
                *os << c;
        }
    }
    *os << '"';
}

} // namespace telvora::testing::detail

QT_BEGIN_NAMESPACE

inline void PrintTo(const QString& text, std::ostream* os)
{
    telvora::testing::detail::quoted(text.toUtf8(), true, os);
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        *os << (i ? ", " : "");
        PrintTo(list[i], os);
    }
    *os << '}';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    telvora::testing::detail::quoted(bytes, false, os);
}

QT_END_NAMESPACE
