/*
 * Builds the control set that stands for the monitor window and keeps its line controls in step
 * with the line panel. The constructor makes each control under its object name, fills in the
 * fixed texts and choices, and then registers a callback with the panel. After that a changed line
 * record comes back through showLine, which copies it to that line's LED and button.
 */
#include "selftest/form.h"

#include "protocol/frame.h"

namespace telvora::selftest {

QString ledName(int line)
{
    return QStringLiteral("led") + IntToStr2(line);
}

QString outName(int line)
{
    return QStringLiteral("out") + IntToStr2(line);
}

QString heartbeatName(int n)
{
    return QStringLiteral("LEDStatus%1").arg(n);
}

MonitorForm::MonitorForm(QObject* parent)
    : ControlSet(parent),
      m_comboPort(make(QStringLiteral("ComboPort"))),
      m_comboBaud(make(QStringLiteral("ComboBaud"))),
      m_comboId(make(QStringLiteral("ComboID"))),
      m_openPort(make(QStringLiteral("OpenPort"))),
      m_closePort(make(QStringLiteral("ClosePort"))),
      m_biosName(make(QStringLiteral("BiosNameDisplay"))),
      m_biosVersion(make(QStringLiteral("BiosVersionDisplay"))),
      m_status(make(QStringLiteral("StatusDisplay"))),
      m_setAll(make(QStringLiteral("SetAllOutput"))),
      m_resetAll(make(QStringLiteral("ResetAllOutput")))
{
    m_comboBaud.setItems(module::bitRateTexts());
    QStringList ids;
    for (int id = module::kFirstAddress; id <= module::kLastAddress; ++id)
        ids << IntToStr2(id);
    m_comboId.setItems(ids);
    m_openPort.setText(QStringLiteral("Open"));
    m_closePort.setText(QStringLiteral("Close"));
    m_setAll.setText(QStringLiteral("SET ALL"));
    m_resetAll.setText(QStringLiteral("RESET ALL"));
    for (int k = 1; k <= kLineCount; ++k) {
        m_leds.at(static_cast<size_t>(k - 1)) = &make(ledName(k));
        Control& out = make(outName(k));
        out.setText(IntToStr2(k));
        m_outs.at(static_cast<size_t>(k - 1)) = &out;
        // The panel reports only changes and the callback is not set yet, so the starting record
        // has to be copied here.
        showLine(k);
    }
    for (int n = 1; n <= kHeartbeatCount; ++n)
        m_heartbeats.at(static_cast<size_t>(n - 1)) = &make(heartbeatName(n));
    m_panel.setOnChanged([this](int line) { showLine(line); });
}

void MonitorForm::showLine(int line)
{
    const LineRecord& record = m_panel.line(line);
    Control& led = *m_leds.at(static_cast<size_t>(line - 1));
    led.setEnabled(record.ledEnabled);
    led.setColour(record.colour);
    m_outs.at(static_cast<size_t>(line - 1))->setEnabled(record.output);
}

} // namespace telvora::selftest
