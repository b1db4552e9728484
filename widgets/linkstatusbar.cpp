#include "widgets/linkstatusbar.h"

#include "widgets/textline.h"

#include <QLabel>

namespace telvora::widgets {

namespace {

QString milliseconds(qint64 us)
{
    return us < 0 ? QStringLiteral("\u2014") : QString::number(double(us) / 1000.0, 'f', 1) + QStringLiteral(" ms");
}

} // namespace

LinkStatusBar::LinkStatusBar(const traffic::Recorder& recorder, int intervalMs, QWidget* parent)
    : QStatusBar(parent), m_recorder(recorder), m_label(new TextLine(this)), m_intervalMs(intervalMs)
{
    setObjectName(QStringLiteral("linkStatusBar"));
    setSizeGripEnabled(false);
    m_label->setObjectName(QStringLiteral("linkHealth"));
    addWidget(m_label, 1);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(intervalMs);
    connect(&m_quiet, &QTimer::timeout, this, &LinkStatusBar::showHealth);
    connect(&recorder, &traffic::Recorder::healthChanged, this, &LinkStatusBar::healthChanged);
    showHealth();
}

QString LinkStatusBar::healthText(const traffic::Health& health)
{
    return tr("Replies %1 \u00b7 Time-outs %2 \u00b7 Dropped %3 bytes \u00b7 Latency median %4, p99 %5")
        .arg(health.replies)
        .arg(health.timeouts)
        .arg(health.droppedBytes)
        .arg(milliseconds(health.medianUs), milliseconds(health.p99Us));
}

QString LinkStatusBar::text() const
{
    return m_label->text();
}

void LinkStatusBar::showProblem(const QString& text)
{
    if (!m_problem) {
        m_problem = new QLabel(this);
        m_problem->setObjectName(QStringLiteral("linkProblem"));
        m_problem->setStyleSheet(QStringLiteral("color: #b00020;"));
        addPermanentWidget(m_problem);
    }
    // Half the bar at most, beside the health; the whole message is in the tooltip.
    const int room = qMax(160, width() / 2);
    m_problem->setFixedWidth(room);
    // Cut in the middle: a long path goes, what happened stays.
    m_problem->setText(m_problem->fontMetrics().elidedText(text, Qt::ElideMiddle, room - 4));
    m_problem->setToolTip(text);
    m_problem->setAccessibleName(text);
}

QString LinkStatusBar::problem() const
{
    return m_problem ? m_problem->toolTip() : QString();
}

void LinkStatusBar::healthChanged()
{
    // Not a timer of its own while the replies come: a repaint of the line at another moment
    // than the window's costs a second pass over the window and its flush to the screen.
    if (m_shown.hasExpired(m_intervalMs))
        showHealth();
    else if (!m_quiet.isActive())
        m_quiet.start();
}

void LinkStatusBar::showHealth()
{
    m_quiet.stop();
    m_shown.start();
    m_label->setText(healthText(m_recorder.health()));
}

} // namespace telvora::widgets
