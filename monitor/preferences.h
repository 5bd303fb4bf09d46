#pragma once

#include <QString>

// The monitor window's own choices (notifications, closing to the tray), kept in
// monitor.ini in the user's configuration folder, apart from the placement file.
namespace MonitorPreferences {

// Larger than any file the monitor writes there.
inline constexpr qint64 MaxFileBytes = qint64(64) * 1024;

// `fallback` when the choice was never made or the file is not a small regular file.
bool flag(const QString& key, bool fallback);
// Not kept when the file is not a small regular file.
void setFlag(const QString& key, bool on);

} // namespace MonitorPreferences
