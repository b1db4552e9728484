#include "monitor.h"

#include "frame.h"

namespace telvora::selftest {

namespace {

const QString kBiosName = QStringLiteral("BiosNameDisplay");
const QString kBiosVersion = QStringLiteral("BiosVersionDisplay");
const QString kStatus = QStringLiteral("StatusDisplay");
const QString kComboPort = QStringLiteral("ComboPort");
const QString kComboBaud = QStringLiteral("ComboBaud");
const QString kComboId = QStringLiteral("ComboID");
const QString kOpenPort = QStringLiteral("OpenPort");
const QString kClosePort = QStringLiteral("ClosePort");
const QString kSetAll = QStringLiteral("SetAllOutput");
const QString kResetAll = QStringLiteral("ResetAllOutput");

// Reply lengths the dispatcher acts on.
constexpr int kShortReply = 12;
constexpr int kAllLinesReply = 20;
constexpr int kBiosReply = 29;

} // namespace

Monitor::Monitor(std::unique_ptr<SerialPort> port, MonitorIntervals intervals, QObject* parent)
    : QObject(parent), m_intervals(intervals), m_link(std::move(port)),
      m_commandWait(m_waitControl, intervals.commandMs), m_scanWait(m_waitControl, intervals.scanMs)
{
    m_link.setDispatcher([this](const QString& text) { AnalysisPacket(text); });
    connect(&m_link, &DeviceLink::lost, this, &Monitor::onLost);
    m_timer1.setTimerType(Qt::PreciseTimer);
    connect(&m_timer1, &QTimer::timeout, this, &Monitor::Timer1Timer);
    m_errorBox = [](const QString&) {};
}

Monitor::~Monitor()
{
    shutDown();
}

QString Monitor::address() const
{
    return IntToStr2(m_form.index(kComboId) + 1);
}

// ---- window events -------------------------------------------------------------

void Monitor::FormCreate()
{
    setAllLines(false, false, true);
    setHeartbeat(false, LedColour::Menu);
    m_form.setIndex(kComboBaud, -1);
    m_form.setIndex(kComboId, 0);
    m_form.setEnabled(kComboId, true);
    for (const QString& box : {kBiosName, kBiosVersion, kStatus}) {
        m_form.setEnabled(box, false);
        m_form.setText(box, QString());
    }
    m_form.setEnabled(kClosePort, false);
    m_form.setEnabled(kOpenPort, false);
    m_timer1.stop();
    m_commandWait.stop();
    m_form.setEnabled(kSetAll, false);
    m_form.setEnabled(kResetAll, false);
    m_form.setEnabled(kComboPort, true);
    m_form.setEnabled(kComboBaud, true);
}

void Monitor::ComboPortChange(int index, const QString& text)
{
    m_form.setIndex(kComboPort, index);
    m_form.setText(kComboPort, text);
    if (m_form.index(kComboBaud) >= 0)
        m_form.setEnabled(kOpenPort, true);
}

void Monitor::ComboBaudChange(int index, const QString& text)
{
    m_form.setIndex(kComboBaud, index);
    m_form.setText(kComboBaud, text);
    if (m_form.index(kComboPort) >= 0)
        m_form.setEnabled(kOpenPort, true);
}

void Monitor::ComboIDChange(int index)
{
    m_form.setIndex(kComboId, index);
}

void Monitor::OpenPortClick()
{
    m_form.setEnabled(kComboId, false);
    for (const QString& box : {kBiosName, kBiosVersion, kStatus}) {
        m_form.setEnabled(box, false);
        m_form.setText(box, QString());
    }
    const QString baudText = m_form.text(kComboBaud);
    bool isNumber = false;
    const int baud = baudText.toInt(&isNumber, 10);
    if (!isNumber) {
        showError(QStringLiteral("'%1' is not a valid integer value").arg(baudText));
        return;
    }
    QString error;
    if (!m_link.open(m_form.text(kComboPort), baud, &error)) {
        showError(error);
        return;
    }
    m_connected = true;
    m_pollWriteFailureShown = false;
    m_form.setEnabled(kComboPort, false);
    m_form.setEnabled(kComboBaud, false);
    m_form.setEnabled(kOpenPort, false);
    m_form.setEnabled(kClosePort, true);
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
    m_form.setEnabled(kSetAll, true);
    m_form.setEnabled(kResetAll, true);
    m_timer1.start(m_intervals.pollMs);
}

void Monitor::ClosePortClick()
{
    setAllLines(false, false, true);
    setHeartbeat(false, LedColour::Menu);
    // A wait pending now has lost its timer; end it here.
    m_timer1.stop();
    m_commandWait.stop();
    m_waitControl.abandonPending();
    m_link.close();
    m_connected = false;
    m_form.setEnabled(kComboId, true);
    for (const QString& box : {kBiosName, kBiosVersion, kStatus}) {
        m_form.setEnabled(box, false);
        m_form.setText(box, QString());
    }
    m_form.setEnabled(kClosePort, false);
    m_form.setEnabled(kSetAll, false);
    m_form.setEnabled(kResetAll, false);
    m_form.setEnabled(kComboPort, true);
    m_form.setEnabled(kComboBaud, true);
    m_form.setEnabled(kOpenPort, true);
}

void Monitor::Timer1Timer()
{
    // A tick that falls due while a poll awaits its reply runs once that reply is in,
    // so polls never nest and keep pace with a module slower than the tick.
    if (m_scanPending) {
        m_pollDeferred = true;
        return;
    }
    m_pollDeferred = false;
    poll();
    while (m_pollDeferred && m_timer1.isActive() && m_scanDone == 1) {
        m_pollDeferred = false;
        poll();
    }
    m_pollDeferred = false;
}

void Monitor::poll()
{
    if (++m_heartbeatIndex > kHeartbeatCount)
        m_heartbeatIndex = 1;
    for (int n = 1; n <= kHeartbeatCount; ++n)
        m_form.setColour(heartbeatName(n), LedColour::Red);
    m_scanDone = 0;
    if (!ReadBitInput(kAllLines))
        return;
    WaitAutoScanExecute();
}

void Monitor::outClick(int line)
{
    if (line < 1 || line > kLineCount || !m_form.panel().isOutput(line))
        return;
    m_timer1.stop();
    LinePanel& panel = m_form.panel();
    panel.setOutputLow(line, panel.OutputLow(line) ? 0 : 1);
    const bool sent = panel.OutputLow(line) == 1 ? ResetBit(line) : SetBit(line);
    if (sent)
        WaitCommandExecute();
}

void Monitor::SetAllOutputClick()
{
    m_timer1.stop();
    if (SetBit(kAllLines))
        WaitCommandExecute();
}

void Monitor::ResetAllOutputClick()
{
    m_timer1.stop();
    if (ResetBit(kAllLines))
        WaitCommandExecute();
}

void Monitor::shutDown()
{
    m_timer1.stop();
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
    return sendCommand(QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("00"));
}

bool Monitor::ReadSystemStatus()
{
    return sendCommand(QStringLiteral("1"), QStringLiteral("00"), QStringLiteral("00"));
}

bool Monitor::ReadBitInput(int line)
{
    return sendCommand(QStringLiteral("2"), IntToStr2(line), QStringLiteral("00"), Origin::Poll);
}

bool Monitor::ReadBitOutput(int line)
{
    return sendCommand(QStringLiteral("3"), IntToStr2(line), QStringLiteral("00"));
}

bool Monitor::SetBit(int line)
{
    return sendCommand(QStringLiteral("4"), IntToStr2(line), QStringLiteral("01"));
}

bool Monitor::ResetBit(int line)
{
    return sendCommand(QStringLiteral("4"), IntToStr2(line), QStringLiteral("00"));
}

bool Monitor::Read_Px_Direction(int portIndex)
{
    const int operation = kPorts.at(static_cast<size_t>(portIndex)).directionOperation;
    return sendCommand(QString::number(operation), QStringLiteral("00"), QStringLiteral("00"));
}

// ---- reply dispatch -------------------------------------------------------------

void Monitor::AnalysisPacket(const QString& text)
{
    if (!IsMonitorReply(text, address()))
        return;
    m_commandDone = 1;
    if (m_heartbeatIndex >= 1 && m_heartbeatIndex <= kHeartbeatCount)
        m_form.setColour(heartbeatName(m_heartbeatIndex), LedColour::Lime);
    const ReplyFields fields = SplitReplyFrame(text, kMonitorOpWidth);
    if (text.size() == kBiosReply && fields.Operation == QLatin1String("0")) {
        m_form.setText(kBiosName, text.mid(10, 13));
        m_form.setText(kBiosVersion, text.mid(24, 5));
        return;
    }
    if (text.size() != kShortReply && text.size() != kAllLinesReply)
        return;
    // A non-decimal operation is dropped here, as are non-decimal level fields below.
    const std::optional<int> code = DecimalField(fields.Operation);
    if (!code)
        return;
    const QString& p = fields.Parameter;
    const QString& v = fields.Value;
    LinePanel& panel = m_form.panel();
    switch (*code) {
    case 1:
        if (text.size() != kShortReply)
            break;
        if (v == QLatin1String("00"))
            m_form.setText(kStatus, QStringLiteral("Ready"));
        else if (v == QLatin1String("01"))
            m_form.setText(kStatus, QStringLiteral("Error"));
        break;
    case 2:
        if (panel.DisplayInputLED(p, v))
            m_scanDone = 1;
        break;
    case 3:
    case 4:
        panel.DisplayOutputLED(p, v);
        break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        if (text.size() == kShortReply)
            panel.DisplayDirection(*code - kPorts.front().directionOperation, v);
        break;
    default:
        break;
    }
}

// ---- waits ----------------------------------------------------------------------

ReplyWait::Outcome Monitor::WaitCommandExecute()
{
    m_commandWait.setInterval(m_intervals.commandMs);
    const ReplyWait::Outcome outcome = m_commandWait.run(m_commandDone, [this] { showTimeOutTexts(); });
    // A reply restarts the input poll.
    if (outcome == ReplyWait::Outcome::Done)
        m_timer1.start(m_intervals.pollMs);
    return outcome;
}

ReplyWait::Outcome Monitor::WaitAutoScanExecute()
{
    m_scanWait.setInterval(m_intervals.scanMs);
    m_scanPending = true;
    const ReplyWait::Outcome outcome = m_scanWait.run(m_scanDone);
    m_scanPending = false;
    return outcome;
}

bool Monitor::answered(ReplyWait::Outcome outcome) const
{
    // Close or loss of the port during the wait ends the sequence whatever the flag says.
    return outcome != ReplyWait::Outcome::Abandoned && m_commandDone == 1 && m_connected;
}

void Monitor::showTimeOutTexts()
{
    m_form.setText(kStatus, QStringLiteral("Time-Out"));
    m_form.setText(kBiosName, QStringLiteral("Unknown"));
    m_form.setText(kBiosVersion, QStringLiteral("Unknown"));
    for (int n = 1; n <= kHeartbeatCount; ++n)
        m_form.setColour(heartbeatName(n), LedColour::Menu);
}

// ---- helpers --------------------------------------------------------------------

void Monitor::setHeartbeat(bool enabled, LedColour colour)
{
    for (int n = 1; n <= kHeartbeatCount; ++n) {
        m_form.setEnabled(heartbeatName(n), enabled);
        m_form.setColour(heartbeatName(n), colour);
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
    // Error boxes are modal and ticks run inside them: never stack a second one.
    if (m_errorBoxOpen)
        return;
    m_errorBoxOpen = true;
    m_errorBox(text);
    m_errorBoxOpen = false;
}

void Monitor::onLost(const QString& error)
{
    if (!m_connected)
        return;
    // The port is closed already: stop polling it and end every wait on it. The window
    // stays as it is with Close enabled; nothing can be switched until a new Open.
    m_connected = false;
    m_timer1.stop();
    m_commandWait.stop();
    m_scanWait.stop();
    m_waitControl.abandonPending();
    for (int k = 1; k <= kLineCount; ++k)
        m_form.panel().setOutput(k, false);
    m_form.setEnabled(kSetAll, false);
    m_form.setEnabled(kResetAll, false);
    // The system's text alone is often stale after a hang-up; name the port that went away.
    showError(QStringLiteral("Connection to %1 lost: %2").arg(m_form.text(kComboPort), error));
}

} // namespace telvora::selftest
