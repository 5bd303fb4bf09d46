#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class SettingsImage;

// Every image sent to or read from the controller, kept as a settings file in one folder,
// named by date, time and operation ("2026-03-01_14-05-09_upload.kvr"), so the names sort
// by time. Each controller's images are kept apart, in a folder of its own inside it named
// by its port or its service (controllerKey()); images of no controller stay in the folder
// itself. In each folder an image equal to the newest kept there is not written again, and
// beyond the limit the oldest files go, never the newest.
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
        QString controller; // its folder's name; empty for an image of no controller
    };

    static constexpr int DefaultLimit = 200;

    // $XDG_DATA_HOME/kelvor/history, by default ~/.local/share/kelvor/history.
    static QString defaultFolder();
    // The name of an operation in file names.
    static QString operationName(Operation operation);
    // Whether a file's name (without its folder) is that of a kept upload.
    static bool isUploadName(const QString& fileName);
    // The folder name of the controller on `port`: a local port's file name ("ttyUSB0"), a
    // remote one's NAME@HOST ("tank1@broker.lan" for mqtt://broker.lan/tank1); characters a
    // file name should not hold become "_", and the last 64 are kept. Empty for no port.
    static QString controllerKey(const QString& port);

    explicit SettingsHistory(const QString& folder = defaultFolder(), int limit = DefaultLimit);

    QString folder() const { return m_folder; }

    // Every controller's and those of none, newest first.
    QList<Entry> entries() const;

    // Writes slots 1..2047 atomically, among the images of the controller on `port` (of none
    // when empty); returns the new file's path, or an empty string when the newest kept there
    // is the same. Throws FileError; the kept files stay as they were.
    QString keep(const SettingsImage& image, Operation operation, const QDateTime& when,
                 const QString& port = {});

private:
    void dropOldest(const QString& folder) const;

    QString m_folder;
    int m_limit;
};
