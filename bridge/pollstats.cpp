/*
 * Sorts one module's reply times into a histogram and works out its poll rate from the times of
 * the latest answers.
 */
#include "bridge/pollstats.h"

#include <algorithm>
#include <numeric>

namespace telvora::bridge {

quint64 ModuleStats::replyCount() const
{
    return std::accumulate(replies.begin(), replies.end(), quint64(0));
}

void ModuleStats::addReply(double seconds, qint64 monotonicMs, qint64 wallMs)
{
    // The first bound not below `seconds`: 0.01 falls in bucket 1, 2.5 in the extra last one.
    const auto bucket = std::lower_bound(kReplyBuckets.begin(), kReplyBuckets.end(), seconds);
    ++replies.at(size_t(bucket - kReplyBuckets.begin()));
    replySecondsSum += seconds;
    lastReplySeconds = seconds;
    lastReplyAtMs = wallMs;
    recentPolls.push_back(monotonicMs);
    if (recentPolls.size() > kRateWindow)
        recentPolls.pop_front();
}

double ModuleStats::pollRate() const
{
    if (recentPolls.size() < 2 || recentPolls.back() <= recentPolls.front())
        return 0;
    // 16 times span 15 gaps: over 7500 ms that is 2.0.
    return double(recentPolls.size() - 1) * 1000.0 / double(recentPolls.back() - recentPolls.front());
}

} // namespace telvora::bridge
