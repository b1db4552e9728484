#pragma once

#include <QString>

namespace telvora {

/// " (win error code: N)" on Windows, " (error code: N: message)" elsewhere.
QString systemErrorSuffix(int code);

/// "Unable to open com port" with the system's code, and on Linux what to do about it
/// (see doctor::advice). `portName` is the name that was picked; by default the device path.
QString openErrorText(int code, const QString& devicePath, const QString& portName = QString());

/// The user's message for a port that failed while open: "Connection to <port> lost: <reason>",
/// or "Could not connect to <port>: <reason>" when it never reached the line (`neverReady`).
QString portLostText(const QString& portName, const QString& reason, bool neverReady);

/// Whether `text` is already portLostText() for `portName`, in English or in the installed
/// language: a caller that wraps reasons in it does not wrap one twice.
bool isPortLostText(const QString& text, const QString& portName);

/// "WriteFile function failed" with the system's code.
QString writeErrorText(int code);

} // namespace telvora
