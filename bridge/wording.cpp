#include "bridge/wording.h"

#include <QCoreApplication>

namespace telvora::bridge {

QString fillIn(const QString& pattern, const QStringList& args)
{
    QString text;
    text.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const int n = pattern.at(i + 1).digitValue();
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

QString Wording::english() const
{
    return m_source ? fillIn(QString::fromUtf8(m_source), m_args) : QString();
}

QString Wording::translated() const
{
    return m_source ? fillIn(QCoreApplication::translate(m_context, m_source), m_args) : QString();
}

} // namespace telvora::bridge
