#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class SettingsImage;

// The settings file: one line per slot 1..2047, Latin-1 text, every line ended by CR LF.
namespace SettingsFile {
constexpr int LineCount = 2047;
// The most the first 2047 lines may take: 2 KiB a line, where a setting takes a few
// digits. Enough for any file an editor makes, little enough to hold in memory.
constexpr qint64 MaxBytes = qint64(LineCount) * 2048;
} // namespace SettingsFile

// Writes slots 1..2047 to `path`. The lines go to a temporary file beside the target,
// which replaces the target only once everything is written, so a failed save leaves
// the old file as it was. `progress` gets 100 * i / 2047 before line i is written.
// Throws FileError.
void writeSettingsFile(const QString& path, const SettingsImage& image,
                       const std::function<void(int percent)>& progress);

// The lines of `path`, at most 2047; further lines are ignored. A line ends at CR LF,
// at a lone LF or at a lone CR, as other editors may have saved it; spaces stay in the
// text. A last line without a line break counts. `progress` gets 100 * i / 2047 after
// line i is read. Only a regular file is read (a link to one too), and one whose first
// 2047 lines, with the breaks between them, take more than MaxBytes is refused. A file
// named as a kept upload (SettingsHistory) whose 2047 lines are three digits each is an
// image as an upload filled it with leading zeros, as earlier versions kept it in the
// history: its lines come without those zeros ("001" gives "1"). Every other file's lines
// come as they are. Throws FileError.
QStringList readSettingsLines(const QString& path, const std::function<void(int percent)>& progress);
// The same lines from a settings file's text already in memory (a file sent over MQTT).
// Throws FileError for text larger than MaxBytes.
QStringList settingsLinesOfText(const QByteArray& text);

// As readSettingsLines(), then line i goes into slot i; slots past the last line keep
// their texts. Returns the lines read. On FileError the image is untouched.
QStringList readSettingsFile(const QString& path, SettingsImage& image,
                             const std::function<void(int percent)>& progress);
