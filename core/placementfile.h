#pragma once

#include "core/errors.h"

#include <QCoreApplication>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <optional>

// The five-line placement file both programs keep in the current directory:
// port name, then the window's Left, Top, Width and Height, each line ended by CR LF.
struct Placement
{
    QString portName;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

namespace PlacementFile {

inline constexpr int LineCount = 5;
// The most five lines can hold: a port name as long as a path may be, four 32-bit
// numbers with their signs, each line with its CR LF. A larger file is never read whole.
inline constexpr qint64 MaxSize = 4096 + 2 + 4 * (11 + 2);

// What start-up finds in the file.
struct Reading
{
    enum class Found
    {
        NoFile,      // first run
        OtherLength, // not five lines, more than a placement file can hold, or a port name
                     // with control characters: nothing is taken
        FiveLines,
    };
    Found found = Found::NoFile;
    // Fields taken in file order before a bad line: 1 is the port name alone, 5 all of them.
    int fieldsRead = 0;
    Placement placement;
    std::optional<ConversionError> error; // the line that ended the reading, if any
};

// Reads at most MaxSize bytes of `path`. Lines end at CR LF, LF or a lone CR, and a last
// line without a break counts. Throws FileError.
Reading read(const QString& path);

// The window's frame from what was read: the fields read in place of those of `current`.
// When that frame would not have its centre on `screen`, or would be empty or larger
// than the screen, `fallback` instead. Any numbers a file holds are judged without overflow.
QRect frameOnScreen(const Reading& reading, const QRect& current, const QRect& screen, const QRect& fallback);

// A port name without control characters: one that keeps the file's first line whole.
bool isPrintablePortName(const QString& name);

// Writes the five lines in plain decimal. Throws FileError, and KelvorError for a port
// name with control characters, which is never written.
void write(const QString& path, const Placement& placement);
void write(const QString& path, const QString& portName, const QRect& frame);

// Both programs warn once, at their first run, on a screen smaller than SVGA.
inline bool screenTooSmall(const QSize& screen)
{
    return screen.width() < 800 || screen.height() < 600;
}
inline QString smallScreenMessage()
{
    return QCoreApplication::translate(
        "PlacementFile", "Do poprawnego dzialania program wymaga \r\nrozdzielczosci minimum SVGA 800x600");
}

// The port number the name carries: characters 4.. of a name 4 to 6 characters long;
// any other length gives `current`. Throws ConversionError for non-digits there.
int portNumberFromName(const QString& name, int current);

// One step of the port arrows with wrap-around 1 <-> 255.
int nextPortNumber(int number);
int previousPortNumber(int number);
inline QString portName(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

} // namespace PlacementFile
