#pragma once

namespace telvora::cli {

/// What `telvora` tells its caller; scripts and production lines branch on these.
enum ExitStatus : int {
    kDone = 0,         ///< done
    kModuleError = 1,  ///< the module answered with an error, or a verify found a difference
    kBadUsage = 2,     ///< bad usage or a bad file
    kPortFailed = 3,   ///< the port cannot be opened (or was lost)
    kNoAnswer = 4,     ///< no answer in time
    kOutputFailed = 5, ///< standard output or an output file could not be written
    kIncomplete = 6,   ///< a checkout paused or aborted: not every point was checked
};

} // namespace telvora::cli
