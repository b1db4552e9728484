#pragma once

#include "linepanel.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace telvora::selftest {

/// What the window shows of one control.
struct ControlState {
    bool enabled = true;
    QString text;                        ///< edit boxes, combo boxes
    LedColour colour = LedColour::Black; ///< LEDs
    int index = -1;                      ///< combo boxes: selected entry, -1 for none
};

constexpr int kHeartbeatCount = 10;

/// Object names of the controls, as the window and the tests know them.
QString ledName(int line);    ///< "led07"
QString outName(int line);    ///< "out07"
QString heartbeatName(int n); ///< "LEDStatus3"

/// The window's controls without widgets: enabled state, text and colour of each
/// named control. The line controls (`ledNN`, `outNN`) are the line panel's records.
class FormState final : public QObject {
    Q_OBJECT
public:
    explicit FormState(QObject* parent = nullptr);

    LinePanel& panel() { return m_panel; }
    const LinePanel& panel() const { return m_panel; }

    /// Every control name the form knows, line controls included.
    QStringList names() const;
    ControlState state(const QString& name) const;

    bool enabled(const QString& name) const { return state(name).enabled; }
    QString text(const QString& name) const { return state(name).text; }
    LedColour colour(const QString& name) const { return state(name).colour; }
    int index(const QString& name) const { return state(name).index; }

    void setEnabled(const QString& name, bool enabled);
    void setText(const QString& name, const QString& text);
    void setColour(const QString& name, LedColour colour);
    void setIndex(const QString& name, int index);

signals:
    void changed(const QString& name);

private:
    ControlState& plain(const QString& name);

    /// Sets one field of a plain control; a change is announced only when the value differs.
    template <typename T, typename V>
    void assign(const QString& name, T ControlState::*field, const V& value)
    {
        ControlState& s = plain(name);
        if (s.*field == value)
            return;
        s.*field = value;
        emit changed(name);
    }

    LinePanel m_panel;
    QHash<QString, ControlState> m_controls;
};

} // namespace telvora::selftest
