/*
 * Rebuilds a port drop-down from copies of its items and details, either through discovery, after
 * which the selection is restored by name, or to insert one absent port.
 */
#include "windowcore/control.h"

#include "port/portlist.h"
#include "port/portnames.h"

namespace telvora {

bool refreshPortControl(Control& combo, const PortDiscovery& discover)
{
    PortList list;
    list = combo.items();
    for (int i = 0; i < list.size(); ++i)
        list.details.insert(list.at(i), combo.itemDetails().at(i));
    // Taken before setItems, which keeps at most the index number, not the port it named.
    const QString selected = combo.itemText();
    const int oldIndex = combo.itemIndex();
    if (discover)
        discover(list);
    QStringList details;
    for (const QString& item : std::as_const(list))
        details << list.details.value(item);
    combo.setItems(list, details);
    int index = selected.isEmpty() ? -1 : list.indexOf(selected);
    if (index < 0 && !selected.isEmpty())
        index = ports::indexOfPort(list, ports::portNameOf(selected)); // replugged: still the pick
    combo.setItemIndex(index);
    // A port that only moved, say from entry 1 to 2, counts as a change too.
    return combo.itemIndex() != oldIndex;
}

int portEntry(Control& combo, const QString& name, bool listIfAbsent)
{
    int entry = ports::indexOfPort(combo.items(), name);
    if (entry >= 0 || !listIfAbsent || name.isEmpty())
        return entry;
    QStringList items = combo.items();
    QStringList details = combo.itemDetails();
    entry = ports::sortedInsertPosition(items, name);
    items.insert(entry, name);
    details.insert(entry, QString());
    // The selected index is not shifted: after an insert at 0, index 1 names the former entry 0.
    combo.setItems(items, details);
    return entry;
}

} // namespace telvora
