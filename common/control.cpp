/*
 * Rebuilds a port list control from a discovery pass while keeping the user's pick, and reports
 * whether the selected index moved.
 */
#include "control.h"

#include "portnames.h"

namespace telvora {

bool refreshPortControl(Control& combo, const PortDiscovery& discover)
{
    PortList list;
    list = combo.items();
    // Details travel keyed by item text, since discovery may add or remove entries and shift the
    // indexes.
    for (int i = 0; i < list.size(); ++i)
        list.details.insert(list.at(i), combo.itemDetails().at(i));
    const QString selected = combo.itemText();
    const int oldIndex = combo.itemIndex();
    if (discover)
        discover(list);
    QStringList details;
    for (const QString& item : std::as_const(list))
        details << list.details.value(item);
    combo.setItems(list, details);
    int index = selected.isEmpty() ? -1 : list.indexOf(selected);
    if (index < 0 && !selected.isEmpty()) {
        // A replugged adapter keeps its stable name under a new kernel name: still the pick.
        const QString name = ports::portNameOf(selected);
        for (int i = 0; i < list.size() && index < 0; ++i) {
            if (ports::portNameOf(list.at(i)) == name)
                index = i;
        }
    }
    combo.setItemIndex(index);
    // An entry inserted above the pick moves it from 2 to 3, which counts as a change.
    return combo.itemIndex() != oldIndex;
}

} // namespace telvora
