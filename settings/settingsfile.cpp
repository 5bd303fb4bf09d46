#include "settings/settingsfile.h"

#include "core/errors.h"
#include "settings/settingsimage.h"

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
    const QStringList lines = readSettingsLines(path, progress);
    for (int i = 0; i < lines.size(); ++i)
        image.setSlot(i + 1, lines.at(i));
    return lines;
}

QStringList readSettingsLines(const QString& path, const std::function<void(int percent)>& progress)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(file, errno);
    QStringList lines;
    QByteArray line;
    bool afterCr = false; // a CR ended the last chunk: an LF opening the next one belongs to it
    auto take = [&] {
        lines.append(QString::fromLatin1(line));
        line.clear();
        if (progress)
            progress(percentOf(int(lines.size())));
    };
    while (lines.size() < SettingsFile::LineCount) {
        errno = 0;
        const QByteArray chunk = file.read(1 << 16);
        if (file.error() != QFileDevice::NoError)
            throw fileError(file, errno);
        if (chunk.isEmpty())
            break;
        qsizetype start = afterCr && chunk.front() == '\n' ? 1 : 0;
        afterCr = false;
        for (qsizetype i = start; i < chunk.size() && lines.size() < SettingsFile::LineCount; ++i) {
            const char c = chunk.at(i);
            if (c != '\r' && c != '\n')
                continue;
            line.append(chunk.constData() + start, i - start);
            take();
            if (c == '\r') {
                if (i + 1 < chunk.size() && chunk.at(i + 1) == '\n')
                    ++i;
                else
                    afterCr = i + 1 == chunk.size();
            }
            start = i + 1;
        }
        if (lines.size() < SettingsFile::LineCount && start < chunk.size())
            line.append(chunk.constData() + start, chunk.size() - start);
    }
    if (!line.isEmpty() && lines.size() < SettingsFile::LineCount)
        take();
    return lines;
}
