#pragma once

#include <QIcon>
#include <QString>

// What ties a program's windows to its menu entry, so that a desktop shell groups them
// under the entry and shows its icon: the desktop file name (Wayland's app id), the
// application name (X11's window class, the entry's StartupWMClass) and the entry's icon.
namespace DesktopEntry {

inline constexpr char ConfiguratorId[] = "io.github.kelvor.Kelvor";
inline constexpr char MonitorId[] = "io.github.kelvor.Monitor";

// The entry's icon in the sizes built into the program; null for an unknown id.
QIcon icon(const QString& id);

// After the application object is made and before its first window: X11 reads the window
// class once, when the first window is made.
void apply(const QString& id);

} // namespace DesktopEntry
