/*
 * Lays out the monitor window at fixed pixel positions and joins its widgets to the monitor's form
 * and handlers. The two build functions create the widgets and bind each to the form control of
 * the same name, so what the window shows comes from the form. bindEvents then sends clicks, picks
 * and typed text the other way, to the monitor. The build functions have to run first, because
 * bindEvents uses the button group, the combo boxes and the object names they set.
 */
#include "selftest/mainform.h"

#include "protocol/frame.h"
#include "widgets/ledshape.h"
#include "widgets/windowparts.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>

namespace telvora::selftest {

namespace {

// The columns fill this width with gaps of 6: the panel box spans 6 to 292 and the right column
// 298 to 560.
constexpr int kClientWidth = 566;
constexpr int kClientHeight = 350;

// Left column: the LED panel.
constexpr int kPanelBoxX = 6, kPanelBoxY = 4, kPanelBoxW = 286, kPanelBoxH = 342;
// A row starts every 54 + 3 = 57 pixels, so the five rows begin at 48, 105, 162, 219 and 276. The
// last ends at 330, inside the box height of 342.
constexpr int kRowX = 8, kRowFirstY = 48, kRowW = 270, kRowH = 54, kRowGap = 3;
constexpr int kColumnX = 68, kColumnStep = 25, kLineW = 24, kLedH = 9, kLedY = 8, kButtonY = 22;

// Right column.
constexpr int kRightX = 298, kRightW = 262;
constexpr int kRowLabelX = 8, kRowLabelW = 118, kFieldX = 128, kFieldW = 126, kFieldH = 23;
// Six field rows start at 24, 51, 78, 105, 132 and 159. The last ends at 182, just above the Open
// and Close buttons at 190.
constexpr int kFieldFirstY = 24, kFieldStep = 27;

const QString kWindowCaption =
    QStringLiteral("TELVORA I/O (RS485 Control) Demo Selftest Version 1.00a [Update 15/October/2005]");

using widgets::fixedFont;
using widgets::LedShape;

/// Object names of the five port rows on the panel, in port order.
constexpr const char* kRowPanels[kPortCount] = {"Panel1", "Panel4", "Panel5", "Panel6", "Panel7"};

// The parent owns the label, and the geometry is relative to that parent.
QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

QFrame* makePanel(const QString& name, QWidget* parent, const QRect& geometry, QFrame::Shadow shadow)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | shadow);
    panel->setGeometry(geometry);
    return panel;
}

/// The label / control rows of the communication box, top to bottom.
struct FieldRow {
    const char* label;
    const char* labelText;
    const char* control;
};
// The order here is the order on screen; the label numbers do not follow it. Each control name has
// to be one that MonitorForm makes, because it is looked up there.
constexpr FieldRow kFieldRows[] = {
    {"Label1", "Com Port", "ComboPort"},          {"Label2", "Baudrate", "ComboBaud"},
    {"Label15", "BIOS Name", "BiosNameDisplay"},  {"Label14", "BIOS Version", "BiosVersionDisplay"},
    {"Label4", "Remote Status", "StatusDisplay"}, {"Label3", "Remote ID Code", "ComboID"},
};

} // namespace

TMainForm::TMainForm(std::unique_ptr<SerialPort> port, MonitorIntervals intervals, QWidget* parent)
    : QWidget(parent), m_monitor(std::move(port), intervals)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kWindowCaption);
    setAccessibleName(kWindowCaption);
    // There is no layout to move the children, so the size is fixed to the one their coordinates
    // were worked out for.
    setFixedSize(kClientWidth, kClientHeight);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    QFont base(QStringLiteral("MS Sans Serif"));
    base.setStyleHint(QFont::SansSerif);
    // A size in pixels keeps the text in proportion to the pixel geometry. Children take this font
    // unless they set their own.
    base.setPixelSize(11);
    setFont(base);

    buildLinePanel();
    buildRightColumn();

    m_monitor.setErrorBox([this](const QString& text) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Demo Selftest"), text, QMessageBox::Ok, this);
        // exec() runs an event loop of its own, so a note can arrive while the box is open, and
        // m_openBox is how it finds the box. The rollback is destroyed before the box, so the
        // pointer does not outlast it; a box opened over another gives the pointer back to the
        // first.
        const QScopedValueRollback<QMessageBox*> open(m_openBox, &box);
        box.exec();
    });
    // The lost box may still be open when the device is back: it says so.
    connect(&m_monitor, &Monitor::errorBoxNote, this, [this](const QString& line) {
        if (m_openBox)
            m_openBox->setText(m_openBox->text() + QLatin1Char('\n') + line);
    });
    // The error box and the note connection are in place before FormCreate runs. The widget events
    // are connected only after it, so signals the widgets send during it do not reach the monitor
    // as the operator's actions.
    m_monitor.FormCreate();
    bindEvents();
}

TMainForm::~TMainForm() = default;

void TMainForm::buildLinePanel()
{
    auto* box = new QGroupBox(QStringLiteral("Output Control and LED STATUS"), this);
    box->setObjectName(QStringLiteral("GroupBox2"));
    box->setAccessibleName(box->title());
    box->setFont(fixedFont(13));
    box->setGeometry(kPanelBoxX, kPanelBoxY, kPanelBoxW, kPanelBoxH);

    // Legend: what a lit LED means.
    struct Legend {
        const char* panel;
        const char* shape;
        const char* label;
        const char* text;
        LedColour colour;
        int x;
    };
    // The second entry starts at 8 + 136 = 144 and is 134 wide, so it ends at 278, flush with the
    // port rows below.
    const Legend legends[] = {
        {"Panel2", "Shape1", "Label5", "Input \"0\"", LedColour::Lime, kRowX},
        {"Panel3", "Shape2", "Label6", "Output \"0\"", LedColour::Red, kRowX + 136},
    };
    for (const Legend& l : legends) {
        QFrame* panel = makePanel(QLatin1String(l.panel), box, QRect(l.x, 20, 134, 24), QFrame::Raised);
        auto* swatch = new LedShape(panel);
        swatch->setObjectName(QLatin1String(l.shape));
        swatch->setGeometry(8, 7, 18, 10);
        swatch->setColour(l.colour);
        QLabel* label = makeLabel(QLatin1String(l.label), QLatin1String(l.text), panel, QRect(32, 3, 98, 18));
        swatch->setAccessibleName(tr("Legend %1").arg(label->text()));
        panel->setAccessibleName(label->text());
    }

    m_outButtons = new QButtonGroup(this);
    m_outButtons->setExclusive(false);
    for (int port = 0; port < kPortCount; ++port) {
        // The index is a position in the port order, not a port number: index 3 is P4. Name and
        // first line therefore come from the table.
        const module::PortRow& info = module::port(port);
        const QString portCaption = QStringLiteral("PORT ") + QLatin1String(info.name);
        QFrame* row =
            makePanel(QLatin1String(kRowPanels[port]), box,
                      QRect(kRowX, kRowFirstY + port * (kRowH + kRowGap), kRowW, kRowH), QFrame::Raised);
        row->setAccessibleName(portCaption);
        makeLabel(QStringLiteral("LabelLed%1").arg(info.name), QStringLiteral("LED I/O"), row,
                  QRect(4, 4, 62, 16));
        makeLabel(QStringLiteral("LabelPort%1").arg(info.name), portCaption, row, QRect(4, 34, 62, 16));
        for (int bit = 0; bit < kLinesPerPort; ++bit) {
            const int line = info.firstLine + bit;
            // With eight lines to a port, bit 0 is at 68 + 7 * 25 = 243 and bit 7 at 68, the way a
            // byte is written.
            const int x = kColumnX + (kLinesPerPort - 1 - bit) * kColumnStep; // bit 0 rightmost
            auto* led = new LedShape(row);
            led->setObjectName(ledName(line));
            led->setAccessibleName(tr("LED %1").arg(IntToStr2(line)));
            led->setGeometry(x, kLedY, kLineW, kLedH);
            // The form hands out its line controls as const, so the window can show them but a
            // change has to go through the panel.
            m_binder.bind(m_monitor.form().led(line), led);

            auto* button = new QPushButton(row);
            button->setObjectName(outName(line));
            button->setAccessibleName(tr("Line %1").arg(IntToStr2(line)));
            button->setAccessibleDescription(
                tr("Switches output line %1 of port %2").arg(IntToStr2(line), QLatin1String(info.name)));
            button->setGeometry(x, kButtonY, kLineW, kLineW);
            // The line number is the button's id, so one idClicked connection serves every line
            // and already carries the line to switch.
            m_outButtons->addButton(button, line);
            m_binder.bind(m_monitor.form().out(line), button);
        }
    }
}

void TMainForm::buildRightColumn()
{
    QFrame* title = makePanel(QStringLiteral("Panel8"), this, QRect(kRightX, 6, kRightW, 30), QFrame::Sunken);
    title->setAutoFillBackground(true);
    title->setBackgroundRole(QPalette::Window);
    QLabel* caption = makeLabel(QStringLiteral("Panel8Caption"), QStringLiteral("TELVORA I/O DEMO TEST"),
                                title, QRect(2, 2, kRightW - 4, 26));
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(fixedFont(15));
    QPalette red = caption->palette();
    red.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    caption->setPalette(red);
    title->setAccessibleName(caption->text());

    auto* heartbeat = new QGroupBox(this);
    heartbeat->setObjectName(QStringLiteral("GroupBox1"));
    heartbeat->setAccessibleName(tr("Heartbeat"));
    heartbeat->setGeometry(kRightX, 40, kRightW, 28);
    constexpr int kBeatW = 20, kBeatGap = 4;
    // Centres the LEDs: ten of 20 with nine gaps of 4 take 236 of the 262 pixels, which leaves 13
    // on each side.
    const int beatX = (kRightW - (kHeartbeatCount * kBeatW + (kHeartbeatCount - 1) * kBeatGap)) / 2;
    for (int n = 1; n <= kHeartbeatCount; ++n) {
        auto* led = new LedShape(heartbeat);
        led->setObjectName(heartbeatName(n));
        led->setAccessibleName(tr("Heartbeat LED %1").arg(n));
        led->setGeometry(beatX + (n - 1) * (kBeatW + kBeatGap), 9, kBeatW, 10);
        m_binder.bind(m_monitor.form().heartbeat(n), led);
    }

    auto* comm = new QGroupBox(QStringLiteral("Setup Communication Port"), this);
    comm->setObjectName(QStringLiteral("GroupBox3"));
    comm->setAccessibleName(comm->title());
    comm->setFont(fixedFont(13));
    comm->setGeometry(kRightX, 72, kRightW, 226);

    m_comboPort = new widgets::PortComboBox(comm);
    m_comboBaud = new QComboBox(comm);
    m_comboBaud->setEditable(true);
    // A rate that is not in the list can be typed, and NoInsert keeps it from being added as an
    // entry.
    m_comboBaud->setInsertPolicy(QComboBox::NoInsert);
    m_comboId = new QComboBox(comm);

    int y = kFieldFirstY;
    for (const FieldRow& row : kFieldRows) {
        QLabel* label = makeLabel(QLatin1String(row.label), QLatin1String(row.labelText), comm,
                                  QRect(kRowLabelX, y, kRowLabelW, kFieldH));
        const QString name = QLatin1String(row.control);
        const Control& control = *m_monitor.form().find(name);
        QWidget* field = nullptr;
        // A display row yields a null combo and falls to the else branch, which makes a line edit.
        // The combo boxes are members made beforehand because bindEvents connects to them.
        if (auto* combo = name == QLatin1String("ComboPort")   ? m_comboPort
                          : name == QLatin1String("ComboBaud") ? m_comboBaud
                          : name == QLatin1String("ComboID")   ? m_comboId
                                                               : nullptr) {
            m_binder.bindCombo(control, combo);
            field = combo;
        } else {
            // Display boxes stay disabled while they show the replies.
            auto* edit = new QLineEdit(comm);
            widgets::makeDisplay(edit);
            m_binder.bind(control, edit);
            field = edit;
        }
        field->setObjectName(name);
        field->setAccessibleName(label->text());
        field->setGeometry(kFieldX, y, kFieldW, kFieldH);
        label->setBuddy(field);
        y += kFieldStep;
    }

    struct ButtonDef {
        const char* name;
        QWidget* parent;
        QRect geometry;
    };
    auto* outputs = new QGroupBox(this);
    outputs->setObjectName(QStringLiteral("GroupBox4"));
    outputs->setAccessibleName(tr("All outputs"));
    outputs->setGeometry(kRightX, 302, kRightW, 44);
    const ButtonDef buttons[] = {
        {"OpenPort", comm, QRect(8, 190, 118, 28)},
        {"ClosePort", comm, QRect(136, 190, 118, 28)},
        {"SetAllOutput", outputs, QRect(8, 8, 118, 28)},
        {"ResetAllOutput", outputs, QRect(136, 8, 118, 28)},
    };
    for (const ButtonDef& def : buttons) {
        auto* button = new QPushButton(def.parent);
        button->setObjectName(QLatin1String(def.name));
        // Binding comes before the accessible name: nothing else here gives the button a text, and
        // the name is read from it.
        m_binder.bind(*m_monitor.form().find(button->objectName()), button);
        button->setAccessibleName(button->text());
        button->setGeometry(def.geometry);
        button->setFont(fixedFont(13));
    }
}

void TMainForm::bindEvents()
{
    connect(m_outButtons, &QButtonGroup::idClicked, this, [this](int line) { m_monitor.outClick(line); });
    connect(m_comboPort, &widgets::PortComboBox::dropDown, this, [this] { m_monitor.ComboPortDropDown(); });
    connect(m_comboPort, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The guard needs a name: as a bare temporary it would be destroyed before the monitor
        // call it is meant to cover.
        const auto guard = m_binder.forwarding();
        m_monitor.ComboPortChange(index);
    });
    connect(m_comboBaud, &QComboBox::currentIndexChanged, this, &TMainForm::baudChanged);
    // Picking an entry changes both the index and the edit text, so baudChanged can run twice for
    // one pick.
    connect(m_comboBaud, &QComboBox::editTextChanged, this, &TMainForm::baudChanged);
    connect(m_comboId, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto guard = m_binder.forwarding();
        m_monitor.ComboIDChange(index);
    });

    const std::pair<const char*, void (Monitor::*)()> clicks[] = {
        {"OpenPort", &Monitor::OpenPortClick},
        {"ClosePort", &Monitor::ClosePortClick},
        {"SetAllOutput", &Monitor::SetAllOutputClick},
        {"ResetAllOutput", &Monitor::ResetAllOutputClick},
    };
    for (const auto& [name, handler] : clicks) {
        // Found by the object name that buildRightColumn set, so the two lists of names have to
        // agree.
        auto* button = findChild<QPushButton*>(QLatin1String(name));
        // Copies the member pointer into the lambda, since the array it comes from is gone by the
        // time a click arrives.
        connect(button, &QPushButton::clicked, this, [this, handler = handler] { (m_monitor.*handler)(); });
    }
}

// Runs on each edit, so typing 9600 also passes on "9", "96" and "960".
void TMainForm::baudChanged()
{
    // A typed rate selects the entry it matches, as a pick would.
    const QString text = m_comboBaud->currentText();
    const auto guard = m_binder.forwarding();
    // findText gives -1 when no entry equals the text. The text goes along with the index, so the
    // monitor also learns of a rate that is not listed.
    m_monitor.ComboBaudChange(m_comboBaud->findText(text, Qt::MatchExactly), text);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Every pending wait ends now, so the running handlers return and the program exits.
    m_monitor.shutDown();
    // The base class accepts the event, so closing is not refused here; the monitor has been shut
    // down by then.
    QWidget::closeEvent(event);
}

} // namespace telvora::selftest
