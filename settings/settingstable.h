#pragma once

#include "settings/programmes.h"

#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <string_view>

// Every setting of the controller's configuration besides the timer programmes, in the
// order reports list them.
enum class Setting
{
    DayStart,
    NightStart,
    LightAOn,
    LightAOff,
    LightBOn,
    LightBOff,
    HqiLamps,
    HqiDelay,
    LedDawn,
    LedDusk,
    NightThunder,
    TempDayMin,
    TempDayMax,
    TempNightMin,
    TempNightMax,
    TempAlarm,
    TempCorrection,
    FanSynchro,
    FanMinimum,
    FanCycle,
    FanSpeed,
    FanWork,
    FanPause,
    Kh,
    PhDayMin,
    PhDayMax,
    PhNightMin,
    PhNightMax,
    PhAlarm,
    PumpDayWork,
    PumpDayPause,
    PumpNightWork,
    PumpNightPause,
    ExtraModule,
    LcdMode,
    ScreenSaver,
    IrControl,
    KeySound,
    TemperatureProbe,
    PhProbe,
    AlarmSleep,
    Timer1Output,
    Timer2Output,
    Timer3Output,
};

inline constexpr int SettingCount = int(Setting::Timer3Output) + 1;

// What is known of each setting: where the settings image holds it and how, what the window
// calls it, what it accepts and starts at. Encode, decode, the defaults, the reports and the
// window's editors all read this table; nothing else knows slot numbers.
namespace SettingsTable {

enum class Kind
{
    Clock,           // an hour of the day HHMM, two slots: V div 100, V mod 100
    Duration,        // a cycle time MMSS, stored as a clock
    Whole,           // one slot: V
    UnitsTenths,     // two slots from a value held in tenths: units, tenths digit
    UnitsHundredths, // two slots from a value held in hundredths: units, hundredths
    Tenths,          // one slot: the value in tenths
    Hundredths,      // one slot: the value in hundredths
    Flag,            // "1" checked
    InvertedFlag,    // "0" checked
    Choice,          // check box enabling a radio group: item + 1, else "0"
    TempCorrection,  // tenths, negatives as 5 + |V|
    FanMode,         // one slot per fan mode button, "1" for the checked one
};

// A kind whose value is a number shown as one (not a time, a box or a choice).
constexpr bool isNumber(Kind kind)
{
    switch (kind) {
    case Kind::Whole:
    case Kind::UnitsTenths:
    case Kind::UnitsHundredths:
    case Kind::Tenths:
    case Kind::Hundredths:
    case Kind::TempCorrection:
        return true;
    default:
        return false;
    }
}

// A slot holding a setting; with `fanMode`, stored and read only while that mode is chosen.
struct Place
{
    int slot = 0; // 0: none
    std::optional<Setting> fanMode = std::nullopt;
};

struct Row
{
    Setting setting = Setting::DayStart;
    const char* key = nullptr; // the setting's name for scripts and tests
    // Its stable English name where others see it (set commands, the published settings,
    // `kelvor-settings show --json`): snake_case, unique, never translated.
    const char* name = nullptr;
    // The stable names of a choice's items ("|"-separated, in the items' order), or of the
    // fan mode a fan mode button chooses.
    const char* options = nullptr;
    Kind kind = Kind::Whole;
    Place at = {};                 // first slot; two-slot kinds also use slot + 1
    Place alsoAt = {};             // the fan speed has a slot per fan mode that uses it
    const char* section = nullptr; // the section's caption, without its padding
    const char* label = nullptr;   // the label as the window shows it, frames first
    const char* unit = "";
    int decimals = 0; // of a number held in tenths or hundredths
    int minValue = 0; // the range the window's editor accepts
    int maxValue = 0;
    int start = 0; // the default as the editor holds it: a number, 1 for a checked box, item + 1 of a choice
    const char* choices = nullptr;                 // radio items ("|"-separated) or the fan button's caption
    std::optional<Setting> partner = std::nullopt; // this setting stays at least `margin` above the partner
    int margin = 0;                                // in the setting's own units: HHMM, tenths or hundredths
};

inline constexpr const char* TimesOfDay = QT_TRANSLATE_NOOP("SettingsTable", "3. Pory doby");
inline constexpr const char* Lighting = QT_TRANSLATE_NOOP("SettingsTable", "4. Oswietlenie");
inline constexpr const char* Temperature = QT_TRANSLATE_NOOP("SettingsTable", "5. Temperatura");
inline constexpr const char* WaterPh = QT_TRANSLATE_NOOP("SettingsTable", "6. PH wody");
inline constexpr const char* Options = QT_TRANSLATE_NOOP("SettingsTable", "7. Ustawienia");
// The timers' section captions, by timer 0..2, and the weekdays' short names, Sunday first.
inline constexpr const char* TimerSections[] = {"8. Timer 1", "9. Timer 2", "10. Timer 3"};
inline constexpr const char* DayNames[] = {
    QT_TRANSLATE_NOOP("SettingsTable", "Nd"), QT_TRANSLATE_NOOP("SettingsTable", "Pn"),
    QT_TRANSLATE_NOOP("SettingsTable", "Wt"), QT_TRANSLATE_NOOP("SettingsTable", "Śr"),
    QT_TRANSLATE_NOOP("SettingsTable", "Cz"), QT_TRANSLATE_NOOP("SettingsTable", "Pt"),
    QT_TRANSLATE_NOOP("SettingsTable", "So")};
// The programme editors' bound: HHMMSS.
inline constexpr int ProgrammeTimeMax = 235959;

// One row per setting, in the order of the enum.
// clang-format off
inline constexpr Row Rows[] = {
    {.setting = Setting::DayStart, .key = "dayStart", .name = "day_start", .kind = Kind::Clock, .at = {65}, .section = TimesOfDay,
     .label = QT_TRANSLATE_NOOP("SettingsTable", "Poczatek dnia"), .maxValue = 2359, .start = 700},
    {.setting = Setting::NightStart, .key = "nightStart", .name = "night_start", .kind = Kind::Clock, .at = {67},
     .section = TimesOfDay, .label = QT_TRANSLATE_NOOP("SettingsTable", "Poczatek nocy"), .maxValue = 2359, .start = 1900,
     .partner = Setting::DayStart, .margin = 600},
    {.setting = Setting::LightAOn, .key = "lightAOn", .name = "lighting_a_on", .kind = Kind::Clock, .at = {14}, .section = Lighting,
     .label = QT_TRANSLATE_NOOP("SettingsTable", "Oswietlenie A od"), .maxValue = 2359, .start = 1000},
    {.setting = Setting::LightAOff, .key = "lightAOff", .name = "lighting_a_off", .kind = Kind::Clock, .at = {16}, .section = Lighting,
     .label = QT_TRANSLATE_NOOP("SettingsTable", "Oswietlenie A do"), .maxValue = 2359, .start = 1800,
     .partner = Setting::LightAOn, .margin = 100},
    {.setting = Setting::LightBOn, .key = "lightBOn", .name = "lighting_b_on", .kind = Kind::Clock, .at = {18}, .section = Lighting,
     .label = QT_TRANSLATE_NOOP("SettingsTable", "Oswietlenie B od"), .maxValue = 2359, .start = 1300},
    {.setting = Setting::LightBOff, .key = "lightBOff", .name = "lighting_b_off", .kind = Kind::Clock, .at = {20}, .section = Lighting,
     .label = QT_TRANSLATE_NOOP("SettingsTable", "Oswietlenie B do"), .maxValue = 2359, .start = 1500,
     .partner = Setting::LightBOn, .margin = 100},
    {.setting = Setting::HqiLamps, .key = "hqiLamps", .name = "hqi_lamps", .kind = Kind::Flag, .at = {55}, .section = Lighting,
     .label = QT_TRANSLATE_NOOP("SettingsTable", "Lampy HQI")},
    {.setting = Setting::HqiDelay, .key = "hqiDelay", .name = "hqi_delay", .kind = Kind::Whole, .at = {56}, .section = Lighting,
     .label = QT_TRANSLATE_NOOP("SettingsTable", "Opóźnienie"), .unit = "min", .minValue = 1, .maxValue = 30, .start = 1},
    {.setting = Setting::LedDawn, .key = "ledDawn", .name = "led_dawn", .kind = Kind::Clock, .at = {85}, .section = Lighting,
     .label = QT_TRANSLATE_NOOP("SettingsTable", "Diody LED, Swit"), .maxValue = 2359, .start = 900},
    {.setting = Setting::LedDusk, .key = "ledDusk", .name = "led_dusk", .kind = Kind::Clock, .at = {83}, .section = Lighting,
     .label = QT_TRANSLATE_NOOP("SettingsTable", "Diody LED, Zmierzch"), .maxValue = 2359, .start = 2100,
     .partner = Setting::LedDawn, .margin = 100},
    {.setting = Setting::NightThunder, .key = "nightThunder", .name = "night_thunder", .options = "frequent|rare|occasional", .kind = Kind::Choice, .at = {90},
     .section = Lighting, .label = QT_TRANSLATE_NOOP("SettingsTable", "Pioruny nocą"), .choices = QT_TRANSLATE_NOOP("SettingsTable", "częste|rzdkie|sporadyczne")},
    {.setting = Setting::TempDayMin, .key = "tempDayMin", .name = "day_temperature_min", .kind = Kind::UnitsTenths, .at = {30},
     .section = Temperature, .label = QT_TRANSLATE_NOOP("SettingsTable", "Temp. dzień Tmin"), .unit = "°C", .decimals = 1, .minValue = 150,
     .maxValue = 490, .start = 250},
    {.setting = Setting::TempDayMax, .key = "tempDayMax", .name = "day_temperature_max", .kind = Kind::UnitsTenths, .at = {32},
     .section = Temperature, .label = QT_TRANSLATE_NOOP("SettingsTable", "Temp. dzień Tmax"), .unit = "°C", .decimals = 1, .minValue = 160,
     .maxValue = 499, .start = 290, .partner = Setting::TempDayMin, .margin = 5},
    {.setting = Setting::TempNightMin, .key = "tempNightMin", .name = "night_temperature_min", .kind = Kind::UnitsTenths, .at = {34},
     .section = Temperature, .label = QT_TRANSLATE_NOOP("SettingsTable", "Temp. noc Tmin"), .unit = "°C", .decimals = 1, .minValue = 150,
     .maxValue = 490, .start = 250},
    {.setting = Setting::TempNightMax, .key = "tempNightMax", .name = "night_temperature_max", .kind = Kind::UnitsTenths, .at = {36},
     .section = Temperature, .label = QT_TRANSLATE_NOOP("SettingsTable", "Temp. noc Tmax"), .unit = "°C", .decimals = 1, .minValue = 160,
     .maxValue = 499, .start = 270, .partner = Setting::TempNightMin, .margin = 5},
    {.setting = Setting::TempAlarm, .key = "tempAlarm", .name = "temperature_alarm", .kind = Kind::Tenths, .at = {39},
     .section = Temperature, .label = QT_TRANSLATE_NOOP("SettingsTable", "Alarm"), .unit = "°C", .decimals = 1, .maxValue = 99, .start = 25},
    {.setting = Setting::TempCorrection, .key = "tempCorrection", .name = "temperature_correction", .kind = Kind::TempCorrection, .at = {64},
     .section = Temperature, .label = QT_TRANSLATE_NOOP("SettingsTable", "Korekta"), .unit = "°C", .decimals = 1, .minValue = -5, .maxValue = 5},
    {.setting = Setting::FanSynchro, .key = "fanSynchro", .name = "fan_mode_synchro", .options = "synchro", .kind = Kind::FanMode, .at = {77},
     .section = Temperature, .label = QT_TRANSLATE_NOOP("SettingsTable", "Tryb pracy wiatraka"), .start = 1, .choices = "SYNCHRO"},
    {.setting = Setting::FanMinimum, .key = "fanMinimum", .name = "fan_mode_minimum", .options = "minimum", .kind = Kind::FanMode, .at = {78},
     .section = Temperature, .label = QT_TRANSLATE_NOOP("SettingsTable", "Tryb pracy wiatraka"), .choices = QT_TRANSLATE_NOOP("SettingsTable", "Obroty MIN.")},
    {.setting = Setting::FanCycle, .key = "fanCycle", .name = "fan_mode_cycle", .options = "cycle", .kind = Kind::FanMode, .at = {79},
     .section = Temperature, .label = QT_TRANSLATE_NOOP("SettingsTable", "Tryb pracy wiatraka"), .choices = QT_TRANSLATE_NOOP("SettingsTable", "CYKL")},
    {.setting = Setting::FanSpeed, .key = "fanSpeed", .name = "fan_speed", .kind = Kind::Whole, .at = {1, Setting::FanMinimum},
     .alsoAt = {87, Setting::FanCycle}, .section = Temperature,
     .label = QT_TRANSLATE_NOOP("SettingsTable", "Tryb pracy wiatraka, Obroty wiatraka"), .maxValue = 255},
    {.setting = Setting::FanWork, .key = "fanWork", .name = "fan_work", .kind = Kind::Duration, .at = {41, Setting::FanCycle},
     .section = Temperature, .label = QT_TRANSLATE_NOOP("SettingsTable", "Tryb pracy wiatraka, Praca"), .maxValue = 1259},
    {.setting = Setting::FanPause, .key = "fanPause", .name = "fan_pause", .kind = Kind::Duration, .at = {43, Setting::FanCycle},
     .section = Temperature, .label = QT_TRANSLATE_NOOP("SettingsTable", "Tryb pracy wiatraka, Przerwa"), .maxValue = 1259},
    {.setting = Setting::Kh, .key = "kh", .name = "kh", .kind = Kind::Whole, .at = {82}, .section = WaterPh,
     .label = QT_TRANSLATE_NOOP("SettingsTable", "TWW (KH) wody"), .maxValue = 25},
    {.setting = Setting::PhDayMin, .key = "phDayMin", .name = "day_ph_min", .kind = Kind::UnitsHundredths, .at = {22},
     .section = WaterPh, .label = QT_TRANSLATE_NOOP("SettingsTable", "PH dzień PHmin"), .unit = "pH", .decimals = 2, .minValue = 400,
     .maxValue = 894, .start = 695},
    {.setting = Setting::PhDayMax, .key = "phDayMax", .name = "day_ph_max", .kind = Kind::UnitsHundredths, .at = {24},
     .section = WaterPh, .label = QT_TRANSLATE_NOOP("SettingsTable", "PH dzień PHmax"), .unit = "pH", .decimals = 2, .minValue = 410,
     .maxValue = 899, .start = 705, .partner = Setting::PhDayMin, .margin = 5},
    {.setting = Setting::PhNightMin, .key = "phNightMin", .name = "night_ph_min", .kind = Kind::UnitsHundredths, .at = {26},
     .section = WaterPh, .label = QT_TRANSLATE_NOOP("SettingsTable", "PH noc PHmin"), .unit = "pH", .decimals = 2, .minValue = 400,
     .maxValue = 894, .start = 700},
    {.setting = Setting::PhNightMax, .key = "phNightMax", .name = "night_ph_max", .kind = Kind::UnitsHundredths, .at = {28},
     .section = WaterPh, .label = QT_TRANSLATE_NOOP("SettingsTable", "PH noc PHmax"), .unit = "pH", .decimals = 2, .minValue = 410,
     .maxValue = 899, .start = 710, .partner = Setting::PhNightMin, .margin = 5},
    {.setting = Setting::PhAlarm, .key = "phAlarm", .name = "ph_alarm", .kind = Kind::Hundredths, .at = {38}, .section = WaterPh,
     .label = QT_TRANSLATE_NOOP("SettingsTable", "Alarm PH"), .unit = "pH", .decimals = 2, .maxValue = 250, .start = 20},
    {.setting = Setting::PumpDayWork, .key = "pumpDayWork", .name = "pump_day_work", .kind = Kind::Duration, .at = {69},
     .section = WaterPh, .label = QT_TRANSLATE_NOOP("SettingsTable", "Pompa natleniająca - CYKL, Dzień Praca"), .maxValue = 1259},
    {.setting = Setting::PumpDayPause, .key = "pumpDayPause", .name = "pump_day_pause", .kind = Kind::Duration, .at = {71},
     .section = WaterPh, .label = QT_TRANSLATE_NOOP("SettingsTable", "Pompa natleniająca - CYKL, Dzień Przerwa"), .maxValue = 1259},
    {.setting = Setting::PumpNightWork, .key = "pumpNightWork", .name = "pump_night_work", .kind = Kind::Duration, .at = {73},
     .section = WaterPh, .label = QT_TRANSLATE_NOOP("SettingsTable", "Pompa natleniająca - CYKL, Noc Praca"), .maxValue = 1259},
    {.setting = Setting::PumpNightPause, .key = "pumpNightPause", .name = "pump_night_pause", .kind = Kind::Duration, .at = {75},
     .section = WaterPh, .label = QT_TRANSLATE_NOOP("SettingsTable", "Pompa natleniająca - CYKL, Noc Przerwa"), .maxValue = 1259},
    {.setting = Setting::ExtraModule, .key = "extraModule", .name = "extra_module", .options = "sms|user_module_1|user_module_2", .kind = Kind::Choice, .at = {97},
     .section = Options, .label = QT_TRANSLATE_NOOP("SettingsTable", "Modul dodatkowy"),
     .choices = QT_TRANSLATE_NOOP("SettingsTable", "powiadamianie SMS|moduł użytkownika 1|moduł użytkownika 2")},
    {.setting = Setting::LcdMode, .key = "lcdMode", .name = "lcd_mode", .options = "large_readings|large_clock|cycle", .kind = Kind::Choice, .at = {95}, .section = Options,
     .label = QT_TRANSLATE_NOOP("SettingsTable", "Tryb LCD"), .choices = QT_TRANSLATE_NOOP("SettingsTable", "duże znaki pomiarów|duże znaki zegara|cykl zmiany LCD")},
    {.setting = Setting::ScreenSaver, .key = "screenSaver", .name = "screen_saver", .options = "day|night|always", .kind = Kind::Choice, .at = {89},
     .section = Options, .label = QT_TRANSLATE_NOOP("SettingsTable", "Wygaszacz ekranu"), .choices = QT_TRANSLATE_NOOP("SettingsTable", "dzień|noc|cała doba")},
    {.setting = Setting::IrControl, .key = "irControl", .name = "ir_control", .kind = Kind::InvertedFlag, .at = {91},
     .section = Options, .label = QT_TRANSLATE_NOOP("SettingsTable", "Pozostałe opcje, Sterowanie IR"), .start = 1},
    {.setting = Setting::KeySound, .key = "keySound", .name = "key_sound", .kind = Kind::InvertedFlag, .at = {92},
     .section = Options, .label = QT_TRANSLATE_NOOP("SettingsTable", "Pozostałe opcje, Dźwięk klawiszy"), .start = 1},
    {.setting = Setting::TemperatureProbe, .key = "temperatureProbe", .name = "temperature_probe", .kind = Kind::InvertedFlag, .at = {93},
     .section = Options, .label = QT_TRANSLATE_NOOP("SettingsTable", "Pozostałe opcje, pomiar temperatury"), .start = 1},
    {.setting = Setting::PhProbe, .key = "phProbe", .name = "ph_probe", .kind = Kind::InvertedFlag, .at = {94},
     .section = Options, .label = QT_TRANSLATE_NOOP("SettingsTable", "Pozostałe opcje, pomiar ph"), .start = 1},
    {.setting = Setting::AlarmSleep, .key = "alarmSleep", .name = "alarm_sleep", .kind = Kind::Whole, .at = {96}, .section = Options,
     .label = QT_TRANSLATE_NOOP("SettingsTable", "Czas uspienia alarmów"), .unit = "min", .maxValue = 59, .start = 15},
    {.setting = Setting::Timer1Output, .key = "timer1Output", .name = "timer_1_output", .kind = Kind::Flag, .at = {98},
     .section = TimerSections[0], .label = QT_TRANSLATE_NOOP("SettingsTable", "Wyjscie dedykowane")},
    {.setting = Setting::Timer2Output, .key = "timer2Output", .name = "timer_2_output", .kind = Kind::Flag, .at = {99},
     .section = TimerSections[1], .label = QT_TRANSLATE_NOOP("SettingsTable", "Wyjscie dedykowane")},
    {.setting = Setting::Timer3Output, .key = "timer3Output", .name = "timer_3_output", .kind = Kind::Flag, .at = {100},
     .section = TimerSections[2], .label = QT_TRANSLATE_NOOP("SettingsTable", "Wyjscie dedykowane")},
};
// clang-format on

// Slots holding a constant the controller expects.
struct FixedSlot
{
    int slot;
    const char* text;
};

inline constexpr FixedSlot FixedSlots[] = {
    {3, "75"}, {45, "18"}, {46, "7"}, {47, "0"}, {48, "45"}, {49, "0"}, {57, "0"}, {81, "50"},
};

// The order in which decode sets the editor. It matters: the window's change handlers move
// bounds and recompute values as each control is set. A fan mode's step also decodes the
// settings stored only in that mode; the timer programmes follow the last step.
// One line per step.
// clang-format off
inline constexpr Setting DecodeOrder[] = {
    Setting::DayStart, Setting::NightStart, Setting::LightAOn, Setting::LightAOff, Setting::LightBOn,
        Setting::LightBOff,
    Setting::HqiLamps, Setting::HqiDelay,
    Setting::LedDawn, Setting::LedDusk,
    Setting::NightThunder,
    Setting::TempDayMin, Setting::TempDayMax, Setting::TempNightMin, Setting::TempNightMax,
        Setting::TempAlarm, Setting::TempCorrection,
    Setting::FanSynchro, Setting::FanMinimum, Setting::FanCycle,
    Setting::PhDayMin, Setting::PhDayMax, Setting::PhNightMin, Setting::PhNightMax, Setting::PhAlarm,
    Setting::PumpDayWork, Setting::PumpDayPause, Setting::PumpNightWork, Setting::PumpNightPause,
    Setting::Kh,
    Setting::ExtraModule, Setting::LcdMode, Setting::ScreenSaver,
    Setting::IrControl, Setting::KeySound, Setting::TemperatureProbe, Setting::PhProbe,
    Setting::AlarmSleep,
    Setting::Timer1Output, Setting::Timer2Output, Setting::Timer3Output,
};
// clang-format on

constexpr const Row& rowOf(Setting setting)
{
    return Rows[std::size_t(setting)];
}

constexpr int slotCount(Kind kind)
{
    switch (kind) {
    case Kind::Clock:
    case Kind::Duration:
    case Kind::UnitsTenths:
    case Kind::UnitsHundredths:
        return 2;
    default:
        return 1;
    }
}

// Whether the setting is stored only while a fan mode is chosen (and decoded by that mode).
constexpr bool dependsOnFanMode(const Row& row)
{
    return row.at.fanMode.has_value();
}

// A setting of one slot place, evaluated while compiling: the fan speed has two.
consteval int slotOf(Setting setting)
{
    if (rowOf(setting).alsoAt.slot != 0)
        throw "the setting has more than one place";
    return rowOf(setting).at.slot;
}

// The stable name of the fan mode as one choice among the fan mode buttons' options.
inline constexpr const char* FanModeName = "fan_mode";

// The setting whose stable name is `name`, or nothing.
constexpr std::optional<Setting> settingWithName(std::string_view name)
{
    for (const Row& row : Rows) {
        if (name == row.name)
            return row.setting;
    }
    return std::nullopt;
}

// The setting named `key`, or nothing.
constexpr std::optional<Setting> settingNamed(std::string_view key)
{
    for (const Row& row : Rows) {
        if (key == row.key)
            return row.setting;
    }
    return std::nullopt;
}

constexpr bool rowsInEnumOrder()
{
    if (std::size(Rows) != std::size_t(SettingCount))
        return false;
    for (std::size_t i = 0; i < std::size(Rows); ++i) {
        if (Rows[i].setting != Setting(i))
            return false;
    }
    return true;
}
static_assert(rowsInEnumOrder(), "one row per setting, in the order of the enum");

// Every slot of the general settings is written by one place or fixed slot only, below the programmes.
constexpr bool everySlotOnce()
{
    int uses[Programmes::FirstSlot] = {};
    auto use = [&](int slot, int count) {
        for (int s = slot; s < slot + count; ++s) {
            if (s < 1 || s >= Programmes::FirstSlot)
                return false;
            ++uses[s];
        }
        return true;
    };
    for (const Row& row : Rows) {
        for (const Place& place : {row.at, row.alsoAt}) {
            if (place.slot != 0 && !use(place.slot, slotCount(row.kind)))
                return false;
        }
    }
    for (const FixedSlot& f : FixedSlots) {
        if (!use(f.slot, 1))
            return false;
    }
    for (int u : uses) {
        if (u > 1)
            return false;
    }
    return true;
}
static_assert(everySlotOnce(), "every slot must belong to one setting or fixed slot, below the programmes");

// Every setting is decoded exactly once: by the decode order, or by the fan mode it depends on.
constexpr bool everySettingDecodedOnce()
{
    for (const Row& row : Rows) {
        int count = 0;
        for (Setting s : DecodeOrder)
            count += s == row.setting;
        if (count != (dependsOnFanMode(row) ? 0 : 1))
            return false;
        for (const Place& place : {row.at, row.alsoAt}) {
            if (place.fanMode && rowOf(*place.fanMode).kind != Kind::FanMode)
                return false;
            if (place.slot != 0 && place.fanMode.has_value() != dependsOnFanMode(row))
                return false;
        }
    }
    return true;
}
static_assert(everySettingDecodedOnce(), "every setting must be decoded exactly once");

constexpr int itemCount(const char* choices)
{
    int n = 1;
    for (const char* c = choices; *c; ++c)
        n += *c == '|';
    return n;
}

// The defaults lie in range (a box's is 0 or 1, a choice's 0 or an item + 1); pairs join
// settings of one kind; choices and fan modes name their items or caption.
constexpr bool rowsConsistent()
{
    for (const Row& row : Rows) {
        int low = row.minValue;
        int high = row.maxValue;
        switch (row.kind) {
        case Kind::Flag:
        case Kind::InvertedFlag:
        case Kind::FanMode:
            low = 0;
            high = 1;
            break;
        case Kind::Choice:
            low = 0;
            high = row.choices ? itemCount(row.choices) : 0;
            break;
        default:
            break;
        }
        if (row.start < low || row.start > high)
            return false;
        if (row.partner && (rowOf(*row.partner).kind != row.kind || row.margin <= 0))
            return false;
        if ((row.kind == Kind::Choice || row.kind == Kind::FanMode) != (row.choices != nullptr))
            return false;
    }
    return true;
}
static_assert(rowsConsistent(), "defaults in range, pairs of one kind, choices with their items");

constexpr bool isSnakeCase(std::string_view name)
{
    if (name.empty() || name.front() == '_' || name.back() == '_' ||
        (name.front() >= '0' && name.front() <= '9'))
        return false;
    char before = 0;
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!allowed || (c == '_' && before == '_'))
            return false;
        before = c;
    }
    return true;
}

// Stable names: one per row, snake_case, none twice (the fan mode's own name included);
// a choice names each of its items, a fan mode button its mode.
constexpr bool namesConsistent()
{
    for (std::size_t i = 0; i < std::size(Rows); ++i) {
        const Row& row = Rows[i];
        if (!row.name || !isSnakeCase(row.name) || std::string_view(row.name) == FanModeName)
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (std::string_view(row.name) == Rows[j].name)
                return false;
        }
        const bool named = row.kind == Kind::Choice || row.kind == Kind::FanMode;
        if (named != (row.options != nullptr))
            return false;
        if (row.kind == Kind::Choice && itemCount(row.options) != itemCount(row.choices))
            return false;
        if (row.kind == Kind::FanMode && itemCount(row.options) != 1)
            return false;
    }
    return true;
}
static_assert(namesConsistent(), "one snake_case name per setting, none twice; choices name their items");

} // namespace SettingsTable
