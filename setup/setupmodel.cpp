/*
 * Talks to a module one register at a time and keeps the window's controls in step with its
 * replies. A register command clears m_commandDone and sends a frame; WaitCommandExecute then
 * waits until AnalysisPacket, the link's dispatcher, has filled the matching controls and set the
 * flag to 1. Chains are lists of such commands, run in order by runChain while their controls are
 * locked. A port byte lives as flags in m_bits and as two digits in its box, and textChanged
 * carries box changes to the flags. FormCreate gives the start state; OpenPortClick must succeed
 * before a chain can reach the module.
 */
#include "setup/setupmodel.h"

#include "files/configfile.h"
#include "port/portlist.h"
#include "port/portnames.h"
#include "protocol/frame.h"
#include "protocol/modulefacts.h"

#include <QRegularExpression>

namespace telvora::setup {

SetupModel::SetupModel(std::unique_ptr<SerialPort> port, QObject* parent)
    : QObject(parent),
      m_link(std::move(port)),
      m_wait(m_waitControl, kWaitIntervalMs),
      m_discover([](PortList& list) { ports::discoverPorts(list, list.details); })
{
    m_comboPort = make(QStringLiteral("ComboPort"));
    m_openPort = make(QStringLiteral("OpenPort"));
    m_closePort = make(QStringLiteral("ClosePort"));
    m_statusConnect = make(QStringLiteral("StatusConnect"));
    m_biosName = make(QStringLiteral("BiosNameDisplay"));
    m_biosVersion = make(QStringLiteral("BIOSVersionDisplay"));
    m_statusDisplay = make(QStringLiteral("StatusDisplay"));
    m_idDisplay = make(QStringLiteral("IDDisplay"));
    m_comboBaud = make(QStringLiteral("ComboBaud"));
    m_saveConfig = make(QStringLiteral("SaveConfig"));
    m_readConfig = make(QStringLiteral("ReadConfig"));
    m_saveToDefault = make(QStringLiteral("SaveToDefault"));
    m_openPort->setText(QStringLiteral("Open"));
    m_closePort->setText(QStringLiteral("Close"));
    m_saveConfig->setText(QStringLiteral("SAVE CONFIG"));
    m_readConfig->setText(QStringLiteral("READ CONFIG"));
    m_saveToDefault->setText(QStringLiteral("SAVE CONFIG TO DEFAULT"));
    m_comboBaud->setItems(module::bitRateTexts());

    // bitButton() computes the place as index * 8 + bit, so the buttons must be made family by
    // family: family 9, bit 7 is entry 79.
    for (const ByteFamily& f : byteFamilies()) {
        for (int bit = 0; bit < kBitCount; ++bit)
            m_bitButtons.push_back(make(f.buttonName(bit)));
    }
    // The order must match f.index(), which box() uses. The signal is connected after the first
    // text is set, and the lambda copies `f` because it outlives the loop.
    for (const ByteFamily& f : byteFamilies()) {
        Control* box = make(f.boxName());
        box->setText(QStringLiteral(" "));
        m_boxes.push_back(box);
        connect(box, &Control::textChanged, this, [this, f] { portBoxChange(f); });
    }
    connect(m_idDisplay, &Control::textChanged, this, [this] { idDisplayChange(); });

    m_link.setDispatcher([this](const QString& text) { AnalysisPacket(text); });
    m_recorder.setProtocol(traffic::Protocol::Setup);
    m_link.setRecorder(&m_recorder);
    // A wait that runs out leaves no frame on the line, so the recorder has to be told of it
    // separately.
    connect(&m_wait, &ReplyWait::expired, &m_recorder, [this] { m_recorder.recordTimeout(); });
    connect(&m_link, &DeviceLink::lost, this, &SetupModel::onLost);
}

SetupModel::~SetupModel()
{
    // Done before the members go: it ends a running wait and silences showMessage from here on.
    m_waitControl.shutDown();
}

void SetupModel::showMessage(Message kind, const QString& text)
{
    // Once the window has closed, a modal box would only keep the program from ending.
    if (m_waitControl.isShutDown())
        return;
    // Without a message box set, the text is dropped.
    if (m_messageBox)
        m_messageBox(kind, text);
}

// ---- window and connection ----

void SetupModel::FormCreate()
{
    for (Control* b : m_bitButtons)
        b->setEnabled(false);
    for (Control* b : m_boxes)
        b->setEnabled(false);
    for (Control* c : {m_biosName, m_biosVersion, m_idDisplay, m_comboBaud, m_statusConnect, m_statusDisplay})
        c->setEnabled(false);
    for (Control* c : {m_biosName, m_biosVersion, m_idDisplay, m_statusDisplay, m_statusConnect})
        c->setText(QString());
    m_comboBaud->setItemIndex(-1);
    m_closePort->setEnabled(false);
    // Open needs a chosen port: ComboPortChange enables it.
    m_openPort->setEnabled(false);
    m_comboPort->setEnabled(true);
    m_saveConfig->setEnabled(false);
    m_readConfig->setEnabled(false);
    m_saveToDefault->setEnabled(false);
}

void SetupModel::ComboPortDropDown()
{
    refreshPortControl(*m_comboPort, m_discover);
}

void SetupModel::ComboPortChange(int index)
{
    // A choice by hand ends the search for the lost port: devicesChanged does nothing while this
    // name is empty.
    m_lostPort.clear();
    m_comboPort->setItemIndex(index);
    m_openPort->setEnabled(true);
}

void SetupModel::OpenPortClick()
{
    // Keeps busy() true until the handler returns and holds back the closing steps that onLost
    // queues.
    const HandlerNesting::Scope handler(m_handlers);
    // Enabled before the attempt, so the early return after a failed open leaves Close usable
    // beside the port list.
    m_closePort->setEnabled(true);
    for (Control* c : {m_biosName, m_biosVersion, m_statusDisplay})
        c->setEnabled(false);
    for (Control* c : {m_biosName, m_biosVersion, m_statusDisplay, m_statusConnect, m_idDisplay})
        c->setText(QString());
    m_comboBaud->setItemIndex(-1);

    m_lostPort.clear();
    QString error;
    const QString portName = selectedPortName();
    if (!m_link.open(portName, module::kSetupLineRate, &error)) {
        showMessage(Message::Error, error);
        return;
    }
    m_recorder.resetHealth();
    emit portOpened(portName);

    // Locked during the first exchange, Close included, so that no other command or port change
    // cuts into the wait.
    for (Control* c : {m_comboPort, m_openPort, m_saveToDefault, m_readConfig, m_saveConfig, m_closePort,
                       m_idDisplay, m_comboBaud})
        c->setEnabled(false);
    for (Control* b : m_boxes)
        b->setEnabled(false);

    // The BIOS read doubles as the test for a module at the other end. Without an answer the port
    // stays open, but the bits, boxes and chain buttons stay disabled.
    if (ReadBIOSVersion()) {
        WaitCommandExecute();
        if (m_commandDone == 1 && m_link.isOpen()) {
            for (Control* b : m_bitButtons)
                b->setEnabled(true);
            for (Control* c : {m_saveToDefault, m_readConfig, m_saveConfig, m_idDisplay, m_comboBaud})
                c->setEnabled(true);
            for (Control* b : m_boxes)
                b->setEnabled(true);
        }
    }
    // Also after a refused write: Close is the only way on from here.
    m_closePort->setEnabled(true);
}

void SetupModel::ClosePortClick()
{
    for (Control* b : m_bitButtons)
        b->setEnabled(false);
    blankBitsAndBoxes();
    for (Control* b : m_boxes)
        b->setEnabled(false);
    // A pending wait is ended before the link goes, since no reply can arrive afterwards.
    m_waitControl.abandonPending();
    m_link.close();
    for (Control* c : {m_biosName, m_biosVersion, m_idDisplay, m_comboBaud})
        c->setEnabled(false);
    m_biosName->setText(QString());
    m_biosVersion->setText(QString());
    m_statusConnect->setText(module::kDisconnect);
    m_idDisplay->setText(QString());
    m_comboBaud->setItemIndex(-1);
    m_statusDisplay->setText(QString());
    m_statusDisplay->setEnabled(false);
    m_closePort->setEnabled(false);
    m_comboPort->setEnabled(true);
    m_openPort->setEnabled(true);
    m_saveConfig->setEnabled(false);
    m_readConfig->setEnabled(false);
    m_saveToDefault->setEnabled(false);
}

void SetupModel::onLost(const QString& text)
{
    // The device is gone and the port closed: end the wait, then close the window's side
    // once the running handler has finished with its own steps.
    m_waitControl.abandonPending();
    // Kept for devicesChanged, which looks for this name in the refreshed list; the ClosePortClick
    // queued below leaves it alone.
    m_lostPort = m_link.portName();
    m_handlers.whenIdle([this, text] {
        ClosePortClick();
        showMessage(Message::Error, text);
    });
}

void SetupModel::devicesChanged()
{
    if (!m_autoReconnect || m_lostPort.isEmpty() || m_link.isOpen() || m_waitControl.isShutDown())
        return;
    // The list shows what is there now; the lost port is picked again once it is back.
    refreshPortControl(*m_comboPort, m_discover);
    // `false` keeps an absent port out of the list. The entry is then negative, which deselects
    // the list and disables Open until a later device change finds the port.
    const int entry = portEntry(*m_comboPort, m_lostPort, false);
    m_comboPort->setItemIndex(entry);
    m_openPort->setEnabled(entry >= 0);
}

bool SetupModel::selectPort(const QString& name, bool listIfAbsent)
{
    const int entry = portEntry(*m_comboPort, name, listIfAbsent);
    if (entry < 0)
        return false;
    // Takes the same path as a pick by the user, so Open is enabled and a remembered lost port is
    // forgotten.
    ComboPortChange(entry);
    return true;
}

QString SetupModel::selectedPortName() const
{
    return ports::portNameOf(m_comboPort->itemText());
}

// ---- bit buttons and bytes ----

void SetupModel::Show_Px_Byte(const ByteFamily& f)
{
    // Flags to text. The new text signals portBoxChange, which unpacks the same byte again and so
    // changes nothing.
    box(f).setText(HexByteToStr2(m_bits.pack(f.group, f.port)));
}

void SetupModel::Display_Px_Byte(const ByteFamily& f, quint8 byte)
{
    // Text to flags, the reverse of Show_Px_Byte. The captions are then drawn from the stored
    // flags; the box itself is not touched.
    m_bits.unpack(f.group, f.port, byte);
    for (int bit = 0; bit < kBitCount; ++bit)
        bitButton(f, bit).setText(bitCaption(f.group, m_bits.flag(f.group, f.port, bit)));
}

void SetupModel::Display_Px(const ByteFamily& f, const QString& value)
{
    // The explicit unpacking after this is needed even though a text change already triggers
    // portBoxChange: if the box reads "00" and the reply is "00", the text does not change, yet
    // the "?" captions of Read_Px must still be replaced.
    box(f).setText(value);
    Display_Px_Byte(f, HexStr2ToByte(value));
}

void SetupModel::BitClick(const ByteFamily& f, int bit)
{
    const quint8 flag = m_bits.toggle(f.group, f.port, bit);
    bitButton(f, bit).setText(bitCaption(f.group, flag));
    Show_Px_Byte(f);
}

// ---- edit boxes ----

int SetupModel::familyOf(const Control& box) const
{
    // Compares addresses, not texts. The position equals the family index; IDDisplay is not among
    // the boxes and gives -1.
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes[i] == &box)
            return static_cast<int>(i);
    }
    return -1;
}

void SetupModel::portBoxChange(const ByteFamily& f)
{
    const QString& text = box(f).text();
    // One typed digit or an emptied box leaves the flags as they were, which is what lets BoxExit
    // restore the byte.
    if (text.size() != 2)
        return;
    Display_Px_Byte(f, HexStr2ToByte(text));
    // Writes the byte back in its standard form. This signals the same handler again, so the
    // exchange ends only if Control stays silent when the text is unchanged.
    Show_Px_Byte(f);
}

void SetupModel::idDisplayChange()
{
    const QString& text = m_idDisplay->text();
    // Brings two characters into the standard byte form; as with the port boxes, a second pass
    // must find the text unchanged.
    if (text.size() == 2)
        m_idDisplay->setText(HexByteToStr2(HexStr2ToByte(text)));
}

void SetupModel::BoxTyped(Control& box, const QString& text)
{
    // Cutting before the control sees the text turns "3fa" into "3F", so the change handler gets
    // two characters to convert.
    box.setText(text.left(2).toUpper());
}

void SetupModel::BoxClick(Control& box)
{
    // BoxEnter may have emptied the field already. With "05" held and the field blank, a click
    // fails the size test and "05" is kept.
    if (&box == m_idDisplay && box.text().size() == 2)
        m_idHeld = box.text();
    box.setText(QString());
}

void SetupModel::BoxEnter(Control& box)
{
    // Unlike a click, entering replaces the held code even when the field has none, so a code from
    // an earlier visit cannot come back.
    if (&box == m_idDisplay)
        m_idHeld = box.text().size() == 2 ? box.text() : QString();
    box.setText(QString());
}

void SetupModel::BoxExit(Control& box)
{
    if (&box == m_idDisplay) {
        // A stray click must not replace the code; only two typed digits do.
        if (box.text().size() != 2)
            box.setText(m_idHeld.isEmpty() ? QStringLiteral("01") : m_idHeld);
        return;
    }
    const int index = familyOf(box);
    if (index < 0)
        return;
    const ByteFamily& f = byteFamilies()[index];
    // The click emptied the text but left the flags: they still hold the byte.
    if (box.text().size() != 2)
        Show_Px_Byte(f);
    // At this point the text has two characters, typed or rebuilt. If the flags pack to 3F, a box
    // emptied by a click reads "3F" again and the captions are redrawn from it.
    Display_Px_Byte(f, HexStr2ToByte(box.text()));
    Show_Px_Byte(f);
}

// ---- register commands ----

bool SetupModel::send(int reg, bool write, const QString& parameter)
{
    // The register number goes out as two digits, followed by "1" for a write or "0" for a read.
    const QString frame = BuildCommandFrame(IntToStr2(reg), write ? QStringLiteral("1") : QStringLiteral("0"),
                                            parameter, QStringLiteral("00"));
    QString error;
    if (!m_link.SendFrame(frame, &error)) {
        // Failures are reported here, so callers just pass `false` on. `true` says that the link
        // took the frame, not that the module answered.
        showMessage(Message::Error, error);
        return false;
    }
    return true;
}

bool SetupModel::ReadBIOSVersion()
{
    // Cleared before sending: a 1 left by the previous command would end the next wait at once,
    // and clearing it later could wipe out a quick reply.
    m_commandDone = 0;
    m_biosName->setText(QString());
    m_biosVersion->setText(QString());
    return send(module::kRegBios, false, QStringLiteral("00"));
}

bool SetupModel::ReadStatus()
{
    m_commandDone = 0;
    m_statusDisplay->setText(QString());
    return send(module::kRegStatus, false, QStringLiteral("00"));
}

bool SetupModel::ReadIDCode()
{
    m_commandDone = 0;
    // An empty field also marks the code as lacking: if no reply refills it, missingIdAndRate
    // reports it.
    m_idDisplay->setText(QString());
    return send(module::kRegIdCode, false, QStringLiteral("00"));
}

bool SetupModel::ReadBaudrate()
{
    m_commandDone = 0;
    m_comboBaud->setItemIndex(-1);
    return send(module::kRegBaudRate, false, QStringLiteral("00"));
}

bool SetupModel::Read_Px(const ByteFamily& f)
{
    m_commandDone = 0;
    box(f).setText(QStringLiteral("??"));
    for (int bit = 0; bit < kBitCount; ++bit)
        bitButton(f, bit).setText(QStringLiteral("?"));
    return send(f.registerNumber(), false, QStringLiteral("00"));
}

bool SetupModel::SaveIDCode(const QString& text)
{
    m_commandDone = 0;
    return send(module::kRegIdCode, true, text);
}

bool SetupModel::SaveBaudrate(int index)
{
    m_commandDone = 0;
    // Index 3 is sent as "03". AnalysisPacket takes the second character of the reply's value, so
    // this format holds for indexes 0 to 9.
    return send(module::kRegBaudRate, true, QLatin1Char('0') + QString::number(index));
}

bool SetupModel::Save_Px(const ByteFamily& f, quint8 value)
{
    m_commandDone = 0;
    return send(f.registerNumber(), true, HexByteToStr2(value));
}

// ---- reply dispatch ----

void SetupModel::AnalysisPacket(const QString& text)
{
    // Dropped text leaves m_commandDone at 0, so the wait goes on.
    if (!isSetupReply(text))
        return;
    // The BIOS reply is recognised by its length and has its own layout, so it must be handled
    // before the frame is split into operation and value.
    if (text.size() == module::biosReplyLength(kSetupOpWidth)) {
        const module::BiosFields bios = module::biosFields(text, kSetupOpWidth);
        m_biosName->setText(bios.name);
        m_biosVersion->setText(bios.version);
        m_statusConnect->setText(module::kConnectOk);
        m_commandDone = 1;
        return;
    }
    const ReplyFields fields = SplitReplyFrame(text, kSetupOpWidth);
    const std::optional<int> reg = decimalField(fields.operation);
    if (!reg || *reg < module::kRegStatus || *reg > module::kLastRegister)
        return;
    const QString& v = fields.value;
    switch (*reg) {
    case module::kRegStatus:
        // An unknown status leaves the display as it is but still counts as an answer.
        if (const std::optional<QString> status = module::statusText(v))
            m_statusDisplay->setText(*status);
        break;
    case module::kRegIdCode:
        m_idDisplay->setText(HexByteToStr2(HexStr2ToByte(v)));
        break;
    case module::kRegBaudRate: {
        // No index can come from a non-digit: such a reply is dropped.
        const std::optional<int> index = decimalField(v.mid(1, 1));
        if (!index)
            return;
        // An index beyond the list is shown as no selection, yet it completes the command. The
        // chain goes on, and the rate is later reported as lacking.
        m_comboBaud->setItemIndex(*index < int(module::kBitRates.size()) ? *index : -1);
        break;
    }
    default:
        if (const ByteFamily* f = familyOfRegister(*reg))
            Display_Px(*f, v);
        break;
    }
    // Set after the controls are filled, so a chain that moves on finds the reply already shown.
    m_commandDone = 1;
}

ReplyWait::Outcome SetupModel::WaitCommandExecute()
{
    // The command must have cleared m_commandDone beforehand. On a time-out the BIOS texts are
    // overwritten too, whichever register was being awaited.
    return m_wait.run(m_commandDone, [this] {
        m_statusConnect->setText(module::kTimeOut);
        m_biosName->setText(module::kUnknown);
        m_biosVersion->setText(module::kUnknown);
    });
}

// ---- configuration chains ----

std::vector<SetupModel::Command> SetupModel::readSequence()
{
    // Nothing is sent while the list is built; runChain calls the entries. The BIOS read comes
    // first, so a silent module is noticed before the registers are read.
    std::vector<Command> commands{
        [this] { return ReadBIOSVersion(); },
        [this] { return ReadStatus(); },
        [this] { return ReadIDCode(); },
        [this] { return ReadBaudrate(); },
    };
    for (const ByteFamily& f : byteFamilies())
        commands.push_back([this, f] { return Read_Px(f); });
    return commands;
}

// Ends at the first command that fails. `Stopped` means a refused send or an abandoned wait,
// `NoAnswer` a wait without a reply. A module silent from the start therefore costs one wait of
// 5000 ms by default, not one for each of the 14 read commands.
SetupModel::ChainEnd SetupModel::runChain(const std::vector<Command>& commands)
{
    for (const Command& command : commands) {
        if (!command())
            return ChainEnd::Stopped;
        if (WaitCommandExecute() == ReplyWait::Outcome::Abandoned)
            return ChainEnd::Stopped;
        if (m_commandDone != 1)
            return ChainEnd::NoAnswer;
    }
    return ChainEnd::Answered;
}

void SetupModel::setChainControlsEnabled(bool enabled)
{
    // The port list and Open are left out: OpenPortClick has disabled them and they stay so until
    // the port is closed.
    for (Control* c : {m_readConfig, m_saveConfig, m_closePort, m_saveToDefault, m_idDisplay, m_comboBaud})
        c->setEnabled(enabled);
    for (Control* b : m_boxes)
        b->setEnabled(enabled);
}

void SetupModel::lock()
{
    setChainControlsEnabled(false);
}

void SetupModel::blankBitsAndBoxes()
{
    // Direction captions and boxes first, then the default ones, as the rows go.
    for (Group g : {Group::Direction, Group::Default}) {
        // m_bits is not cleared: the captions are set directly, and portBoxChange ignores the
        // empty box texts.
        for (int port = 0; port < kPortCount; ++port) {
            for (int bit = 0; bit < kBitCount; ++bit)
                bitButton(family(g, port), bit).setText(QString());
        }
        for (int port = 0; port < kPortCount; ++port)
            box(family(g, port)).setText(QString());
    }
}

void SetupModel::clear()
{
    blankBitsAndBoxes();
    for (Control* c : {m_biosName, m_biosVersion, m_statusConnect, m_idDisplay, m_statusDisplay})
        c->setText(QString());
    m_comboBaud->setItemIndex(-1);
}

void SetupModel::unlock()
{
    setChainControlsEnabled(true);
}

SetupModel::ChainEnd SetupModel::readConfig()
{
    const HandlerNesting::Scope handler(m_handlers);
    lock();
    clear();
    const ChainEnd end = runChain(readSequence());
    // Runs however the chain ended. After a lost device the controls are enabled for a moment
    // only: the queued ClosePortClick follows once the handler scope ends and disables them.
    unlock();
    return end;
}

void SetupModel::ReadConfigClick()
{
    readConfig();
}

QStringList SetupModel::missingIdAndRate() const
{
    QStringList missing;
    // The length is enough of a test here, because idDisplayChange has already turned two
    // characters into a byte.
    if (m_idDisplay->text().size() != 2)
        missing << tr("The Remote ID Code is empty.");
    if (m_comboBaud->itemIndex() < 0)
        missing << tr("No Remote Baudrate is selected.");
    return missing;
}

QString SetupModel::missingForSave() const
{
    QStringList missing = missingIdAndRate();
    if (missing.isEmpty())
        return {};
    missing
        << tr("READ CONFIG reads the configuration from the module; or enter the ID code as two hexadecimal "
              "digits and choose the baud rate from the list.")
        << tr("Nothing was written.");
    return missing.join(QLatin1Char('\n'));
}

void SetupModel::SaveConfigClick()
{
    // Half a configuration would put malformed frames on the line.
    const QString missing = missingForSave();
    // Checked before the handler scope and the lock, so a refusal leaves the window as it was.
    if (!missing.isEmpty()) {
        showMessage(Message::Missing, missing);
        return;
    }
    const HandlerNesting::Scope handler(m_handlers);
    lock();
    // Collects what is really sent, for the comparison after the read-back. The commands hold it
    // by reference, so it must live until their chain has run.
    module::Configuration written;
    std::vector<Command> writes{
        [this, &written] {
            // Taken when the command runs, not when the list is built, so the record matches the
            // text sent at that moment.
            written.idCode = HexStr2ToByte(m_idDisplay->text());
            return SaveIDCode(m_idDisplay->text());
        },
        [this, &written] {
            // A late reply may have taken the rate away since the check; send no broken frame.
            const int index = m_comboBaud->itemIndex();
            if (index < 0) {
                showMessage(Message::Missing, missingForSave());
                return false;
            }
            written.baudIndex = static_cast<quint8>(index);
            return SaveBaudrate(index);
        },
    };
    for (const ByteFamily& f : byteFamilies()) {
        writes.push_back([this, f, &written] {
            const quint8 value = HexStr2ToByte(box(f).text());
            *module::portRegisterByte(written, f.registerNumber()) = value;
            return Save_Px(f, value);
        });
    }
    const ChainEnd writeEnd = runChain(writes);
    // Also reads back after a write that got no answer, so the window shows what the module holds.
    // After `Stopped` nothing more is sent and the entered values stay on screen.
    if (writeEnd != ChainEnd::Stopped) {
        clear();
        // Only a module that took every write and answered every read is checked.
        if (runChain(readSequence()) == ChainEnd::Answered && writeEnd == ChainEnd::Answered)
            checkReadBack(written);
    }
    unlock();
}

void SetupModel::checkReadBack(const module::Configuration& written)
{
    // The read-back has just filled the controls, so the window serves as its source. If a value
    // is lacking there is nothing complete to compare, and no list of gaps is wanted.
    const std::optional<module::Configuration> readBack = shownConfiguration(nullptr);
    if (!readBack)
        return;
    const std::vector<config::RegisterDifference> rows = config::compareConfigurations(written, *readBack);
    QStringList lines;
    for (const config::RegisterDifference& row : rows) {
        // The argument order above makes `left` the written value and `right` the one read: 0F
        // written and 0B held gives one line with both.
        if (row.differs)
            lines << tr("%1: written %2, read back %3")
                         .arg(config::registerName(row.reg, Speech::Reader), row.left, row.right);
    }
    if (lines.isEmpty())
        return;
    lines.prepend(tr("The module holds other values than SAVE CONFIG wrote:"));
    showMessage(Message::Mismatch, lines.join(QLatin1Char('\n')));
}

void SetupModel::SaveToDefaultClick()
{
    const HandlerNesting::Scope handler(m_handlers);
    lock();
    clear();
    // The window was cleared and the factory values are not put into it here; what appears comes
    // from the module's replies through AnalysisPacket.
    std::vector<Command> commands{
        [this] { return ReadBIOSVersion(); },
        [this] { return ReadStatus(); },
        [this] { return SaveIDCode(HexByteToStr2(module::kFactoryConfiguration.idCode)); },
        [this] { return SaveBaudrate(module::kFactoryConfiguration.baudIndex); },
    };
    for (const ByteFamily& f : byteFamilies()) {
        const quint8 value = byteOf(module::kFactoryConfiguration, f);
        // The byte is copied into the command, so this write does not depend on the boxes.
        commands.push_back([this, f, value] { return Save_Px(f, value); });
    }
    // The result is not needed: send reports a refused write, and the wait shows its own time-out
    // texts.
    runChain(commands);
    unlock();
}

// ---- configuration files ----

namespace {

bool isHexByteText(const QString& text)
{
    static const QRegularExpression hexByte(QStringLiteral("^[0-9A-Fa-f]{2}$"));
    return hexByte.match(text).hasMatch();
}

} // namespace

bool SetupModel::loadConfiguration(const module::Configuration& config)
{
    // A running chain would overwrite the loaded values, or send a mixture of old and new ones.
    if (busy())
        return false;
    m_idDisplay->setText(HexByteToStr2(config.idCode));
    // A rate index outside the list becomes no selection, which shownConfiguration then reports as
    // lacking.
    m_comboBaud->setItemIndex(config.baudIndex < module::kBitRates.size() ? config.baudIndex : -1);
    for (const ByteFamily& f : byteFamilies())
        Display_Px(f, HexByteToStr2(byteOf(config, f)));
    return true;
}

std::optional<module::Configuration> SetupModel::shownConfiguration(QString* missing) const
{
    // Gaps are gathered rather than returned at the first one, so the caller can name them
    // together.
    QStringList lacking = missingIdAndRate();
    for (const ByteFamily& f : byteFamilies()) {
        // A byte still awaited shows "?" on its buttons while its box may read "00".
        bool awaited = false;
        for (int bit = 0; bit < kBitCount; ++bit) {
            const QString shown = bitCaption(f.group, m_bits.flag(f.group, f.port, bit));
            // bitButton() is not const, so the place is computed here: family 6, bit 3 is button
            // 51.
            awaited |= m_bitButtons[size_t(f.index() * kBitCount + bit)]->text() != shown;
        }
        if (awaited || !isHexByteText(m_boxes[f.index()]->text()))
            lacking << tr("The %1 box holds no byte.").arg(f.description());
    }
    if (!lacking.isEmpty()) {
        // `missing` may be null, as in checkReadBack; the return value alone then tells of the
        // gap.
        if (missing)
            *missing = lacking.join(QLatin1Char('\n'));
        return std::nullopt;
    }
    module::Configuration config;
    config.idCode = HexStr2ToByte(m_idDisplay->text());
    config.baudIndex = static_cast<quint8>(m_comboBaud->itemIndex());
    // The texts have passed the hexadecimal test above, so the conversion cannot meet bad input.
    for (const ByteFamily& f : byteFamilies())
        *module::portRegisterByte(config, f.registerNumber()) = HexStr2ToByte(m_boxes[f.index()]->text());
    return config;
}

std::optional<module::Configuration> SetupModel::readModuleConfiguration(QString* problem)
{
    const auto refuse = [problem](const QString& text) {
        if (problem)
            *problem = text;
        return std::nullopt;
    };
    // Starting a second chain inside a running one would make both share m_commandDone.
    if (busy())
        return refuse(tr("The window is busy with the module; try again when it has finished."));
    // An open port is not enough: READ CONFIG is enabled once the module has answered the BIOS
    // read, so a silent module is refused here without another wait.
    if (!m_link.isOpen() || !m_readConfig->enabled())
        return refuse(tr("No module is connected: open the port first."));
    const ChainEnd end = readConfig();
    // A lost device closes the window's side once the chain has returned: the boxes are blank then.
    QString missing;
    std::optional<module::Configuration> config = shownConfiguration(&missing);
    // Both tests are needed, because the device can be lost after the last reply, when the chain
    // has already ended as `Answered`.
    if (end != ChainEnd::Answered || !m_link.isOpen())
        return refuse(tr("The module did not answer READ CONFIG for every register."));
    if (!config) // say, a rate index the list does not have
        return refuse(tr("The module's configuration is incomplete:") + QLatin1Char('\n') + missing);
    return config;
}

} // namespace telvora::setup
