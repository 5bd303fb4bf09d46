#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class SettingsImage;

// Every image sent to or read from the controller, kept as a settings file in one folder,
// named by date, time and operation ("2026-03-01_14-05-09_upload.kvr"), so the names sort
// by time. An image equal to the newest kept is not written again; beyond the limit the
// oldest files go, never the newest.
class SettingsHistory
{
public:
    enum class Operation
    {
        Upload,
        Download,
        AtClose,
    };

    struct Entry
    {
        QString path;
        QDateTime time;
        Operation operation = Operation::Upload;
    };

    static constexpr int DefaultLimit = 200;

    // $XDG_DATA_HOME/kelvor/history, by default ~/.local/share/kelvor/history.
    static QString defaultFolder();
    // The name of an operation in file names.
    static QString operationName(Operation operation);
    // Whether a file's name (without its folder) is that of a kept upload.
    static bool isUploadName(const QString& fileName);

    explicit SettingsHistory(const QString& folder = defaultFolder(), int limit = DefaultLimit);

    QString folder() const { return m_folder; }

    // Newest first.
    QList<Entry> entries() const;

    // Writes slots 1..2047 atomically; returns the new file's path, or an empty string when
    // the newest kept image is the same. Throws FileError; the kept files stay as they were.
    QString keep(const SettingsImage& image, Operation operation, const QDateTime& when);

private:
    void dropOldest();

    QString m_folder;
    int m_limit;
};
