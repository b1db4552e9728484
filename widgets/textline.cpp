#include "widgets/textline.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <utility>

namespace telvora::widgets {

namespace {

constexpr qreal kMargin = 2;
// Counts grow without end: a few hundred words at most are kept.
constexpr qsizetype kMostWords = 256;

const QString& ellipsis()
{
    static const QString text = QStringLiteral("\u2026");
    return text;
}

} // namespace

TextLine::TextLine(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(fontMetrics().height() + 4);
}

void TextLine::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    const std::vector<Piece> before = std::exchange(m_pieces, layOut());
    // A region, not one rectangle around them: a count at the start and a latency at the end
    // that change together repaint two short runs, not the whole line between them.
    QRegion changed;
    for (size_t i = 0; i < qMax(before.size(), m_pieces.size()); ++i) {
        const Piece* was = i < before.size() ? &before[i] : nullptr;
        const Piece* is = i < m_pieces.size() ? &m_pieces[i] : nullptr;
        if (was && is && was->string == is->string && was->rect == is->rect)
            continue;
        if (was)
            changed += was->rect.toAlignedRect();
        if (is)
            changed += is->rect.toAlignedRect();
    }
    if (!changed.isEmpty())
        update(changed);
}

void TextLine::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    for (const Piece& piece : m_pieces) {
        if (event->region().intersects(piece.rect.toAlignedRect()))
            painter.drawStaticText(piece.rect.topLeft(), piece.text);
    }
}

void TextLine::resizeEvent(QResizeEvent* event)
{
    m_pieces = layOut();
    QWidget::resizeEvent(event);
}

void TextLine::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        m_texts.clear();
        m_pieces = layOut();
        update();
    }
    QWidget::changeEvent(event);
}

std::vector<TextLine::Piece> TextLine::layOut()
{
    const qreal height = QFontMetricsF(font()).height();
    const qreal space = measured(QStringLiteral(" ")).width;
    const qreal right = width() - kMargin;
    const qreal top = (this->height() - height) / 2;
    // A digit is a piece of its own: a count that grows by one repaints one digit, and needs
    // no new layout.
    struct Part {
        QString string;
        Measured measured;
    };
    std::vector<std::vector<Part>> words;
    std::vector<qreal> widths;
    qreal whole = kMargin;
    for (const QString& word : m_text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        std::vector<Part>& pieces = words.emplace_back();
        qreal width = 0;
        qsizetype from = 0;
        const auto add = [&](qsizetype at, qsizetype size) {
            if (size <= 0)
                return;
            const QString string = word.mid(at, size);
            pieces.push_back({string, measured(string)});
            width += pieces.back().measured.width;
        };
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word[i].isDigit()) {
                add(from, i - from);
                add(i, 1);
                from = i + 1;
            }
        }
        add(from, word.size() - from);
        widths.push_back(width);
        whole += width + space;
    }
    // A narrow line is cut after a word and ends in an ellipsis.
    const bool cut = whole - space > right;
    const Measured dots = measured(ellipsis());
    const qreal room = cut ? right - dots.width : right;
    std::vector<Piece> laidOut;
    qreal x = kMargin;
    for (size_t i = 0; i < words.size() && x + widths[i] <= room; ++i) {
        for (const Part& piece : words[i]) {
            laidOut.push_back({piece.string, piece.measured.text, QRectF(x, top, piece.measured.width, height)});
            x += piece.measured.width;
        }
        x += space;
    }
    if (cut && x <= room)
        laidOut.push_back({ellipsis(), dots.text, QRectF(x, top, dots.width, height)});
    return laidOut;
}

TextLine::Measured TextLine::measured(const QString& string)
{
    auto cached = m_texts.constFind(string);
    if (cached == m_texts.cend()) {
        if (m_texts.size() >= kMostWords)
            m_texts.clear();
        QStaticText text(string);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), font());
        cached = m_texts.insert(string, {text, QFontMetricsF(font()).horizontalAdvance(string)});
    }
    return *cached;
}

} // namespace telvora::widgets
