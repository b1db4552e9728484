#pragma once

#include <QString>

namespace telvora {

/// " (win error code: N)" on Windows, " (error code: N: message)" elsewhere.
QString systemErrorSuffix(int code);

/// "Unable to open com port" with the system's code, and on Linux a hint for the
/// two failures a user can mend: missing group membership and a port held by another program.
QString openErrorText(int code, const QString& devicePath);

/// "WriteFile function failed" with the system's code.
QString writeErrorText(int code);

} // namespace telvora
