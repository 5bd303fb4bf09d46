#pragma once

#include "settings/settingstable.h"

#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class SettingsEditor;
class SettingsImage;
class SettingsValues;

// The configurator's rules between settings, without a window: how an editor holds a value
// set by the program, the pH limits that follow the water's KH, the options that exclude
// each other. The window's handlers apply them to its controls as the user changes them;
// loadSettings() applies them, in the decode order, to whatever loads a settings image.
namespace SettingsRules {

// Two options that exclude each other: when either changes state, the other is unchecked
// (an uncheck made so does not in turn uncheck the first).
struct Exclusion
{
    Setting first;
    Setting second;
};

inline constexpr Exclusion Exclusions[] = {
    {Setting::ExtraModule, Setting::Timer2Output},
};

// A pH limit that the KH sets, in the order it sets them. A day limit is
// 7 - log10(numerator / (3 KH)); a night limit is `margin` above the day limit `above`
// as its editor then holds it. At KH 0 each limit takes its default.
struct KhLimit
{
    Setting setting;
    int numerator = 0;
    std::optional<Setting> above = std::nullopt;
    int margin = 0;
};

inline constexpr Setting KhSetting = Setting::Kh;
inline constexpr KhLimit KhLimits[] = {
    {Setting::PhDayMax, 15},
    {Setting::PhDayMin, 30},
    {Setting::PhNightMin, 0, Setting::PhDayMin, 5},
    {Setting::PhNightMax, 0, Setting::PhDayMax, 5},
};

// The option that a change of `changed` unchecks, if any.
std::optional<Setting> excludedBy(Setting changed);

// The day limit for KH kh > 0, in hundredths, before its editor holds it to its range.
int khDayLimit(const KhLimit& limit, int kh);

// Sets the pH limits for KH `kh` through `set`, which sets a setting and returns the value
// its editor then holds. A negative KH (a sign being typed) sets nothing.
void setPhLimits(int kh, const std::function<int(Setting, int)>& set);

// Why loading held a value other than the one read.
enum class Reason
{
    None,
    Minutes,   // minutes (or a duration's seconds) of 60 or more
    Seconds,   // a programme's seconds of 60 or more
    Range,     // outside the editor's range
    Partner,   // below the partner's value and margin
    Kh,        // set from the KH
    Exclusion, // unchecked by the option it excludes
};

// A value as the editor of `row` holds it when the program sets it: minutes and seconds
// held to 59, then the range; the second of a time pair keeps at least its partner's value
// and margin while that lies below the top of the range. `reason` gets why it changed.
int heldValue(const SettingsTable::Row& row, int value, int partnerValue, Reason* reason = nullptr);
// A programme time HHMMSS as its editor holds it.
int heldProgrammeTime(int value, Reason* reason = nullptr);

// What loading did beyond the image's values: the last reason each setting or programme
// time was held or set for.
struct LoadNotes
{
    std::array<Reason, SettingCount> settings{};
    QHash<int, Reason> programmeTimes; // by 2 * programme + edge
    int kh = 0;                        // the KH that set the pH limits
};

// An editor over `values` that takes what is set through it as the window takes a user's
// edits: each value held as its editor holds it, the pH limits set when the KH changes,
// an exclusive option unchecked when the other changes. `notes` (when given) gets why.
std::unique_ptr<SettingsEditor> ruledEditor(SettingsValues& values, LoadNotes* notes = nullptr);

// Loads `image` into `values` as the configurator's window loads it: the decode order,
// each value held as its editor holds it, the pH limits set again when the KH changed,
// exclusive options unchecked. `values` holds the state before the load (a freshly started
// window holds the defaults), which decides what the load keeps where the image chooses no
// fan mode and whether the KH changed. Throws ConversionError as DecodeSettings() does,
// with `values` set up to that slot.
void loadSettings(const SettingsImage& image, SettingsValues& values, LoadNotes* notes = nullptr);

// The settings a freshly started configurator holds after loading `image`, and so sends.
SettingsValues loadedSettings(const SettingsImage& image, LoadNotes* notes = nullptr);

} // namespace SettingsRules
