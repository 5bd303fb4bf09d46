#pragma once

#include "settings/settingseditor.h"

#include <QHash>
#include <QString>

class QWidget;

// The window's controls seen as the settings editor. Controls are looked up by their
// designer names once, when the adapter is made; every setter goes through the
// control's own setter so that bounds clamp and change handlers run.
//
// A value set here is incoming data (a file, a download, the defaults): an editor whose
// lower bound follows a partner first takes the bound that the partner's new value
// gives, never one left from the window's previous state. Spins stored as one slot of
// tenths or hundredths drop digits typed beyond their decimals, as their slot does.
class WindowEditor : public SettingsEditor
{
public:
    explicit WindowEditor(QWidget* content);

    int value(const QString& control) const override;
    void setValue(const QString& control, int value) override;

    bool isChecked(const QString& control) const override;
    void setChecked(const QString& control, bool checked) override;

    int itemIndex(const QString& group) const override;
    void setItemIndex(const QString& group, int index) override;

    // Any control by name; throws when the window has none of that name or kind.
    QWidget* widget(const QString& name) const;
    template <class T> T* control(const QString& name) const;

private:
    [[noreturn]] static void wrongKind(const QString& name);

    struct Follower
    {
        QWidget* partner;
        int margin;
        int formMinimum; // a spin's bound before any down step moved it
    };

    QHash<QString, QWidget*> m_controls;
    QHash<QWidget*, Follower> m_followers;
};

template <class T> T* WindowEditor::control(const QString& name) const
{
    T* c = qobject_cast<T*>(widget(name));
    if (!c)
        wrongKind(name);
    return c;
}
