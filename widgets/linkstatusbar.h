#pragma once

#include "traffic/traffic.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace telvora::widgets {

class TextLine;

/// The link's health below the window's form: replies, time-outs, dropped bytes and the
/// latency median and 99th percentile since the port was opened. Shown at most every
/// `intervalMs`: a change that comes when the line is due is shown at once, so that it is
/// drawn in the same repaint as the rest of the window's answer to that reply; the last
/// change of a burst is shown at most `intervalMs` after it.
class LinkStatusBar final : public QStatusBar {
    Q_OBJECT
public:
    // Read by a person: once a second is plenty, and laying out and drawing the line at every
    // poll cost the monitor more than the rest of its window together.
    static constexpr int kDefaultIntervalMs = 1000;

    explicit LinkStatusBar(const traffic::Recorder& recorder, int intervalMs = kDefaultIntervalMs,
                           QWidget* parent = nullptr);

    /// "Replies 12 · Time-outs 0 · Dropped 0 bytes · Latency median 1.2 ms, p99 3.4 ms"; the
    /// latencies are "—" until a reply was paired with its command.
    static QString healthText(const traffic::Health& health);
    QString text() const;
    /// A lasting problem beside the health (the session log stopped): shown until the window
    /// closes, the whole text in its tooltip.
    void showProblem(const QString& text);
    QString problem() const;

private:
    void showHealth();
    void healthChanged();

    const traffic::Recorder& m_recorder;
    TextLine* m_label;
    QLabel* m_problem = nullptr;
    const int m_intervalMs;
    QElapsedTimer m_shown;
    QTimer m_quiet;
};

} // namespace telvora::widgets
