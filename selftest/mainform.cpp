#include "mainform.h"

#include "frame.h"
#include "ledshape.h"
#include "portcombobox.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace telvora::selftest {

namespace {

constexpr int kClientWidth = 566;
constexpr int kClientHeight = 350;

// Left column: the LED panel.
constexpr int kPanelBoxX = 6, kPanelBoxY = 4, kPanelBoxW = 286, kPanelBoxH = 342;
constexpr int kRowX = 8, kRowFirstY = 48, kRowW = 270, kRowH = 54, kRowGap = 3;
constexpr int kColumnX = 68, kColumnStep = 25, kLineW = 24, kLedH = 9, kLedY = 8, kButtonY = 22;

// Right column.
constexpr int kRightX = 298, kRightW = 262;
constexpr int kRowLabelX = 8, kRowLabelW = 118, kFieldX = 128, kFieldW = 126, kFieldH = 23;
constexpr int kFieldFirstY = 24, kFieldStep = 27;

const QString kWindowCaption =
    QStringLiteral("TELVORA I/O (RS485 Control) Demo Selftest Version 1.00a [Update 15/October/2005]");

QFont courier(int pixels)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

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
constexpr FieldRow kFieldRows[] = {
    {"Label1", "Com Port", "ComboPort"},          {"Label2", "Baudrate", "ComboBaud"},
    {"Label15", "BIOS Name", "BiosNameDisplay"},  {"Label14", "BIOS Version", "BiosVersionDisplay"},
    {"Label4", "Remote Status", "StatusDisplay"}, {"Label3", "Remote ID Code", "ComboID"},
};

const char* const kBaudRates[] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

} // namespace

TMainForm::TMainForm(std::unique_ptr<SerialPort> port, MonitorIntervals intervals, QWidget* parent)
    : QWidget(parent), m_monitor(std::move(port), intervals)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kWindowCaption);
    setAccessibleName(kWindowCaption);
    setFixedSize(kClientWidth, kClientHeight);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    QFont base(QStringLiteral("MS Sans Serif"));
    base.setStyleHint(QFont::SansSerif);
    base.setPixelSize(11);
    setFont(base);

    buildLinePanel();
    buildRightColumn();

    m_monitor.setErrorBox(
        [this](const QString& text) { QMessageBox::critical(this, QStringLiteral("Demo Selftest"), text); });
    connect(&m_monitor.form(), &FormState::changed, this, &TMainForm::apply);
    m_monitor.FormCreate();
    applyAll();
    bindEvents();
}

TMainForm::~TMainForm() = default;

void TMainForm::buildLinePanel()
{
    auto* box = new QGroupBox(QStringLiteral("Output Control and LED STATUS"), this);
    box->setObjectName(QStringLiteral("GroupBox2"));
    box->setAccessibleName(box->title());
    box->setFont(courier(13));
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
        swatch->setAccessibleName(QStringLiteral("Legend ") + label->text());
        panel->setAccessibleName(label->text());
        swatch->setAccessibleDescription(ledStateText(l.colour));
    }

    m_outButtons = new QButtonGroup(this);
    m_outButtons->setExclusive(false);
    for (int port = 0; port < kPortCount; ++port) {
        const PortInfo& info = kPorts.at(static_cast<size_t>(port));
        const QString portCaption = QStringLiteral("PORT ") + QLatin1String(info.name);
        QFrame* row =
            makePanel(QLatin1String(info.rowPanel), box,
                      QRect(kRowX, kRowFirstY + port * (kRowH + kRowGap), kRowW, kRowH), QFrame::Raised);
        row->setAccessibleName(portCaption);
        makeLabel(QStringLiteral("LabelLed%1").arg(info.name), QStringLiteral("LED I/O"), row,
                  QRect(4, 4, 62, 16));
        makeLabel(QStringLiteral("LabelPort%1").arg(info.name), portCaption, row, QRect(4, 34, 62, 16));
        for (int bit = 0; bit < kLinesPerPort; ++bit) {
            const int line = info.firstLine + bit;
            const int x = kColumnX + (kLinesPerPort - 1 - bit) * kColumnStep; // bit 0 rightmost
            auto* led = new LedShape(row);
            led->setObjectName(ledName(line));
            led->setAccessibleName(QStringLiteral("LED ") + IntToStr2(line));
            led->setGeometry(x, kLedY, kLineW, kLedH);
            m_controls.insert(led->objectName(), led);

            auto* button = new QPushButton(IntToStr2(line), row);
            button->setObjectName(outName(line));
            button->setAccessibleName(QStringLiteral("Line ") + IntToStr2(line));
            button->setAccessibleDescription(QStringLiteral("Switches output line %1 of port %2")
                                                 .arg(IntToStr2(line), QLatin1String(info.name)));
            button->setGeometry(x, kButtonY, kLineW, kLineW);
            m_outButtons->addButton(button, line);
            m_controls.insert(button->objectName(), button);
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
    caption->setFont(courier(15));
    QPalette red = caption->palette();
    red.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    caption->setPalette(red);
    title->setAccessibleName(caption->text());

    auto* heartbeat = new QGroupBox(this);
    heartbeat->setObjectName(QStringLiteral("GroupBox1"));
    heartbeat->setAccessibleName(QStringLiteral("Heartbeat"));
    heartbeat->setGeometry(kRightX, 40, kRightW, 28);
    constexpr int kBeatW = 20, kBeatGap = 4;
    const int beatX = (kRightW - (kHeartbeatCount * kBeatW + (kHeartbeatCount - 1) * kBeatGap)) / 2;
    for (int n = 1; n <= kHeartbeatCount; ++n) {
        auto* led = new LedShape(heartbeat);
        led->setObjectName(heartbeatName(n));
        led->setAccessibleName(QStringLiteral("Heartbeat LED %1").arg(n));
        led->setGeometry(beatX + (n - 1) * (kBeatW + kBeatGap), 9, kBeatW, 10);
        m_controls.insert(led->objectName(), led);
    }

    auto* comm = new QGroupBox(QStringLiteral("Setup Communication Port"), this);
    comm->setObjectName(QStringLiteral("GroupBox3"));
    comm->setAccessibleName(comm->title());
    comm->setFont(courier(13));
    comm->setGeometry(kRightX, 72, kRightW, 226);

    m_comboPort = new PortComboBox(comm);
    m_comboBaud = new QComboBox(comm);
    m_comboBaud->setEditable(true);
    m_comboBaud->setInsertPolicy(QComboBox::NoInsert);
    for (const char* rate : kBaudRates)
        m_comboBaud->addItem(QLatin1String(rate));
    m_comboId = new QComboBox(comm);
    for (int id = 1; id <= 32; ++id)
        m_comboId->addItem(IntToStr2(id));

    int y = kFieldFirstY;
    for (const FieldRow& row : kFieldRows) {
        QLabel* label = makeLabel(QLatin1String(row.label), QLatin1String(row.labelText), comm,
                                  QRect(kRowLabelX, y, kRowLabelW, kFieldH));
        const QString name = QLatin1String(row.control);
        QWidget* field = nullptr;
        if (name == QLatin1String("ComboPort"))
            field = m_comboPort;
        else if (name == QLatin1String("ComboBaud"))
            field = m_comboBaud;
        else if (name == QLatin1String("ComboID"))
            field = m_comboId;
        else {
            auto* edit = new QLineEdit(comm);
            edit->setReadOnly(true);
            // Display boxes stay disabled while they show the replies; keep their text legible.
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Disabled, QPalette::Text,
                             palette.color(QPalette::Active, QPalette::Text));
            edit->setPalette(palette);
            field = edit;
        }
        field->setObjectName(name);
        field->setAccessibleName(label->text());
        field->setGeometry(kFieldX, y, kFieldW, kFieldH);
        label->setBuddy(field);
        m_controls.insert(name, field);
        y += kFieldStep;
    }

    struct ButtonDef {
        const char* name;
        const char* caption;
        QWidget* parent;
        QRect geometry;
    };
    auto* outputs = new QGroupBox(this);
    outputs->setObjectName(QStringLiteral("GroupBox4"));
    outputs->setAccessibleName(QStringLiteral("All outputs"));
    outputs->setGeometry(kRightX, 302, kRightW, 44);
    const ButtonDef buttons[] = {
        {"OpenPort", "Open", comm, QRect(8, 190, 118, 28)},
        {"ClosePort", "Close", comm, QRect(136, 190, 118, 28)},
        {"SetAllOutput", "SET ALL", outputs, QRect(8, 8, 118, 28)},
        {"ResetAllOutput", "RESET ALL", outputs, QRect(136, 8, 118, 28)},
    };
    for (const ButtonDef& def : buttons) {
        auto* button = new QPushButton(QLatin1String(def.caption), def.parent);
        button->setObjectName(QLatin1String(def.name));
        button->setAccessibleName(button->text());
        button->setGeometry(def.geometry);
        button->setFont(courier(13));
        m_controls.insert(button->objectName(), button);
    }
}

void TMainForm::bindEvents()
{
    connect(m_outButtons, &QButtonGroup::idClicked, this, [this](int line) { m_monitor.outClick(line); });
    connect(m_comboPort, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_monitor.ComboPortChange(index, m_comboPort->itemText(index)); });
    connect(m_comboBaud, &QComboBox::currentIndexChanged, this, &TMainForm::baudChanged);
    connect(m_comboBaud, &QComboBox::editTextChanged, this, &TMainForm::baudChanged);
    connect(m_comboId, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_forwarding = true;
        m_monitor.ComboIDChange(index);
        m_forwarding = false;
    });

    const std::pair<const char*, void (Monitor::*)()> clicks[] = {
        {"OpenPort", &Monitor::OpenPortClick},
        {"ClosePort", &Monitor::ClosePortClick},
        {"SetAllOutput", &Monitor::SetAllOutputClick},
        {"ResetAllOutput", &Monitor::ResetAllOutputClick},
    };
    for (const auto& [name, handler] : clicks) {
        auto* button = qobject_cast<QPushButton*>(m_controls.value(QLatin1String(name)));
        connect(button, &QPushButton::clicked, this, [this, handler = handler] { (m_monitor.*handler)(); });
    }
}

void TMainForm::baudChanged()
{
    // A typed rate selects the entry it matches, as a pick would.
    const QString text = m_comboBaud->currentText();
    m_forwarding = true;
    m_monitor.ComboBaudChange(m_comboBaud->findText(text, Qt::MatchExactly), text);
    m_forwarding = false;
}

void TMainForm::apply(const QString& name)
{
    QWidget* widget = m_controls.value(name);
    if (!widget)
        return;
    const ControlState state = m_monitor.form().state(name);
    widget->setEnabled(state.enabled);
    if (auto* led = qobject_cast<LedShape*>(widget)) {
        led->setColour(state.colour);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(state.text);
    } else if ((widget == m_comboBaud || widget == m_comboId) && !m_forwarding) {
        // Only the model's own changes (window creation) select an entry; the user's typing stays,
        // also when only the enabled state changed.
        auto* combo = static_cast<QComboBox*>(widget);
        const QSignalBlocker blocker(combo);
        const bool typed = state.index < 0 && combo->isEditable();
        if (combo->currentIndex() != state.index || (typed && combo->currentText() != state.text)) {
            combo->setCurrentIndex(state.index);
            if (typed)
                combo->setEditText(state.text);
        }
    }
}

void TMainForm::applyAll()
{
    for (const QString& name : m_controls.keys())
        apply(name);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Every pending wait ends now, so the running handlers return and the program exits.
    m_monitor.shutDown();
    QWidget::closeEvent(event);
}

} // namespace telvora::selftest
