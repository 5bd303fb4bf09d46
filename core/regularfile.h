#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QString>

class QFile;

// Why a regular file was not read.
enum class FileRefusal
{
    None,
    System, // the system's error number is in `code`
    Folder,
    NotRegular, // a device, a pipe or a socket
    TooLarge,
};

// What a bounded read of a regular file came to.
struct RegularFileRead
{
    QByteArray bytes;
    FileRefusal refusal = FileRefusal::None;
    int code = 0;

    bool ok() const { return refusal == FileRefusal::None; }
    // The refusal in FileError's words: a folder is access denied.
    FileError error() const;
};

// What a read does with a regular file of more than its bound.
enum class Oversize
{
    Refuse,   // refused as too large; a smaller one is read as far as it reached when opened
    ReadHead, // its first bytes only, up to the bound, which is allocated at once
};

// Reads `path` only when it is a regular file (or a link to one), looked at before it is
// opened, since a device may act on being opened, and judged again on what was opened, so
// a name swapped for a pipe in between is still refused. Opening never waits for a pipe's
// writer or a terminal's line, and no more than `maxBytes` bytes are read.
RegularFileRead readRegularFile(const QString& path, qint64 maxBytes, Oversize oversize);

// Opens `path` for reading on the same terms, for a reader that bounds what it reads
// itself. Throws FileError.
void openRegularFile(QFile& file, const QString& path);
