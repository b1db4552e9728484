/*
 * Builds the fixed-size setup form and connects its widgets to the SetupModel it owns. The model
 * holds a Control for each box, button and list; the binder ties a widget to its Control, while
 * user actions go to the model's handlers, which decide what happens. The constructor creates both
 * port groups and the right column before it starts the model, so the bindings exist by then. On
 * closing and destruction the model is shut down first.
 */
#include "setup/mainform.h"

#include "widgets/windowparts.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace telvora::setup {

namespace {

// Sizes in pixels. A row holds eight bit buttons from x = 72, then the byte box at 72 + 8 * 44 + 4
// = 428, which ends at 464 inside a group 478 wide. The fifth row starts at most at 22 + 4 * 29 =
// 138 and ends at 163, within the group height of 172.
constexpr int kWidth = 714;
constexpr int kHeight = 350;
constexpr int kLeftWidth = 484;
constexpr int kRowPitch = 29;
constexpr int kRowHeight = 25;
constexpr int kBitWidth = 44;

using widgets::fixedFont;

} // namespace

QString TMainForm::caption()
{
    return QStringLiteral("TELVORA I/O (RS485 Control) Setup Configuration Version 1.00a [Update : 15/October/2005]");
}

TMainForm::TMainForm(std::unique_ptr<SerialPort> port, QWidget* parent)
    : QWidget(parent), m_model(std::move(port))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(caption());
    setFixedSize(kWidth, kHeight);
    setFont(fixedFont(13, true));

    m_bitButtons = new QButtonGroup(this);
    // The group only collects clicks under one signal; exclusive mode would let just one of the
    // bits be checked.
    m_bitButtons->setExclusive(false);
    connect(m_bitButtons, &QButtonGroup::idClicked, this, [this](int id) {
        // Undoes the id made in buildPortGroup. Id 59 gives family 59 / 8 = 7, the default byte of
        // port index 2, and bit 59 % 8 = 3.
        m_model.BitClick(byteFamilies().at(static_cast<size_t>(id / kBitCount)), id % kBitCount);
    });

    auto* group2 = new QGroupBox(QStringLiteral("Port I/O Direction(0=Output,1=Input)"), this);
    group2->setObjectName(QStringLiteral("GroupBox2"));
    group2->setGeometry(4, 2, kLeftWidth - 6, 172);
    buildPortGroup(group2, Group::Direction, 20);

    auto* group1 = new QGroupBox(QStringLiteral("Power-on Port Output Default Logic"), this);
    group1->setObjectName(QStringLiteral("GroupBox1"));
    group1->setGeometry(4, 176, kLeftWidth - 6, 172);
    // Reaches only the group's title, since the labels, buttons and boxes inside set their own
    // fonts.
    group1->setFont(fixedFont(15, true));
    buildPortGroup(group1, Group::Default, 22);

    buildRightColumn();

    // Installed before FormCreate, so a message raised while the model starts already has a box to
    // appear in.
    m_model.setMessageBox([this](SetupModel::Message kind, const QString& text) {
        if (kind == SetupModel::Message::Error)
            widgets::showErrorBox(this, QStringLiteral("Setup Configuration"), text);
        else
            QMessageBox::warning(this, QStringLiteral("SAVE CONFIG"), text);
    });
    // Last on purpose: by now the widgets are bound, so control changes made here can reach them.
    m_model.FormCreate();
}

TMainForm::~TMainForm()
{
    // Left to the QWidget base class, the children would be deleted only after the member m_model
    // is gone, and their signal handlers refer to it. Hence the shutdown and the explicit deletion
    // here.
    m_model.shutDown();
    // The widgets forward events to the model: they go first.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void TMainForm::buildPortGroup(QGroupBox* group, Group kind, int top)
{
    const QFont labelFont = fixedFont(13, true);
    const QFont bitFont = fixedFont(13, false);
    // Tab order is creation order: the 40 buttons row by row, then the five boxes.
    for (int port = 0; port < kPortCount; ++port) {
        // Refers into the static table, so it stays valid for the life of the program.
        const ByteFamily& f = family(kind, port);
        const int y = top + port * kRowPitch;
        QLabel* label = addLabel(group, QStringLiteral("PORT P%1").arg(f.portDigit()), 8, y, kRowHeight);
        label->setFont(labelFont);
        // Counts down so that the highest bit stands on the left, as a byte is written: bit 7
        // lands at x = 72 and bit 0 at 72 + 7 * 44 = 380.
        for (int bit = kBitCount - 1; bit >= 0; --bit) {
            QPushButton* button = addButton(group, m_model.bitButton(f, bit), bitFont);
            button->setGeometry(72 + (kBitCount - 1 - bit) * kBitWidth, y, kBitWidth - 2, kRowHeight);
            button->setAccessibleName(tr("%1 bit %2").arg(f.description()).arg(bit));
            // Ids must be unique across both groups, which the family index ensures: directions
            // take 0 to 39, defaults 40 to 79.
            m_bitButtons->addButton(button, f.index() * kBitCount + bit);
        }
    }
    for (int port = 0; port < kPortCount; ++port) {
        const ByteFamily& f = family(kind, port);
        widgets::HexEdit* edit = addHexEdit(group, m_model.box(f), 12);
        edit->setGeometry(72 + kBitCount * kBitWidth + 4, top + port * kRowPitch, 36, kRowHeight);
        edit->setAccessibleName(tr("%1 byte").arg(f.description()));
    }
}

QLabel* TMainForm::addLabel(QWidget* parent, const QString& text, int x, int y, int height)
{
    auto* label = new QLabel(text, parent);
    label->setFont(fixedFont(13, true));
    // The width is measured from the text in the label's own font, so the font must be set first.
    // Callers place the neighbouring field from the resulting right edge.
    label->setGeometry(x, y, QFontMetrics(label->font()).horizontalAdvance(text) + 4, height);
    return label;
}

QLineEdit* TMainForm::addDisplay(QWidget* parent, Control& control, const QString& label, int x, int y,
                                 int width)
{
    QLabel* caption = addLabel(parent, label, x, y, kRowHeight - 2);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(control.name());
    edit->setFont(fixedFont(13, true));
    // These boxes are never enabled; their texts must still read clearly.
    widgets::makeDisplay(edit);
    // The field fills what the caption leaves, so stacked fields share one right edge at x + width
    // whatever their captions' lengths. QRect::right() is the last pixel inside the caption, so
    // adding 3 leaves a gap of two pixels.
    const int left = caption->geometry().right() + 3;
    edit->setGeometry(left, y, x + width - left, kRowHeight - 2);
    edit->setAccessibleName(label);
    caption->setBuddy(edit);
    m_binder.bind(control, edit);
    return edit;
}

widgets::HexEdit* TMainForm::addHexEdit(QWidget* parent, Control& control, int pixelSize)
{
    auto* edit = new widgets::HexEdit(parent);
    edit->setObjectName(control.name());
    edit->setFont(fixedFont(pixelSize, true));
    edit->setMaxLength(2);
    edit->setAlignment(Qt::AlignCenter);
    // The handlers keep a reference to the control, so it has to live as long as this edit box.
    connect(edit, &widgets::HexEdit::entered, this, [this, &control] { m_model.BoxEnter(control); });
    connect(edit, &widgets::HexEdit::exited, this, [this, &control] { m_model.BoxExit(control); });
    connect(edit, &widgets::HexEdit::clicked, this, [this, &control] { m_model.BoxClick(control); });
    // textEdited reports only the user's edits, so the setText below does not come back here. The
    // model may store something other than what was typed; the box then takes over the control's
    // text. Equal texts are left alone because setText would move the cursor.
    connect(edit, &QLineEdit::textEdited, this, [this, &control, edit](const QString& text) {
        m_model.BoxTyped(control, text);
        if (edit->text() != control.text())
            edit->setText(control.text());
    });
    m_binder.bind(control, edit);
    return edit;
}

QPushButton* TMainForm::addButton(QWidget* parent, Control& control, const QFont& font)
{
    auto* button = new QPushButton(control.text(), parent);
    button->setObjectName(control.name());
    button->setFont(font);
    m_binder.bind(control, button);
    return button;
}

void TMainForm::buildRightColumn()
{
    // The column is 714 - 484 - 4 = 226 pixels wide and its fields get 226 - 12 = 214, which
    // leaves 6 pixels free on either side.
    const int x0 = kLeftWidth;
    const int width = kWidth - x0 - 4;
    const int inner = width - 12;

    auto* group3 = new QGroupBox(QStringLiteral("Setup Communication Port"), this);
    group3->setObjectName(QStringLiteral("GroupBox3"));
    group3->setGeometry(x0, 2, width, 156);

    QLabel* portLabel = addLabel(group3, QStringLiteral("Com Port"), 6, 20, kRowHeight - 2);
    auto* comboPort = new widgets::PortComboBox(group3);
    comboPort->setObjectName(m_model.ComboPort().name());
    comboPort->setFont(fixedFont(13, true));
    const int comboLeft = portLabel->geometry().right() + 3;
    comboPort->setGeometry(comboLeft, 20, 6 + inner - comboLeft, kRowHeight - 2);
    comboPort->setAccessibleName(QStringLiteral("Com Port"));
    portLabel->setBuddy(comboPort);
    // Tells the model that the list is being opened, separately from the choice of an entry, which
    // arrives through activated.
    connect(comboPort, &widgets::PortComboBox::dropDown, this, [this] { m_model.ComboPortDropDown(); });
    // activated is emitted for the user's choice only, not when the program sets the index, so
    // updates coming from the model are not sent back to it.
    connect(comboPort, &QComboBox::activated, this, [this](int index) {
        // The guard needs a name: an unnamed temporary would be destroyed at the end of this
        // statement, before the model is called.
        const auto guard = m_binder.forwarding();
        m_model.ComboPortChange(index);
    });
    m_binder.bindCombo(m_model.ComboPort(), comboPort);

    addDisplay(group3, m_model.StatusConnect(), QStringLiteral("Connect"), 6, 46, inner);
    addDisplay(group3, m_model.BiosNameDisplay(), QStringLiteral("BIOS Name"), 6, 72, inner);
    addDisplay(group3, m_model.BIOSVersionDisplay(), QStringLiteral("BIOS Version"), 6, 98, inner);

    const QFont buttonFont = fixedFont(13, true);
    QPushButton* open = addButton(group3, m_model.OpenPort(), buttonFont);
    open->setGeometry(6, 124, inner / 2 - 3, 26);
    // A fixed name for assistive tools, set apart from the caption, which comes from the control.
    open->setAccessibleName(QStringLiteral("Open"));
    connect(open, &QPushButton::clicked, this, [this] { m_model.OpenPortClick(); });
    QPushButton* close = addButton(group3, m_model.ClosePort(), buttonFont);
    close->setGeometry(6 + inner / 2 + 3, 124, inner / 2 - 3, 26);
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, [this] { m_model.ClosePortClick(); });

    auto* group4 = new QGroupBox(QStringLiteral("Code Setup and Display"), this);
    group4->setObjectName(QStringLiteral("GroupBox4"));
    group4->setGeometry(x0, 162, width, 100);
    addDisplay(group4, m_model.StatusDisplay(), QStringLiteral("Remote Status"), 6, 20, inner);

    QLabel* idLabel = addLabel(group4, QStringLiteral("Remote ID Code"), 6, 46, kRowHeight - 2);
    widgets::HexEdit* id = addHexEdit(group4, m_model.IDDisplay(), 13);
    id->setGeometry(idLabel->geometry().right() + 3, 46, 36, kRowHeight - 2);
    id->setAccessibleName(QStringLiteral("Remote ID Code"));
    idLabel->setBuddy(id);

    QLabel* baudLabel = addLabel(group4, QStringLiteral("Remote Baudrate"), 6, 72, kRowHeight - 2);
    auto* comboBaud = new QComboBox(group4);
    comboBaud->setObjectName(m_model.ComboBaud().name());
    comboBaud->setFont(fixedFont(13, true));
    const int baudLeft = baudLabel->geometry().right() + 3;
    comboBaud->setGeometry(baudLeft, 72, 6 + inner - baudLeft, kRowHeight - 2);
    comboBaud->setAccessibleName(QStringLiteral("Remote Baudrate"));
    baudLabel->setBuddy(comboBaud);
    connect(comboBaud, &QComboBox::activated, this, [this](int index) {
        const auto guard = m_binder.forwarding();
        // Unlike the port list, choosing a rate calls no model handler; it only sets the control's
        // index.
        m_model.ComboBaud().setItemIndex(index);
    });
    m_binder.bindCombo(m_model.ComboBaud(), comboBaud);

    // This button and the two below are children of the form, not of a group box, so their
    // positions count from the form's corner.
    QPushButton* toDefault = addButton(this, m_model.SaveToDefault(), buttonFont);
    toDefault->setGeometry(x0, 270, width, 32);
    toDefault->setAccessibleName(QStringLiteral("SAVE CONFIG TO DEFAULT"));
    connect(toDefault, &QPushButton::clicked, this, [this] { m_model.SaveToDefaultClick(); });

    QPushButton* save = addButton(this, m_model.SaveConfig(), buttonFont);
    // The two buttons share the column: this one spans 484 to 595 and the next starts at 599,
    // leaving a gap of four pixels.
    save->setGeometry(x0, 310, width / 2 - 2, 34);
    save->setAccessibleName(QStringLiteral("SAVE CONFIG"));
    connect(save, &QPushButton::clicked, this, [this] { m_model.SaveConfigClick(); });
    QPushButton* read = addButton(this, m_model.ReadConfig(), buttonFont);
    read->setGeometry(x0 + width / 2 + 2, 310, width / 2 - 2, 34);
    read->setAccessibleName(QStringLiteral("READ CONFIG"));
    connect(read, &QPushButton::clicked, this, [this] { m_model.ReadConfigClick(); });
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Inside a program window the shell places itself.
    if (!m_centred && isWindow() && screen()) {
        // Only the first show centres the form, so one that is hidden and shown again stays where
        // the user moved it.
        m_centred = true;
        const QRect area = screen()->availableGeometry();
        // In an available area of 1920 by 1040 at the origin the centres are (959, 519) and (356,
        // 174), so the form moves to (603, 345).
        move(area.center() - rect().center());
    }
}

// The destructor shuts the model down as well, so a form that is closed and then destroyed calls
// shutDown twice; it has to tolerate that.
void TMainForm::closeEvent(QCloseEvent* event)
{
    // A reply wait still running would keep the program alive.
    m_model.shutDown();
    QWidget::closeEvent(event);
}

} // namespace telvora::setup
