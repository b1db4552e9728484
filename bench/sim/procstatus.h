#pragma once

#include <QFile>
#include <QRegularExpression>

// A field of /proc/PID/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline long procStatusKb(qint64 pid, const char* field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression re(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(file.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}
