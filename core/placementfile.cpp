/*
 * Reads and writes the five-line placement file and turns what was read into a window frame. read
 * loads at most one byte past MaxSize and splits it into lines the way the runtime does. It
 * decodes each line in the Central European code page and fills Placement field by field until a
 * line fails to convert. frameOnScreen then takes over only the fields that were read. write
 * builds the same five CR LF lines, and the port helpers parse and step the number in a COMn name.
 */
#include "core/placementfile.h"

#include "core/errors.h"
#include "core/textcodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>

namespace {

// Errors of QFile carry no errno of their own; take the one the failed call left,
// or the nearest text when there is none.
FileError fileErrorFor(const QFile& file, int savedErrno)
{
    // errno is preferred because it names the cause. Zero means the failed call set none, so
    // QFile's own error class picks the text.
    if (savedErrno != 0)
        return FileError::fromErrno(savedErrno);
    switch (file.error()) {
    case QFileDevice::OpenError:
        // A failed open of an existing file is taken as a permission problem, and of a missing one
        // as not found.
        return file.exists() ? FileError::accessDenied() : FileError::notFound();
    case QFileDevice::ResourceError:
        return FileError::diskFull();
    case QFileDevice::PermissionsError:
        return FileError::accessDenied();
    default:
        return FileError::io(int(file.error()));
    }
}

// At most one byte more than a placement file can hold, so that a larger file shows.
QByteArray readBounded(const QString& path)
{
    QFile file(path);
    // errno is cleared before each call, so fileErrorFor sees only what that call left.
    errno = 0;
    // Unbuffered: a buffered device would ask a pipe for a whole buffer's worth.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw fileErrorFor(file, errno);
    errno = 0;
    // MaxSize is 4096 + 2 + 4 * 13 = 4150. Reading 4151 bytes tells a larger file from a full one
    // without loading the rest.
    QByteArray data = file.read(PlacementFile::MaxSize + 1);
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
            // CR followed by LF counts as one break: "a\r\nb" gives a and b, while "a\n\rb" gives
            // a, an empty line and b.
            i += (c == '\r' && i + 1 < data.size() && data.at(i + 1) == '\n') ? 2 : 1;
            begin = i;
        } else {
            ++i;
        }
    }
    // A trailing break adds no empty line: "1\r\n" gives one line, so what write produces splits
    // into exactly five.
    if (begin < data.size())
        lines.append(data.mid(begin));
    return lines;
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder(TextCodec::Name);
    // Without a codec for the code page the bytes are taken as Latin-1, so decoding always yields
    // some text.
    return decoder.isValid() ? QString(decoder(bytes)) : QString::fromLatin1(bytes);
}

} // namespace

namespace PlacementFile {

Reading read(const QString& path)
{
    Reading reading;
    // A missing file leaves found at NoFile and fieldsRead at 0, which frameOnScreen treats as
    // nothing read.
    if (!QFile::exists(path))
        return reading;
    const QByteArray data = readBounded(path);
    const QList<QByteArray> lines = splitLines(data);
    // Any file of over 4150 bytes counts as OtherLength even if its first five lines are fine, and
    // so does a small file of six lines.
    if (data.size() > MaxSize || lines.size() != LineCount) {
        reading.found = Reading::Found::OtherLength;
        return reading;
    }
    const QString portName = decode(lines.at(0));
    // Never written by either program: such a file is left alone until closing rewrites it.
    if (!isPrintablePortName(portName)) {
        reading.found = Reading::Found::OtherLength;
        return reading;
    }
    reading.found = Reading::Found::FiveLines;
    reading.placement.portName = portName;
    reading.fieldsRead = 1;
    // Member pointers in file order let one loop fill the four numbers. fieldsRead doubles as the
    // index of the next line, starting at 1 after the port name.
    int Placement::*const numbers[] = {&Placement::left, &Placement::top, &Placement::width,
                                       &Placement::height};
    try {
        for (int Placement::*const number : numbers) {
            reading.placement.*number = toInteger(decode(lines.at(reading.fieldsRead)));
            ++reading.fieldsRead;
        }
    } catch (const ConversionError& error) {
        // Fields already converted stay in placement. A bad width line (index 3) keeps the port
        // name, left and top, with fieldsRead 3.
        reading.error = error;
    }
    return reading;
}

QRect frameOnScreen(const Reading& reading, const QRect& current, const QRect& screen, const QRect& fallback)
{
    const Placement& read = reading.placement;
    const int n = reading.fieldsRead;
    // fieldsRead counts the port name too, so with n = 3 the frame takes the file's left and top
    // and the current width and height. qint64 keeps left + width / 2 from overflowing for numbers
    // near the int limits.
    const qint64 left = n > 1 ? read.left : current.left();
    const qint64 top = n > 2 ? read.top : current.top();
    const qint64 width = n > 3 ? read.width : current.width();
    const qint64 height = n > 4 ? read.height : current.height();
    // On a 1024x768 screen a width of 1024 fits and 1025 does not. Zero or negative sizes also
    // give the fallback.
    const bool fits = width > 0 && height > 0 && width <= screen.width() && height <= screen.height();
    // A centre on the screen leaves at least a quarter of the window in reach.
    const qint64 centreX = left + width / 2;
    const qint64 centreY = top + height / 2;
    // right() and bottom() are the last pixels inside: on a screen at 0,0 that is 1024 wide, a
    // centre x of 1024 is off it.
    const bool onScreen = centreX >= screen.left() && centreX <= screen.right() && centreY >= screen.top() &&
                          centreY <= screen.bottom();
    if (!fits || !onScreen)
        return fallback;
    // Each value came from an int or a QRect unchanged, so the casts lose nothing.
    return QRect(int(left), int(top), int(width), int(height));
}

bool isPrintablePortName(const QString& name)
{
    // Only Other_Control characters such as CR and LF are refused, since they would split the
    // first line. Format characters pass.
    return std::none_of(name.cbegin(), name.cend(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

void write(const QString& path, const Placement& placement)
{
    // The name is checked before opening, so a refused name leaves an existing file untouched
    // rather than truncated.
    if (!isPrintablePortName(placement.portName)) {
        throw KelvorError(
            QCoreApplication::translate("PlacementFile",
                                        "Nazwa portu zawiera znaki sterujące: plik %1 nie został zapisany.")
                .arg(path));
    }
    QStringEncoder encoder(TextCodec::Name);
    const QString text = placement.portName % u"\r\n" % QString::number(placement.left) % u"\r\n" %
                         QString::number(placement.top) % u"\r\n" % QString::number(placement.width) %
                         u"\r\n" % QString::number(placement.height) % u"\r\n";
    // Without the codec the text is written as Latin-1, the same fallback decode uses.
    const QByteArray bytes = encoder.isValid() ? QByteArray(encoder(text)) : text.toLatin1();

    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw fileErrorFor(file, errno);
    errno = 0;
    // A short write or a failed flush is caught before close, while errno still holds that call's
    // cause.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw fileErrorFor(file, errno);
    file.close();
    // close is checked as well, since an error it reports would otherwise go unseen.
    if (file.error() != QFileDevice::NoError)
        throw fileErrorFor(file, errno);
}

void write(const QString& path, const QString& portName, const QRect& frame)
{
    write(path, Placement{portName, frame.left(), frame.top(), frame.width(), frame.height()});
}

int portNumberFromName(const QString& name, int current)
{
    // Only names of 4 to 6 characters carry a number: "COM7" gives 7 and "COM255" gives 255, while
    // "COM" or "COM1234" keep current. The first three characters are not looked at.
    if (name.size() < 4 || name.size() > 6)
        return current;
    const QString digits = name.mid(3);
    for (const QChar c : digits) {
        // Digits alone are allowed here, so "COM+5" throws even though toInteger would accept a
        // sign.
        if (c < u'0' || c > u'9')
            throw ConversionError::notInteger(digits);
    }
    return toInteger(digits);
}

int nextPortNumber(int number)
{
    // 255 gives 1, and 7 gives 8.
    return number + 1 > 255 ? 1 : number + 1;
}

int previousPortNumber(int number)
{
    // 1 gives 255, and 8 gives 7.
    return number - 1 < 1 ? 255 : number - 1;
}

} // namespace PlacementFile
