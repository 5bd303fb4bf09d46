#include "controls/windowstartup.h"

#include "controls/messages.h"
#include "core/errors.h"
#include "core/placementfile.h"
#include "core/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

namespace {

void firstRun(const QString& path, const QSize& screen, PlacedWindow& window)
{
    if (PlacementFile::screenTooSmall(screen))
        Messages::inform(PlacementFile::smallScreenMessage());
    const QRect frame = window.firstRunFrame(screen);
    window.placeFrame(frame);
    PlacementFile::write(path, window.takeFirstRunPort(), frame);
}

// What came before a bad line stays set; the window stays on the screen.
void takePlacement(const PlacementFile::Reading& reading, const QSize& screen, PlacedWindow& window)
{
    window.takeStoredPort(reading.placement.portName);
    const QRect fallback = window.firstRunFrame(screen);
    window.placeFrame(
        PlacementFile::frameOnScreen(reading, window.currentFrame(), QRect(QPoint(0, 0), screen), fallback));
    if (reading.error)
        throw *reading.error;
}

} // namespace

namespace WindowStartup {

bool readPlacement(const QString& path, const QSize& screen, PlacedWindow& window)
{
    bool done = false;
    Messages::guarded([&] {
        const PlacementFile::Reading reading = PlacementFile::read(path);
        if (reading.found == PlacementFile::Reading::Found::NoFile)
            firstRun(path, screen, window);
        else if (reading.found == PlacementFile::Reading::Found::FiveLines)
            takePlacement(reading, screen, window);
        done = true;
    });
    return done;
}

void writePlacement(const QString& path, const QString& portName, const QRect& frame)
{
    Messages::guarded([&] { PlacementFile::write(path, portName, frame); });
}

// Read here, judged on what was opened: a pipe or a device under the font's name would
// hold the start for as long as nothing wrote to it. A file that cannot be taken is passed
// over without a word, as a missing one is.
QString registerFont(const QString& path)
{
    const RegularFileRead font = readRegularFile(path, MaxFontFileSize, Oversize::Refuse);
    if (!font.ok())
        return QString();
    const int id = QFontDatabase::addApplicationFontFromData(font.bytes);
    return id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString();
}

} // namespace WindowStartup
