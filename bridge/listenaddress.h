#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>
#include <utility>

namespace telvora::bridge {

/// "127.0.0.1:1502", "0.0.0.0:502", "[::1]:1502": the address and port to listen on; nullopt
/// with `why` (the rest of a sentence) for anything else.
std::optional<std::pair<QHostAddress, quint16>> parseListenAddress(const QString& text, QString* why);

} // namespace telvora::bridge
