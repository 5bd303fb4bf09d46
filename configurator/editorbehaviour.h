#pragma once

#include <QObject>
#include <memory>

class QWidget;
class SettingsImage;
class SettingsEditor;
class Interlocks;
class EditorHandlers;
class FileHandlers;

// Everything the editor does besides being laid out: encode/decode through the
// window's controls, the live interlocks, the small handlers between editors, and
// the file and defaults buttons. It finds the controls under `content` by their
// designer names and wires itself to them.
class EditorBehaviour : public QObject
{
    Q_OBJECT
public:
    EditorBehaviour(QWidget* content, SettingsImage& image, QObject* parent = nullptr);
    ~EditorBehaviour() override;

    // The window's controls seen as the settings editor.
    SettingsEditor& editor();

    // Control panel buttons.
    void loadSettingsFile();
    void saveSettingsFile();
    void loadDefaults();

    // The parts, for tests and for the window: the rules (applyInterlocks applies them
    // all), the small handlers (folder opener), the file buttons (dialogs).
    Interlocks& interlocks();
    EditorHandlers& handlers();
    FileHandlers& files();

Q_SIGNALS:
    // A settings file was loaded: a controller read still waiting for its dump is over.
    void settingsFileLoaded();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
