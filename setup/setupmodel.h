#pragma once

#include "setup/bitstore.h"
#include "windowcore/control.h"

#include "traffic/traffic.h"
#include "windowcore/devicelink.h"
#include "windowcore/replywait.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace telvora::setup {

/// The setup window without widgets: its named controls, the bit store, the edit-box rules,
/// the register commands, the reply dispatcher and the handlers of the window. A view binds
/// widgets to the controls and forwards the user's events to the handlers.
class SetupModel final : public QObject {
    Q_OBJECT
public:
    enum class Message { Error, Missing, Mismatch };
    /// Shows a message box; `Error` for failures of the port, `Missing` for SAVE CONFIG's guard,
    /// `Mismatch` when SAVE CONFIG read back other values than it wrote.
    using MessageBox = std::function<void(Message kind, const QString& text)>;

    /// Timer1, the reply wait.
    static constexpr int kWaitIntervalMs = 5000;

    explicit SetupModel(std::unique_ptr<SerialPort> port, QObject* parent = nullptr);
    ~SetupModel() override;

    // Controls, by the names the window gives them.
    Control* find(const QString& name) const { return m_controls.find(name); }
    Control& ComboPort() { return *m_comboPort; }
    Control& OpenPort() { return *m_openPort; }
    Control& ClosePort() { return *m_closePort; }
    Control& StatusConnect() { return *m_statusConnect; }
    Control& BiosNameDisplay() { return *m_biosName; }
    Control& BIOSVersionDisplay() { return *m_biosVersion; }
    Control& StatusDisplay() { return *m_statusDisplay; }
    Control& IDDisplay() { return *m_idDisplay; }
    Control& ComboBaud() { return *m_comboBaud; }
    Control& SaveConfig() { return *m_saveConfig; }
    Control& ReadConfig() { return *m_readConfig; }
    Control& SaveToDefault() { return *m_saveToDefault; }
    Control& box(const ByteFamily& f) { return *m_boxes[f.index()]; }
    Control& bitButton(const ByteFamily& f, int bit) { return *m_bitButtons[f.index() * kBitCount + bit]; }

    const BitStore& bits() const { return m_bits; }
    quint8 CommandDone() const { return m_commandDone; }
    DeviceLink& link() { return m_link; }
    /// What went over the line for the program's life; its health restarts at each Open.
    traffic::Recorder& recorder() { return m_recorder; }
    const traffic::Recorder& recorder() const { return m_recorder; }
    ReplyWait& wait() { return m_wait; }

    void setMessageBox(MessageBox box) { m_messageBox = std::move(box); }
    /// A problem of the start (--open) in the message box.
    void reportStartProblem(const QString& text) { showMessage(Message::Error, text); }
    void setPortDiscovery(PortDiscovery discover) { m_discover = std::move(discover); }
    void setWaitInterval(int ms) { m_wait.setInterval(ms); }
    /// The window is closing: ends the running wait and makes later ones return at once.
    void shutDown() { m_waitControl.shutDown(); }

    // Window and connection.
    void FormCreate();
    void ComboPortDropDown();
    /// The user picked entry `index` of the port list.
    void ComboPortChange(int index);
    void OpenPortClick();
    void ClosePortClick();

    /// Selects the port list entry of port `name` (a stable name, not an entry's text). An
    /// absent port is added and selected with `listIfAbsent`, so Open explains the failure.
    bool selectPort(const QString& name, bool listIfAbsent);
    /// The port name of the selected entry, empty when none is.
    QString selectedPortName() const;

    /// After a loss, whether the port list follows the devices so Open is offered again as
    /// soon as the lost device is back. Nothing is opened without the user's Open.
    void setAutoReconnect(bool on) { m_autoReconnect = on; }
    bool autoReconnect() const { return m_autoReconnect; }
    /// Devices came or went (the device watcher).
    void devicesChanged();

    // Configuration chains.
    void ReadConfigClick();
    void SaveConfigClick();
    void SaveToDefaultClick();

    // Configuration files.
    /// Whether a handler (Open or a chain) is running: its chain reads and fills the boxes.
    bool busy() const { return !m_handlers.idle(); }
    /// Shows `config` in IDDisplay, ComboBaud, the ten boxes and their bit buttons as READ CONFIG
    /// would; nothing goes to the module and what is enabled stays. False while busy.
    bool loadConfiguration(const module::Configuration& config);
    /// The configuration the window shows; nullopt with the lacking values in `missing`, in
    /// SAVE CONFIG's words for the ID code and the rate.
    std::optional<module::Configuration> shownConfiguration(QString* missing) const;
    /// Runs READ CONFIG and gives what the module holds; nullopt with the reason in `problem`
    /// when no port is open, a handler runs or the module did not answer every register.
    std::optional<module::Configuration> readModuleConfiguration(QString* problem);

    // Bit buttons and their bytes.
    void BitClick(const ByteFamily& f, int bit);
    /// Show_DIR_P0_Byte .. Show_DEF_P5_Byte: packs the flags into the edit box.
    void Show_Px_Byte(const ByteFamily& f);
    /// Display_DIR_P0_Byte .. Display_DEF_P5_Byte: unpacks a byte into the flags and captions.
    void Display_Px_Byte(const ByteFamily& f, quint8 byte);
    /// Display_P0_Direction .. Display_P5_Default: a register reply's value field for this byte.
    void Display_Px(const ByteFamily& f, const QString& value);

    // Edit boxes (the ten port boxes and IDDisplay).
    /// The user typed: the toolkit keeps at most two characters, letters in upper case.
    void BoxTyped(Control& box, const QString& text);
    void BoxClick(Control& box);
    void BoxEnter(Control& box);
    void BoxExit(Control& box);

    // Register commands; false when the port refused the write (already reported).
    bool ReadBIOSVersion();
    bool ReadStatus();
    bool ReadIDCode();
    bool ReadBaudrate();
    /// Read_P0_Direction .. Read_P5_Default.
    bool Read_Px(const ByteFamily& f);
    bool SaveIDCode(const QString& text);
    bool SaveBaudrate(int index);
    /// Save_P0_Direction .. Save_P5_Default.
    bool Save_Px(const ByteFamily& f, quint8 value);

    /// The reply dispatcher.
    void AnalysisPacket(const QString& text);
    /// The reply wait; shows the time-out texts when no reply comes.
    ReplyWait::Outcome WaitCommandExecute();

signals:
    /// The user's Open opened the port (the module may still be silent).
    void portOpened(const QString& portName);

private:
    enum class ChainEnd { Answered, NoAnswer, Stopped };
    using Command = std::function<bool()>;

    Control* make(const QString& name) { return &m_controls.make(name); }
    bool send(int reg, bool write, const QString& parameter);
    void showMessage(Message kind, const QString& text);
    int familyOf(const Control& box) const;
    void portBoxChange(const ByteFamily& f);
    void idDisplayChange();

    std::vector<Command> readSequence();
    ChainEnd runChain(const std::vector<Command>& commands);
    /// READ CONFIG's chain with the window locked.
    ChainEnd readConfig();
    void setChainControlsEnabled(bool enabled);
    void blankBitsAndBoxes();
    void lock();
    void clear();
    void unlock();
    /// Text naming what SAVE CONFIG would lack, empty when it has everything.
    QString missingForSave() const;
    /// The first lines of that text: the ID code and the rate, when lacking.
    QStringList missingIdAndRate() const;
    /// After SAVE CONFIG's read-back: names the registers that differ from `written`.
    void checkReadBack(const module::Configuration& written);

    void onLost(const QString& text);

    ControlSet m_controls;
    std::vector<Control*> m_bitButtons; // DIR00..DIR57, then DEF00..DEF57
    std::vector<Control*> m_boxes;      // P0_DIR..P5_DIR, then P0_DEF..P5_DEF
    Control* m_comboPort = nullptr;
    Control* m_openPort = nullptr;
    Control* m_closePort = nullptr;
    Control* m_statusConnect = nullptr;
    Control* m_biosName = nullptr;
    Control* m_biosVersion = nullptr;
    Control* m_statusDisplay = nullptr;
    Control* m_idDisplay = nullptr;
    Control* m_comboBaud = nullptr;
    Control* m_saveConfig = nullptr;
    Control* m_readConfig = nullptr;
    Control* m_saveToDefault = nullptr;

    BitStore m_bits;
    traffic::Recorder m_recorder; // before the link, which records into it until its end
    DeviceLink m_link;
    WaitControl m_waitControl;
    ReplyWait m_wait;
    quint8 m_commandDone = 0;
    /// The ID code IDDisplay held when it was last entered or clicked; restored by a stray exit.
    QString m_idHeld;

    MessageBox m_messageBox;
    PortDiscovery m_discover;
    HandlerNesting m_handlers;
    bool m_autoReconnect = true;
    /// The port lost last, until the user opens or picks a port.
    QString m_lostPort;
};

} // namespace telvora::setup
