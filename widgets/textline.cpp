#include "widgets/textline.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <utility>

namespace telvora::widgets {

namespace {

constexpr qreal kMargin = 2;
// A glyph's ink may reach a pixel or two past its advance.
constexpr int kInk = 2;
// Counts grow without end: a few hundred words at most are kept.
constexpr qsizetype kMostWords = 256;

bool isPlainDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// What a piece repaints, and which pieces a repaint draws, reach as far as its ink.
QRect reach(const QRectF& rect)
{
    return rect.toAlignedRect().adjusted(-kInk, 0, kInk, 0);
}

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
    measureDigits();
}

void TextLine::setText(const QString& text)
{
    if (text == m_text)
        return;
    QRegion changed;
    if (replaceDigits(text)) {
        for (size_t i = 0; i < m_digitPieces.size(); ++i) {
            const int index = m_digitPieces[i];
            if (index < 0 || text[qsizetype(i)] == m_text[qsizetype(i)])
                continue;
            Piece& piece = m_pieces[size_t(index)];
            piece.string = text.mid(qsizetype(i), 1);
            piece.image = measured(piece.string).image;
            changed += reach(piece.rect);
        }
        m_text = text;
        setAccessibleName(m_text);
        if (!changed.isEmpty())
            update(changed);
        return;
    }
    m_text = text;
    setAccessibleName(m_text);
    const std::vector<Piece> before = std::exchange(m_pieces, layOut());
    // A region, not one rectangle around them: a count at the start and a latency at the end
    // that change together repaint two short runs, not the whole line between them.
    for (size_t i = 0; i < qMax(before.size(), m_pieces.size()); ++i) {
        const Piece* was = i < before.size() ? &before[i] : nullptr;
        const Piece* is = i < m_pieces.size() ? &m_pieces[i] : nullptr;
        if (was && is && was->string == is->string && was->rect == is->rect)
            continue;
        if (was)
            changed += reach(was->rect);
        if (is)
            changed += reach(is->rect);
    }
    if (!changed.isEmpty())
        update(changed);
}

void TextLine::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    for (const Piece& piece : m_pieces) {
        if (event->region().intersects(reach(piece.rect)))
            painter.drawPixmap(QPointF(piece.rect.left() - kInk, piece.rect.top()), piece.image);
    }
}

void TextLine::resizeEvent(QResizeEvent* event)
{
    m_pieces = layOut();
    QWidget::resizeEvent(event);
}

void TextLine::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        m_texts.clear();
        measureDigits();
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
        qsizetype at;
    };
    std::vector<std::vector<Part>> words;
    std::vector<qreal> widths;
    qreal whole = kMargin;
    const qsizetype size = m_text.size();
    for (qsizetype start = 0; start < size;) {
        if (m_text[start] == QLatin1Char(' ')) {
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < size && m_text[end] != QLatin1Char(' '))
            ++end;
        std::vector<Part>& pieces = words.emplace_back();
        qreal width = 0;
        const auto add = [&](qsizetype at, qsizetype length, bool digit) {
            if (length <= 0)
                return;
            const QString string = m_text.mid(at, length);
            pieces.push_back({string, measured(string), digit ? at : -1});
            width += pieces.back().measured.width;
        };
        qsizetype from = start;
        for (qsizetype i = start; i < end; ++i) {
            if (m_text[i].isDigit()) {
                add(from, i - from, false);
                add(i, 1, true);
                from = i + 1;
            }
        }
        add(from, end - from, false);
        widths.push_back(width);
        whole += width + space;
        start = end;
    }
    // A narrow line is cut after a word and ends in an ellipsis.
    const bool cut = whole - space > right;
    const Measured dots = measured(ellipsis());
    const qreal room = cut ? right - dots.width : right;
    std::vector<Piece> laidOut;
    m_digitPieces.assign(size_t(size), -1);
    qreal x = kMargin;
    for (size_t i = 0; i < words.size() && x + widths[i] <= room; ++i) {
        for (const Part& piece : words[i]) {
            if (piece.at >= 0)
                m_digitPieces[size_t(piece.at)] = int(laidOut.size());
            laidOut.push_back({piece.string, piece.measured.image, QRectF(x, top, piece.measured.width, height), piece.at});
            x += piece.measured.width;
        }
        x += space;
    }
    if (cut && x <= room)
        laidOut.push_back({ellipsis(), dots.image, QRectF(x, top, dots.width, height)});
    return laidOut;
}

bool TextLine::replaceDigits(const QString& text)
{
    // Only when nothing can move: the same length, every change a digit for a digit, and
    // every digit as wide as the others. A digit past the cut stays unshown, as before.
    if (!m_evenDigits || text.size() != m_text.size() || m_digitPieces.size() != size_t(text.size()))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != m_text[i] && !(isPlainDigit(text[i]) && isPlainDigit(m_text[i])))
            return false;
    }
    return true;
}

void TextLine::measureDigits()
{
    const QFontMetricsF metrics(font());
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    m_evenDigits = true;
    for (char digit = '1'; digit <= '9'; ++digit)
        m_evenDigits = m_evenDigits && metrics.horizontalAdvance(QLatin1Char(digit)) == zero;
}

TextLine::Measured TextLine::measured(const QString& string)
{
    auto cached = m_texts.constFind(string);
    if (cached == m_texts.cend()) {
        if (m_texts.size() >= kMostWords)
            m_texts.clear();
        const QFontMetricsF metrics(font());
        const qreal width = metrics.horizontalAdvance(string);
        const qreal ratio = devicePixelRatioF();
        QPixmap image(QSizeF((width + 2 * kInk) * ratio, metrics.height() * ratio).toSize() + QSize(1, 1));
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPointF(kInk, metrics.ascent()), string);
        painter.end();
        cached = m_texts.insert(string, {image, width});
    }
    return *cached;
}

} // namespace telvora::widgets
