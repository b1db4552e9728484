/*
 * Holds the state of the window's controls by name, with two kinds of storage behind one
 * interface. Names such as "led07" and "out07" are worked out from the line panel's records, while
 * the other controls have entries in a hash that the constructor fills. Setters follow the same
 * split, and both ways end in the changed signal when a value differs.
 */
#include "formstate.h"

#include "frame.h"

namespace telvora::selftest {

namespace {

// Line controls are named by prefix and two-digit line number.
int lineOf(const QString& name, QLatin1String prefix)
{
    // "led07" has the three letters of its prefix and two digits, so it gives 7. 0 means "not a
    // line control", which lets callers test the result directly in an if.
    if (name.size() != prefix.size() + 2 || !name.startsWith(prefix))
        return 0;
    const std::optional<int> n = DecimalField(name.mid(prefix.size()));
    return n && *n >= 1 && *n <= kLineCount ? *n : 0;
}

const QLatin1String kLedPrefix("led");
const QLatin1String kOutPrefix("out");

const char* const kPlainControls[] = {
    "ComboPort",       "ComboBaud",          "ComboID",       "OpenPort",     "ClosePort",
    "BiosNameDisplay", "BiosVersionDisplay", "StatusDisplay", "SetAllOutput", "ResetAllOutput",
};

} // namespace

QString ledName(int line)
{
    return kLedPrefix + IntToStr2(line);
}

QString outName(int line)
{
    return kOutPrefix + IntToStr2(line);
}

QString heartbeatName(int n)
{
    return QStringLiteral("LEDStatus%1").arg(n);
}

FormState::FormState(QObject* parent) : QObject(parent)
{
    for (const char* name : kPlainControls)
        m_controls.insert(QLatin1String(name), ControlState{});
    for (int n = 1; n <= kHeartbeatCount; ++n)
        m_controls.insert(heartbeatName(n), ControlState{});
    m_panel.setOnChanged([this](int line) {
        emit changed(ledName(line));
        emit changed(outName(line));
    });
}

QStringList FormState::names() const
{
    QStringList out = m_controls.keys();
    for (int k = 1; k <= kLineCount; ++k)
        out << ledName(k) << outName(k);
    // A QHash returns its keys in no fixed order; sorting makes the list the same every time.
    out.sort();
    return out;
}

ControlState FormState::state(const QString& name) const
{
    if (const int k = lineOf(name, kLedPrefix)) {
        ControlState s;
        s.enabled = m_panel.line(k).ledEnabled;
        s.colour = m_panel.line(k).colour;
        return s;
    }
    if (const int k = lineOf(name, kOutPrefix)) {
        ControlState s;
        s.enabled = m_panel.isOutput(k);
        s.text = IntToStr2(k);
        return s;
    }
    const auto it = m_controls.constFind(name);
    // The assertion stops a debug build on an unknown name; where assertions are off, the default
    // state is returned.
    Q_ASSERT_X(it != m_controls.constEnd(), "FormState", qPrintable(name));
    return it == m_controls.constEnd() ? ControlState{} : *it;
}

// The name has to be one the constructor inserted; line controls are not in the hash.
ControlState& FormState::plain(const QString& name)
{
    const auto it = m_controls.find(name);
    Q_ASSERT_X(it != m_controls.end(), "FormState", qPrintable(name));
    return *it;
}

void FormState::setEnabled(const QString& name, bool enabled)
{
    if (const int k = lineOf(name, kLedPrefix))
        return m_panel.setLedEnabled(k, enabled);
    // Enabling an "out" control makes its line an output in the panel, so the matching LED's
    // colouring rule changes with it.
    if (const int k = lineOf(name, kOutPrefix))
        return m_panel.setOutput(k, enabled);
    assign(name, &ControlState::enabled, enabled);
}

void FormState::setText(const QString& name, const QString& text)
{
    assign(name, &ControlState::text, text);
}

void FormState::setColour(const QString& name, LedColour colour)
{
    if (const int k = lineOf(name, kLedPrefix))
        return m_panel.setColour(k, colour);
    assign(name, &ControlState::colour, colour);
}

void FormState::setIndex(const QString& name, int index)
{
    assign(name, &ControlState::index, index);
}

} // namespace telvora::selftest
