#include "control.h"

namespace telvora {

bool refreshPortControl(Control& combo, const PortDiscovery& discover)
{
    PortList list;
    list = combo.items();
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
    combo.setItemIndex(selected.isEmpty() ? -1 : list.indexOf(selected));
    return combo.itemIndex() != oldIndex;
}

} // namespace telvora
