#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <deque>
#include <map>

namespace telvora::bridge {

/// What the poller has seen of one module since the start, for the web face and the metrics.
struct ModuleStats {
    /// Upper bounds of the reply-time histogram, in seconds.
    static constexpr std::array<double, 10> kReplyBuckets{0.005, 0.01, 0.02, 0.03, 0.05,
                                                          0.1,   0.2,  0.5,  1.0,  2.0};
    /// Answered polls the rate kept is measured over.
    static constexpr size_t kRateWindow = 16;

    quint64 polls = 0;       ///< reads of its state asked (polls and open attempts)
    quint64 missedPolls = 0; ///< of those, unanswered or answered with nonsense
    /// Replies by bucket, not cumulative; the last count is past the last bound.
    std::array<quint64, kReplyBuckets.size() + 1> replies{};
    double replySecondsSum = 0;
    double lastReplySeconds = -1; ///< -1: none yet
    qint64 lastReplyAtMs = 0;     ///< wall clock; 0: none yet
    qint64 sinceMs = 0;           ///< wall clock of the last change online/offline; 0: no outcome yet
    /// Switch requests by outcome: confirmed, unanswered, refused, replaced, dropped.
    std::map<QString, quint64> commands;
    /// Frames thrown away by reason: unexpected (stray, stale or late), malformed.
    std::map<QString, quint64> droppedFrames;
    /// Monotonic times of the last answered polls.
    std::deque<qint64> recentPolls;

    quint64 replyCount() const;
    /// An answered poll that took `seconds`, at `monotonicMs`, `wallMs`.
    void addReply(double seconds, qint64 monotonicMs, qint64 wallMs);
    /// Answered polls per second over the last few; 0 before two.
    double pollRate() const;
};

} // namespace telvora::bridge
