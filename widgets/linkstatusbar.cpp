#include "linkstatusbar.h"

#include <QHash>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>
#include <QStyle>

#include <utility>
#include <vector>

namespace telvora::widgets {

namespace {

QString milliseconds(qint64 us)
{
    return us < 0 ? QStringLiteral("\u2014") : QString::number(double(us) / 1000.0, 'f', 1) + QStringLiteral(" ms");
}

} // namespace

/// One line of text that repaints itself on a change and never asks the window for a new
/// layout, as a QLabel would at every new text. It is laid out word by word, and a new text
/// repaints only the words that changed or moved: from one reply to the next mostly a count
/// changes, and laying out and drawing the whole line at every reply cost more than all the
/// window's other repaints together.
class HealthLine final : public QWidget {
public:
    explicit HealthLine(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(fontMetrics().height() + 4);
    }

    void setText(const QString& text)
    {
        m_text = text;
        const std::vector<Word> before = std::exchange(m_words, layOut());
        QRectF changed;
        for (size_t i = 0; i < qMax(before.size(), m_words.size()); ++i) {
            const Word* was = i < before.size() ? &before[i] : nullptr;
            const Word* is = i < m_words.size() ? &m_words[i] : nullptr;
            if (was && is && was->string == is->string && was->rect == is->rect)
                continue;
            if (was)
                changed |= was->rect;
            if (is)
                changed |= is->rect;
        }
        if (!changed.isEmpty())
            update(changed.toAlignedRect());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        for (const Word& word : m_words) {
            if (word.rect.intersects(event->rect()))
                painter.drawStaticText(word.rect.topLeft(), word.text);
        }
    }
    void resizeEvent(QResizeEvent* event) override
    {
        m_words = layOut();
        QWidget::resizeEvent(event);
    }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange) {
            m_texts.clear();
            m_words = layOut();
            update();
        }
        QWidget::changeEvent(event);
    }

private:
    struct Word {
        QString string;
        QStaticText text;
        QRectF rect;
    };

    std::vector<Word> layOut()
    {
        const qreal height = QFontMetricsF(font()).height();
        const qreal space = measured(QStringLiteral(" ")).width;
        const qreal right = width() - kMargin;
        const qreal top = (this->height() - height) / 2;
        std::vector<std::pair<QString, Measured>> strings;
        qreal whole = kMargin;
        for (const QString& string : m_text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            strings.emplace_back(string, measured(string));
            whole += strings.back().second.width + space;
        }
        // A narrow bar cuts the line after a word and ends it in an ellipsis.
        const bool cut = whole - space > right;
        const Measured ellipsis = measured(kEllipsis);
        const qreal room = cut ? right - ellipsis.width : right;
        std::vector<Word> words;
        qreal x = kMargin;
        for (size_t i = 0; i < strings.size() && x + strings[i].second.width <= room; ++i) {
            const Measured& word = strings[i].second;
            words.push_back({strings[i].first, word.text, QRectF(x, top, word.width, height)});
            x += word.width + space;
        }
        if (cut && x <= room)
            words.push_back({kEllipsis, ellipsis.text, QRectF(x, top, ellipsis.width, height)});
        return words;
    }

    /// A word laid out once: the counts change at every reply, the rest of the line does not.
    struct Measured {
        QStaticText text;
        qreal width = 0;
    };
    Measured measured(const QString& string)
    {
        auto cached = m_texts.constFind(string);
        if (cached == m_texts.cend()) {
            // Counts grow without end: a few hundred words at most are kept.
            if (m_texts.size() >= 256)
                m_texts.clear();
            QStaticText text(string);
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), font());
            cached = m_texts.insert(string, {text, QFontMetricsF(font()).horizontalAdvance(string)});
        }
        return *cached;
    }

    static constexpr qreal kMargin = 2;
    inline static const QString kEllipsis = QStringLiteral("\u2026");
    QString m_text;
    std::vector<Word> m_words;
    QHash<QString, Measured> m_texts;
};

LinkStatusBar::LinkStatusBar(const traffic::Recorder& recorder, int intervalMs, QWidget* parent)
    : QStatusBar(parent), m_recorder(recorder), m_label(new HealthLine(this))
{
    setObjectName(QStringLiteral("linkStatusBar"));
    setSizeGripEnabled(false);
    m_label->setObjectName(QStringLiteral("linkHealth"));
    addWidget(m_label, 1);
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(intervalMs);
    connect(&m_coalesce, &QTimer::timeout, this, &LinkStatusBar::showHealth);
    connect(&recorder, &traffic::Recorder::healthChanged, this, [this] {
        if (!m_coalesce.isActive())
            m_coalesce.start();
    });
    showHealth();
}

QString LinkStatusBar::healthText(const traffic::Health& health)
{
    return QStringLiteral("Replies %1 \u00b7 Time-outs %2 \u00b7 Dropped %3 bytes \u00b7 Latency median %4, p99 %5")
        .arg(health.replies)
        .arg(health.timeouts)
        .arg(health.droppedBytes)
        .arg(milliseconds(health.medianUs), milliseconds(health.p99Us));
}

QString LinkStatusBar::text() const
{
    return m_text;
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

void LinkStatusBar::showHealth()
{
    QString text = healthText(m_recorder.health());
    if (text == m_text)
        return;
    m_text = std::move(text);
    m_label->setAccessibleName(m_text);
    m_label->setText(m_text);
}

} // namespace telvora::widgets
