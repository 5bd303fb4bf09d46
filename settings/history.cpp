#include "settings/history.h"

#include "core/errors.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

namespace {

constexpr const char* Names[] = {"upload", "download", "at-close"};
constexpr const char* TimeFormat = "yyyy-MM-dd_HH-mm-ss";

const QRegularExpression& namePattern()
{
    // A second copy in the same second gets "-2", "-3", ...
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)_(upload|download|at-close)(?:-\d+)?\.kvr$)"));
    return re;
}

// A name's date and time as written, or an invalid one for a day or hour no clock shows
// ("2026-02-31"), which must not pass for the newest. Read as local time, as written, but
// judged field by field: an hour that a change of clocks skipped still names an image.
QDateTime timeOfName(const QString& stamp)
{
    const QDate date = QDate::fromString(stamp.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(stamp.mid(11), QStringLiteral("HH-mm-ss"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QStringList keptNames(const QString& folder)
{
    QStringList names;
    const QDir dir(folder);
    const QStringList all = dir.entryList({QStringLiteral("*.kvr")}, QDir::Files, QDir::Name);
    for (const QString& n : all) {
        const QRegularExpressionMatch m = namePattern().match(n);
        // Only regular files: a link to a device or a pipe named like an image is no image.
        if (m.hasMatch() && timeOfName(m.captured(1)).isValid() && QFileInfo(dir.filePath(n)).isFile())
            names.append(n);
    }
    // Same-second copies sort by their number, after the first.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() && a.left(19) == b.left(19) ? a.size() < b.size() : a < b;
    });
    return names;
}

bool sameAsFile(const SettingsImage& image, const QString& path)
{
    try {
        const QStringList lines = readSettingsLines(path, {});
        if (lines.size() != SettingsFile::LineCount)
            return false;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i) != image.slot(i + 1))
                return false;
        }
        return true;
    } catch (const FileError&) {
        return false;
    }
}

} // namespace

QString SettingsHistory::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kelvor/history");
}

QString SettingsHistory::operationName(Operation operation)
{
    return QString::fromLatin1(Names[int(operation)]);
}

bool SettingsHistory::isUploadName(const QString& fileName)
{
    const QRegularExpressionMatch m = namePattern().match(fileName);
    return m.hasMatch() && m.captured(2) == QLatin1String(Names[int(Operation::Upload)]);
}

QString SettingsHistory::controllerKey(const QString& port)
{
    static const QRegularExpression remote(QStringLiteral("^mqtts?://([^/]*)/(.*)$"));
    QString key;
    if (const QRegularExpressionMatch m = remote.match(port); m.hasMatch())
        key = m.captured(2) + u'@' + m.captured(1);
    else
        key = port.section(u'/', -1);
    for (QChar& c : key) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'_' || c == u'-' || c == u'.' || c == u'@' || c == u':';
        if (!plain)
            c = u'_';
    }
    key = key.right(64);
    // Never "." or "..", nor a hidden folder.
    if (key.startsWith(u'.'))
        key[0] = u'_';
    return key;
}

SettingsHistory::SettingsHistory(const QString& folder, int limit)
    : m_folder(folder), m_limit(std::max(1, limit))
{
}

QList<SettingsHistory::Entry> SettingsHistory::entries() const
{
    QList<Entry> out;
    const auto add = [&out](const QString& folder, const QString& controller) {
        const QStringList names = keptNames(folder);
        for (const QString& name : names) {
            const QRegularExpressionMatch m = namePattern().match(name);
            Entry e;
            e.path = QDir(folder).filePath(name);
            e.time = timeOfName(m.captured(1));
            for (int op = 0; op < int(std::size(Names)); ++op) {
                if (m.captured(2) == QLatin1String(Names[op]))
                    e.operation = Operation(op);
            }
            e.controller = controller;
            out.append(e);
        }
    };
    add(m_folder, {});
    // Only real folders: a link could lead the list anywhere.
    const QStringList controllers =
        QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& controller : controllers)
        add(QDir(m_folder).filePath(controller), controller);
    // Each folder's in its order, the folders' merged by time; same-second copies stay in
    // their order within a folder.
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
    std::reverse(out.begin(), out.end());
    return out;
}

QString SettingsHistory::keep(const SettingsImage& image, Operation operation, const QDateTime& when,
                              const QString& port)
{
    const QString key = controllerKey(port);
    const QString folder = key.isEmpty() ? m_folder : QDir(m_folder).filePath(key);
    const QStringList names = keptNames(folder);
    if (!names.isEmpty() && sameAsFile(image, QDir(folder).filePath(names.last())))
        return {};
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw FileError::accessDenied();
    const QString stem = when.toString(QLatin1String(TimeFormat)) + u'_' + operationName(operation);
    QString path = QDir(folder).filePath(stem + QStringLiteral(".kvr"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(stem + u'-' + QString::number(n) + QStringLiteral(".kvr"));
    writeSettingsFile(path, image, {});
    dropOldest(folder);
    return path;
}

void SettingsHistory::dropOldest(const QString& folder) const
{
    const QStringList names = keptNames(folder);
    // The newest is last and the limit is at least 1: it never goes.
    for (qsizetype i = 0; i + m_limit < names.size(); ++i)
        QFile::remove(QDir(folder).filePath(names.at(i)));
}
