/*
 * Bundles the window's editor adapter with the file buttons, the coupling handlers and the
 * interlocks, all built on one WindowEditor held in a private part. The constructor connects the
 * panel's load, save and defaults buttons to the file handlers and passes the file handlers' load
 * signal on as this object's own. The accessors hand out these same part instances to the window
 * and to tests.
 */
#include "configurator/editorbehaviour.h"
#include "configurator/controlnames.h"

#include "configurator/editoradapter.h"
#include "configurator/editorhandlers.h"
#include "configurator/filehandlers.h"
#include "configurator/interlocks.h"

#include <QAbstractButton>

struct EditorBehaviour::Private
{
    // Members are built in declaration order, so editor exists before files, handlers and
    // interlocks are given it; moving editor below them in Private would hand them an
    // unconstructed editor.
    Private(QWidget* content, SettingsImage& image)
        : editor(content), files(editor, image), handlers(editor), interlocks(editor)
    {
        files.setDialogs(std::make_unique<QtFileDialogs>(content->window()));
    }

    WindowEditor editor;
    FileHandlers files;
    EditorHandlers handlers;
    Interlocks interlocks;
};

EditorBehaviour::EditorBehaviour(QWidget* content, SettingsImage& image, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(content, image))
{
    const struct
    {
        Control button;
        void (EditorBehaviour::*handler)();
    } buttons[] = {
        {Control::LoadFileButton, &EditorBehaviour::loadSettingsFile},
        {Control::SaveFileButton, &EditorBehaviour::saveSettingsFile},
        {Control::DefaultsButton, &EditorBehaviour::loadDefaults},
    };
    for (const auto& b : buttons)
        connect(d->editor.control<QAbstractButton>(controlName(b.button)), &QAbstractButton::clicked, this,
                b.handler);
    connect(&d->files, &FileHandlers::settingsFileLoaded, this, &EditorBehaviour::settingsFileLoaded);
}

EditorBehaviour::~EditorBehaviour() = default;

SettingsEditor& EditorBehaviour::editor()
{
    return d->editor;
}

void EditorBehaviour::loadSettingsFile()
{
    d->files.loadSettingsFile();
}

void EditorBehaviour::saveSettingsFile()
{
    d->files.saveSettingsFile();
}

void EditorBehaviour::loadDefaults()
{
    d->files.loadDefaults();
}

Interlocks& EditorBehaviour::interlocks()
{
    return d->interlocks;
}

EditorHandlers& EditorBehaviour::handlers()
{
    return d->handlers;
}

FileHandlers& EditorBehaviour::files()
{
    return d->files;
}
