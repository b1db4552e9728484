#pragma once

#include "cli/run.h"
#include "port/portnames.h"
#include "port/serialport.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>
#include <optional>

namespace telvora::cli {

/// The language of the texts a person reads, for `arguments` (without the program's name):
/// --lang, else the locale of `environment`. With --json always English, the source language:
/// its one document, error messages included, is then the same whatever the language. A --lang
/// that names no language gives English here and its error from runTelvora().
QString languageFor(const QStringList& arguments, const QProcessEnvironment& environment);

/// Runs `telvora` with `arguments` (without the program's name); returns the exit status.
int runTelvora(const QStringList& arguments, QTextStream& out, QTextStream& err, const RunHooks& hooks = {});

} // namespace telvora::cli
