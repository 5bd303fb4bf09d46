#include "core/usersettings.h"

#include <QDir>
#include <QFileInfo>

namespace UserSettings {

QSettings open(const QString& name)
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kelvor"), name);
}

bool usable(const QString& name, qint64 maxBytes)
{
    // The folder is found through a name that has no file, so that nothing reads this one.
    const QSettings probe = open(name + QStringLiteral("-place"));
    const QFileInfo file(QFileInfo(probe.fileName()).dir().filePath(name + QStringLiteral(".ini")));
    return !file.exists() || (file.isFile() && file.size() <= maxBytes);
}

} // namespace UserSettings
