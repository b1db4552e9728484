#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace telvora::json {

/// The first key that appears twice in one object of `text` (valid JSON), as its path:
/// "ports.P2.direction". A parser keeps one of the two silently; a person meant one of them.
std::optional<QString> duplicateKey(const QByteArray& text);

} // namespace telvora::json
