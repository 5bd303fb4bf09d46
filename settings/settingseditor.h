#pragma once

#include "settings/programmes.h"
#include "settings/settingstable.h"

// What encode and decode read and write: every setting of the table and the timer
// programmes. Numbers are exact: a setting with one decimal is held in tenths, one with two
// decimals in hundredths, times as their HHMM, MMSS or HHMMSS number. The window's editor
// is one implementation, whose setters go through the controls' own setters so that bounds
// clamp and change handlers run exactly as for the user's input; SettingsValues is the
// other, without a window.
class SettingsEditor
{
public:
    virtual ~SettingsEditor() = default;

    // A number or time; a value being typed reads as what it will be once left.
    virtual int value(Setting setting) const = 0;
    virtual void setValue(Setting setting, int value) = 0;

    // A flag, a fan mode, or the check box of a choice.
    virtual bool isChecked(Setting setting) const = 0;
    virtual void setChecked(Setting setting, bool checked) = 0;

    // The radio group of a choice: -1 when no item is chosen.
    virtual int itemIndex(Setting setting) const = 0;
    virtual void setItemIndex(Setting setting, int index) = 0;

    // Programme j's on or off time, HHMMSS.
    virtual int programmeTime(int j, Programmes::Edge edge) const = 0;
    virtual void setProgrammeTime(int j, Programmes::Edge edge, int value) = 0;

    // Weekday d = 0..6 of programme j, Sunday first.
    virtual bool isDayChecked(int j, int d) const = 0;
    virtual void setDayChecked(int j, int d, bool checked) = 0;
};
