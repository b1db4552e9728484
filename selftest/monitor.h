#pragma once

#include "selftest/form.h"
#include "traffic/traffic.h"
#include "windowcore/devicelink.h"
#include "windowcore/replywait.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace telvora::selftest {

/// Timer intervals; tests inject short ones.
struct MonitorIntervals {
    int pollMs = 250;     ///< Timer1, the input poll
    int commandMs = 2500; ///< Timer2, the command wait
    int scanMs = 2500;    ///< Timer3, the scan wait
    /// Next reconnect attempt after one failed while the device is present (busy, not yet
    /// permitted, module silent).
    int reconnectRetryMs = 1000;
    /// A network port's retries back off from reconnectRetryMs to this.
    int reconnectMaxMs = 10000;
};

/// A monotonic clock in milliseconds; tests replace it.
using MonotonicClock = std::function<qint64()>;

/// Whether the device behind a port name is there now (opening it may still fail).
using PortPresence = std::function<bool(const QString& portName)>;

/// The monitor program's logic: the command builders, the reply dispatcher, the open and
/// close sequences, the input poll and the output handlers, working on the window's controls.
/// The window forwards its events here and shows the controls.
class Monitor final : public QObject {
    Q_OBJECT
public:
    using ErrorBox = std::function<void(const QString& text)>;

    explicit Monitor(std::unique_ptr<SerialPort> port, MonitorIntervals intervals = {},
                     QObject* parent = nullptr);
    ~Monitor() override;

    MonitorForm& form() { return m_form; }
    const MonitorForm& form() const { return m_form; }
    const MonitorIntervals& intervals() const { return m_intervals; }
    DeviceLink& link() { return m_link; }
    /// What went over the line for the program's life; its health restarts at each Open.
    traffic::Recorder& recorder() { return m_recorder; }
    const traffic::Recorder& recorder() const { return m_recorder; }
    WaitControl& waitControl() { return m_waitControl; }

    /// The error box; modal in the window, replaced by tests.
    void setErrorBox(ErrorBox box) { m_errorBox = std::move(box); }
    /// A problem of the start (--open) in the error box.
    void showStartProblem(const QString& text) { showError(text); }
    /// Replaces the port discovery of the port list's drop-down (tests).
    void setPortDiscovery(PortDiscovery discover) { m_discover = std::move(discover); }
    const PortDiscovery& portDiscovery() const { return m_discover; }
    /// Replaces the check whether a lost port's device is back (tests).
    void setPortPresence(PortPresence present) { m_present = std::move(present); }
    /// Replaces the clock that tells whether a poll is overdue (tests).
    void setClock(MonotonicClock clock) { m_clock = std::move(clock); }

    // Window events.
    void FormCreate();
    void ComboPortDropDown();
    void ComboPortChange(int index);
    void ComboBaudChange(int index, const QString& text);
    void ComboIDChange(int index);
    void OpenPortClick();
    void ClosePortClick();
    void Timer1Timer();
    void outClick(int line);
    void SetAllOutputClick();
    void ResetAllOutputClick();
    /// The window is closing: every wait ends now and later ones return at once.
    void shutDown();

    // Start choices; they pick as the user would, nothing is opened.
    /// Selects the port list entry of port `name` (a stable name, not an entry's text). An
    /// absent port is added and selected with `listIfAbsent`, so Open explains the failure.
    bool selectPort(const QString& name, bool listIfAbsent);
    /// Any positive rate; one without an entry is taken as typed.
    void selectBitRate(qint32 rate);
    /// Module address 1..32.
    void selectAddress(int address);
    /// The port name of the selected entry, empty when none is.
    QString selectedPortName() const;

    // Automatic reconnect after the device was lost.
    void setAutoReconnect(bool on);
    bool autoReconnect() const { return m_autoReconnect; }
    /// The device was lost and has not been reopened or closed by the user since.
    bool reconnectPending() const { return !m_lostPort.isEmpty(); }
    /// Devices came or went (the device watcher): a lost port that is back is reopened.
    void devicesChanged();
    /// The line the lost box gains when the device comes back while it is still open.
    static QString backText(const QString& portName);

    // Command builders. Each clears CommandDone and sends; false when the write failed
    // (the error box has been shown then).
    bool ReadBIOSVersion();
    bool ReadSystemStatus();
    bool ReadBitInput(int line);
    bool ReadBitOutput(int line);
    bool SetBit(int line);
    bool ResetBit(int line);
    /// Read_P0_Direction .. Read_P5_Direction, by port index 0..4.
    bool Read_Px_Direction(int portIndex);

    /// The reply dispatcher: one assembled reply text.
    void AnalysisPacket(const QString& text);

    ReplyWait::Outcome WaitCommandExecute();
    ReplyWait::Outcome WaitAutoScanExecute();

    /// The last reply the dispatcher took as this module's, as received.
    const QString& lastReply() const { return m_lastReply; }
    /// A line's level as the panel shows it (lit = low); meaningful once it was read.
    int lineLevel(int line) const;

    /// The module address of commands and replies: "01".."32".
    QString address() const;

    quint8 CommandDone() const { return m_commandDone; }
    quint8 ScanDone() const { return m_scanDone; }
    quint8 CommandTimedOut() const { return m_commandWait.timedOut(); }
    quint8 ScanTimedOut() const { return m_scanWait.timedOut(); }
    int HeartbeatIndex() const { return m_heartbeatIndex; }
    const QTimer& reconnectRetryTimer() const { return m_retryTimer; }
    bool pollRunning() const { return m_pollTimer.isActive(); }
    const QTimer& pollTimer() const { return m_pollTimer; }

signals:
    /// The user's Open opened the port (the module may still be silent).
    void portOpened(const QString& portName, qint32 rate, int address);
    /// The lost port was reopened by itself and polling runs again.
    void reconnected(const QString& portName);
    /// A line for the error box that is open now: the lost box learns the device is back.
    void errorBoxNote(const QString& line);

private:
    enum class Origin { User, Poll };

    void runOpenSequence(const QString& portName);
    void tryReconnect();
    bool reconnectWanted() const;
    void showLostBox(const QString& text);

    bool sendCommand(const QString& operation, const QString& parameter, const QString& value,
                     Origin origin = Origin::User);
    bool answered(ReplyWait::Outcome outcome) const;
    void poll();
    void showTimeOutTexts();
    void blankDisplays();
    void setHeartbeat(bool enabled, LedColour colour);
    void setAllLines(bool buttonsEnabled, bool ledsEnabled, bool setLedsMenu);
    void showError(const QString& text);
    void onLost(const QString& text);

    MonitorIntervals m_intervals;
    MonitorForm m_form;
    traffic::Recorder m_recorder; // before the link, which records into it until its end
    DeviceLink m_link;
    WaitControl m_waitControl;
    ReplyWait m_commandWait;
    ReplyWait m_scanWait;
    QTimer m_pollTimer; // Timer1
    ErrorBox m_errorBox;
    PortDiscovery m_discover;
    PortPresence m_present;
    MonotonicClock m_clock;

    quint8 m_commandDone = 0;
    QString m_lastReply;
    quint8 m_scanDone = 0;
    int m_heartbeatIndex = 0;

    bool m_connected = false;
    bool m_scanPending = false;
    /// A tick reached Timer1Timer while the poll's scan wait was pending.
    bool m_pollOverdue = false;
    qint64 m_lastPollAt = 0;
    bool m_errorBoxOpen = false;
    bool m_pollWriteFailureShown = false;

    HandlerNesting m_handlers;
    bool m_autoReconnect = true;
    /// The port lost and not yet reopened or closed; empty otherwise.
    QString m_lostPort;
    /// The port a reconnect reopened since the last loss.
    QString m_lastReconnected;
    /// A reconnect attempt runs: its failures show no box.
    bool m_reconnecting = false;
    bool m_lostBoxOpen = false;
    /// The open sequence runs (until its last reply or its failure).
    bool m_inOpenSequence = false;
    /// Failed reconnect attempts since the loss.
    int m_failedAttempts = 0;
    /// Devices changed since the port list was last refreshed for a reconnect.
    bool m_entriesStale = false;
    QTimer m_retryTimer;
};

} // namespace telvora::selftest
