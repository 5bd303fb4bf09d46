#pragma once

#include "settings/settingstable.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

class SettingsImage;
class SettingsValues;

// Settings changed by their stable names, as a set command asks for them:
// {"day_temperature_min": 25.5, "fan_mode": "cycle", "hqi_lamps": true}. A value is
// - a time "HH:MM" (a cycle's "MM:SS"),
// - a number in the setting's unit with at most its decimals,
// - true or false for a box,
// - the name of a choice's item, or "off" for none;
// "fan_mode" takes the name of a fan mode. The same values describe the settings a controller holds.
namespace SettingChanges {

struct Change
{
    Setting setting = Setting::DayStart; // a fan mode: its button
    // As the editor holds it: a number in its decimals, HHMM or MMSS; 1 or 0 for a box; a
    // choice's item + 1 (0 for none); 1 for a fan mode's button.
    int value = 0;
};

// The most changes one request takes: every setting once, with room to spare.
inline constexpr int MaxChanges = 64;

// Reads `changes`; false with `reasons` (one English line each) for unknown names and values
// a setting cannot take at all.
bool read(const QJsonObject& changes, QList<Change>* out, QStringList* reasons);

// The setting's value as a change gives it (a fan mode button's: whether it is checked).
QJsonValue valueOf(const SettingsValues& values, const SettingsTable::Row& row);
// Every setting an image of `values` holds, by its stable name: the fan mode once as
// "fan_mode", a fan mode's own settings only while it is chosen.
QJsonObject stateOf(const SettingsValues& values);
// The same for an image as it is stored; an empty object when it holds a slot that is no number.
QJsonObject stateOf(const SettingsImage& image);

// Applies `changes` to `values` as the window's editors take a user's edits, in the decode
// order. Empty when every change holds exactly the value asked and nothing else changed with
// it; otherwise the reasons, one line each, and `values` stay as they were.
QStringList apply(SettingsValues& values, const QList<Change>& changes);

} // namespace SettingChanges
