#include "trafficwindow.h"

#include "windowparts.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHash>
#include <QPainter>
#include <QScrollBar>
#include <QPixmap>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace telvora::widgets {

using traffic::Kind;

namespace {

struct KindBox {
    Kind kind;
    const char* text;
    const char* name;
};
constexpr KindBox kKindBoxes[] = {
    {Kind::Frame, "&Frames", "showFrames"},
    {Kind::Timeout, "&Time-outs", "showTimeouts"},
    {Kind::Dropped, "&Dropped", "showDropped"},
};

/// Paints a cell from a cache kept per column by text and kind (which sets the colour). A poll
/// sends the same command and mostly gets the same reply, so most cells of a new row were
/// painted before: such a cell is copied from a picture of its text on the row's background,
/// drawn once. Blending the glyphs again at every new row cost more than the poll itself. The
/// time and the latency differ in every row and are drawn directly.
class CachedTextDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant kind = index.data(TrafficModel::KindRole);
        const int column = index.column();
        if (!kind.isValid() || column < 0 || column >= TrafficModel::ColumnCount)
            return;
        const QString shown = index.data().toString();
        const bool selected = option.state & QStyle::State_Selected;
        if (shown.isEmpty() && !selected)
            return;
        const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        if (selected || column == TrafficModel::TimeColumn || column == TrafficModel::LatencyColumn) {
            if (selected)
                painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
            painter->save();
            painter->setClipRect(option.rect);
            painter->setFont(font(index, option));
            painter->setPen(selected ? option.palette.color(group, QPalette::HighlightedText)
                                     : textColour(index, option.palette.color(group, QPalette::Text)));
            painter->drawText(option.rect.adjusted(kMargin, 0, -kMargin, 0), alignment(index) | Qt::TextSingleLine,
                              shown);
            painter->restore();
            return;
        }
        const bool alternate = option.features & QStyleOptionViewItem::Alternate;
        const QColor background = option.palette.color(group, alternate ? QPalette::AlternateBase : QPalette::Base);
        const qreal ratio = painter->device()->devicePixelRatio();
        const Look look{background.rgba(), option.rect.height(), ratio};
        Pictures& pictures = m_pictures[alternate ? 1 : 0];
        if (!(pictures.look == look)) {
            pictures.look = look;
            for (auto& texts : pictures.byColumn)
                texts.clear();
        }
        QHash<QString, QPixmap>& texts = pictures.byColumn[size_t(column)];
        // The kind sets the colour.
        const QString key = QChar(u'0' + kind.toInt()) + shown;
        auto cached = texts.constFind(key);
        if (cached == texts.cend()) {
            if (texts.size() >= kCacheSize)
                texts.clear();
            cached = texts.insert(key, picture(shown, font(index, option),
                                               textColour(index, option.palette.color(group, QPalette::Text)),
                                               background, look));
        }
        const QPixmap& pixmap = *cached;
        const int width = qMin(int(pixmap.width() / ratio), option.rect.width() - 2 * kMargin);
        if (width <= 0)
            return;
        const bool right = alignment(index) & Qt::AlignRight;
        const int x = right ? option.rect.right() + 1 - kMargin - width : option.rect.left() + kMargin;
        const int sourceWidth = int(width * ratio);
        painter->drawPixmap(QRect(x, option.rect.top(), width, option.rect.height()), pixmap,
                            QRect(right ? pixmap.width() - sourceWidth : 0, 0, sourceWidth, pixmap.height()));
    }

private:
    static constexpr int kMargin = 4;
    static constexpr qsizetype kCacheSize = 512; // per column

    /// What every picture of a cache was drawn for; another look empties the cache.
    struct Look {
        QRgb background = 0;
        int height = 0;
        qreal ratio = 0;
        bool operator==(const Look& other) const
        {
            return background == other.background && height == other.height && ratio == other.ratio;
        }
    };
    struct Pictures {
        Look look;
        std::array<QHash<QString, QPixmap>, TrafficModel::ColumnCount> byColumn;
    };

    static QFont font(const QModelIndex& index, const QStyleOptionViewItem& option)
    {
        const QVariant font = index.data(Qt::FontRole);
        return font.isValid() ? qvariant_cast<QFont>(font) : option.font;
    }
    static Qt::Alignment alignment(const QModelIndex& index)
    {
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        return alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft | Qt::AlignVCenter;
    }
    static QColor textColour(const QModelIndex& index, const QColor& normal)
    {
        const QVariant colour = index.data(Qt::ForegroundRole);
        return colour.isValid() ? qvariant_cast<QBrush>(colour).color() : normal;
    }

    static QPixmap picture(const QString& text, const QFont& font, const QColor& pen, const QColor& background,
                           const Look& look)
    {
        const int width = QFontMetrics(font).horizontalAdvance(text) + 1;
        QPixmap pixmap(QSize(width, look.height) * look.ratio);
        pixmap.setDevicePixelRatio(look.ratio);
        pixmap.fill(background);
        QPainter painter(&pixmap);
        painter.setFont(font);
        painter.setPen(pen);
        painter.drawText(QRect(0, 0, width, look.height), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        return pixmap;
    }

    // Plain and alternate rows.
    mutable std::array<Pictures, 2> m_pictures;
};

/// A table that paints only the new rows when rows are appended at the end: the others are
/// scrolled up as they are (a blit). Any other change lays out and paints the whole table.
class AppendingTableView final : public QTableView {
public:
    using QTableView::QTableView;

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

protected:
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
    int m_appendedFrom = -1;
    bool m_whole = false;
    // Rows were appended since the last paint or scroll.
    bool m_appending = false;
};

/// A scroll bar in flat colours: the style's own scroll bar fills its groove and handle with
/// gradients, which the raster engine splits over a thread pool for a bar this tall, and a
/// following table moves the bar at every batch. Its parts sit where the style puts them, so
/// clicks and drags behave as the style's.
class FlatScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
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
};

} // namespace

TrafficWindow::TrafficWindow(traffic::Recorder& recorder, const QString& programName, TrafficWindowOptions options,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), m_recorder(recorder), m_options(std::move(options)),
      m_model(new TrafficModel(recorder, m_options.batchMs, this)), m_filter(new TrafficFilter(m_model, this)),
      m_view(new AppendingTableView(this)), m_textFilter(new QLineEdit(this)), m_pause(new QPushButton(this)),
      m_export(new QPushButton(QStringLiteral("&Export..."), this)),
      m_clear(new QPushButton(QStringLiteral("C&lear"), this)), m_rowCount(new QLabel(this))
{
    setObjectName(QStringLiteral("trafficWindow"));
    setWindowTitle(QStringLiteral("Traffic - %1").arg(programName));
    // The program ends with its own window, whether or not this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    if (!m_options.showError) {
        m_options.showError = [this](const QString& text) { showErrorBox(this, windowTitle(), text); };
    }

    auto* filterBar = new QHBoxLayout;
    filterBar->addWidget(new QLabel(QStringLiteral("Show:"), this));
    for (const KindBox& k : kKindBoxes) {
        auto* box = new QCheckBox(QLatin1String(k.text), this);
        box->setObjectName(QLatin1String(k.name));
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, [this, kind = k.kind](bool on) { m_filter->setKindShown(kind, on); });
        m_kindBoxes[int(k.kind)] = box;
        filterBar->addWidget(box);
    }
    filterBar->addSpacing(12);
    auto* textLabel = new QLabel(QStringLiteral("F&ind:"), this);
    textLabel->setBuddy(m_textFilter);
    filterBar->addWidget(textLabel);
    m_textFilter->setObjectName(QStringLiteral("textFilter"));
    m_textFilter->setPlaceholderText(QStringLiteral("text in the frame or its meaning"));
    m_textFilter->setClearButtonEnabled(true);
    connect(m_textFilter, &QLineEdit::textChanged, m_filter, &TrafficFilter::setText);
    filterBar->addWidget(m_textFilter, 1);

    m_view->setObjectName(QStringLiteral("trafficTable"));
    m_view->setModel(m_filter);
    m_view->setVerticalScrollBar(new FlatScrollBar(Qt::Vertical, m_view));
    m_view->setHorizontalScrollBar(new FlatScrollBar(Qt::Horizontal, m_view));
    m_view->setItemDelegate(new CachedTextDelegate(m_view));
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
    m_export->setToolTip(QStringLiteral("Save the rows shown: JSON lines (*.jsonl) or CSV (*.csv)"));
    connect(m_export, &QPushButton::clicked, this, &TrafficWindow::askExport);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    m_clear->setToolTip(QStringLiteral("Forget the traffic recorded so far"));
    connect(m_clear, &QPushButton::clicked, this, [this] { m_recorder.clear(); });
    m_rowCount->setObjectName(QStringLiteral("rowCount"));
    // A fixed size: a new count repaints the label without laying out the window again.
    m_rowCount->setFixedSize(m_rowCount->fontMetrics().horizontalAdvance(
                                 QStringLiteral("0000000 of 0000000 rows \u00b7 paused")) + 8,
                             m_rowCount->fontMetrics().height() + 4);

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
    fit(TrafficModel::DirectionColumn, normal.horizontalAdvance(QStringLiteral("received")));
    fit(TrafficModel::KindColumn, normal.horizontalAdvance(QStringLiteral("time-out")));
    // The longest frame: a BIOS reply of the setup protocol with its CR LF shown.
    fit(TrafficModel::FrameColumn, fixed.horizontalAdvance(QString(30, QLatin1Char('0')) + QStringLiteral("\\r\\n")));
    fit(TrafficModel::MeaningColumn, normal.horizontalAdvance(QStringLiteral("read all input lines, P0 FF, P1 FF")));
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
    m_pause->setText(on ? QStringLiteral("&Pause") : QStringLiteral("&Follow"));
    m_pause->setToolTip(on ? QStringLiteral("Following the newest row; stop here")
                           : QStringLiteral("Paused: new rows still arrive below; follow them again"));
    rowsArrived();
}

void TrafficWindow::rowsArrived()
{
    const int shown = m_filter->rowCount();
    const int all = m_model->rowCount();
    QString count = shown == all ? QStringLiteral("%1 rows").arg(all) : QStringLiteral("%1 of %2 rows").arg(shown).arg(all);
    if (!m_following)
        count += QStringLiteral(" \u00b7 paused");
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
    return QStringLiteral("JSON lines (*.jsonl);;CSV (*.csv);;All files (*)");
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
    askForLogFile(this, QStringLiteral("Export traffic"), m_options.nativeDialogs,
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
