#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

// What both windows do with their working folder at start-up and at closing: the placement
// file (the port's name and the window's frame) and a font file of their own. The steps and
// their errors are the same for both; each window says how it is placed and takes a port.
class PlacedWindow
{
public:
    virtual ~PlacedWindow() = default;

    // Where a first run puts the window on a screen of this size, frame included; also where
    // a stored frame that would not be on the screen is replaced.
    virtual QRect firstRunFrame(const QSize& screen) const = 0;
    // The frame the window has now, and placing it at one.
    virtual QRect currentFrame() const = 0;
    virtual void placeFrame(const QRect& frame) = 0;
    // The port the placement file names. Throws ConversionError for a name the window
    // cannot number; what it did before that stays.
    virtual void takeStoredPort(const QString& name) = 0;
    // The port of a first run; returns the name written to the file.
    virtual QString takeFirstRunPort() = 0;
};

namespace WindowStartup {

// A font file larger than this is taken for something else and left alone.
inline constexpr qint64 MaxFontFileSize = qint64(16) * 1024 * 1024;

// Reads the placement file at `path`. No file is a first run: the small-screen notice where
// due, the first-run frame and port, and the file written at once. Five lines give the port
// and the frame, kept on a screen of `screen`; a file of another length is left alone until
// closing rewrites it. An error is shown and ends these steps (what was set before it stays);
// returns whether they all ran.
bool readPlacement(const QString& path, const QSize& screen, PlacedWindow& window);

// Writes the port's name and the frame; a failure is shown and keeps nothing from closing.
void writePlacement(const QString& path, const QString& portName, const QRect& frame);

// Registers the font file at `path` for this run, where there is one: a regular file (or a
// link to one) of at most MaxFontFileSize bytes. Returns its first family, or an empty string.
QString registerFont(const QString& path);

} // namespace WindowStartup
