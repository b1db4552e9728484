#pragma once

#include <sys/resource.h>
#include <time.h>

/// User and system CPU seconds and voluntary context switches (wake-ups) of this process.
struct Usage {
    double user = 0;
    double system = 0;
    long wakeUps = 0;
    double cpu() const { return user + system; }
};

inline Usage processUsage()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(u.ru_utime), seconds(u.ru_stime), u.ru_nvcsw};
}

/// CLOCK_MONOTONIC in seconds: the wall clock of the benches, and the clock that
/// `perf record -k CLOCK_MONOTONIC` stamps its samples with.
inline double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
