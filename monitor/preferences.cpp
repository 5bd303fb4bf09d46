/*
 * Reads and writes single true-or-false choices in the monitor settings file through UserSettings,
 * and only when it reports the file usable within MaxFileBytes; otherwise it returns the fallback
 * or drops the write.
 */
#include "monitor/preferences.h"

#include "core/usersettings.h"

namespace MonitorPreferences {

namespace {

const QString FileName = QStringLiteral("monitor");

} // namespace

bool flag(const QString& key, bool fallback)
{
    if (!UserSettings::usable(FileName, MaxFileBytes))
        return fallback;
    return UserSettings::open(FileName).value(key, fallback).toBool();
}

void setFlag(const QString& key, bool on)
{
    if (!UserSettings::usable(FileName, MaxFileBytes))
        return;
    QSettings kept = UserSettings::open(FileName);
    kept.setValue(key, on);
}

} // namespace MonitorPreferences
