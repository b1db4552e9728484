/*
 * Cuts input that arrives in chunks of whatever size into lines, carrying the unfinished line and
 * the skipping state over to the next call.
 */
#include "sim/controlinput.h"

namespace telvora::sim {

QList<ControlLineReader::Line> ControlLineReader::feed(const QByteArray& bytes)
{
    QList<Line> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', from);
        const qsizetype end = nl < 0 ? bytes.size() : nl;
        if (!m_skipping) {
            // A line of exactly 1024 bytes passes. One byte more discards what was kept and
            // reports the line at once, without waiting for its newline.
            if (m_pending.size() + (end - from) > kMaxLineBytes) {
                m_pending.clear();
                m_skipping = true;
                lines.append({{}, true});
            } else {
                m_pending.append(bytes.constData() + from, end - from);
            }
        }
        if (nl < 0)
            break;
        if (!m_skipping)
            lines.append({m_pending, false});
        m_pending.clear();
        m_skipping = false;
        from = nl + 1;
    }
    return lines;
}

} // namespace telvora::sim
