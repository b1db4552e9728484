#pragma once

#include "traffic/traffic.h"
#include "traffic/trafficlog.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QSortFilterProxyModel>
#include <QTimer>

#include <vector>

namespace telvora::widgets {

/// The recorder's ring as a table, one row per entry. It follows the ring in batches, about
/// one per `batchMs`: the entries appended since the last become one row insert at the end,
/// the ones that fell out of the ring one removal at the top; the ring's clear() is a reset.
/// A batch goes with the first entry appended once the interval is nearly over, so a steady
/// line needs no wake-up for it; when the line goes quiet a timer brings the last rows a
/// fifth of the interval after it.
class TrafficModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, DirectionColumn, KindColumn, FrameColumn, MeaningColumn, LatencyColumn, ColumnCount };
    /// Qt::UserRole: the entry's Kind as an int.
    static constexpr int KindRole = Qt::UserRole;
    /// The entry's serial (quint64): the same entry has the same texts in every row it shows in.
    static constexpr int SerialRole = Qt::UserRole + 1;

    /// Twice a second: each repaint of the table costs CPU, and a person reads no faster.
    static constexpr int kDefaultBatchMs = 500;

    explicit TrafficModel(const traffic::Recorder& recorder, int batchMs = kDefaultBatchMs,
                          QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// The entry shown in `row`; null when it has left the ring and the row goes at the next batch.
    const traffic::Entry* entryAt(int row) const;
    /// Brings the rows up to the ring now instead of at the end of the batch.
    void catchUp();
    /// While not following (a window nobody sees) new entries wait in the ring; following
    /// again catches up at once.
    void setFollowingRing(bool on);

    /// "12.345678": seconds since `originUs`, to the microsecond.
    static QString timeText(qint64 tUs, qint64 originUs);
    /// "12.3": milliseconds with 0.1 ms; empty when the entry has no latency.
    static QString latencyText(qint64 latencyUs);
    static QString directionText(const traffic::Entry& entry);
    static QString sentText();
    static QString receivedText();
    static QString kindText(traffic::Kind kind);
    /// The text of `column` for `entry`, as the display role has it.
    QString cellText(const traffic::Entry& entry, int column) const;
    /// The colour of the rows of a kind; invalid for frames, which take the view's.
    static QColor kindColour(traffic::Kind kind);

private:
    const traffic::Recorder& m_recorder;
    QTimer m_batch;
    QElapsedTimer m_sinceBatch;
    bool m_catchUpPosted = false;
    bool m_followingRing = true;
    // Row r shows the entry with serial m_topSerial + r.
    quint64 m_topSerial = 0;
    int m_rows = 0;
    // The time column counts from the first entry recorded since the ring was last emptied, so
    // the times do not shift as old entries fall out.
    qint64 m_originUs = -1;
    QFont m_fixedFont;
};

/// Which rows of a TrafficModel show: by kind and by a text found in the frame or its meaning
/// (ignoring case).
class TrafficFilter final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TrafficFilter(TrafficModel* source, QObject* parent = nullptr);

    void setKindShown(traffic::Kind kind, bool shown);
    bool kindShown(traffic::Kind kind) const;
    void setText(const QString& text);
    const QString& text() const { return m_text; }

    /// The entries of the rows that show now, top to bottom.
    std::vector<const traffic::Entry*> shownEntries() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    TrafficModel* m_source;
    bool m_shown[traffic::kKindCount] = {true, true, true, true};
    QString m_text;
};

} // namespace telvora::widgets
