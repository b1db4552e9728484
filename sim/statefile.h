#pragma once

#include "sim/module.h"

#include <QList>
#include <QString>

namespace telvora::sim {

/// The stored configuration of every module on the line as a small JSON file, so it survives
/// a restart as in real modules; in bus order:
/// {"modules":[{"idCode":"01","baudIndex":3,"direction":["00","00","F0","FF","FF"],
///              "powerOnDefault":[...]}, ...]}
/// A file of one module's object alone (the format before buses) reads as a line of one module.
namespace statefile {

/// The most modules one line carries.
constexpr int kMaxModules = 32;

/// False with the reason when the file cannot be read or does not hold whole configurations
/// of 1 to 32 modules; `modules` is then unchanged.
bool load(const QString& path, QList<Configuration>& modules, QString* error);
/// Writes the file atomically (a crash leaves the old file or the new one).
bool save(const QString& path, const QList<Configuration>& modules, QString* error);

QByteArray toJson(const QList<Configuration>& modules);
bool fromJson(const QByteArray& json, QList<Configuration>& modules, QString* error);

} // namespace statefile

} // namespace telvora::sim
