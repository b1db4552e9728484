#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Text that came from outside (file values and keys, payloads, topics, control lines, port
// names) as every message, log and window shows it.
namespace telvora {

/// Characters shown of an outside text before it is cut with "…".
constexpr qsizetype kOutsideTextLimit = 120;

/// True for what MQTT and the terminal must not get raw: C0 and C1 controls, DEL, surrogates
/// and the Unicode non-characters (U+FDD0..U+FDEF, U+xFFFE, U+xFFFF).
bool isForbiddenCodePoint(char32_t c);

/// `text` with forbidden code points written as "\xHH" (their UTF-8 bytes; a lone surrogate as
/// "\uHHHH"), cut after `limit` characters with "…".
QString outsideText(const QString& text, qsizetype limit = kOutsideTextLimit);
/// Bytes read as UTF-8: each byte that is not part of a valid sequence as "\xHH" too.
QString outsideText(QByteArrayView bytes, qsizetype limit = kOutsideTextLimit);
/// outsideText in double quotes, as messages quote a value.
QString quotedOutsideText(const QString& text, qsizetype limit = kOutsideTextLimit);

/// Where forbidden code points or invalid UTF-8 are, for a check that refuses them: the first
/// one's index in `text` (UTF-16 units), or -1.
qsizetype firstForbidden(const QString& text);

} // namespace telvora
