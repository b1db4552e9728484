/*
 * Turns the recorder's ring into table rows and filters those rows for a view. The model keeps no
 * entries of its own: a row number is added to the serial of the top row, and the entry with that
 * serial is looked up in the recorder at each call. Rows are added or removed only in catchUp and
 * in the reset that follows a clear, so between batches a row may outlive its entry. The filter
 * asks the model for entries and texts directly, not through data().
 */
#include "widgets/trafficmodel.h"

#include "files/wholefile.h"
#include "widgets/windowparts.h"

#include <QBrush>
#include <QColor>
#include <QDir>

#include <limits>

namespace telvora::widgets {

using traffic::Entry;
using traffic::Kind;

TrafficModel::TrafficModel(const traffic::Recorder& recorder, int batchMs, QObject* parent)
    : QAbstractTableModel(parent), m_recorder(recorder), m_fixedFont(fixedFont(13, false))
{
    m_batch.setSingleShot(true);
    connect(&m_batch, &QTimer::timeout, this, &TrafficModel::catchUp);
    connect(&recorder, &traffic::Recorder::appended, this, [this, batchMs] {
        if (!m_followingRing || m_catchUpPosted)
            return;
        // A batch is due: it goes with this entry, once the program is done with it, and needs
        // no wake-up of its own. The timer only brings the last rows when the line goes quiet.
        const int early = batchMs / 5;
        const qint64 elapsed = m_sinceBatch.elapsed();
        if (elapsed >= batchMs - early) {
            // Entries appended before the queued call runs find this flag set, so a burst posts
            // one catch-up, not one per entry.
            m_catchUpPosted = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_catchUpPosted = false;
                    // Following may have been switched off between posting and running, so it is
                    // asked again here.
                    if (m_followingRing)
                        catchUp();
                },
                Qt::QueuedConnection);
        } else if (!m_batch.isActive()) {
            // With 500 ms batches, early is 100: an entry 450 ms after the last batch posts a
            // catch-up at once, while one at 150 ms starts the timer for 350 + 100 = 450 ms, which
            // ends 600 ms after that batch.
            m_batch.start(int(batchMs - elapsed) + early);
        }
    });
    connect(&recorder, &traffic::Recorder::cleared, this, [this] {
        beginResetModel();
        m_rows = 0;
        // A negative origin makes the next catchUp take its zero time from the ring's oldest
        // entry. The top serial needs no reset, since catchUp sets it anew whenever there are no
        // rows.
        m_originUs = -1;
        endResetModel();
    });
    catchUp();
}

int TrafficModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TrafficModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const Entry* TrafficModel::entryAt(int row) const
{
    if (row < 0 || row >= m_rows || m_recorder.size() == 0)
        return nullptr;
    const quint64 serial = m_topSerial + quint64(row);
    // The lookup relies on serials that rise by one per entry. With top serial 100 and a ring that
    // now starts at 103, row 5 is serial 105 and index 2, while row 2 is serial 102 and gives
    // null. Testing for the smaller serial first keeps the unsigned subtraction from wrapping.
    const quint64 first = m_recorder.at(0).serial;
    if (serial < first || serial - first >= quint64(m_recorder.size()))
        return nullptr;
    return &m_recorder.at(qsizetype(serial - first));
}

void TrafficModel::catchUp()
{
    // A batch started by any route cancels the pending timer and restarts the interval.
    m_batch.stop();
    m_sinceBatch.start();
    const qsizetype size = m_recorder.size();
    if (size == 0)
        return;
    const quint64 first = m_recorder.at(0).serial;
    if (m_rows == 0) {
        m_topSerial = first;
    } else if (first > m_topSerial) {
        // With top serial 100 and 50 rows, a ring starting at 120 removes rows 0 to 19; one
        // starting at 400 removes just the 50 there are, and the insert below fills the table
        // anew.
        const int gone = int(qMin<quint64>(first - m_topSerial, quint64(m_rows)));
        beginRemoveRows({}, 0, gone - 1);
        m_rows -= gone;
        // Moves together with the row count, before endRemoveRows tells the views, so that each
        // remaining row still finds its own entry.
        m_topSerial = first;
        endRemoveRows();
    }
    // Set before the insert, because views may ask for time texts as soon as the rows are
    // announced.
    if (m_originUs < 0)
        m_originUs = m_recorder.at(0).tUs;
    // Row 0 is the ring's oldest entry again.
    const int total = int(qMin<qsizetype>(size, std::numeric_limits<int>::max()));
    if (total > m_rows) {
        beginInsertRows({}, m_rows, total - 1);
        m_rows = total;
        endInsertRows();
    }
}

void TrafficModel::setFollowingRing(bool on)
{
    if (m_followingRing == on)
        return;
    // Set before catching up or stopping the timer; a catch-up already posted reads it and does
    // nothing when following is off.
    m_followingRing = on;
    if (on)
        catchUp();
    else
        m_batch.stop();
}

QString TrafficModel::timeText(qint64 tUs, qint64 originUs)
{
    const qint64 us = tUs - originUs;
    const qint64 whole = us / 1000000;
    const qint64 part = qAbs(us % 1000000);
    // A whole part of zero loses the sign, so -500000 us gets its minus here and gives
    // "-0.500000"; for -1500000 us the whole part -1 carries it already.
    return QStringLiteral("%1%2.%3")
        .arg(us < 0 && whole == 0 ? QStringLiteral("-") : QString())
        .arg(whole)
        .arg(part, 6, 10, QLatin1Char('0'));
}

QString TrafficModel::latencyText(qint64 latencyUs)
{
    if (latencyUs < 0)
        return {};
    return QString::number(double(latencyUs) / 1000.0, 'f', 1);
}

QString TrafficModel::directionText(const Entry& entry)
{
    // An echo counts as received whatever its sent flag says; time-outs and drops have no
    // direction and show a dash.
    if (entry.kind == Kind::Echo)
        return receivedText();
    if (entry.kind != Kind::Frame)
        return QStringLiteral("\u2014");
    return entry.sent ? sentText() : receivedText();
}

QString TrafficModel::sentText()
{
    return tr("sent");
}

QString TrafficModel::receivedText()
{
    return tr("received");
}

QString TrafficModel::kindText(Kind kind)
{
    switch (kind) {
    case Kind::Frame:
        return tr("frame");
    case Kind::Timeout:
        return tr("time-out");
    case Kind::Dropped:
        return tr("dropped");
    case Kind::Echo:
        return tr("echo");
    }
    return {};
}

QString TrafficModel::cellText(const Entry& entry, int column) const
{
    switch (column) {
    case TimeColumn:
        return timeText(entry.tUs, m_originUs);
    case DirectionColumn:
        return directionText(entry);
    case KindColumn:
        return kindText(entry.kind);
    case FrameColumn:
        return traffic::visibleText(entry.text);
    case MeaningColumn:
        return m_recorder.readerWords(entry);
    case LatencyColumn:
        return latencyText(entry.latencyUs);
    }
    return {};
}

QColor TrafficModel::kindColour(Kind kind)
{
    // Trouble stands out in a long list of frames.
    switch (kind) {
    case Kind::Timeout:
        return QColor(176, 0, 0);
    case Kind::Dropped:
        return QColor(160, 90, 0);
    case Kind::Echo:
        return QColor(96, 96, 96); // expected on this line, but not the module speaking
    case Kind::Frame:
        break;
    }
    return {};
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry* entry = entryAt(index.row());
    if (!entry)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(*entry, index.column());
    case Qt::TextAlignmentRole:
        // Both columns have a fixed number of decimals, so right alignment in the fixed font lines
        // up their decimal points.
        if (index.column() == TimeColumn || index.column() == LatencyColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::FontRole:
        if (index.column() == FrameColumn || index.column() == TimeColumn || index.column() == LatencyColumn)
            return m_fixedFont;
        return {};
    case Qt::ForegroundRole:
        if (const QColor colour = kindColour(entry->kind); colour.isValid())
            return QBrush(colour);
        return {};
    case KindRole:
        return int(entry->kind);
    case SerialRole:
        return entry->serial;
    }
    return {};
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TimeColumn:
        return tr("Time (s)");
    case DirectionColumn:
        return tr("Direction");
    case KindColumn:
        return tr("Kind");
    case FrameColumn:
        return tr("Frame");
    case MeaningColumn:
        return tr("Meaning");
    case LatencyColumn:
        return tr("Latency (ms)");
    }
    return {};
}

TrafficFilter::TrafficFilter(TrafficModel* source, QObject* parent) : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(source);
}

void TrafficFilter::setKindShown(Kind kind, bool shown)
{
    if (m_shown[int(kind)] == shown)
        return;
    m_shown[int(kind)] = shown;
    invalidateRowsFilter();
}

bool TrafficFilter::kindShown(Kind kind) const
{
    return m_shown[int(kind)];
}

void TrafficFilter::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    invalidateRowsFilter();
}

bool TrafficFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (sourceParent.isValid())
        return false;
    const Entry* entry = m_source->entryAt(sourceRow);
    if (!entry)
        return false;
    // The cheap test comes first: a hidden kind is turned away before any text is built for the
    // search.
    if (!m_shown[int(entry->kind)])
        return false;
    if (m_text.isEmpty())
        return true;
    // Searches the frame in the form its column shows, so what a person reads there is what they
    // can type to find it.
    return traffic::visibleText(entry->text).contains(m_text, Qt::CaseInsensitive) ||
           m_source->cellText(*entry, TrafficModel::MeaningColumn).contains(m_text, Qt::CaseInsensitive);
}

// Maps each visible row back to its source row and skips those whose entry has left the ring. The
// pointers lead into the recorder's ring and are not copies, so use them before more is recorded
// or the ring is cleared.
std::vector<const Entry*> TrafficFilter::shownEntries() const
{
    std::vector<const Entry*> entries;
    entries.reserve(size_t(rowCount()));
    for (int row = 0; row < rowCount(); ++row) {
        if (const Entry* entry = m_source->entryAt(mapToSource(index(row, 0)).row()))
            entries.push_back(entry);
    }
    return entries;
}

} // namespace telvora::widgets
