#pragma once

#include <QString>
#include <optional>

namespace telvora {

// Both programs speak short ASCII frames. Text is kept as QString with one
// character per wire byte (Latin-1), so bytes 0x80..0xFF survive unchanged.

/// Pieces of a reply frame; a position beyond the text contributes nothing.
struct ReplyFields {
    QString signature; ///< positions 1, 4, 5, 6+k, 9+k joined: "*:E,=" for a reply
    QString target;    ///< positions 2-3
    QString operation; ///< positions 6 .. 5+k
    QString parameter; ///< positions 7+k .. 8+k
    QString value;     ///< position 10+k to the end
};

/// Operation field widths of the two protocols.
constexpr int kMonitorOpWidth = 1;
constexpr int kSetupOpWidth = 2;

/// "*" target ":" operation "," parameter "=" value CR LF. Arguments are already in field form.
QString BuildCommandFrame(const QString& target, const QString& operation, const QString& parameter,
                          const QString& value);

/// Cuts a reply text for operation width k (1 or 2). Never fails.
ReplyFields SplitReplyFrame(const QString& text, int k);

/// Two-digit decimal field: 7 -> "07", 32 -> "32"; three or more digits are kept as they are.
QString IntToStr2(int n);

/// A byte as two upper-case hexadecimal digits, high nibble first.
QString HexByteToStr2(quint8 value);

/// The value of one hexadecimal digit, either case; -1 for any other character.
int hexDigitValue(QChar c);

/// First two characters as a byte; either case accepted; other or missing characters count as 0.
quint8 HexStr2ToByte(QStringView text);

/// A field read as a decimal number: only ASCII digits, at least one, any count of them.
/// Values too large for an int read as INT_MAX. Anything else is "no number".
std::optional<int> decimalField(const QString& field);

/// Monitor reply check: signature, then the expected address. Length is not looked at.
bool isMonitorReply(const QString& text, const QString& expectedTarget);

/// Setup reply check: length 30 or 13 first, then signature and "??"; a 30-character
/// reply also needs parameter "00" and an operation field reading as 0.
bool isSetupReply(const QString& text);

} // namespace telvora
