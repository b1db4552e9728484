#include "widgets/trafficwindow.h"

#include "traffic/framewords.h"
#include "widgets/textline.h"
#include "widgets/windowparts.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <list>

namespace telvora::widgets {

using traffic::Kind;

namespace {

struct KindBox {
    Kind kind;
    const char* text;
    const char* name;
};
constexpr KindBox kKindBoxes[] = {
    {Kind::Frame, QT_TRANSLATE_NOOP("telvora::widgets::TrafficWindow", "&Frames"), "showFrames"},
    {Kind::Timeout, QT_TRANSLATE_NOOP("telvora::widgets::TrafficWindow", "&Time-outs"), "showTimeouts"},
    {Kind::Dropped, QT_TRANSLATE_NOOP("telvora::widgets::TrafficWindow", "&Dropped"), "showDropped"},
    {Kind::Echo, QT_TRANSLATE_NOOP("telvora::widgets::TrafficWindow", "&Echoes"), "showEchoes"},
};

/// Pictures of cell texts, each drawn once on its row's background and copied after. A poll
/// sends the same command and mostly gets the same reply, so most cells of a new row were
/// painted before; blending their glyphs again at every new row cost more than the poll
/// itself. The time and the latency differ in every row: they are put together from pictures
/// of their characters, two at a time.
class CellPictures {
public:
    /// What a cell is drawn with; the pictures of one look are kept apart from another's.
    struct Look {
        QRgb background = 0;
        QRgb pen = 0;
        int height = 0;
        qreal ratio = 0;
        bool operator==(const Look& other) const
        {
            return background == other.background && pen == other.pen && height == other.height &&
                   ratio == other.ratio;
        }
    };

    /// Draws `text` within `left`..`right` of the row at `top`, from pictures: of the whole
    /// text, or of its characters when `byCharacter`.
    void draw(QPainter& painter, int column, const Look& look, const QFont& font, const QString& text,
              bool byCharacter, bool alignRight, int left, int right, int top)
    {
        Cache& cache = cacheFor(look, column);
        if (!byCharacter) {
            const Picture& whole = picture(cache, look, font, text);
            const int width = int(std::ceil(whole.advance));
            blit(painter, whole.pixmap, alignRight ? right - width : left, top, left, right);
            return;
        }
        // In pieces of two characters: a hundred pieces make every time, and half as many
        // copies as one character each.
        QVarLengthArray<Picture, 8> pieces;
        qreal width = 0;
        for (qsizetype at = 0; at < text.size(); at += 2) {
            pieces.append(picture(cache, look, font, text.mid(at, 2)));
            width += pieces.back().advance;
        }
        const int start = alignRight ? right - int(std::ceil(width)) : left;
        qreal x = 0;
        for (const Picture& piece : pieces) {
            blit(painter, piece.pixmap, start + qRound(x), top, left, right);
            x += piece.advance;
        }
    }

    void clear() { m_looks.clear(); }

private:
    struct Picture {
        QPixmap pixmap;
        qreal advance = 0;
    };
    using Cache = QHash<QString, Picture>;
    struct Pictures {
        Look look;
        std::array<Cache, TrafficModel::ColumnCount> columns;
    };
    static constexpr qsizetype kCacheSize = 512; // per column and look
    // Plain and alternate rows, each in the colours of frames, time-outs and drops.
    static constexpr size_t kLooks = 6;

    /// The cache of `look`, first in the list; the look used least recently goes when a new
    /// one (other colours, another row height) comes.
    Cache& cacheFor(const Look& look, int column)
    {
        auto found = std::find_if(m_looks.begin(), m_looks.end(),
                                  [&](const Pictures& pictures) { return pictures.look == look; });
        if (found == m_looks.end()) {
            if (m_looks.size() >= kLooks)
                m_looks.pop_back();
            m_looks.push_front({look, {}});
        } else if (found != m_looks.begin()) {
            m_looks.splice(m_looks.begin(), m_looks, found);
        }
        return m_looks.front().columns[size_t(column)];
    }

    static const Picture& picture(Cache& cache, const Look& look, const QFont& font, const QString& text)
    {
        auto cached = cache.constFind(text);
        if (cached != cache.cend())
            return *cached;
        if (cache.size() >= kCacheSize)
            cache.clear();
        const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
        // One pixel more for the edge of the last glyph.
        const int width = int(std::ceil(advance)) + 1;
        QPixmap pixmap(QSize(width, look.height) * look.ratio);
        pixmap.setDevicePixelRatio(look.ratio);
        pixmap.fill(QColor::fromRgba(look.background));
        QPainter painter(&pixmap);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(look.pen));
        painter.drawText(QRect(0, 0, width, look.height), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        return *cache.insert(text, {pixmap, advance});
    }

    /// The part of `pixmap` at `x` that falls within `left`..`right`.
    static void blit(QPainter& painter, const QPixmap& pixmap, int x, int top, int left, int right)
    {
        const qreal ratio = pixmap.devicePixelRatio();
        const int width = int(pixmap.width() / ratio);
        const int from = qMax(x, left);
        const int to = qMin(x + width, right);
        if (to <= from)
            return;
        painter.drawPixmap(QRect(from, top, to - from, int(pixmap.height() / ratio)), pixmap,
                           QRect(int((from - x) * ratio), 0, int((to - from) * ratio), pixmap.height()));
    }

    std::list<Pictures> m_looks;
};

/// The traffic table. It paints its rows itself, from pictures of their texts (CellPictures),
/// not through the style's item path, and when rows are appended at the end it paints only
/// the new ones: the others are scrolled up as they are (a blit). Any other change lays out
/// and paints the whole table.
class AppendingTableView final : public QTableView {
public:
    AppendingTableView(TrafficModel* traffic, TrafficFilter* filter, QWidget* parent)
        : QTableView(parent), m_traffic(traffic), m_filter(filter)
    {
        setModel(filter);
    }

    void doItemsLayout() override
    {
        const int appendedFrom = m_appendedFrom;
        const bool whole = m_whole;
        m_appendedFrom = -1;
        m_whole = false;
        if (whole || appendedFrom < 0) {
            QTableView::doItemsLayout();
            return;
        }
        m_appending = true;
        updateGeometries();
        const int top = qMax(0, rowViewportPosition(appendedFrom));
        if (top < viewport()->height())
            viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
    }

    void setModel(QAbstractItemModel* model) override
    {
        // Connected before the selection model is, which connects in QTableView::setModel: when
        // rows that fall out of the ring take the current row with them, the selection model
        // moves it, and the view would scroll to it.
        disconnect(m_removalStarts);
        disconnect(m_removalEnds);
        if (model) {
            m_removalStarts = connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                      [this] { m_removingRows = true; });
            m_removalEnds = connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { m_removingRows = false; });
        }
        QTableView::setModel(model);
    }

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        if (!m_removingRows) {
            QTableView::currentChanged(current, previous);
            return;
        }
        // The current row fell out of the ring: another becomes current where it stands, and
        // the rows on screen stay where they are (paused, the person is reading them).
        const bool autoScrolls = hasAutoScroll();
        setAutoScroll(false);
        QTableView::currentChanged(current, previous);
        setAutoScroll(autoScrolls);
    }
    void paintEvent(QPaintEvent* event) override
    {
        const QAbstractItemModel* rows = model();
        const QRect area = event->rect();
        const int count = rows ? rows->rowCount(rootIndex()) : 0;
        const int first = count > 0 ? rowAt(area.top()) : -1;
        if (first < 0)
            return;
        const int last = rowAt(area.bottom()) < 0 ? count - 1 : rowAt(area.bottom());
        const QPalette::ColorGroup group = !isEnabled()      ? QPalette::Disabled
                                           : isActiveWindow() ? QPalette::Active
                                                              : QPalette::Inactive;
        const QPalette& colours = palette();
        const qreal ratio = viewport()->devicePixelRatio();

        struct Column {
            int logical;
            int left;
            int right;
            QFont font;
            bool alignRight;
            bool byCharacter;
        };
        QVarLengthArray<Column, TrafficModel::ColumnCount> columns;
        const QHeaderView* header = horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            const int x = columnViewportPosition(logical);
            const int width = columnWidth(logical);
            if (header->isSectionHidden(logical) || x + width <= area.left() || x > area.right())
                continue;
            // The model's fonts and alignments go by column.
            const QModelIndex sample = rows->index(first, logical, rootIndex());
            const QVariant font = sample.data(Qt::FontRole);
            const QVariant alignment = sample.data(Qt::TextAlignmentRole);
            columns.append({logical, x + kMargin, x + width - kMargin,
                            font.isValid() ? qvariant_cast<QFont>(font) : this->font(),
                            alignment.isValid() && (Qt::Alignment(alignment.toInt()) & Qt::AlignRight),
                            logical == TrafficModel::TimeColumn || logical == TrafficModel::LatencyColumn});
        }

        QPainter painter(viewport());
        const QItemSelectionModel* selection = selectionModel();
        for (int row = first; row <= last; ++row) {
            const QRect line(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
            const QModelIndex start = rows->index(row, 0, rootIndex());
            const bool selected = selection && selection->isSelected(start);
            const bool alternate = alternatingRowColors() && (row & 1);
            const QColor background = colours.color(group, alternate ? QPalette::AlternateBase : QPalette::Base);
            if (selected)
                painter.fillRect(line, colours.brush(group, QPalette::Highlight));
            else if (alternate)
                painter.fillRect(line, background);
            // A row whose entry has left the ring shows nothing until the next batch removes it.
            const traffic::Entry* entry = m_traffic->entryAt(m_filter->mapToSource(start).row());
            if (!entry)
                continue;
            const QColor kindColour = TrafficModel::kindColour(entry->kind);
            const QColor pen = selected               ? colours.color(group, QPalette::HighlightedText)
                               : kindColour.isValid() ? kindColour
                                                      : colours.color(group, QPalette::Text);
            const CellPictures::Look look{background.rgba(), pen.rgba(), line.height(), ratio};
            for (const Column& column : columns) {
                const QString text = m_traffic->cellText(*entry, column.logical);
                if (text.isEmpty() || column.right <= column.left)
                    continue;
                if (selected) {
                    // Rare, and on a colour the pictures are not drawn on.
                    painter.save();
                    painter.setClipRect(QRect(column.left, line.top(), column.right - column.left, line.height()));
                    painter.setFont(column.font);
                    painter.setPen(pen);
                    painter.drawText(QRect(column.left, line.top(), column.right - column.left, line.height()),
                                     (column.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter |
                                         Qt::TextSingleLine,
                                     text);
                    painter.restore();
                    continue;
                }
                m_pictures.draw(painter, column.logical, look, column.font, text, column.byCharacter,
                                column.alignRight, column.left, column.right, line.top());
            }
        }
    }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_pictures.clear();
        QTableView::changeEvent(event);
    }
    void rowsInserted(const QModelIndex& parent, int start, int end) override
    {
        if (!parent.isValid() && end == model()->rowCount() - 1 && !m_whole)
            m_appendedFrom = m_appendedFrom < 0 ? start : qMin(m_appendedFrom, start);
        else
            m_whole = true;
        QTableView::rowsInserted(parent, start, end);
    }
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override
    {
        m_whole = true;
        QTableView::rowsAboutToBeRemoved(parent, start, end);
    }
    void reset() override
    {
        m_whole = true;
        QTableView::reset();
    }
    void updateGeometries() override
    {
        // At the bottom the rows sit flush with the viewport's lower edge; with more rows the
        // same scroll value puts them flush with its top, and the table moves no pixel for
        // that, so the blit that follows would land them off by that much. While rows are
        // appended the rows stay where they are on screen, and the scroll to the new bottom
        // moves them all at once; otherwise the pixels move with the rows.
        const int offset = verticalHeader()->offset();
        QTableView::updateGeometries();
        if (m_appending)
            verticalHeader()->setOffset(offset);
        else if (const int moved = offset - verticalHeader()->offset())
            viewport()->scroll(0, moved);
    }
    void scrollContentsBy(int dx, int dy) override
    {
        m_appending = false;
        QTableView::scrollContentsBy(dx, dy);
    }
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_appending = false;
        return QTableView::viewportEvent(event);
    }

private:
    static constexpr int kMargin = 4;

    // The rows' texts come from the entries, not through the filter's data().
    TrafficModel* m_traffic;
    TrafficFilter* m_filter;
    int m_appendedFrom = -1;
    bool m_whole = false;
    // Rows were appended since the last paint or scroll.
    bool m_appending = false;
    bool m_removingRows = false;
    QMetaObject::Connection m_removalStarts;
    QMetaObject::Connection m_removalEnds;
    CellPictures m_pictures;
};

/// A scroll bar in flat colours: the style's own scroll bar fills its groove and handle with
/// gradients, which the raster engine splits over a thread pool for a bar this tall, and a
/// following table moves the bar at every batch. Its parts sit where the style puts them, so
/// clicks and drags behave as the style's.
class FlatScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    /// Asked at every new range, and the style works it out afresh each time.
    QSize sizeHint() const override
    {
        if (!m_sizeHint.isValid())
            m_sizeHint = QScrollBar::sizeHint();
        return m_sizeHint;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            m_sizeHint = QSize();
        QScrollBar::changeEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        const auto part = [&](QStyle::SubControl control) {
            return style()->subControlRect(QStyle::CC_ScrollBar, &option, control, this);
        };
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(group, QPalette::Window).darker(104));
        if (maximum() > minimum()) {
            const QRect handle = part(QStyle::SC_ScrollBarSlider);
            painter.fillRect(handle, palette().color(group, QPalette::Mid));
            painter.fillRect(handle.adjusted(1, 1, -1, -1),
                             palette().color(group, QPalette::Button).darker(isSliderDown() ? 110 : 100));
        }
        const bool vertical = orientation() == Qt::Vertical;
        const auto arrow = [&](QStyle::SubControl control, QStyle::PrimitiveElement element) {
            QStyleOption arrowOption;
            arrowOption.initFrom(this);
            arrowOption.rect = part(control);
            if (!arrowOption.rect.isEmpty())
                style()->drawPrimitive(element, &arrowOption, &painter, this);
        };
        arrow(QStyle::SC_ScrollBarSubLine, vertical ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowLeft);
        arrow(QStyle::SC_ScrollBarAddLine, vertical ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight);
    }

private:
    mutable QSize m_sizeHint;
};

} // namespace

TrafficWindow::TrafficWindow(traffic::Recorder& recorder, const QString& programName,
                             TrafficWindowOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window), m_recorder(recorder), m_options(std::move(options)),
      m_model(new TrafficModel(recorder, m_options.batchMs, this)),
      m_filter(new TrafficFilter(m_model, this)), m_view(new AppendingTableView(m_model, m_filter, this)),
      m_textFilter(new QLineEdit(this)), m_pause(new QPushButton(this)),
      m_export(new QPushButton(tr("&Export..."), this)), m_clear(new QPushButton(tr("C&lear"), this)),
      m_rowCount(new TextLine(this))
{
    setObjectName(QStringLiteral("trafficWindow"));
    setWindowTitle(tr("Traffic - %1").arg(programName));
    // The program ends with its own window, whether or not this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    if (!m_options.showError) {
        m_options.showError = [this](const QString& text) { showErrorBox(this, windowTitle(), text); };
    }

    auto* filterBar = new QHBoxLayout;
    filterBar->addWidget(new QLabel(tr("Show:"), this));
    for (const KindBox& k : kKindBoxes) {
        auto* box = new QCheckBox(tr(k.text), this);
        box->setObjectName(QLatin1String(k.name));
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, [this, kind = k.kind](bool on) { m_filter->setKindShown(kind, on); });
        m_kindBoxes[int(k.kind)] = box;
        filterBar->addWidget(box);
    }
    filterBar->addSpacing(12);
    auto* textLabel = new QLabel(tr("F&ind:"), this);
    textLabel->setBuddy(m_textFilter);
    filterBar->addWidget(textLabel);
    m_textFilter->setObjectName(QStringLiteral("textFilter"));
    m_textFilter->setPlaceholderText(tr("text in the frame or its meaning"));
    m_textFilter->setClearButtonEnabled(true);
    connect(m_textFilter, &QLineEdit::textChanged, m_filter, &TrafficFilter::setText);
    filterBar->addWidget(m_textFilter, 1);

    m_view->setObjectName(QStringLiteral("trafficTable"));
    m_view->setVerticalScrollBar(new FlatScrollBar(Qt::Vertical, m_view));
    m_view->setHorizontalScrollBar(new FlatScrollBar(Qt::Horizontal, m_view));
        m_view->setAlternatingRowColors(true);
    // The alternating rows part them; a grid would be drawn again at every new row.
    m_view->setShowGrid(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalHeader()->hide();
    // Uniform rows: the view never measures a row's contents, however long the ring.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    fitColumns();
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &TrafficWindow::rowsArrived);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { rowsLeft(first, last); });
    connect(m_filter, &QAbstractItemModel::modelReset, this, &TrafficWindow::rowsArrived);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &TrafficWindow::rowsArrived);

    m_pause->setObjectName(QStringLiteral("pauseButton"));
    m_pause->setCheckable(true);
    connect(m_pause, &QPushButton::toggled, this, [this](bool paused) { setFollowing(!paused); });
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_export->setToolTip(tr("Save the rows shown: JSON lines (*.jsonl) or CSV (*.csv)"));
    connect(m_export, &QPushButton::clicked, this, &TrafficWindow::askExport);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    m_clear->setToolTip(tr("Forget the traffic recorded so far"));
    connect(m_clear, &QPushButton::clicked, this, [this] { m_recorder.clear(); });
    m_rowCount->setObjectName(QStringLiteral("rowCount"));
    // A fixed size: a new count repaints the label without laying out the window again.
    m_rowCount->setFixedWidth(
        m_rowCount->fontMetrics().horizontalAdvance(
            tr("%1 of %2 rows").arg(QStringLiteral("0000000"), QStringLiteral("0000000")) +
            tr(" \u00b7 paused")) +
        8);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_rowCount);
    buttons->addStretch(1);
    buttons->addWidget(m_pause);
    buttons->addWidget(m_export);
    buttons->addWidget(m_clear);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterBar);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    setFollowing(true);
    // The table has the focus, not the filter field: a blinking cursor would repaint twice a second.
    m_view->setFocus();
    int width = 0;
    for (int c = 0; c < TrafficModel::ColumnCount; ++c)
        width += m_view->horizontalHeader()->sectionSize(c);
    resize(qMax(width, 600) + 40, 480);
}

void TrafficWindow::showEvent(QShowEvent* event)
{
    m_model->setFollowingRing(true);
    QWidget::showEvent(event);
}

void TrafficWindow::hideEvent(QHideEvent* event)
{
    // Nobody sees the rows: they are brought up to date when the window shows again.
    m_model->setFollowingRing(false);
    QWidget::hideEvent(event);
}

void TrafficWindow::fitColumns()
{
    // Widths from the widest value each column takes, not from the rows: measuring 100000 rows
    // would stall the window.
    const QFontMetrics fixed(fixedFont(13, false));
    const QFontMetrics normal(m_view->font());
    const QFontMetrics header(m_view->horizontalHeader()->font());
    const int pad = 2 * m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 12;
    const auto fit = [&](int column, int contents) {
        const QString title = m_model->headerData(column, Qt::Horizontal).toString();
        m_view->setColumnWidth(column, qMax(contents, header.horizontalAdvance(title) + 16) + pad);
    };
    fit(TrafficModel::TimeColumn, fixed.horizontalAdvance(QStringLiteral("00000.000000")));
    fit(TrafficModel::DirectionColumn, qMax(normal.horizontalAdvance(TrafficModel::receivedText()),
                                            normal.horizontalAdvance(TrafficModel::sentText())));
    int kinds = 0;
    for (int kind = 0; kind < traffic::kKindCount; ++kind)
        kinds = qMax(kinds, normal.horizontalAdvance(TrafficModel::kindText(Kind(kind))));
    fit(TrafficModel::KindColumn, kinds);
    // The longest frame: a BIOS reply of the setup protocol with its CR LF shown.
    fit(TrafficModel::FrameColumn, fixed.horizontalAdvance(QString(30, QLatin1Char('0')) + QStringLiteral("\\r\\n")));
    // The common long words, in the reader's language.
    const QString readAll = traffic::frameWords(traffic::Protocol::Monitor, QStringLiteral("*01:2,99=00\r\n"), Speech::Reader);
    fit(TrafficModel::MeaningColumn, normal.horizontalAdvance(readAll + QStringLiteral(", P0 FF, P1 FF")));
    fit(TrafficModel::LatencyColumn, fixed.horizontalAdvance(QStringLiteral("00000.0")));
    m_view->verticalHeader()->setDefaultSectionSize(qMax(fixed.height(), normal.height()) + 6);
}

void TrafficWindow::setFollowing(bool on)
{
    m_following = on;
    {
        const QSignalBlocker quiet(m_pause);
        m_pause->setChecked(!on);
    }
    m_pause->setText(on ? tr("&Pause") : tr("&Follow"));
    m_pause->setToolTip(on ? tr("Following the newest row; stop here")
                           : tr("Paused: new rows still arrive below; follow them again"));
    rowsArrived();
}

void TrafficWindow::rowsArrived()
{
    const int shown = m_filter->rowCount();
    const int all = m_model->rowCount();
    QString count = shown == all ? tr("%1 rows").arg(all) : tr("%1 of %2 rows").arg(shown).arg(all);
    if (!m_following)
        count += tr(" \u00b7 paused");
    m_rowCount->setText(count);
    if (m_following)
        m_view->scrollToBottom();
}

void TrafficWindow::rowsLeft(int first, int last)
{
    // Paused: the rows on screen stay on screen while older ones fall out of the ring above.
    if (!m_following) {
        QScrollBar* bar = m_view->verticalScrollBar();
        const int top = bar->value();
        if (first <= top)
            bar->setValue(qMax(0, top - (qMin(last, top - 1) - first + 1)));
    }
    rowsArrived();
}

QString TrafficWindow::logFileFilter()
{
    return tr("JSON lines (*.jsonl);;CSV (*.csv);;All files (*)");
}

bool TrafficWindow::exportTo(const QString& path)
{
    m_model->catchUp();
    QString error;
    if (traffic::writeLog(path, m_filter->shownEntries(), &error))
        return true;
    m_options.showError(error);
    return false;
}

void TrafficWindow::askExport()
{
    askForLogFile(this, tr("Export traffic"), m_options.nativeDialogs,
                  [this](const QString& file) { exportTo(file); });
}

void askForLogFile(QWidget* parent, const QString& caption, bool nativeDialogs,
                   std::function<void(const QString&)> chosen)
{
    auto* dialog = new QFileDialog(parent, caption, QString(), TrafficWindow::logFileFilter());
    dialog->setObjectName(QStringLiteral("logFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("jsonl"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, !nativeDialogs);
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
        dialog->setDefaultSuffix(filter.contains(QLatin1String("*.csv")) ? QStringLiteral("csv")
                                                                         : QStringLiteral("jsonl"));
    });
    QObject::connect(dialog, &QFileDialog::fileSelected, parent, [parent, chosen](const QString& file) {
        // An error box, if any, opens once the dialog has gone.
        QTimer::singleShot(0, parent, [chosen, file] { chosen(file); });
    });
    dialog->open();
}

} // namespace telvora::widgets
