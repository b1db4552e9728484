/*
 * Scans JSON bytes once for a key repeated within one object, with a stack holding a Level per
 * open container. Strings are skipped as whole tokens, so braces and commas inside them do not
 * count. The text must already have parsed as valid JSON, since the scan does not check nesting
 * itself.
 */
#include "files/jsonkeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>

#include <vector>

namespace telvora::json {

namespace {

struct Level {
    bool object = false;
    QSet<QString> keys;
    QString key; // the key whose value is being read
    int index = 0;
    bool expectKey = false;
};

/// The string token starting at `at` (a quote), decoded; `at` moves past it.
QString readString(const QByteArray& text, qsizetype& at)
{
    const qsizetype start = at++;
    // A backslash takes the next byte with it, so \" does not end the token.
    while (at < text.size() && text[at] != '"')
        at += text[at] == '\\' ? 2 : 1;
    ++at;
    return QJsonDocument::fromJson('[' + text.mid(start, at - start) + ']').array().at(0).toString();
}

QString pathOf(const std::vector<Level>& levels, const QString& last)
{
    QStringList parts;
    for (const Level& l : levels)
        parts << (l.object ? l.key : QString::number(l.index));
    // The innermost level still holds its latest key or index; `last` takes its place.
    parts.removeLast();
    parts << last;
    parts.removeAll(QString());
    return parts.join(QLatin1Char('.'));
}

} // namespace

std::optional<QString> duplicateKey(const QByteArray& text)
{
    std::vector<Level> levels;
    for (qsizetype at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '{' || c == '[') {
            Level l;
            l.object = c == '{';
            l.expectKey = l.object;
            levels.push_back(l);
            ++at;
        } else if (c == '}' || c == ']') {
            levels.pop_back();
            ++at;
        } else if (c == ',') {
            if (!levels.empty()) {
                levels.back().expectKey = levels.back().object;
                ++levels.back().index;
            }
            ++at;
        } else if (c == '"') {
            const QString s = readString(text, at);
            if (!levels.empty() && levels.back().expectKey) {
                Level& l = levels.back();
                // The next string in this object is a value until a comma sets the flag again.
                l.expectKey = false;
                // {"ports":{"P2":{},"P2":{}}} returns "ports.P2".
                if (l.keys.contains(s))
                    return pathOf(levels, s);
                l.keys.insert(s);
                l.key = s;
            }
        } else {
            ++at;
        }
    }
    return std::nullopt;
}

} // namespace telvora::json
