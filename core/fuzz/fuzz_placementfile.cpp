// libFuzzer target: placement files read at start-up and the window's frame taken
// from them. Checks that a reading is whole up to its bad line, that the frame always
// fits the screen, and that a complete reading written back reads the same.
#include "core/placementfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

QString pathOf(const char* name)
{
    static QTemporaryDir dir;
    return QDir(dir.path()).filePath(QString::fromLatin1(name));
}

void checkFrame(const PlacementFile::Reading& reading, const QRect& screen)
{
    const QRect current(241, 159, 800, 600);
    const QRect fallback(111, 42, 801, 642);
    const QRect frame = PlacementFile::frameOnScreen(reading, current, screen, fallback);
    if (frame == fallback)
        return;
    check(frame.width() > 0 && frame.width() <= screen.width());
    check(frame.height() > 0 && frame.height() <= screen.height());
    check(screen.contains(QPoint(frame.left() + frame.width() / 2, frame.top() + frame.height() / 2)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = pathOf("konfiguratorK2.ini");
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    const PlacementFile::Reading reading = PlacementFile::read(path);
    using Found = PlacementFile::Reading::Found;
    check(reading.found != Found::NoFile);
    if (qint64(size) > PlacementFile::MaxSize)
        check(reading.found == Found::OtherLength);
    if (reading.found == Found::OtherLength) {
        check(reading.fieldsRead == 0 && !reading.error);
        return 0;
    }
    check(reading.fieldsRead >= 1 && reading.fieldsRead <= PlacementFile::LineCount);
    check(PlacementFile::isPrintablePortName(reading.placement.portName));
    check(reading.error.has_value() == (reading.fieldsRead < PlacementFile::LineCount));
    for (const QRect& screen : {QRect(0, 0, 1024, 768), QRect(0, 0, 640, 480), QRect(-1920, 0, 1920, 1080)})
        checkFrame(reading, screen);

    // A port name the code page cannot carry back (undefined bytes) is left out.
    if (reading.error || reading.placement.portName.contains(QChar::ReplacementCharacter))
        return 0;
    static const QString copy = pathOf("copy.ini");
    PlacementFile::write(copy, reading.placement);
    const PlacementFile::Reading back = PlacementFile::read(copy);
    check(back.fieldsRead == PlacementFile::LineCount);
    const Placement& a = reading.placement;
    const Placement& b = back.placement;
    check(a.portName == b.portName && a.left == b.left && a.top == b.top && a.width == b.width &&
          a.height == b.height);
    return 0;
}
