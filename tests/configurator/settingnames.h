#pragma once

// The tests' tables name what the editor holds as the window does, by its controls'
// designer names.

#include "configurator/controlnames.h"
#include "configurator/layout.h"
#include "settings/settingseditor.h"
#include "settings/settingstable.h"

#include <QString>
#include <optional>
#include <stdexcept>

// The setting held by the control `name`, or by the radio group `name` of a choice.
inline Setting settingOf(const QString& name)
{
    for (const SettingsTable::Row& row : SettingsTable::Rows) {
        if (Layout::controlName(row.setting) == name || Layout::groupName(row.setting) == name)
            return row.setting;
    }
    throw std::invalid_argument("no setting is held by " + name.toStdString());
}

// A programme's time edit or weekday box by its name.
struct ProgrammeControl
{
    int j = 0;
    Programmes::Edge edge = Programmes::Edge::On;
    int day = -1; // a weekday box's d, -1 for a time edit
};

inline std::optional<ProgrammeControl> programmeControlOf(const QString& name)
{
    for (int j = 0; j < Programmes::Count; ++j) {
        for (const Programmes::Edge edge : {Programmes::Edge::On, Programmes::Edge::Off}) {
            if (ProgrammeControls::timeEdit(j, edge) == name)
                return ProgrammeControl{j, edge};
        }
        for (int d = 0; d < Programmes::DaysPerWeek; ++d) {
            if (ProgrammeControls::dayBox(j, d) == name)
                return ProgrammeControl{j, Programmes::Edge::On, d};
        }
    }
    return std::nullopt;
}

// The number, time or programme time shown by the control `name`.
inline int valueShownBy(const SettingsEditor& editor, const QString& name)
{
    if (const auto p = programmeControlOf(name))
        return editor.programmeTime(p->j, p->edge);
    return editor.value(settingOf(name));
}

inline void setValueShownBy(SettingsEditor& editor, const QString& name, int value)
{
    if (const auto p = programmeControlOf(name))
        return editor.setProgrammeTime(p->j, p->edge, value);
    editor.setValue(settingOf(name), value);
}

// The box `name`: a setting's or a programme's weekday.
inline bool isBoxChecked(const SettingsEditor& editor, const QString& name)
{
    if (const auto p = programmeControlOf(name))
        return editor.isDayChecked(p->j, p->day);
    return editor.isChecked(settingOf(name));
}

inline void setBoxChecked(SettingsEditor& editor, const QString& name, bool checked)
{
    if (const auto p = programmeControlOf(name))
        return editor.setDayChecked(p->j, p->day, checked);
    editor.setChecked(settingOf(name), checked);
}
