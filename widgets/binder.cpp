#include "widgets/binder.h"

#include "widgets/ledshape.h"
#include "widgets/windowparts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace telvora::widgets {

void ControlBinder::bind(const Control& control, QWidget* widget)
{
    auto syncEnabled = [&control, widget] {
        // A disabled widget hands its focus on along the tab chain; let it go nowhere instead.
        if (!control.enabled() && widget->hasFocus()) {
            // A lost device clears and disables a box the user is typing in: no exit rule then.
            if (auto* edit = qobject_cast<HexEdit*>(widget))
                edit->dropFocus();
            else
                widget->clearFocus();
        }
        widget->setEnabled(control.enabled());
    };
    syncEnabled();
    connect(&control, &Control::enabledChanged, widget, syncEnabled);

    if (auto* led = qobject_cast<LedShape*>(widget)) {
        auto syncColour = [&control, led] { led->setColour(control.colour()); };
        syncColour();
        connect(&control, &Control::colourChanged, led, syncColour);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        auto syncText = [&control, edit] {
            if (edit->text() != control.text())
                edit->setText(control.text());
        };
        syncText();
        connect(&control, &Control::textChanged, edit, syncText);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        auto syncText = [&control, button] { button->setText(control.text()); };
        syncText();
        connect(&control, &Control::textChanged, button, syncText);
    }
}

void ControlBinder::bindCombo(const Control& control, QComboBox* combo)
{
    auto syncSelection = [this, &control, combo] {
        // The user's own pick changes the details shown too. The box is narrower than a
        // stable name or a gateway's, so its tooltip starts with the whole entry.
        const QString details = control.selectedDetails();
        combo->setToolTip(details.isEmpty() ? control.itemText() : control.itemText() + QLatin1Char('\n') + details);
        combo->setAccessibleDescription(details);
        if (m_forwarding)
            return;
        const QSignalBlocker block(combo);
        if (combo->currentIndex() != control.itemIndex())
            combo->setCurrentIndex(control.itemIndex());
        if (combo->isEditable() && control.itemIndex() < 0 && combo->currentText() != control.text())
            combo->setEditText(control.text());
    };
    auto syncItems = [&control, combo, syncSelection] {
        {
            const QSignalBlocker block(combo);
            combo->clear();
            combo->addItems(control.items());
            for (int i = 0; i < control.items().size(); ++i) {
                const QString& details = control.itemDetails().at(i);
                if (details.isEmpty())
                    continue;
                combo->setItemData(i, details, Qt::ToolTipRole);
                combo->setItemData(i, details, Qt::AccessibleDescriptionRole);
            }
        }
        syncSelection();
    };
    syncItems();
    connect(&control, &Control::itemsChanged, combo, syncItems);
    connect(&control, &Control::itemIndexChanged, combo, syncSelection);
    if (combo->isEditable())
        connect(&control, &Control::textChanged, combo, syncSelection);
    bind(control, combo);
}

} // namespace telvora::widgets
