#include "configcommand.h"

namespace telvora::cli {

int runConfigCommand(const QStringList&, const ConfigContext& context)
{
    // Placeholder until the config subcommands land.
    if (context.err)
        *context.err << "telvora: config is not available yet\n";
    return kBadUsage;
}

} // namespace telvora::cli
