#pragma once

#include <QObject>
#include <QString>
#include <memory>

class WindowEditor;
class SettingsImage;
class Gauge;
class QLabel;
class QWidget;

// The two file dialogs of the control panel. Each returns the chosen path, or an
// empty text when the user cancels; each proposes the name chosen last time.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    virtual QString saveFileName(const QString& folder) = 0;
    virtual QString openFileName(const QString& folder) = 0;
};

// QFileDialog with the settings file filters and the default extension "kvr".
class QtFileDialogs : public FileDialogs
{
public:
    explicit QtFileDialogs(QWidget* parent) : m_parent(parent) {}
    QString saveFileName(const QString& folder) override;
    QString openFileName(const QString& folder) override;

private:
    QWidget* m_parent;
    QString m_saveName = QStringLiteral("my_set");
    QString m_openName = QStringLiteral("my_set1.kvr");
};

// Save, load and defaults buttons. Each handler runs to its end or stops at the
// first error, which the application's error box shows; what was done before the
// error stays done (a gauge left visible, the label's new name).
class FileHandlers : public QObject
{
    Q_OBJECT
public:
    FileHandlers(WindowEditor& editor, SettingsImage& image, QObject* parent = nullptr);
    ~FileHandlers() override;

    void loadSettingsFile();
    // Loads `path` as the load button does, without asking for a file.
    void loadSettingsFile(const QString& path);
    void saveSettingsFile();
    void loadDefaults();

    void setDialogs(std::unique_ptr<FileDialogs> dialogs);
    // The first dialog starts in the documents folder instead of the current one: the
    // program was started from the menu.
    void setStartInDocuments(bool documents);

    // The text after the last "/" or "\" of a path.
    static QString fileNameOf(const QString& path);

Q_SIGNALS:
    // A settings file has been read into the image; a controller read still waiting
    // for its dump is over.
    void settingsFileLoaded();
    // The window shows what a settings file holds: it has just been saved or loaded.
    void windowSameAsFile();

private:
    void save();
    void load();
    void loadFrom(const QString& path);
    QString takeCurrentFolder();

    WindowEditor& m_editor;
    SettingsImage& m_image;
    Gauge* m_loadGauge;
    Gauge* m_saveGauge;
    QLabel* m_fileLabel;
    std::unique_ptr<FileDialogs> m_dialogs;
    QString m_folder; // where the next dialog starts; empty before the first
    bool m_startInDocuments = false;
};
