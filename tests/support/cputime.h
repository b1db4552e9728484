#pragma once

#include <time.h>

namespace telvora::testing {

namespace detail {
inline double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
} // namespace detail

/// CPU time of the whole process, every thread counted.
inline double processCpuSeconds()
{
    return detail::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

/// CPU time of the calling thread only.
inline double threadCpuSeconds()
{
    return detail::cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

} // namespace telvora::testing
