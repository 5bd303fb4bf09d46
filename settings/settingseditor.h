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

    // What the control holds, or would hold once left while it is being typed in.
    virtual int value(const QString& control) const = 0;
    virtual void setValue(const QString& control, int value) = 0;

    virtual bool isChecked(const QString& control) const = 0;
    virtual void setChecked(const QString& control, bool checked) = 0;

    // Radio groups: -1 when no item is chosen.
    virtual int itemIndex(const QString& group) const = 0;
    virtual void setItemIndex(const QString& group, int index) = 0;
};
