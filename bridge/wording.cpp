/*
 * Words a message by passing the pattern from spoken() through fillIn(); a Wording without a
 * source gives an empty string.
 */
#include "bridge/wording.h"

namespace telvora::bridge {

QString fillIn(const QString& pattern, const QStringList& args)
{
    QString text;
    text.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const int n = pattern.at(i + 1).digitValue();
            // With two arguments "%3" and "%0" stay as written, and "%12" becomes the first
            // argument followed by "2".
            if (n >= 1 && n <= args.size()) {
                text += args.at(n - 1);
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

QString Wording::spokenIn(Speech speech) const
{
    return m_source ? fillIn(spoken(speech, m_context, m_source), m_args) : QString();
}

} // namespace telvora::bridge
