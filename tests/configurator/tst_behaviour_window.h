#pragma once

// The real configurator window with its editor behaviour, for the behaviour tests.

#include "configurator/editoradapter.h"
#include "configurator/editorbehaviour.h"
#include "configurator/editorhandlers.h"
#include "configurator/filehandlers.h"
#include "configurator/interlocks.h"
#include "configurator/mainform.h"
#include "controls/messages.h"
#include "settings/settingsimage.h"
#include "tests/configurator/settingnames.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

// Dialogs that answer with a prepared path ("" = the user cancels) and remember the
// folder they were opened in.
class ScriptedDialogs : public FileDialogs
{
public:
    QString answer;
    QString lastFolder;
    int calls = 0;
    std::function<void()> onOpen; // e.g. the dialog taking the focus

    QString saveFileName(const QString& folder) override { return respond(folder); }
    QString openFileName(const QString& folder) override { return respond(folder); }

private:
    QString respond(const QString& folder)
    {
        lastFolder = folder;
        ++calls;
        if (onOpen)
            onOpen();
        return answer;
    }
};

// Collects what would have gone into message boxes.
struct MessageLog
{
    QStringList texts;
    MessageLog()
    {
        Messages::setHook([this](const Messages::Request& r) {
            texts << r.text;
            return QMessageBox::Ok;
        });
    }
    ~MessageLog() { Messages::setHook({}); }
};

// The configurator's window as the program builds it, with file dialogs that answer
// from the test.
struct BehaviourWindow
{
    SettingsImage image;
    MainForm form{image};
    QWidget& content = *form.content();
    EditorBehaviour* behaviour = &form.behaviour();
    WindowEditor lookup{form.content()};
    ScriptedDialogs* dialogs = nullptr;

    BehaviourWindow()
    {
        auto owned = std::make_unique<ScriptedDialogs>();
        dialogs = owned.get();
        behaviour->files().setDialogs(std::move(owned));
    }

    SettingsEditor& editor() { return behaviour->editor(); }

    // As while connected: sections, timers, panel and dedicated boxes take input.
    void unlock() { form.setConnectedState(true); }

    template <class T> T* get(const QString& name) const { return lookup.control<T>(name); }
    QWidget* widget(const QString& name) const { return lookup.widget(name); }
};

// The widget's own Enabled, whatever its section shows while not connected.
inline bool ownEnabled(const QWidget* w)
{
    return !w->testAttribute(Qt::WA_ForceDisabled);
}
