/*
 * Reads and writes the five-line placement file and steps port numbers. read and countLines both
 * load the whole file and split it with splitLines. read decodes each line as Windows-1250, or as
 * Latin-1 when that codec is unavailable, and converts lines two to five to integers. write
 * encodes the same five fields with CR LF after each. Every file failure becomes a FileError built
 * from errno, which is cleared just before each call that can fail.
 */
#include "placementfile.h"

#include "errors.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>

namespace {

// Errors of QFile carry no errno of their own; take the one the failed call left,
// or the nearest text when there is none.
FileError fileErrorFor(const QFile& file, int savedErrno)
{
    if (savedErrno != 0)
        return FileError::fromErrno(savedErrno);
    switch (file.error()) {
    case QFileDevice::OpenError:
        return file.exists() ? FileError::accessDenied() : FileError::notFound();
    case QFileDevice::ResourceError:
        return FileError::diskFull();
    case QFileDevice::PermissionsError:
        return FileError::accessDenied();
    default:
        return FileError::io(int(file.error()));
    }
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // Cleared first so that a nonzero value after open can only have come from open, not from an
    // earlier call.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw fileErrorFor(file, errno);
    errno = 0;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw fileErrorFor(file, errno);
    return data;
}

// Lines as the runtime's text-file reader sees them: CR LF, LF or a lone CR ends a
// line, and a last line without a break still counts.
QList<QByteArray> splitLines(const QByteArray& data)
{
    QList<QByteArray> lines;
    qsizetype begin = 0;
    qsizetype i = 0;
    while (i < data.size()) {
        const char c = data.at(i);
        if (c == '\r' || c == '\n') {
            lines.append(data.mid(begin, i - begin));
            // Example: "a\r\nb\rc\n" gives "a", "b" and "c". The CR LF pair is stepped over as one
            // break, and the lone CR and the LF each end a line; begin then equals the size, so no
            // empty tail is added.
            i += (c == '\r' && i + 1 < data.size() && data.at(i + 1) == '\n') ? 2 : 1;
            begin = i;
        } else {
            ++i;
        }
    }
    if (begin < data.size())
        lines.append(data.mid(begin));
    return lines;
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1250");
    return decoder.isValid() ? QString(decoder(bytes)) : QString::fromLatin1(bytes);
}

} // namespace

namespace PlacementFile {

std::optional<int> countLines(const QString& path)
{
    if (!QFile::exists(path))
        return std::nullopt;
    return int(splitLines(readAll(path)).size());
}

Placement read(const QString& path, Placement* partial)
{
    const QList<QByteArray> lines = splitLines(readAll(path));
    // A line past the end of the file reads as an empty string instead of indexing past the list,
    // so a short file fails only in toInteger.
    auto lineAt = [&](int i) { return i < lines.size() ? decode(lines.at(i)) : QString(); };

    Placement placement;
    int Placement::*const numbers[] = {&Placement::left, &Placement::top, &Placement::width,
                                       &Placement::height};
    placement.portName = lineAt(0);
    try {
        for (int i = 0; i < 4; ++i)
            placement.*numbers[i] = toInteger(lineAt(i + 1));
    } catch (const ConversionError&) {
        // Fields set before the failing line stay in placement, so partial gets the port name and
        // any numbers read before the bad one.
        if (partial)
            *partial = placement;
        throw;
    }
    if (partial)
        *partial = placement;
    return placement;
}

void write(const QString& path, const Placement& placement)
{
    QStringEncoder encoder("windows-1250");
    const QString text = placement.portName % u"\r\n" % QString::number(placement.left) % u"\r\n" %
                         QString::number(placement.top) % u"\r\n" % QString::number(placement.width) %
                         u"\r\n" % QString::number(placement.height) % u"\r\n";
    const QByteArray bytes = encoder.isValid() ? QByteArray(encoder(text)) : text.toLatin1();

    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw fileErrorFor(file, errno);
    errno = 0;
    // A short write and a failed flush are both reported before close; the error close itself
    // leaves is checked afterwards.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw fileErrorFor(file, errno);
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw fileErrorFor(file, errno);
}

int portNumberFromName(const QString& name, int current)
{
    // Example: "COM12" has length 5, so digits is "12" and the result is 12; "COM" or "COM1234"
    // returns current unchanged.
    if (name.size() < 4 || name.size() > 6)
        return current;
    const QString digits = name.mid(3);
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            throw ConversionError::notInteger(digits);
    }
    return toInteger(digits);
}

int nextPortNumber(int number)
{
    // Any result above 255 wraps to 1, so both 255 and 300 give 1.
    return number + 1 > 255 ? 1 : number + 1;
}

int previousPortNumber(int number)
{
    return number - 1 < 1 ? 255 : number - 1;
}

} // namespace PlacementFile
