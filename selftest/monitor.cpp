#include "selftest/monitor.h"

#include "engine/backoff.h"
#include "port/netport.h"
#include "port/portlist.h"
#include "port/portnames.h"
#include "protocol/frame.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

namespace telvora::selftest {

namespace {

// Reply lengths the dispatcher acts on.
constexpr int kShortReply = 12;
constexpr int kAllLinesReply = 20;
constexpr int kBiosReply = module::biosReplyLength(kMonitorOpWidth);

} // namespace

Monitor::Monitor(std::unique_ptr<SerialPort> port, MonitorIntervals intervals, QObject* parent)
    : QObject(parent), m_intervals(intervals), m_link(std::move(port)),
      m_commandWait(m_waitControl, intervals.commandMs), m_scanWait(m_waitControl, intervals.scanMs)
{
    m_link.setDispatcher([this](const QString& text) { AnalysisPacket(text); });
    m_recorder.setProtocol(traffic::Protocol::Monitor);
    m_link.setRecorder(&m_recorder);
    for (ReplyWait* wait : {&m_commandWait, &m_scanWait})
        connect(wait, &ReplyWait::expired, &m_recorder, [this] { m_recorder.recordTimeout(); });
    connect(&m_link, &DeviceLink::lost, this, &Monitor::onLost);
    m_pollTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pollTimer, &QTimer::timeout, this, &Monitor::Timer1Timer);
    m_errorBox = [](const QString&) {};
    m_discover = [](PortList& list) { ports::discoverPorts(list, list.details); };
    // A gateway's presence is known only by connecting: the retry finds out.
    m_present = [](const QString& name) {
        return net::isNetworkPortName(name) || QFileInfo::exists(ports::devicePath(name));
    };
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(m_intervals.reconnectRetryMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &Monitor::tryReconnect);
    m_clock = [] {
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    };
}

Monitor::~Monitor()
{
    shutDown();
}

QString Monitor::address() const
{
    return IntToStr2(m_form.ComboID().itemIndex() + 1);
}

// ---- window events -------------------------------------------------------------

void Monitor::FormCreate()
{
    setAllLines(false, false, true);
    setHeartbeat(false, LedColour::Menu);
    m_form.ComboBaud().setItemIndex(-1);
    m_form.ComboID().setItemIndex(0);
    m_form.ComboID().setEnabled(true);
    blankDisplays();
    m_form.ClosePort().setEnabled(false);
    m_form.OpenPort().setEnabled(false);
    m_pollTimer.stop();
    m_commandWait.stop();
    m_form.SetAllOutput().setEnabled(false);
    m_form.ResetAllOutput().setEnabled(false);
    m_form.ComboPort().setEnabled(true);
    m_form.ComboBaud().setEnabled(true);
}

void Monitor::blankDisplays()
{
    for (Control* box : {&m_form.BiosNameDisplay(), &m_form.BiosVersionDisplay(), &m_form.StatusDisplay()}) {
        box->setEnabled(false);
        box->setText(QString());
    }
}

void Monitor::ComboPortDropDown()
{
    if (refreshPortControl(m_form.ComboPort(), m_discover))
        ComboPortChange(m_form.ComboPort().itemIndex());
}

void Monitor::ComboPortChange(int index)
{
    m_form.ComboPort().setItemIndex(index);
    if (m_form.ComboBaud().itemIndex() >= 0)
        m_form.OpenPort().setEnabled(true);
}

void Monitor::ComboBaudChange(int index, const QString& text)
{
    // A typed rate has no entry (-1) but is what Open uses.
    m_form.ComboBaud().setItemIndex(index);
    m_form.ComboBaud().setText(text);
    if (m_form.ComboPort().itemIndex() >= 0)
        m_form.OpenPort().setEnabled(true);
}

void Monitor::ComboIDChange(int index)
{
    m_form.ComboID().setItemIndex(index);
}

void Monitor::OpenPortClick()
{
    const HandlerNesting::Scope handler(m_handlers);
    // The user's own Open ends the wait for a lost device.
    m_lostPort.clear();
    m_retryTimer.stop();
    runOpenSequence(selectedPortName());
}

void Monitor::runOpenSequence(const QString& portName)
{
    m_form.ComboID().setEnabled(false);
    blankDisplays();
    const QString baudText = m_form.ComboBaud().text();
    bool isNumber = false;
    const int baud = baudText.toInt(&isNumber, 10);
    if (!isNumber) {
        showError(QStringLiteral("'%1' is not a valid integer value").arg(baudText));
        return;
    }
    const QScopedValueRollback<bool> opening(m_inOpenSequence, true);
    QString error;
    if (!m_link.open(portName, baud, &error)) {
        showError(error);
        return;
    }
    m_connected = true;
    m_recorder.resetHealth();
    m_pollWriteFailureShown = false;
    if (!m_reconnecting)
        emit portOpened(portName, baud, m_form.ComboID().itemIndex() + 1);
    m_form.ComboPort().setEnabled(false);
    m_form.ComboBaud().setEnabled(false);
    m_form.OpenPort().setEnabled(false);
    m_form.ClosePort().setEnabled(true);
    if (!ReadBIOSVersion() || !answered(WaitCommandExecute()))
        return;
    setAllLines(true, true, true);
    setHeartbeat(true, LedColour::Menu);
    // Each command goes out only when the one before was answered.
    if (!ReadSystemStatus() || !answered(WaitCommandExecute()))
        return;
    for (int port = 0; port < kPortCount; ++port) {
        if (!Read_Px_Direction(port) || !answered(WaitCommandExecute()))
            return;
    }
    if (!ReadBitOutput(kAllLines) || !answered(WaitCommandExecute()))
        return;
    m_form.SetAllOutput().setEnabled(true);
    m_form.ResetAllOutput().setEnabled(true);
    m_pollTimer.start(m_intervals.pollMs);
}

void Monitor::ClosePortClick()
{
    const HandlerNesting::Scope handler(m_handlers);
    m_lostPort.clear();
    m_retryTimer.stop();
    setAllLines(false, false, true);
    setHeartbeat(false, LedColour::Menu);
    // A wait pending now has lost its timer; end it here.
    m_pollTimer.stop();
    m_commandWait.stop();
    m_waitControl.abandonPending();
    m_link.close();
    m_connected = false;
    m_form.ComboID().setEnabled(true);
    blankDisplays();
    m_form.ClosePort().setEnabled(false);
    m_form.SetAllOutput().setEnabled(false);
    m_form.ResetAllOutput().setEnabled(false);
    m_form.ComboPort().setEnabled(true);
    m_form.ComboBaud().setEnabled(true);
    m_form.OpenPort().setEnabled(true);
}

void Monitor::Timer1Timer()
{
    const HandlerNesting::Scope handler(m_handlers);
    // Polls never nest: a tick that reaches us during a poll's scan wait is remembered.
    if (m_scanPending) {
        m_pollOverdue = true;
        return;
    }
    poll();
    // Qt does not deliver this timer's tick while this slot runs, so a tick that fell due
    // during the scan wait is lost: the next poll goes out as soon as this handler returns.
    // The period is then max(interval, round trip).
    if (m_pollTimer.isActive() && m_scanDone == 1 &&
        (m_pollOverdue || m_clock() - m_lastPollAt >= m_intervals.pollMs))
        m_pollTimer.start(0);
}

void Monitor::poll()
{
    m_pollOverdue = false;
    m_lastPollAt = m_clock();
    // The period runs from this poll (after an overdue one the timer was set to fire at once).
    if (m_pollTimer.isActive())
        m_pollTimer.start(m_intervals.pollMs);
    if (++m_heartbeatIndex > kHeartbeatCount)
        m_heartbeatIndex = 1;
    for (int n = 1; n <= kHeartbeatCount; ++n)
        m_form.heartbeat(n).setColour(LedColour::Red);
    m_scanDone = 0;
    if (!ReadBitInput(kAllLines))
        return;
    WaitAutoScanExecute();
}

void Monitor::outClick(int line)
{
    const HandlerNesting::Scope handler(m_handlers);
    if (line < 1 || line > kLineCount || !m_form.panel().isOutput(line))
        return;
    m_pollTimer.stop();
    LinePanel& panel = m_form.panel();
    panel.setOutputLow(line, panel.OutputLow(line) ? 0 : 1);
    const bool sent = panel.OutputLow(line) == 1 ? ResetBit(line) : SetBit(line);
    if (sent)
        WaitCommandExecute();
}

void Monitor::SetAllOutputClick()
{
    const HandlerNesting::Scope handler(m_handlers);
    m_pollTimer.stop();
    if (SetBit(kAllLines))
        WaitCommandExecute();
}

void Monitor::ResetAllOutputClick()
{
    const HandlerNesting::Scope handler(m_handlers);
    m_pollTimer.stop();
    if (ResetBit(kAllLines))
        WaitCommandExecute();
}

void Monitor::shutDown()
{
    m_lostPort.clear();
    m_retryTimer.stop();
    m_pollTimer.stop();
    m_commandWait.stop();
    m_scanWait.stop();
    m_waitControl.shutDown();
    m_link.close();
    m_connected = false;
}

// ---- command builders -----------------------------------------------------------

bool Monitor::sendCommand(const QString& operation, const QString& parameter, const QString& value,
                          Origin origin)
{
    m_commandDone = 0;
    const QString frame = BuildCommandFrame(address(), operation, parameter, value);
    QString error;
    if (m_link.SendFrame(frame, &error)) {
        m_pollWriteFailureShown = false;
        return true;
    }
    // A poll repeats every tick: report its failure once until a write works again.
    if (origin == Origin::Poll) {
        if (m_pollWriteFailureShown)
            return false;
        m_pollWriteFailureShown = true;
    }
    showError(error);
    return false;
}

bool Monitor::ReadBIOSVersion()
{
    return sendCommand(QString::number(module::kOpBios), QStringLiteral("00"), QStringLiteral("00"));
}

bool Monitor::ReadSystemStatus()
{
    return sendCommand(QString::number(module::kOpStatus), QStringLiteral("00"), QStringLiteral("00"));
}

bool Monitor::ReadBitInput(int line)
{
    return sendCommand(QString::number(module::kOpReadInput), IntToStr2(line), QStringLiteral("00"), Origin::Poll);
}

bool Monitor::ReadBitOutput(int line)
{
    return sendCommand(QString::number(module::kOpReadOutput), IntToStr2(line), QStringLiteral("00"));
}

bool Monitor::SetBit(int line)
{
    return sendCommand(QString::number(module::kOpWriteOutput), IntToStr2(line), QStringLiteral("01"));
}

bool Monitor::ResetBit(int line)
{
    return sendCommand(QString::number(module::kOpWriteOutput), IntToStr2(line), QStringLiteral("00"));
}

bool Monitor::Read_Px_Direction(int portIndex)
{
    const int operation = module::port(portIndex).directionOperation;
    return sendCommand(QString::number(operation), QStringLiteral("00"), QStringLiteral("00"));
}

// ---- reply dispatch -------------------------------------------------------------

void Monitor::AnalysisPacket(const QString& text)
{
    if (!isMonitorReply(text, address()))
        return;
    m_commandDone = 1;
    m_lastReply = text;
    if (m_heartbeatIndex >= 1 && m_heartbeatIndex <= kHeartbeatCount)
        m_form.heartbeat(m_heartbeatIndex).setColour(LedColour::Lime);
    const ReplyFields fields = SplitReplyFrame(text, kMonitorOpWidth);
    if (text.size() == kBiosReply && fields.operation == QLatin1String("0")) {
        const module::BiosFields bios = module::biosFields(text, kMonitorOpWidth);
        m_form.BiosNameDisplay().setText(bios.name);
        m_form.BiosVersionDisplay().setText(bios.version);
        return;
    }
    if (text.size() != kShortReply && text.size() != kAllLinesReply)
        return;
    // A non-decimal operation is dropped here, as are non-decimal level fields below.
    const std::optional<int> code = decimalField(fields.operation);
    if (!code)
        return;
    const QString& p = fields.parameter;
    const QString& v = fields.value;
    LinePanel& panel = m_form.panel();
    switch (*code) {
    case module::kOpStatus:
        if (text.size() != kShortReply)
            break;
        if (const std::optional<QString> status = module::statusText(v))
            m_form.StatusDisplay().setText(*status);
        break;
    case module::kOpReadInput:
        if (panel.DisplayInputLED(p, v))
            m_scanDone = 1;
        break;
    case module::kOpReadOutput:
    case module::kOpWriteOutput:
        panel.DisplayOutputLED(p, v);
        break;
    default:
        if (const std::optional<int> port = module::portOfDirectionOperation(*code);
            port && text.size() == kShortReply)
            panel.Display_Px_Direction(*port, v);
        break;
    }
}

int Monitor::lineLevel(int line) const
{
    return m_form.panel().line(line).colour == LedColour::Menu ? 1 : 0;
}

// ---- waits ----------------------------------------------------------------------

ReplyWait::Outcome Monitor::WaitCommandExecute()
{
    m_commandWait.setInterval(m_intervals.commandMs);
    const ReplyWait::Outcome outcome = m_commandWait.run(m_commandDone, [this] { showTimeOutTexts(); });
    // A reply restarts the input poll.
    if (outcome == ReplyWait::Outcome::Done)
        m_pollTimer.start(m_intervals.pollMs);
    return outcome;
}

ReplyWait::Outcome Monitor::WaitAutoScanExecute()
{
    m_scanWait.setInterval(m_intervals.scanMs);
    const QScopedValueRollback<bool> pending(m_scanPending, true);
    return m_scanWait.run(m_scanDone);
}

bool Monitor::answered(ReplyWait::Outcome outcome) const
{
    // Close or loss of the port during the wait ends the sequence whatever the flag says.
    return outcome != ReplyWait::Outcome::Abandoned && m_commandDone == 1 && m_connected;
}

void Monitor::showTimeOutTexts()
{
    m_form.StatusDisplay().setText(module::kTimeOut);
    m_form.BiosNameDisplay().setText(module::kUnknown);
    m_form.BiosVersionDisplay().setText(module::kUnknown);
    for (int n = 1; n <= kHeartbeatCount; ++n)
        m_form.heartbeat(n).setColour(LedColour::Menu);
}

// ---- helpers --------------------------------------------------------------------

void Monitor::setHeartbeat(bool enabled, LedColour colour)
{
    for (int n = 1; n <= kHeartbeatCount; ++n) {
        m_form.heartbeat(n).setEnabled(enabled);
        m_form.heartbeat(n).setColour(colour);
    }
}

void Monitor::setAllLines(bool buttonsEnabled, bool ledsEnabled, bool setLedsMenu)
{
    LinePanel& panel = m_form.panel();
    for (int k = 1; k <= kLineCount; ++k) {
        panel.setOutput(k, buttonsEnabled);
        panel.setLedEnabled(k, ledsEnabled);
        if (setLedsMenu)
            panel.setColour(k, LedColour::Menu);
    }
}

void Monitor::showError(const QString& text)
{
    // Error boxes are modal and ticks run inside them: never stack a second one. A reconnect
    // attempt that fails shows nothing: the lost box has told the user already.
    if (m_errorBoxOpen || m_reconnecting)
        return;
    const QScopedValueRollback<bool> open(m_errorBoxOpen, true);
    m_errorBox(text);
}

void Monitor::onLost(const QString& text)
{
    if (!m_connected)
        return;
    // The port is closed already: stop polling it and end every wait on it. The window
    // stays as it is with Close enabled; nothing can be switched until a new Open.
    m_connected = false;
    m_pollTimer.stop();
    m_commandWait.stop();
    m_scanWait.stop();
    m_waitControl.abandonPending();
    // The levels are no longer known: the LEDs go dark as before an Open, not frozen lit.
    setAllLines(false, false, true);
    setHeartbeat(false, LedColour::Menu);
    m_form.SetAllOutput().setEnabled(false);
    m_form.ResetAllOutput().setEnabled(false);
    // A reconnect attempt that did not get through is no new loss: no box, the next try follows.
    if (m_reconnecting)
        return;
    m_lostPort = m_link.portName();
    m_lastReconnected.clear();
    m_failedAttempts = 0;
    // No device watcher sees a gateway come back: the retry timer asks it.
    if (net::isNetworkPortName(m_lostPort) && reconnectWanted())
        m_retryTimer.start(m_intervals.reconnectRetryMs);
    // A box that is open already stays the only one.
    if (m_errorBoxOpen)
        return;
    // The box is modal: shown from inside the poll's slot it would keep Timer1 from ticking
    // while it is open, so polling after a reconnect would wait for the user. It comes up
    // from the event loop once every handler has returned.
    // A gateway that cannot be reached is lost during its open sequence: nothing polls yet,
    // so the box comes up as the user's Open returns, as a device's open failure would.
    if (m_inOpenSequence && net::isNetworkPortName(m_lostPort)) {
        m_handlers.whenIdle([this, text] { showLostBox(text); });
        return;
    }
    m_handlers.whenIdle([this, text] { QTimer::singleShot(0, this, [this, text] { showLostBox(text); }); });
}

void Monitor::showLostBox(const QString& text)
{
    if (m_waitControl.isShutDown())
        return;
    QString shown = text;
    if (m_connected && m_lostPort.isEmpty() && m_link.portName() == m_lastReconnected)
        shown += QLatin1Char('\n') + backText(m_lastReconnected);
    const QScopedValueRollback<bool> open(m_lostBoxOpen, true);
    showError(shown);
}

// ---- reconnect --------------------------------------------------------------------

QString Monitor::backText(const QString& portName)
{
    return tr("%1 is back; polling again.").arg(portName);
}

void Monitor::setAutoReconnect(bool on)
{
    m_autoReconnect = on;
    if (on)
        tryReconnect();
    else
        m_retryTimer.stop();
}

bool Monitor::reconnectWanted() const
{
    return m_autoReconnect && !m_lostPort.isEmpty() && !m_waitControl.isShutDown();
}

void Monitor::devicesChanged()
{
    m_entriesStale = true;
    tryReconnect();
}

void Monitor::tryReconnect()
{
    if (!reconnectWanted() || m_reconnecting)
        return;
    m_retryTimer.stop();
    // Never inside another handler's wait: try again shortly.
    if (!m_handlers.idle()) {
        m_retryTimer.start(m_intervals.reconnectRetryMs);
        return;
    }
    const QString port = m_lostPort;
    if (!m_present(port))
        return; // the next change of the devices tells when it is back
    // Show the port's entry as it is now (a USB adapter may come back under another node).
    // Discovery probes every port, so only after a change, not on each retry.
    if (std::exchange(m_entriesStale, false)) {
        refreshPortControl(m_form.ComboPort(), m_discover);
        if (const int entry = portEntry(m_form.ComboPort(), port, false); entry >= 0)
            m_form.ComboPort().setItemIndex(entry);
    }

    const HandlerNesting::Scope handler(m_handlers);
    {
        const QScopedValueRollback<bool> attempt(m_reconnecting, true);
        runOpenSequence(port);
    }
    if (m_connected && m_pollTimer.isActive()) {
        m_lostPort.clear();
        m_lastReconnected = port;
        emit reconnected(port);
        if (m_lostBoxOpen)
            emit errorBoxNote(backText(port));
        return;
    }
    // Busy, not yet permitted, or the module is silent. Close during the attempt cancels.
    if (!reconnectWanted())
        return;
    m_pollTimer.stop();
    m_commandWait.stop();
    m_link.close();
    m_connected = false;
    // A gateway that is down is asked less and less often; a local device stays at the first pace.
    ++m_failedAttempts;
    const int delay = net::isNetworkPortName(port)
                          ? backOffMs(m_intervals.reconnectRetryMs, m_intervals.reconnectMaxMs, m_failedAttempts)
                          : m_intervals.reconnectRetryMs;
    m_retryTimer.start(delay);
}

// ---- start choices ----------------------------------------------------------------

bool Monitor::selectPort(const QString& name, bool listIfAbsent)
{
    const int entry = portEntry(m_form.ComboPort(), name, listIfAbsent);
    if (entry < 0)
        return false;
    ComboPortChange(entry);
    return true;
}

void Monitor::selectBitRate(qint32 rate)
{
    const QString text = QString::number(rate);
    ComboBaudChange(static_cast<int>(m_form.ComboBaud().items().indexOf(text)), text);
}

void Monitor::selectAddress(int address)
{
    ComboIDChange(address - module::kFirstAddress);
}

QString Monitor::selectedPortName() const
{
    return ports::portNameOf(m_form.ComboPort().itemText());
}

} // namespace telvora::selftest
