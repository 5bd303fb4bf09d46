#pragma once

#include <string_view>

// What the window shows for each setting of the slot map: its section caption, its label,
// its unit, the range its editor accepts and the captions of its choices. Keyed by the
// slot map's control names, so reports and the window speak of the same setting.
namespace SettingsLabels {

enum class Format
{
    Clock,    // HHMM, an hour of the day
    Duration, // MMSS, a cycle time
    Number,   // in units of `decimals`
    Flag,     // check box
    Choice,   // check box enabling a radio group
    FanMode,  // one of the fan mode buttons
};

struct Label
{
    const char* control = nullptr; // the slot map's control
    const char* section = nullptr; // the section's caption, without its padding
    const char* label = nullptr;   // the label as the window shows it, frames first
    Format format = Format::Number;
    const char* unit = "";
    int decimals = 0;
    int minValue = 0;
    int maxValue = 0;
    const char* choices = nullptr; // radio items ("|"-separated) or the fan button's caption
};

// One row per readable slot map entry; the fan speed, which has an entry per fan mode, once.
// clang-format off
inline constexpr Label Labels[] = {
    {"CurrencyEdit1", "3. Pory doby", "Poczatek dnia", Format::Clock, "", 0, 0, 2359},
    {"CurrencyEdit2", "3. Pory doby", "Poczatek nocy", Format::Clock, "", 0, 0, 2359},
    {"CurrencyEdit7", "4. Oswietlenie", "Oswietlenie A od", Format::Clock, "", 0, 0, 2359},
    {"CurrencyEdit8", "4. Oswietlenie", "Oswietlenie A do", Format::Clock, "", 0, 0, 2359},
    {"CurrencyEdit9", "4. Oswietlenie", "Oswietlenie B od", Format::Clock, "", 0, 0, 2359},
    {"CurrencyEdit10", "4. Oswietlenie", "Oswietlenie B do", Format::Clock, "", 0, 0, 2359},
    {"CheckBox1", "4. Oswietlenie", "Lampy HQI", Format::Flag},
    {"RxSpinEdit14", "4. Oswietlenie", "Opóźnienie", Format::Number, "min", 0, 1, 30},
    {"CurrencyEdit11", "4. Oswietlenie", "Diody LED, Swit", Format::Clock, "", 0, 0, 2359},
    {"CurrencyEdit12", "4. Oswietlenie", "Diody LED, Zmierzch", Format::Clock, "", 0, 0, 2359},
    {"CheckBox2", "4. Oswietlenie", "Pioruny nocą", Format::Choice, "", 0, 0, 0,
     "częste|rzdkie|sporadyczne"},
    {"RxSpinEdit1", "5. Temperatura", "Temp. dzień Tmin", Format::Number, "°C", 1, 150, 490},
    {"RxSpinEdit2", "5. Temperatura", "Temp. dzień Tmax", Format::Number, "°C", 1, 160, 499},
    {"RxSpinEdit3", "5. Temperatura", "Temp. noc Tmin", Format::Number, "°C", 1, 150, 490},
    {"RxSpinEdit4", "5. Temperatura", "Temp. noc Tmax", Format::Number, "°C", 1, 160, 499},
    {"RxSpinEdit5", "5. Temperatura", "Alarm", Format::Number, "°C", 1, 0, 99},
    {"RxSpinEdit6", "5. Temperatura", "Korekta", Format::Number, "°C", 1, -5, 5},
    {"RadioButton1", "5. Temperatura", "Tryb pracy wiatraka", Format::FanMode, "", 0, 0, 0, "SYNCHRO"},
    {"RadioButton2", "5. Temperatura", "Tryb pracy wiatraka", Format::FanMode, "", 0, 0, 0, "Obroty MIN."},
    {"RadioButton3", "5. Temperatura", "Tryb pracy wiatraka", Format::FanMode, "", 0, 0, 0, "CYKL"},
    {"RxSlider1", "5. Temperatura", "Tryb pracy wiatraka, Obroty wiatraka", Format::Number, "", 0, 0, 255},
    {"CurrencyEdit5", "5. Temperatura", "Tryb pracy wiatraka, Praca", Format::Duration, "", 0, 0, 1259},
    {"CurrencyEdit6", "5. Temperatura", "Tryb pracy wiatraka, Przerwa", Format::Duration, "", 0, 0, 1259},
    {"RxSpinEdit12", "6. PH wody", "TWW (KH) wody", Format::Number, "", 0, 0, 25},
    {"RxSpinEdit7", "6. PH wody", "PH dzień PHmin", Format::Number, "pH", 2, 400, 894},
    {"RxSpinEdit8", "6. PH wody", "PH dzień PHmax", Format::Number, "pH", 2, 410, 899},
    {"RxSpinEdit9", "6. PH wody", "PH noc PHmin", Format::Number, "pH", 2, 400, 894},
    {"RxSpinEdit10", "6. PH wody", "PH noc PHmax", Format::Number, "pH", 2, 410, 899},
    {"RxSpinEdit11", "6. PH wody", "Alarm PH", Format::Number, "pH", 2, 0, 250},
    {"CurrencyEdit3", "6. PH wody", "Pompa natleniająca - CYKL, Dzień Praca", Format::Duration, "", 0, 0, 1259},
    {"CurrencyEdit4", "6. PH wody", "Pompa natleniająca - CYKL, Dzień Przerwa", Format::Duration, "", 0, 0, 1259},
    {"CurrencyEdit13", "6. PH wody", "Pompa natleniająca - CYKL, Noc Praca", Format::Duration, "", 0, 0, 1259},
    {"CurrencyEdit14", "6. PH wody", "Pompa natleniająca - CYKL, Noc Przerwa", Format::Duration, "", 0, 0, 1259},
    {"CheckBox3", "7. Ustawienia", "Modul dodatkowy", Format::Choice, "", 0, 0, 0,
     "powiadamianie SMS|moduł użytkownika 1|moduł użytkownika 2"},
    {"CheckBox4", "7. Ustawienia", "Tryb LCD", Format::Choice, "", 0, 0, 0,
     "duże znaki pomiarów|duże znaki zegara|cykl zmiany LCD"},
    {"CheckBox5", "7. Ustawienia", "Wygaszacz ekranu", Format::Choice, "", 0, 0, 0, "dzień|noc|cała doba"},
    {"CheckBox6", "7. Ustawienia", "Pozostałe opcje, Sterowanie IR", Format::Flag},
    {"CheckBox7", "7. Ustawienia", "Pozostałe opcje, Dźwięk klawiszy", Format::Flag},
    {"CheckBox8", "7. Ustawienia", "Pozostałe opcje, pomiar temperatury", Format::Flag},
    {"CheckBox9", "7. Ustawienia", "Pozostałe opcje, pomiar ph", Format::Flag},
    {"RxSpinEdit15", "7. Ustawienia", "Czas uspienia alarmów", Format::Number, "min", 0, 0, 59},
    {"CheckBox1018", "8. Timer 1", "Wyjscie dedykowane", Format::Flag},
    {"CheckBox1019", "9. Timer 2", "Wyjscie dedykowane", Format::Flag},
    {"CheckBox1020", "10. Timer 3", "Wyjscie dedykowane", Format::Flag},
};
// clang-format on

// The timers' section captions, by timer 0..2, and the weekdays' short names, Sunday first.
inline constexpr const char* TimerSections[] = {"8. Timer 1", "9. Timer 2", "10. Timer 3"};
inline constexpr const char* DayNames[] = {"Nd", "Pn", "Wt", "Śr", "Cz", "Pt", "So"};
// The programme editors' bound: HHMMSS.
inline constexpr int ProgrammeTimeMax = 235959;

constexpr int labelOf(std::string_view control)
{
    for (std::size_t i = 0; i < std::size(Labels); ++i) {
        if (control == Labels[i].control)
            return int(i);
    }
    return -1;
}

} // namespace SettingsLabels
