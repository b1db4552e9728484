#pragma once

#include "protocol/wording.h"

#include <QString>
#include <QStringList>

namespace telvora::bridge {

/// A message that goes both to the log and to a machine (an HTTP answer's JSON): kept as its
/// English source and its arguments, and worded for each when it is shown. The source is
/// marked with QT_TRANSLATE_NOOP under `context`, so the catalogs have it.
class Wording {
public:
    Wording() = default;
    Wording(const char* context, const char* source, QStringList args = {})
        : m_context(context), m_source(source), m_args(std::move(args))
    {
    }

    bool isEmpty() const { return !m_source; }
    /// As machines read it, whatever the language.
    QString english() const { return spokenIn(Speech::English); }
    /// In the language installed for the person reading the log.
    QString translated() const { return spokenIn(Speech::Reader); }
    QString spokenIn(Speech speech) const;

private:
    const char* m_context = nullptr;
    const char* m_source = nullptr;
    QStringList m_args;
};

/// `pattern` with %1..%9 replaced by `args` in one pass: an argument's own "%1" stays as it is.
QString fillIn(const QString& pattern, const QStringList& args);

} // namespace telvora::bridge
