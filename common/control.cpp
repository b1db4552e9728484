#include "control.h"

namespace telvora {

bool refreshPortControl(Control& combo, const PortDiscovery& discover)
{
    QStringList list = combo.items();
    const QString selected = combo.itemText();
    const int oldIndex = combo.itemIndex();
    if (discover)
        discover(list);
    combo.setItems(list);
    combo.setItemIndex(selected.isEmpty() ? -1 : list.indexOf(selected));
    return combo.itemIndex() != oldIndex;
}

} // namespace telvora
