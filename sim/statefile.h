#pragma once

#include "module.h"

#include <QString>

namespace telvora::sim {

/// The stored configuration as a small JSON file, so it survives a restart as in a real module:
/// {"idCode":"01","baudIndex":3,"direction":["00","00","F0","FF","FF"],"powerOnDefault":[...]}
namespace statefile {

/// False with the reason when the file cannot be read or does not hold a whole configuration;
/// `config` is then unchanged.
bool load(const QString& path, Configuration& config, QString* error);
/// Writes the file atomically (a crash leaves the old file or the new one).
bool save(const QString& path, const Configuration& config, QString* error);

QByteArray toJson(const Configuration& config);
bool fromJson(const QByteArray& json, Configuration& config, QString* error);

} // namespace statefile

} // namespace telvora::sim
