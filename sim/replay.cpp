/*
 * Turns a recorded JSON traffic log into a book of answers and hands them out again, command by
 * command. The parser takes one line at a time and pairs each sent frame with the reply, time-out
 * or next command that follows it; every pair becomes one turn in that command's queue. Asking the
 * book then takes the turns in recorded order. A log comes either from memory or from an opened
 * file read in chunks, and both ways feed the same parser, whose first error ends the reading.
 */
#include "sim/replay.h"

#include "protocol/outsidetext.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace telvora::sim {

namespace {

struct ReplayText {
    Q_DECLARE_TR_FUNCTIONS(ReplayText)
};

// A line of the programs' logs is a few hundred bytes; a longer one is not theirs.
constexpr qsizetype kMaxLineBytes = 64 * 1024;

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
    // Up to 2^53 a double holds every whole number exactly; beyond it neighbouring counts would
    // merge. So 1500 passes, while -1 and 1.5 are refused.
    if (d < 0 || d > 9007199254740992.0 || std::floor(d) != d)
        return std::nullopt;
    return qint64(d);
}

} // namespace

// Adds one turn to the end of the command's queue. An empty reply is a turn too: it stands for
// silence and keeps the later turns in their place.
void AnswerBook::record(const QByteArray& command, const RecordedAnswer& answer)
{
    auto it = m_queues.find(command);
    if (it == m_queues.end()) {
        it = m_queues.insert(command, {});
        m_order << command;
    }
    Turn turn;
    // Latencies are kept in 32 bits: a negative one becomes 0, and one above 2147483647 us (about
    // 35 minutes) is capped there.
    turn.latencyUs = qint32(qBound(qint64(0), answer.latencyUs, qint64(std::numeric_limits<qint32>::max())));
    if (!answer.reply.isEmpty()) {
        // Each distinct reply is stored once and turns refer to it by number, counted from 1
        // because 0 means silence. Recording A, B, A, silence stores the replies A and B and the
        // turns 1, 2, 1, 0. A number of 0 found here marks a reply not seen before.
        quint32& number = it->replyNumbers[answer.reply];
        if (number == 0) {
            it->replies << answer.reply;
            number = quint32(it->replies.size());
        }
        turn.reply = number;
    }
    it->turns.push_back(turn);
}

RecordedAnswer AnswerBook::answer(const Queue& q, const Turn& t)
{
    return {t.reply == 0 ? QByteArray() : q.replies.at(t.reply - 1), t.latencyUs};
}

// Takes the command's next turn. An unknown command gets an empty answer and is counted nowhere.
RecordedAnswer AnswerBook::next(const QByteArray& command)
{
    const auto it = m_queues.find(command);
    if (it == m_queues.end())
        return {};
    Queue& q = *it;
    // Counts on past the last recorded turn, which is how statusText() can tell that answers are
    // being repeated.
    const qint64 turn = q.taken++;
    if (turn < qint64(q.turns.size()))
        return answer(q, q.turns[size_t(turn)]);
    // The recording has run out: search backwards for the last turn that had a reply, skipping
    // silences. With the turns A, silence recorded, the first request gets A, the second silence,
    // and the third and later ones A again. If the command was never answered, it stays silent.
    for (auto r = q.turns.crbegin(); r != q.turns.crend(); ++r) {
        if (r->reply != 0)
            return answer(q, *r);
    }
    return {};
}

// Lists the recorded turns without taking any, so the answers still to come are unchanged.
QList<RecordedAnswer> AnswerBook::turns(const QByteArray& command) const
{
    QList<RecordedAnswer> all;
    const Queue q = m_queues.value(command);
    for (const Turn& t : q.turns)
        all << answer(q, t);
    return all;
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
        // Strictly greater: with 3 turns recorded, the third request still uses a recorded turn
        // and only the fourth repeats.
        lines << (q.taken > qint64(q.turns.size())
                      ? ReplayText::tr("%1  asked %2 times, %3 recorded, repeating the last reply")
                      : ReplayText::tr("%1  asked %2 times, %3 recorded"))
                     .arg(outsideText(QString::fromLatin1(command)))
                     .arg(q.taken)
                     .arg(q.turns.size());
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

// Reads a log line by line; the first error wins.
class LogParser {
public:
    explicit LogParser(QString name) : m_name(std::move(name)) {}

    bool failed() const { return !m_error.isEmpty(); }

    /// One line without its '\n'; `whole` is false for a last line that had none.
    void line(QByteArrayView raw, bool whole)
    {
        // Blank lines are counted as well, so that the number in a message matches the line in the
        // file.
        ++m_lineNumber;
        if (failed() || raw.trimmed().isEmpty())
            return;
        if (raw.size() > kMaxLineBytes)
            return fail(
                ReplayText::tr("longer than %1 bytes; not a line of a traffic log").arg(kMaxLineBytes));
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(raw.toByteArray(), &parseError);
        // Only a broken line without its line end, after at least one line with content, counts as
        // cut off. It leaves a note and no error, so the turns before it are kept. The same text
        // followed by a line end, or alone in the log, is an error.
        if (parseError.error != QJsonParseError::NoError && !whole && m_wholeLines > 0) {
            m_note =
                ReplayText::tr("%1:%2: the last line was cut in the middle (the program was stopped while "
                               "writing it); replaying the lines before it")
                    .arg(m_name)
                    .arg(m_lineNumber);
            return;
        }
        ++m_wholeLines;
        if (parseError.error != QJsonParseError::NoError)
            return fail(ReplayText::tr("not a JSON object (%1 at column %2)")
                            .arg(parseError.errorString())
                            .arg(parseError.offset + 1));
        if (!doc.isObject())
            return fail(ReplayText::tr("not a JSON object"));
        entry(doc.object());
    }

    // Ends the parsing and moves the book out, so it can be called only once. `note` is written
    // only on success, and is then empty if there was nothing to tell.
    std::optional<AnswerBook> finish(QString* error, QString* note)
    {
        if (failed()) {
            if (error)
                *error = m_error;
            return std::nullopt;
        }
        // A command still open at the end of the log was never answered: record it as silence.
        if (m_open)
            m_book.record(m_open->text, {});
        m_open.reset();
        if (m_book.isEmpty()) {
            if (error)
                *error = ReplayText::tr("%1: holds no command (no \"tx\" frame)").arg(m_name);
            return std::nullopt;
        }
        if (note)
            *note = m_note;
        return std::move(m_book);
    }

private:
    void fail(const QString& why)
    {
        if (!failed())
            m_error = QStringLiteral("%1:%2: %3").arg(m_name).arg(m_lineNumber).arg(why);
    }

    // Checks one log object, then moves the pairing on by one step. At most one command is open at
    // a time: a sent frame opens it, and a received frame, a time-out or the next sent frame
    // closes it with exactly one turn.
    void entry(const QJsonObject& entry)
    {
        const QJsonValue kindValue = entry.value(QLatin1String("kind"));
        // A missing kind means a frame. A kind that is not a string reads as empty text and is
        // refused below.
        const QString kind = kindValue.isUndefined() ? QStringLiteral("frame") : kindValue.toString();
        if (kind != QLatin1String("frame") && kind != QLatin1String("timeout") &&
            kind != QLatin1String("dropped") && kind != QLatin1String("echo"))
            return fail(ReplayText::tr("\"kind\" must be \"frame\", \"timeout\", \"dropped\" or \"echo\""));
        const bool frame = kind == QLatin1String("frame");

        const QJsonValue tValue = entry.value(QLatin1String("t_us"));
        if (tValue.isUndefined())
            return fail(ReplayText::tr("\"t_us\" is missing"));
        const std::optional<qint64> tUs = wholeNumber(tValue);
        if (!tUs)
            return fail(ReplayText::tr("\"t_us\" must be a whole number of microseconds"));

        // Timeout and dropped entries need no direction or text, but what they have must be sound.
        const QJsonValue dirValue = entry.value(QLatin1String("dir"));
        if (dirValue.isUndefined() && frame)
            return fail(ReplayText::tr("\"dir\" is missing"));
        const QString dir = dirValue.toString();
        if (!dirValue.isUndefined() && dir != QLatin1String("tx") && dir != QLatin1String("rx"))
            return fail(ReplayText::tr("\"dir\" must be \"tx\" or \"rx\""));

        const QJsonValue textValue = entry.value(QLatin1String("text"));
        if (textValue.isUndefined() && frame)
            return fail(ReplayText::tr("\"text\" is missing"));
        if (!textValue.isUndefined() && !textValue.isString())
            return fail(ReplayText::tr("\"text\" must be a string"));
        // The line end is cut off so that a frame logged with CR LF and one logged without give
        // the same command or reply.
        const QByteArray text = withoutLineEnd(textValue.toString().toLatin1());
        if (frame && text.isEmpty())
            return fail(ReplayText::tr("\"text\" is empty"));

        const QJsonValue latencyValue = entry.value(QLatin1String("latency_us"));
        const std::optional<qint64> latencyUs = wholeNumber(latencyValue);
        if (!latencyValue.isUndefined() && !latencyUs)
            return fail(ReplayText::tr("\"latency_us\" must be a whole number of microseconds"));

        // Returns only after the checks above, so a malformed entry of these kinds is still an
        // error. The open command stays open, and a reply after an echo still counts for it.
        if (kind == QLatin1String("dropped") || kind == QLatin1String("echo"))
            return; // noise the program threw away, or its own frame handed back: no module said it
        // The wait is over, so the turn is silence. A reply logged after this finds no open
        // command and is ignored.
        if (kind == QLatin1String("timeout")) {
            if (m_open)
                m_book.record(m_open->text, {});
            m_open.reset();
            return;
        }
        if (dir == QLatin1String("tx")) {
            if (m_open) // the program gave up on it and sent the next one
                m_book.record(m_open->text, {});
            m_open = Command{text, *tUs, m_lineNumber};
            return;
        }
        if (!m_open)
            return; // late, or a second reply to one command: not the answer to any turn
        // The order of the two times matters only when the latency has to be worked out from them.
        if (!latencyUs && *tUs < m_open->tUs)
            return fail(
                ReplayText::tr("\"t_us\" is earlier than that of its command on line %1").arg(m_open->line));
        // A logged latency wins over the difference of the times. Sent at 1000 and received at
        // 1450 without one gives 450 us.
        m_book.record(m_open->text, {text, latencyUs ? *latencyUs : *tUs - m_open->tUs});
        m_open.reset();
    }

    struct Command {
        QByteArray text;
        qint64 tUs = 0;
        qint64 line = 0;
    };
    QString m_name;
    qint64 m_lineNumber = 0;
    qint64 m_wholeLines = 0;       // lines with something on them before this one
    std::optional<Command> m_open; // the command still waiting for its reply
    AnswerBook m_book;
    QString m_error;
    QString m_note;
};

} // namespace

std::optional<AnswerBook> parseTrafficLog(const QByteArray& data, const QString& name, QString* error,
                                          QString* note)
{
    LogParser parser(name);
    qsizetype from = 0;
    // `from` may equal the size: after a final line end one empty rest is passed on, which the
    // parser skips as blank.
    while (from <= data.size() && !parser.failed()) {
        const qsizetype end = data.indexOf('\n', from);
        if (end < 0) {
            parser.line(QByteArrayView(data).sliced(from), false);
            break;
        }
        parser.line(QByteArrayView(data).sliced(from, end - from), true);
        from = end + 1;
    }
    return parser.finish(error, note);
}

TrafficLogFile::~TrafficLogFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
TrafficLogFile::TrafficLogFile(TrafficLogFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size), m_path(std::move(other.m_path))
{
}

TrafficLogFile& TrafficLogFile::operator=(TrafficLogFile&& other) noexcept
{
    // Swapping hands the old descriptor to `other`, whose destructor closes it.
    std::swap(m_fd, other.m_fd);
    std::swap(m_size, other.m_size);
    std::swap(m_path, other.m_path);
    return *this;
}

std::optional<TrafficLogFile> TrafficLogFile::open(const QString& path, QString* error)
{
    const auto refuse = [&](const QString& why) {
        if (error)
            *error = ReplayText::tr("cannot replay: %1").arg(why);
        return std::nullopt;
    };
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO, and O_NOCTTY
    // keeps a terminal device from becoming the controlling one. Both kinds are refused below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // From here `file` owns the descriptor, and every refusal below closes it on return.
    TrafficLogFile file;
    file.m_fd = fd;
    file.m_path = path;
    // The checks look at the open descriptor, not the path, so they hold for the very file that is
    // read later, even if the path is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refuse(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISREG(st.st_mode))
        return refuse(ReplayText::tr("%1 is not a regular file").arg(path));
    if (st.st_size > kTrafficLogLimit)
        return refuse(ReplayText::tr("%1 is larger than %2 bytes (%3 bytes); replay a shorter log")
                          .arg(path)
                          .arg(kTrafficLogLimit)
                          .arg(qint64(st.st_size)));
    file.m_size = st.st_size;
    return file;
}

// Reads on from the descriptor's current position, so a second call would not see the log again.
std::optional<AnswerBook> TrafficLogFile::read(QString* error, QString* note)
{
    LogParser parser(m_path);
    QByteArray carry; // the start of a line the last chunk cut
    std::vector<char> chunk(1 << 20);
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (error)
                *error = ReplayText::tr("cannot replay: %1: %2")
                             .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
            return std::nullopt;
        }
        if (n == 0)
            break;
        total += n;
        if (total > kTrafficLogLimit) { // it grew since it was looked at
            if (error)
                *error = ReplayText::tr("cannot replay: %1 is larger than %2 bytes")
                             .arg(m_path)
                             .arg(kTrafficLogLimit);
            return std::nullopt;
        }
        QByteArrayView data(chunk.data(), n);
        qsizetype from = 0;
        for (qsizetype end; (end = data.indexOf('\n', from)) >= 0 && !parser.failed(); from = end + 1) {
            if (carry.isEmpty()) {
                parser.line(data.sliced(from, end - from), true);
            } else {
                // The line began in an earlier chunk: join its parts before parsing. A start that
                // was cut for length already holds one byte more than the limit, so the joined
                // line stays too long.
                carry += data.sliced(from, end - from);
                parser.line(carry, true);
                carry.clear();
            }
        }
        // Nothing after the first error can change the result; finish() reports it.
        if (parser.failed())
            break;
        // An over-long line is refused by the parser; only its start is kept meanwhile.
        if (carry.size() <= kMaxLineBytes)
            carry += data.sliced(from).first(qMin(data.size() - from, kMaxLineBytes + 1 - carry.size()));
    }
    // What is left had no line end, so it is passed as possibly cut off.
    if (!carry.isEmpty() && !parser.failed())
        parser.line(carry, false);
    return parser.finish(error, note);
}

std::optional<AnswerBook> readTrafficLog(const QString& path, QString* error, QString* note)
{
    std::optional<TrafficLogFile> file = TrafficLogFile::open(path, error);
    if (!file)
        return std::nullopt;
    return file->read(error, note);
}

} // namespace telvora::sim
