#pragma once

#include <QString>

namespace telvora::widgets {

/// Ties the program's windows to its desktop entry `desktopId` (io.telvora.Selftest), so
/// that a desktop shows them under the entry's name and icon, and gives them the icon of that
/// name from the icon theme, or else the copy built into the program (:/icons/<id>.svg).
void setDesktopIdentity(const QString& desktopId);

} // namespace telvora::widgets
