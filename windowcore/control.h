#pragma once

#include "port/portlist.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace telvora {

/// What an LED shows. Menu is the unlit desktop background; Black is the colour the
/// controls are laid out with before the window first sets them.
enum class LedColour { Menu, Lime, Red, Black };

/// The state of one named control of a window, without a widget: enabled, text (an edit
/// box's text, a button's caption, an editable list's typed text), for drop-down lists the
/// items and the item index, and for LEDs the colour. Like the toolkit, writing a value equal
/// to the current one is no change and raises nothing.
class Control final : public QObject {
    Q_OBJECT
public:
    explicit Control(const QString& name, QObject* parent = nullptr) : QObject(parent)
    {
        setObjectName(name);
    }

    QString name() const { return objectName(); }

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on)
    {
        if (on == m_enabled)
            return;
        m_enabled = on;
        emit enabledChanged();
    }

    const QString& text() const { return m_text; }
    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        emit textChanged();
    }

    const QStringList& items() const { return m_items; }
    /// The details of each item (a port's device, maker, driver), parallel to items(); an item
    /// without details has an empty text.
    const QStringList& itemDetails() const { return m_itemDetails; }
    void setItems(const QStringList& items, QStringList details = {})
    {
        details.resize(items.size());
        if (items == m_items && details == m_itemDetails)
            return;
        m_items = items;
        m_itemDetails = details;
        emit itemsChanged();
        if (m_itemIndex >= m_items.size()) {
            m_itemIndex = -1;
            emit itemIndexChanged();
        }
    }

    /// -1 = nothing selected.
    int itemIndex() const { return m_itemIndex; }
    void setItemIndex(int index)
    {
        if (index < -1 || index >= m_items.size())
            index = -1;
        if (index == m_itemIndex)
            return;
        m_itemIndex = index;
        emit itemIndexChanged();
    }
    /// The text of the selected item, empty when none is selected.
    QString itemText() const { return m_itemIndex >= 0 ? m_items.at(m_itemIndex) : QString(); }
    /// The details of the selected item, empty when none is selected.
    QString selectedDetails() const { return m_itemIndex >= 0 ? m_itemDetails.at(m_itemIndex) : QString(); }

    LedColour colour() const { return m_colour; }
    void setColour(LedColour colour)
    {
        if (colour == m_colour)
            return;
        m_colour = colour;
        emit colourChanged();
    }

signals:
    void enabledChanged();
    void textChanged();
    void itemsChanged();
    void itemIndexChanged();
    void colourChanged();

private:
    bool m_enabled = true;
    QString m_text;
    QStringList m_items;
    QStringList m_itemDetails;
    int m_itemIndex = -1;
    LedColour m_colour = LedColour::Black;
};

/// A window's controls by name. An unknown name finds nothing; it never reaches a control.
class ControlSet : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Creates the control; a name may be made once.
    Control& make(const QString& name)
    {
        Q_ASSERT(!m_controls.contains(name));
        auto* control = new Control(name, this);
        m_controls.insert(name, control);
        return *control;
    }
    Control* find(const QString& name) const { return m_controls.value(name, nullptr); }
    QStringList names() const
    {
        QStringList out = m_controls.keys();
        out.sort();
        return out;
    }

private:
    QHash<QString, Control*> m_controls;
};


/// Finds the ports to offer; edits the current list in place.
using PortDiscovery = std::function<void(PortList& list)>;

/// The drop-down of a port list: refreshes its items through `discover` and keeps the selected
/// entry when it is still offered. Returns true when the selected index changed.
bool refreshPortControl(Control& combo, const PortDiscovery& discover);

/// The entry of the port `name` in a port list, or -1; with `listIfAbsent` an absent port is
/// added in its sorted place (so that Open can explain why it fails). Selects nothing.
int portEntry(Control& combo, const QString& name, bool listIfAbsent);

} // namespace telvora
