#pragma once

#include <sys/resource.h>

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
