#pragma once

// What may lie under a name where a reader expects a regular file of bounded size: one
// table of every other kind, shared by each reader's tests.

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace HostileFiles {

enum Kind
{
    LinkToZero, // endless input
    Fifo,       // opening it for reading waits for a writer
    LinkToFifo, // the same where a listing of files sees a link
    Folder,
    HugeSparse, // regular, 40 GiB of zeros without a line break, taking no space
    LinkLoop,
};

inline constexpr qint64 HugeSize = qint64(40) << 30;

struct Row
{
    const char* name;
    Kind kind;
};

inline constexpr Row Rows[] = {
    {"link to /dev/zero", LinkToZero}, {"FIFO", Fifo},
    {"link to a FIFO", LinkToFifo},    {"folder", Folder},
    {"huge sparse file", HugeSparse},  {"loop of links", LinkLoop},
};

// Makes `path` (in an existing folder) the given kind; false when this system cannot.
inline bool make(int kind, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    switch (Kind(kind)) {
    case LinkToZero:
        return ::symlink("/dev/zero", name.constData()) == 0;
    case Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case LinkToFifo: {
        const QByteArray fifo = name + ".fifo";
        return ::mkfifo(fifo.constData(), 0600) == 0 && ::symlink(fifo.constData(), name.constData()) == 0;
    }
    case Folder:
        return QDir().mkdir(path);
    case HugeSparse: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(HugeSize);
    }
    case LinkLoop: {
        const QByteArray other = name + ".loop";
        return ::symlink(other.constData(), name.constData()) == 0 &&
               ::symlink(name.constData(), other.constData()) == 0;
    }
    }
    return false;
}

// The "kind" column and one row per kind, for tests that need no other column.
inline void addRows()
{
    QTest::addColumn<int>("kind");
    for (const Row& row : Rows)
        QTest::newRow(row.name) << int(row.kind);
}

// What reading it as a settings file says.
inline QString settingsFileError(int kind)
{
    switch (Kind(kind)) {
    case LinkToZero:
    case Fifo:
    case LinkToFifo:
        return FileError::notRegular().text();
    case Folder:
        return FileError::accessDenied().text();
    case HugeSparse:
        return FileError::tooLarge().text();
    case LinkLoop:
        return qt_error_string(ELOOP); // the system's words, not "I/O error 40"
    }
    return {};
}

} // namespace HostileFiles
