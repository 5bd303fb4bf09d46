#pragma once

#include <QString>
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

// Lines of the file as the runtime counts them (a last line without a line break
// counts, an empty file counts 0); nothing when the file does not exist.
// Throws FileError.
std::optional<int> countLines(const QString& path);

// Reads a five-line file. Throws FileError, or ConversionError for a line 2..5 that
// is not a decimal integer (fields read before the bad line are kept in `partial`).
Placement read(const QString& path, Placement* partial = nullptr);

// Writes the five lines in plain decimal. Throws FileError.
void write(const QString& path, const Placement& placement);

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
