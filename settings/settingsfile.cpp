#include "settings/settingsfile.h"

#include "core/errors.h"
#include "core/regularfile.h"
#include "settings/history.h"
#include "settings/settingsimage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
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

// The upload fills every slot with leading zeros to three digits in place ("1" goes out
// as "001"), and earlier versions kept that in the history as the upload's entry, where a
// flag of "001" would read as unchecked. Such an entry is named as a kept upload and every
// one of its 2047 lines is three digits: no save writes one, as unused slots are "0". Its
// numbers are taken without the fill, which gives back exactly what the encode wrote. Any
// other file is taken as it is.
void dropUploadFill(QStringList& lines)
{
    if (lines.size() != SettingsFile::LineCount)
        return;
    for (const QString& line : std::as_const(lines)) {
        if (line.size() != 3 ||
            !std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return;
    }
    for (QString& line : lines) {
        qsizetype zeros = 0;
        while (zeros + 1 < line.size() && line.at(zeros) == u'0')
            ++zeros;
        line.remove(0, zeros);
    }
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
    QStringList lines = readSettingsLines(path, progress);
    for (int i = 0; i < lines.size(); ++i)
        image.setSlot(i + 1, lines.at(i));
    return lines;
}

namespace {

// The lines as readSettingsLines() takes them, from any device read from its start.
QStringList splitSettingsLines(QIODevice& device, const std::function<void(int percent)>& progress)
{
    QStringList lines;
    qint64 total = 0;
    QByteArray line;
    bool afterCr = false; // a CR ended the last chunk: an LF opening the next one belongs to it
    auto take = [&] {
        lines.append(QString::fromLatin1(line));
        line.clear();
        if (progress)
            progress(percentOf(int(lines.size())));
    };
    auto* file = qobject_cast<QFileDevice*>(&device);
    while (lines.size() < SettingsFile::LineCount) {
        // The byte after the bound may only be the last line's break.
        if (total > SettingsFile::MaxBytes)
            throw FileError::tooLarge();
        errno = 0;
        const QByteArray chunk = device.read(std::min<qint64>(1 << 16, SettingsFile::MaxBytes + 1 - total));
        if (file && file->error() != QFileDevice::NoError)
            throw fileError(*file, errno);
        if (chunk.isEmpty())
            break;
        total += chunk.size();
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

} // namespace

QStringList readSettingsLines(const QString& path, const std::function<void(int percent)>& progress)
{
    QFile file;
    openRegularFile(file, path);
    QStringList lines = splitSettingsLines(file, progress);
    if (SettingsHistory::isUploadName(QFileInfo(path).fileName()))
        dropUploadFill(lines);
    return lines;
}

QStringList settingsLinesOfText(const QByteArray& text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return splitSettingsLines(buffer, {});
}
