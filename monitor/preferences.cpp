#include "monitor/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace MonitorPreferences {

namespace {

QSettings settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kelvor"),
                     QStringLiteral("monitor"));
}

// QSettings reads its whole file as it is made, and waits on a pipe: it may only be made on
// a small regular file, or on none yet. Its place is found through a name that has no file.
bool usable()
{
    const QSettings probe(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kelvor"),
                          QStringLiteral("monitor-place"));
    const QFileInfo file(QFileInfo(probe.fileName()).dir().filePath(QStringLiteral("monitor.ini")));
    return !file.exists() || (file.isFile() && file.size() <= MaxFileBytes);
}

} // namespace

bool flag(const QString& key, bool fallback)
{
    if (!usable())
        return fallback;
    return settings().value(key, fallback).toBool();
}

void setFlag(const QString& key, bool on)
{
    if (!usable())
        return;
    QSettings kept = settings();
    kept.setValue(key, on);
}

} // namespace MonitorPreferences
