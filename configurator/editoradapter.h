#pragma once

#include "settings/settingseditor.h"

#include <QHash>
#include <QString>
#include <QWidget>
#include <array>

class QAbstractButton;
class RadioGroup;
class TimeEdit;

// The window's controls seen as the settings editor. Each setting's control is found once,
// when the adapter is made, by the designer name its layout row gives; every setter goes
// through the control's own setter so that bounds clamp and change handlers run.
//
// A value set here is incoming data (a file, a download, the defaults): an editor whose
// lower bound follows a partner first takes the bound that the partner's new value
// gives, never one left from the window's previous state. Spins stored as one slot of
// tenths or hundredths drop digits typed beyond their decimals, as their slot does.
class WindowEditor : public SettingsEditor
{
public:
    explicit WindowEditor(QWidget* content);

    int value(Setting setting) const override;
    void setValue(Setting setting, int value) override;

    bool isChecked(Setting setting) const override;
    void setChecked(Setting setting, bool checked) override;

    int itemIndex(Setting setting) const override;
    void setItemIndex(Setting setting, int index) override;

    int programmeTime(int j, Programmes::Edge edge) const override;
    void setProgrammeTime(int j, Programmes::Edge edge, int value) override;

    bool isDayChecked(int j, int d) const override;
    void setDayChecked(int j, int d, bool checked) override;

    // The control holding `setting`: the check box of a choice.
    QWidget* widget(Setting setting) const;
    // Any control by name; throws when the window has none of that name or kind.
    QWidget* widget(const QString& name) const;
    template <class T> T* control(const QString& name) const;
    template <class T> T* control(Setting setting) const;

private:
    [[noreturn]] static void wrongKind(const QString& name);
    RadioGroup* group(Setting setting) const;
    TimeEdit* programmeEdit(int j, Programmes::Edge edge) const;
    QAbstractButton* dayBox(int j, int d) const;

    struct Follower
    {
        QWidget* partner;
        int margin;
        int formMinimum; // a spin's bound before any down step moved it
    };

    QHash<QString, QWidget*> m_controls;
    std::array<QWidget*, SettingCount> m_settings{};
    std::array<RadioGroup*, SettingCount> m_groups{};
    std::array<TimeEdit*, std::size_t(2) * Programmes::Count> m_programmeTimes{};
    std::array<QAbstractButton*, std::size_t(Programmes::DaysPerWeek) * Programmes::Count> m_days{};
    QHash<QWidget*, Follower> m_followers;
};

template <class T> T* WindowEditor::control(const QString& name) const
{
    T* c = qobject_cast<T*>(widget(name));
    if (!c)
        wrongKind(name);
    return c;
}

template <class T> T* WindowEditor::control(Setting setting) const
{
    QWidget* w = widget(setting);
    T* c = qobject_cast<T*>(w);
    if (!c)
        wrongKind(w->objectName());
    return c;
}
