#pragma once

#include <QString>

// What encode and decode need of the editor window: its controls reached by
// their designer names. Numbers are exact: a spin with one decimal reports
// tenths, one with two decimals hundredths, time edits their HHMM or HHMMSS number.
// Setters go through the controls' own setters, so bounds clamp and change
// handlers run exactly as for the user's input.
class SettingsEditor
{
public:
    virtual ~SettingsEditor() = default;

    virtual int value(const QString& control) const = 0;
    virtual void setValue(const QString& control, int value) = 0;
    // As value(), but digits typed beyond the control's decimals are dropped rather
    // than rounded. Only a spin still being typed in holds such digits.
    virtual int truncatedValue(const QString& control) const { return value(control); }

    virtual bool isChecked(const QString& control) const = 0;
    virtual void setChecked(const QString& control, bool checked) = 0;

    // Radio groups: -1 when no item is chosen.
    virtual int itemIndex(const QString& group) const = 0;
    virtual void setItemIndex(const QString& group, int index) = 0;
};
