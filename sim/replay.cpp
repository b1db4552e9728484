#include "replay.h"

#include "safefile.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace telvora::sim {

namespace {

// Hours of polling stay far below this; a larger file is not a traffic log.
constexpr qint64 kTrafficLogLimit = qint64(256) << 20;

QByteArray withoutLineEnd(QByteArray text)
{
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    return text;
}

// A JSON number that is a whole, non-negative count; JSON has only doubles.
std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (d < 0 || d > 9007199254740992.0 || std::floor(d) != d)
        return std::nullopt;
    return qint64(d);
}

} // namespace

void AnswerBook::record(const QByteArray& command, const RecordedAnswer& answer)
{
    auto it = m_queues.find(command);
    if (it == m_queues.end()) {
        it = m_queues.insert(command, {});
        m_order << command;
    }
    it->turns << answer;
}

RecordedAnswer AnswerBook::next(const QByteArray& command)
{
    const auto it = m_queues.find(command);
    if (it == m_queues.end())
        return {};
    Queue& q = *it;
    const qint64 turn = q.taken++;
    if (turn < q.turns.size())
        return q.turns[turn];
    for (auto r = q.turns.crbegin(); r != q.turns.crend(); ++r) {
        if (!r->reply.isEmpty())
            return *r;
    }
    return {};
}

QList<RecordedAnswer> AnswerBook::turns(const QByteArray& command) const
{
    return m_queues.value(command).turns;
}

qint64 AnswerBook::turnsTaken(const QByteArray& command) const
{
    return m_queues.value(command).taken;
}

QString AnswerBook::statusText() const
{
    QStringList lines;
    for (const QByteArray& command : m_order) {
        const Queue& q = m_queues[command];
        lines << QStringLiteral("%1  asked %2 times, %3 recorded%4")
                     .arg(QString::fromLatin1(command))
                     .arg(q.taken)
                     .arg(q.turns.size())
                     .arg(q.taken > q.turns.size() ? QStringLiteral(", repeating the last reply")
                                                   : QString());
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<AnswerBook> parseTrafficLog(const QByteArray& data, const QString& name, QString* error)
{
    int lineNumber = 0;
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1:%2: %3").arg(name).arg(lineNumber).arg(why);
        return std::nullopt;
    };

    struct Command {
        QByteArray text;
        qint64 tUs = 0;
        int line = 0;
    };
    std::optional<Command> open; // the command still waiting for its reply
    AnswerBook book;

    for (const QByteArray& raw : data.split('\n')) {
        ++lineNumber;
        if (raw.trimmed().isEmpty())
            continue;
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(raw, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return fail(QStringLiteral("not a JSON object (%1 at column %2)")
                            .arg(parseError.errorString())
                            .arg(parseError.offset + 1));
        if (!doc.isObject())
            return fail(QStringLiteral("not a JSON object"));
        const QJsonObject entry = doc.object();

        const QJsonValue kindValue = entry.value(QLatin1String("kind"));
        const QString kind = kindValue.isUndefined() ? QStringLiteral("frame") : kindValue.toString();
        if (kind != QLatin1String("frame") && kind != QLatin1String("timeout") &&
            kind != QLatin1String("dropped"))
            return fail(QStringLiteral("\"kind\" must be \"frame\", \"timeout\" or \"dropped\""));
        const bool frame = kind == QLatin1String("frame");

        const QJsonValue tValue = entry.value(QLatin1String("t_us"));
        if (tValue.isUndefined())
            return fail(QStringLiteral("\"t_us\" is missing"));
        const std::optional<qint64> tUs = wholeNumber(tValue);
        if (!tUs)
            return fail(QStringLiteral("\"t_us\" must be a whole number of microseconds"));

        // Timeout and dropped entries need no direction or text, but what they have must be sound.
        const QJsonValue dirValue = entry.value(QLatin1String("dir"));
        if (dirValue.isUndefined() && frame)
            return fail(QStringLiteral("\"dir\" is missing"));
        const QString dir = dirValue.toString();
        if (!dirValue.isUndefined() && dir != QLatin1String("tx") && dir != QLatin1String("rx"))
            return fail(QStringLiteral("\"dir\" must be \"tx\" or \"rx\""));

        const QJsonValue textValue = entry.value(QLatin1String("text"));
        if (textValue.isUndefined() && frame)
            return fail(QStringLiteral("\"text\" is missing"));
        if (!textValue.isUndefined() && !textValue.isString())
            return fail(QStringLiteral("\"text\" must be a string"));
        const QByteArray text = withoutLineEnd(textValue.toString().toLatin1());
        if (frame && text.isEmpty())
            return fail(QStringLiteral("\"text\" is empty"));

        const QJsonValue latencyValue = entry.value(QLatin1String("latency_us"));
        const std::optional<qint64> latencyUs = wholeNumber(latencyValue);
        if (!latencyValue.isUndefined() && !latencyUs)
            return fail(QStringLiteral("\"latency_us\" must be a whole number of microseconds"));

        if (kind == QLatin1String("dropped"))
            continue; // noise the program threw away: no module said it
        if (kind == QLatin1String("timeout")) {
            if (open)
                book.record(open->text, {});
            open.reset();
            continue;
        }
        if (dir == QLatin1String("tx")) {
            if (open) // the program gave up on it and sent the next one
                book.record(open->text, {});
            open = Command{text, *tUs, lineNumber};
            continue;
        }
        if (!open)
            continue; // late, or a second reply to one command: not the answer to any turn
        if (!latencyUs && *tUs < open->tUs)
            return fail(
                QStringLiteral("\"t_us\" is earlier than that of its command on line %1").arg(open->line));
        book.record(open->text, {text, latencyUs ? *latencyUs : *tUs - open->tUs});
        open.reset();
    }
    if (open)
        book.record(open->text, {});
    if (book.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: holds no command (no \"tx\" frame)").arg(name);
        return std::nullopt;
    }
    return book;
}

std::optional<AnswerBook> readTrafficLog(const QString& path, QString* error)
{
    QByteArray data;
    QString why;
    if (!safefile::readRegularFile(path, kTrafficLogLimit, &data, &why)) {
        if (error)
            *error = QStringLiteral("cannot replay: %1").arg(why);
        return std::nullopt;
    }
    return parseTrafficLog(data, path, error);
}

} // namespace telvora::sim
