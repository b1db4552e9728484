#pragma once

#include "windowcore/control.h"

#include <QObject>
#include <QScopedValueRollback>

class QComboBox;
class QWidget;

namespace telvora::widgets {

/// Shows controls of a window model in widgets: enabled state always; the text of edit boxes
/// and buttons; the colour of LEDs; the items, selection and typed text of drop-down lists.
/// Changes flow from the model to the widgets; the view forwards the user's events itself.
class ControlBinder final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// An edit box, a button or an LED (by the widget's type).
    void bind(const Control& control, QWidget* widget);
    /// A drop-down list: items, selected index and, when editable, the typed text.
    void bindCombo(const Control& control, QComboBox* combo);

    /// While the returned guard lives, the view is forwarding the user's own change into the
    /// model: drop-down lists are not set back from it, so the user's typing stays as typed.
    [[nodiscard]] QScopedValueRollback<bool> forwarding() { return QScopedValueRollback<bool>(m_forwarding, true); }

private:
    bool m_forwarding = false;
};

} // namespace telvora::widgets
