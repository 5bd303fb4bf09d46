// libFuzzer target: settings files read into the image, decoded into the settings values and
// loaded by the configurator's rules. Checks that the reader keeps to its slots, that whatever
// the file holds the decode either sets the values or stops with a conversion error, and that
// what a load gives, sent and loaded again, is what it was.
#include "core/errors.h"
#include "settings/defaults.h"
#include "settings/settingscodec.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"
#include "settings/settingsreport.h"
#include "settings/settingsrules.h"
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

// Named as the history names an upload, whose leading zeros an earlier version kept, or not.
bool namedAsKeptUpload(const uint8_t* data, size_t size)
{
    return size > 0 && (data[0] & 4);
}

const QString& filePath(bool keptUpload)
{
    static QTemporaryDir dir;
    static const QString path = QDir(dir.path()).filePath(QStringLiteral("fuzz.kvr"));
    static const QString upload = QDir(dir.path()).filePath(QStringLiteral("2026-03-01_14-05-09_upload.kvr"));
    return keptUpload ? upload : path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool keptUpload = namedAsKeptUpload(data, size);
    {
        QFile file(filePath(keptUpload));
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
        lines = readSettingsFile(filePath(keptUpload), image, [&](int percent) {
            check(percent >= lastProgress && percent <= 100);
            lastProgress = percent;
        });
    } catch (const FileError&) {
        // Only a file too large for a settings file is refused; the image stays as it was.
        check(QFileInfo(filePath(keptUpload)).size() > SettingsFile::MaxBytes);
        for (int slot = 0; slot < SettingsImage::SlotCount; ++slot)
            check(image.slot(slot) == untouched);
        return 0;
    }
    check(lines.size() <= SettingsFile::LineCount);
    // A kept upload of 2047 lines of three digits comes without its leading zeros; any other
    // file as it is.
    bool allFilled = lines.size() == SettingsFile::LineCount;
    QList<QByteArray> written;
    {
        QFile file(filePath(keptUpload));
        check(file.open(QIODevice::ReadOnly));
        written = file.readAll().split('\n');
    }
    for (int i = 0; i < SettingsFile::LineCount && allFilled; ++i) {
        const QByteArray line = written.value(i).chopped(written.value(i).endsWith('\r') ? 1 : 0);
        allFilled = line.size() == 3 &&
                    std::all_of(line.cbegin(), line.cend(), [](char c) { return c >= '0' && c <= '9'; });
    }
    if (allFilled && keptUpload) {
        for (const QString& line : lines)
            check(!line.isEmpty() && (line == u"0" || !line.startsWith(u'0')));
    } else if (allFilled) {
        for (const QString& line : lines)
            check(line.size() == 3);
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
    try {
        loadingChanges(image);
        SettingsImage sent;
        EncodeSettings(sent, SettingsRules::loadedSettings(image), 0);
        check(loadingChanges(sent).isEmpty());
        SettingsImage again;
        EncodeSettings(again, SettingsRules::loadedSettings(sent), 0);
        for (int slot = 0; slot < SettingsImage::SlotCount; ++slot)
            check(again.slot(slot) == sent.slot(slot));
    } catch (const ConversionError&) {
        // As the decode: no window loads a slot that is no number.
    }
    return 0;
}
