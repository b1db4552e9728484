#pragma once

#include <QString>

namespace telvora {

/// " (win error code: N)" on Windows, " (error code: N: message)" elsewhere.
QString systemErrorSuffix(int code);

/// "Unable to open com port" with the system's code, and on Linux what to do about it
/// (see doctor::advice). `portName` is the name that was picked; by default the device path.
QString openErrorText(int code, const QString& devicePath, const QString& portName = QString());

/// "WriteFile function failed" with the system's code.
QString writeErrorText(int code);

} // namespace telvora
