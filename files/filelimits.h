#pragma once

namespace telvora {

/// Every program calls this first thing in main: a file-size limit then makes a write fail with
/// EFBIG, which the program reports, instead of killing it with SIGXFSZ without a word.
void ignoreFileSizeSignal();

} // namespace telvora
