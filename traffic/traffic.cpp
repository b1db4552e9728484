/*
 * Keeps a bounded ring of line events with a histogram of reply latencies, and turns entries into
 * log lines. The record calls append an entry, fill it in, update the counters they touch and emit
 * their signals last, so a slot finds the state complete. Frames stay without words until at()
 * reads them, and readerWords(), jsonLine() and csvLine() rely on that having happened.
 * recordSent() leaves a pending command, which the next reply uses up and a timeout or
 * resetHealth() drops.
 */
#include "traffic/traffic.h"

#include "i18n/language.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <time.h>

namespace telvora::traffic {

namespace {

// Latency histogram: exact below 256 us, then 128 buckets per power of two.
constexpr int kExactBuckets = 256;
constexpr int kSubBuckets = 128;
constexpr int kTopExponent = 40; // 2^40 us is twelve days
// 256 exact buckets and 33 powers of two (exponents 8 to 40) of 128 buckets each: 4480.
constexpr size_t kBucketCount = kExactBuckets + size_t(kTopExponent - 8 + 1) * kSubBuckets;

size_t bucketOf(qint64 us)
{
    // A negative latency counts as 0; as an unsigned index it would land far outside the counts.
    if (us < kExactBuckets)
        return size_t(qMax<qint64>(us, 0));
    // The shift brings the value down to 128..255, its top eight bits. 1000 us has exponent 9,
    // shift 2 and mantissa 250, so it goes to bucket 256 + 128 + 122 = 506.
    const int exponent = qMin(63 - __builtin_clzll(quint64(us)), kTopExponent);
    const int shift = exponent - 7;
    // From 2^41 us on, the shifted value would pass 255; the cap puts such a latency in the last
    // bucket instead of past the end.
    const qint64 mantissa = qMin<qint64>(us >> shift, 2 * kSubBuckets - 1);
    return kExactBuckets + size_t(exponent - 8) * kSubBuckets + size_t(mantissa - kSubBuckets);
}

// Undoes bucketOf() to the middle of the bucket: 506 gives shift 2 and mantissa 250, so 1000 + 2 =
// 1002 stands for 1000 to 1003 us.
qint64 valueOf(size_t bucket)
{
    if (bucket < size_t(kExactBuckets))
        return qint64(bucket);
    const size_t above = bucket - kExactBuckets;
    const int shift = int(above / kSubBuckets) + 1;
    const qint64 mantissa = qint64(above % kSubBuckets) + kSubBuckets;
    return (mantissa << shift) + (qint64(1) << shift) / 2;
}

QString dirName(const Entry& entry)
{
    return entry.sent ? QStringLiteral("tx") : QStringLiteral("rx");
}

QByteArray csvField(const QString& text)
{
    QByteArray field = text.toUtf8();
    if (field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r')) {
        // Inner quotes are doubled before the outer pair goes on, or the outer pair would be
        // doubled as well: a"b becomes "a""b".
        field.replace('"', "\"\"");
        field = '"' + field + '"';
    }
    return field;
}

} // namespace

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Frame:
        return QStringLiteral("frame");
    case Kind::Timeout:
        return QStringLiteral("timeout");
    case Kind::Dropped:
        return QStringLiteral("dropped");
    case Kind::Echo:
        return QStringLiteral("echo");
    }
    return {};
}

qint64 monotonicUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

namespace {

// Logs hold a sent frame's text without its CR LF, as the simulator writes them; bytes thrown
// away are logged as they came.
QString loggedText(const Entry& entry)
{
    if (entry.kind == Kind::Frame && entry.sent && entry.text.endsWith(QLatin1String("\r\n")))
        return entry.text.chopped(2);
    return entry.text;
}

QString lineWords(const Entry& entry, Speech speech)
{
    const auto said = [speech](const char* text) { return spoken(speech, "TrafficRecorder", text); };
    switch (entry.kind) {
    case Kind::Echo:
        return said(QT_TRANSLATE_NOOP("TrafficRecorder", "the adapter's echo of the frame sent"));
    case Kind::Dropped:
        if (entry.omitted <= 0)
            return {};
        // Nothing kept: bytes the port threw away unread; else the rest of a long run.
        return (entry.text.isEmpty()
                    ? said(QT_TRANSLATE_NOOP("TrafficRecorder",
                                             "%1 bytes thrown away unread: too many were waiting"))
                    : said(QT_TRANSLATE_NOOP("TrafficRecorder", "and %1 more bytes, not kept")))
            .arg(entry.omitted);
    case Kind::Frame:
    case Kind::Timeout:
        break;
    }
    return {};
}

} // namespace

QByteArray jsonLine(const Entry& entry)
{
    QJsonObject line{{QStringLiteral("dir"), dirName(entry)},
                     {QStringLiteral("t_us"), entry.tUs},
                     {QStringLiteral("text"), loggedText(entry)},
                     {QStringLiteral("kind"), kindName(entry.kind)}};
    if (!entry.decoded.isEmpty())
        line.insert(QStringLiteral("decoded"), entry.decoded);
    if (entry.latencyUs >= 0)
        line.insert(QStringLiteral("latency_us"), entry.latencyUs);
    if (entry.omitted > 0)
        line.insert(QStringLiteral("omitted"), entry.omitted);
    // Compact JSON escapes line breaks inside strings, so the newline added here is the only one
    // and an entry stays one line.
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray csvHeader()
{
    return "t_us,dir,kind,text,decoded,latency_us\r\n";
}

QByteArray csvLine(const Entry& entry)
{
    // The omitted count has no column of its own; in CSV it shows only through the decoded words.
    return QByteArray::number(entry.tUs) + ',' + dirName(entry).toLatin1() + ',' + kindName(entry.kind).toLatin1() +
           ',' + csvField(visibleText(loggedText(entry))) + ',' + csvField(entry.decoded) + ',' +
           (entry.latencyUs >= 0 ? QByteArray::number(entry.latencyUs) : QByteArray()) + "\r\n";
}

Recorder::Recorder(qsizetype capacity, QObject* parent)
    : QObject(parent), m_capacity(qMax<qsizetype>(capacity, 1)), m_latencyCounts(kBucketCount, 0)
{
}

Recorder::~Recorder() = default;

// The caller completes the returned entry before it emits appended(). The reference holds only
// while the entry is in the ring.
Entry& Recorder::append(qint64 tUs, Kind kind, bool sent, QString text)
{
    // Kept for the caller's appended() signal. The capacity is at least 1, so a full ring has an
    // entry to pop.
    m_lastEvicted = size() >= m_capacity;
    if (m_lastEvicted) {
        m_entries.pop_front();
        ++m_evicted;
    }
    Entry& entry = m_entries.emplace_back();
    entry.serial = m_nextSerial++;
    entry.tUs = tUs;
    entry.kind = kind;
    entry.sent = sent;
    entry.text = std::move(text);
    return entry;
}

void Recorder::setProtocol(Protocol protocol)
{
    // m_words is keyed by the frame alone, so words made under the former protocol must go.
    // m_readerWords has the protocol in its key and can stay.
    if (protocol != m_protocol)
        m_words.clear();
    m_protocol = protocol;
}

QString Recorder::wordsFor(Protocol protocol, const QString& frame) const
{
    // A frame recorded under another protocol goes past the cache, where the same text may stand
    // with the current protocol's words.
    if (protocol != m_protocol)
        return frameWords(protocol, frame);
    // Bounded: a line full of noise must not grow it without end.
    constexpr qsizetype kMostWords = 256;
    if (const auto known = m_words.constFind(frame); known != m_words.constEnd())
        return known.value();
    if (m_words.size() >= kMostWords)
        m_words.clear();
    const QString words = frameWords(m_protocol, frame);
    m_words.insert(frame, words);
    return words;
}

const Entry& Recorder::at(qsizetype index) const
{
    // The index is not checked: it must be from 0 to size() - 1.
    Entry& entry = m_entries[size_t(index)];
    if (entry.unworded) {
        entry.unworded = false;
        entry.decoded = wordsFor(entry.spoken, entry.text);
        // Names are applied after the cache, so m_words holds the plain words and setNames() need
        // not empty it. An entry already read keeps the words it has.
        if (m_names && !entry.decoded.isEmpty())
            entry.decoded = m_names(entry.text, entry.decoded);
    }
    return entry;
}

QString Recorder::readerWords(const Entry& entry) const
{
    // A frame that at() has not read yet has no decoded words either, and would give nothing here.
    if (entry.decoded.isEmpty())
        return {};
    if (entry.kind != Kind::Frame)
        return lineWords(entry, Speech::Reader);
    const QString language = i18n::currentLanguage();
    if (language == QLatin1String("en"))
        return entry.decoded;
    if (language != m_readerLanguage) {
        m_readerWords.clear();
        m_readerLanguage = language;
    }
    // Keyed by the protocol too: the ring may hold frames recorded under another one.
    const std::pair<int, QString> key(int(entry.spoken), entry.text);
    if (const auto known = m_readerWords.constFind(key); known != m_readerWords.constEnd())
        return known.value();
    constexpr qsizetype kMostWords = 256;
    if (m_readerWords.size() >= kMostWords)
        m_readerWords.clear();
    QString words = frameWords(entry.spoken, entry.text, Speech::Reader);
    // Here the names go into the cached words, which is why setNames() empties this cache.
    if (m_names && !words.isEmpty())
        words = m_names(entry.text, words);
    m_readerWords.insert(key, words);
    return words;
}

void Recorder::recordSent(const QString& frame, qint64 tUs)
{
    Entry& entry = append(tUs, Kind::Frame, true, frame);
    entry.unworded = true;
    entry.spoken = m_protocol;
    // A second command before any reply replaces the first, and the next reply is then timed from
    // the later one.
    m_pending = true;
    m_pendingUs = tUs;
    emit appended(m_lastEvicted);
}

void Recorder::recordReceived(const QString& reply, qint64 tUs)
{
    Entry& entry = append(tUs, Kind::Frame, false, reply);
    entry.unworded = true;
    entry.spoken = m_protocol;
    // A command pairs with one reply. A further reply keeps latency -1 and stays out of the
    // histogram, but still counts in replies.
    if (m_pending) {
        entry.latencyUs = tUs - m_pendingUs;
        m_pending = false;
        ++m_latencyCounts[bucketOf(entry.latencyUs)];
        ++m_paired;
    }
    ++m_health.replies;
    emit appended(m_lastEvicted);
    emit healthChanged();
}

void Recorder::recordDropped(const QByteArray& bytes, qint64 tUs)
{
    // Of 300 bytes, 128 are kept and 172 omitted, while droppedBytes grows by all 300. The pending
    // command is left alone, so noise ahead of a reply does not break the pairing.
    const qsizetype kept = qMin(bytes.size(), kMostDroppedText);
    Entry& entry = append(tUs, Kind::Dropped, false, QString::fromLatin1(bytes.constData(), kept));
    entry.omitted = bytes.size() - kept;
    entry.decoded = lineWords(entry, Speech::English);
    m_health.droppedBytes += quint64(bytes.size());
    emit appended(m_lastEvicted);
    emit healthChanged();
}

void Recorder::recordOverflow(qint64 bytes, qint64 tUs)
{
    // The empty text is what makes lineWords() choose the wording for bytes thrown away unread.
    Entry& entry = append(tUs, Kind::Dropped, false, QString());
    entry.omitted = qMax<qint64>(bytes, 0);
    entry.decoded = lineWords(entry, Speech::English);
    m_health.droppedBytes += quint64(qMax<qint64>(bytes, 0));
    emit appended(m_lastEvicted);
    emit healthChanged();
}

void Recorder::recordEcho(const QString& frame, qint64 tUs)
{
    Entry& entry = append(tUs, Kind::Echo, false, frame);
    entry.decoded = lineWords(entry, Speech::English);
    emit appended(m_lastEvicted);
}

void Recorder::recordTimeout(qint64 tUs)
{
    append(tUs, Kind::Timeout, false, QString());
    // A late reply still counts in replies, but adds no latency.
    m_pending = false;
    ++m_health.timeouts;
    emit appended(m_lastEvicted);
    emit healthChanged();
}

void Recorder::setCapacity(qsizetype capacity)
{
    m_capacity = qMax<qsizetype>(capacity, 1);
    if (size() <= m_capacity)
        return;
    // A shrink is rare (a program that shows no traffic); a view follows it as after clear().
    const qsizetype excess = size() - m_capacity;
    m_entries.erase(m_entries.begin(), m_entries.begin() + excess);
    m_evicted += quint64(excess);
    emit cleared();
}

void Recorder::clear()
{
    m_entries.clear();
    // The serial numbers run on, and a pending command stays, so a reply after clear() is still
    // paired.
    m_evicted = 0;
    emit cleared();
}

Health Recorder::health() const
{
    // The percentiles are filled in on a copy; m_health itself keeps -1 for both.
    Health health = m_health;
    const quint64 paired = m_paired;
    if (paired == 0)
        return health;
    // Nearest rank: the smallest latency with at least p of the replies at or below it.
    const quint64 medianRank = (paired + 1) / 2;
    // Whole-number ranks: 200 paired replies give 198 here and 100 for the median; a single one
    // gives 1 for both.
    const quint64 p99Rank = (paired * 99 + 99) / 100;
    quint64 seen = 0;
    for (size_t bucket = 0; bucket < m_latencyCounts.size(); ++bucket) {
        if (m_latencyCounts[bucket] == 0)
            continue;
        seen += m_latencyCounts[bucket];
        // The test for a negative value keeps the first bucket that reaches the rank. The median's
        // rank is never above the other, so it is set before the loop breaks.
        if (health.medianUs < 0 && seen >= medianRank)
            health.medianUs = valueOf(bucket);
        if (seen >= p99Rank) {
            health.p99Us = valueOf(bucket);
            break;
        }
    }
    return health;
}

void Recorder::resetHealth()
{
    m_health = {};
    // Otherwise a reply after the reset could pair with a command sent before it and bring an old
    // wait into the new counts.
    m_pending = false;
    std::fill(m_latencyCounts.begin(), m_latencyCounts.end(), 0);
    m_paired = 0;
    emit healthChanged();
}

} // namespace telvora::traffic
