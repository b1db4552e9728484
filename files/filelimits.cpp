/*
 * Ignores SIGXFSZ process-wide; programs started through exec inherit this.
 */
#include "files/filelimits.h"

#include <csignal>

namespace telvora {

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace telvora
