#pragma once

#include <QString>

// Whose language a text is made in. Files, logs and machine output keep the English source
// texts whatever catalog is installed; a view speaks the reader's language.
namespace telvora {

enum class Speech {
    English, ///< the source text: logs, JSON, files
    Reader,  ///< the installed catalogs: what a person reads
};

/// `text`, marked with QT_TRANSLATE_NOOP in `context`, in that language.
QString spoken(Speech speech, const char* context, const char* text);

} // namespace telvora
