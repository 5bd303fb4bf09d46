#include "settingsfile.h"

#include "errors.h"
#include "settingsimage.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>

namespace {

// Qt keeps the errno of the failed system call; where Qt refused on its own
// (a directory, a write-protected target), errno stays 0 and its category decides.
FileError fileError(const QFileDevice& file, int code)
{
    if (code != 0)
        return FileError::fromErrno(code);
    switch (file.error()) {
    case QFileDevice::ResourceError:
        return FileError::diskFull();
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
    case QFileDevice::WriteError:
        return FileError::accessDenied();
    default:
        return FileError::io(EIO);
    }
}

int percentOf(int line)
{
    return 100 * line / SettingsFile::LineCount;
}

} // namespace

void writeSettingsFile(const QString& path, const SettingsImage& image,
                       const std::function<void(int percent)>& progress)
{
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        throw fileError(file, errno);
    for (int i = 1; i <= SettingsFile::LineCount; ++i) {
        if (progress)
            progress(percentOf(i));
        const QByteArray line = image.slot(i).toLatin1() + "\r\n";
        errno = 0;
        if (file.write(line) != line.size())
            throw fileError(file, errno);
    }
    // Qt's commit can miss a failure of the last buffered write: flush first.
    errno = 0;
    if (!file.flush())
        throw fileError(file, errno);
    errno = 0;
    if (!file.commit())
        throw fileError(file, errno);
}

QStringList readSettingsFile(const QString& path, SettingsImage& image,
                             const std::function<void(int percent)>& progress)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(file, errno);
    QStringList lines;
    while (lines.size() < SettingsFile::LineCount) {
        errno = 0;
        if (file.atEnd())
            break;
        QByteArray line = file.readLine();
        if (file.error() != QFileDevice::NoError)
            throw fileError(file, errno);
        if (line.endsWith('\n')) {
            line.chop(1);
            if (line.endsWith('\r'))
                line.chop(1);
        }
        const int slot = int(lines.size()) + 1;
        const QString text = QString::fromLatin1(line);
        image.setSlot(slot, text);
        if (progress)
            progress(percentOf(slot));
        lines.append(text);
    }
    return lines;
}
