#pragma once

#include "devicelink.h"
#include "form.h"
#include "replywait.h"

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
};

/// A monotonic clock in milliseconds; tests replace it.
using MonotonicClock = std::function<qint64()>;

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
    WaitControl& waitControl() { return m_waitControl; }

    /// The error box; modal in the window, replaced by tests.
    void setErrorBox(ErrorBox box) { m_errorBox = std::move(box); }
    /// Replaces the port discovery of the port list's drop-down (tests).
    void setPortDiscovery(PortDiscovery discover) { m_discover = std::move(discover); }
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

    /// The module address of commands and replies: "01".."32".
    QString address() const;

    quint8 CommandDone() const { return m_commandDone; }
    quint8 ScanDone() const { return m_scanDone; }
    quint8 CommandTimedOut() const { return m_commandWait.timedOut(); }
    quint8 ScanTimedOut() const { return m_scanWait.timedOut(); }
    int HeartbeatIndex() const { return m_heartbeatIndex; }
    bool pollRunning() const { return m_pollTimer.isActive(); }
    const QTimer& pollTimer() const { return m_pollTimer; }

private:
    enum class Origin { User, Poll };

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
    DeviceLink m_link;
    WaitControl m_waitControl;
    ReplyWait m_commandWait;
    ReplyWait m_scanWait;
    QTimer m_pollTimer; // Timer1
    ErrorBox m_errorBox;
    PortDiscovery m_discover;
    MonotonicClock m_clock;

    quint8 m_commandDone = 0;
    quint8 m_scanDone = 0;
    int m_heartbeatIndex = 0;

    bool m_connected = false;
    bool m_scanPending = false;
    /// A tick reached Timer1Timer while the poll's scan wait was pending.
    bool m_pollOverdue = false;
    qint64 m_lastPollAt = 0;
    bool m_errorBoxOpen = false;
    bool m_pollWriteFailureShown = false;
};

} // namespace telvora::selftest
