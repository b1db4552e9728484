#pragma once

#include <QtGlobal>

#include <algorithm>

namespace telvora {

/// The wait before the next try after `failures` failed ones: `firstMs`, doubled for every
/// failure after the first, at most `maxMs` (and never less than `firstMs`).
inline int backOffMs(int firstMs, int maxMs, int failures)
{
    qint64 delay = firstMs;
    for (int i = 1; i < failures && delay < maxMs; ++i)
        delay *= 2;
    return int(std::min<qint64>(delay, std::max(maxMs, firstMs)));
}

} // namespace telvora
