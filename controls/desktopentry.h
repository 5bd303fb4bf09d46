#pragma once

#include <QIcon>
#include <QString>

class QWindow;

// What ties a program's windows to its menu entry, so that a desktop shell groups them
// under the entry and shows its icon: the desktop file name (Wayland's app id), the
// application name (X11's window class, the entry's StartupWMClass) and the entry's icon.
namespace DesktopEntry {

inline constexpr char ConfiguratorId[] = "io.github.kelvor.Kelvor";
inline constexpr char MonitorId[] = "io.github.kelvor.Monitor";

// The entry's icon in the sizes built into the program; null for an unknown id. Its
// pictures are decoded when first drawn.
QIcon icon(const QString& id);

// After the application object is made and before its first window: X11 reads the window
// class once, when the first window is made.
void apply(const QString& id);

// The entry's icon on every window, once `shown` has painted its first frame: decoding its
// pictures and handing them to the display is nothing that frame shows. At once without a
// window.
void applyIcon(const QString& id, QWindow* shown);

} // namespace DesktopEntry
