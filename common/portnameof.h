#pragma once

#include <QString>

namespace telvora::ports {

/// The port name inside a port list entry: "usb-FTDI_..._A10K3XYZ-if00-port0 (ttyUSB0)" gives
/// the stable name before the " (ttyUSB0)" suffix; an entry without a suffix is its own name.
inline QString portNameOf(const QString& itemText)
{
    if (!itemText.endsWith(QLatin1Char(')')))
        return itemText;
    const qsizetype open = itemText.lastIndexOf(QLatin1String(" ("));
    return open > 0 ? itemText.left(open) : itemText;
}

} // namespace telvora::ports
