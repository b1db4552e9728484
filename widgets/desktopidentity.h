#pragma once

#include <QString>

namespace telvora::widgets {

/// Ties the program's windows to its desktop entry `desktopId` (io.telvora.Selftest), so
/// that a desktop shows them under the entry's name and icon, and gives them the icon of that
/// name from the icon theme, or else the copy built into the program (:/icons/<id>.svg).
void setDesktopIdentity(const QString& desktopId);

/// Call before the application is made. Repaints go to the X server as plain image requests:
/// through shared memory Qt must wait for the server before it paints again where the last
/// image may still be read, a round trip for nearly every LED that changes. The user's own
/// QT_XCB_NO_MITSHM wins.
void preferPlainImageTransfer();

} // namespace telvora::widgets
