// libFuzzer target: settings files read into the image and decoded into the settings values.
// Checks that the reader keeps to its slots and that whatever the file holds, the
// decode either sets the values or stops with a conversion error, nothing worse.
#include "core/errors.h"
#include "settings/defaults.h"
#include "settings/settingscodec.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"
#include "settings/settingsvalues.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Whether the file was written as an upload leaves the image: every slot filled with
// leading zeros to three characters.
bool filledAsSent(const uint8_t* data, size_t size)
{
    return size > 0 && (data[0] & 1) && (data[0] & 2);
}

// The fuzzer's bytes either are the file, or pick slots of the default configuration to
// replace, so that most inputs get past the first slots of the decode.
QByteArray fileFrom(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    if (!(data[0] & 1))
        return QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    SettingsImage image;
    fillDefaultImage(image);
    size_t used = 1;
    while (used + 3 <= size) {
        const int slot = 1 + (data[used] << 8 | data[used + 1]) % SettingsFile::LineCount;
        const int length = data[used + 2] % 6;
        used += 3;
        QString text;
        for (int i = 0; i < length && used < size; ++i, ++used)
            text += QChar(u"0123456789- +.\r\na"[data[used] % 17]);
        image.setSlot(slot, text);
    }
    QByteArray file;
    for (int slot = 1; slot <= SettingsFile::LineCount; ++slot) {
        const QString text = image.slot(slot);
        file += (filledAsSent(data, size) ? text.rightJustified(3, u'0') : text).toLatin1() + "\r\n";
    }
    return file;
}

const QString& filePath()
{
    static QTemporaryDir dir;
    static const QString path = QDir(dir.path()).filePath(QStringLiteral("fuzz.kvr"));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(filePath());
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray bytes = fileFrom(data, size);
        check(file.write(bytes) == bytes.size());
    }
    SettingsImage image;
    const QString untouched = QStringLiteral("untouched");
    for (int slot = 0; slot < SettingsImage::SlotCount; ++slot)
        image.setSlot(slot, untouched);
    int lastProgress = -1;
    QStringList lines;
    try {
        lines = readSettingsFile(filePath(), image, [&](int percent) {
            check(percent >= lastProgress && percent <= 100);
            lastProgress = percent;
        });
    } catch (const FileError&) {
        // Only a file too large for a settings file is refused; the image stays as it was.
        check(QFileInfo(filePath()).size() > SettingsFile::MaxBytes);
        for (int slot = 0; slot < SettingsImage::SlotCount; ++slot)
            check(image.slot(slot) == untouched);
        return 0;
    }
    check(lines.size() <= SettingsFile::LineCount);
    // A file of 2047 lines of three or more digits comes without its leading zeros.
    bool allFilled = lines.size() == SettingsFile::LineCount;
    if (allFilled) {
        QFile file(filePath());
        check(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> written = file.readAll().split('\n');
        for (int i = 0; i < SettingsFile::LineCount && allFilled; ++i) {
            const QByteArray line = written.value(i).chopped(written.value(i).endsWith('\r') ? 1 : 0);
            allFilled = line.size() >= 3 &&
                        std::all_of(line.cbegin(), line.cend(), [](char c) { return c >= '0' && c <= '9'; });
        }
    }
    if (allFilled) {
        for (const QString& line : lines)
            check(!line.isEmpty() && (line == u"0" || !line.startsWith(u'0')));
    }
    check(image.slot(0) == untouched);
    for (int slot = 1; slot < SettingsImage::SlotCount; ++slot)
        check(image.slot(slot) == (slot <= lines.size() ? lines.at(slot - 1) : untouched));

    SettingsValues values;
    try {
        DecodeSettings(image, values);
    } catch (const ConversionError&) {
        // A slot that is no number ends the decode; what was set before stays.
    }
    return 0;
}
