#include "trafficwindow.h"

#include "windowparts.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHash>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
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

/// Paints a cell from a cache of laid-out texts, kept per column by text and kind (which sets
/// the colour). A poll sends the same command and mostly gets the same reply, so most cells
/// of a new row are laid out already; laying out every visible text again at each poll cost
/// far more than the poll itself.
class CachedTextDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant kind = index.data(TrafficModel::KindRole);
        if (!kind.isValid() || index.column() < 0 || index.column() >= TrafficModel::ColumnCount)
            return;
        const QString shown = index.data().toString();
        QHash<QString, Text>& texts = m_texts[size_t(index.column())];
        // The key starts with the kind: the same text is coloured by what the entry is.
        const QString key = QChar(u'0' + kind.toInt()) + shown;
        auto cached = texts.constFind(key);
        if (cached == texts.cend()) {
            if (texts.size() >= kCacheSize)
                texts.clear();
            Text text;
            text.font = index.data(Qt::FontRole).isValid() ? qvariant_cast<QFont>(index.data(Qt::FontRole))
                                                           : option.font;
            text.text.setText(shown);
            text.text.setTextFormat(Qt::PlainText);
            text.text.setPerformanceHint(QStaticText::AggressiveCaching);
            text.text.prepare(QTransform(), text.font);
            text.colour = index.data(Qt::ForegroundRole);
            text.right = index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
            cached = texts.insert(key, text);
        }
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        const Text& text = *cached;
        painter->save();
        painter->setClipRect(option.rect);
        painter->setFont(text.font);
        painter->setPen(selected ? option.palette.color(group, QPalette::HighlightedText)
                        : text.colour.isValid() ? qvariant_cast<QBrush>(text.colour).color()
                                                : option.palette.color(group, QPalette::Text));
        const QSizeF size = text.text.size();
        const qreal x = text.right ? option.rect.right() - kMargin - size.width() : option.rect.left() + kMargin;
        painter->drawStaticText(QPointF(x, option.rect.top() + (option.rect.height() - size.height()) / 2),
                                text.text);
        painter->restore();
    }

private:
    static constexpr int kMargin = 4;
    static constexpr qsizetype kCacheSize = 1024; // per column
    struct Text {
        QStaticText text;
        QFont font;
        QVariant colour;
        bool right = false;
    };
    mutable std::array<QHash<QString, Text>, TrafficModel::ColumnCount> m_texts;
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

private:
    int m_appendedFrom = -1;
    bool m_whole = false;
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
