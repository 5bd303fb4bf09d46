#include "controls/desktopentry.h"

#include <QDir>
#include <QGuiApplication>

namespace DesktopEntry {

QIcon icon(const QString& id)
{
    QIcon icon;
    // Every size the build rendered from the menu's scalable icon.
    const QDir pictures(QStringLiteral(":/desktop"));
    for (const QString& file : pictures.entryList({id + QStringLiteral("-*.png")}, QDir::Files))
        icon.addFile(pictures.filePath(file));
    return icon;
}

void apply(const QString& id)
{
    QGuiApplication::setDesktopFileName(id);
    QCoreApplication::setApplicationName(id);
    QGuiApplication::setWindowIcon(icon(id));
}

} // namespace DesktopEntry
