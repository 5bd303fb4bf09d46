#pragma once

#include <QSettings>
#include <QString>

// Choices kept as NAME.ini in the user's configuration folder for the suite (~/.config/kelvor).
namespace UserSettings {

QSettings open(const QString& name);

// QSettings reads its whole file as it is made, and waits on a pipe: it may only be made on a
// regular file of at most `maxBytes`, or on none yet.
bool usable(const QString& name, qint64 maxBytes);

} // namespace UserSettings
