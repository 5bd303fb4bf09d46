#pragma once

#include <QString>

class QFile;

// Opens `path` for reading only when it is a regular file (or a link to one), judged on
// what was opened, so a name swapped for a pipe in between is still refused; opening
// never waits for a pipe's writer or a terminal's line. A folder is refused as access
// denied, a device, pipe or socket as not a regular file. Throws FileError.
void openRegularFile(QFile& file, const QString& path);
