#pragma once

#include "settings/slotmap.h"

class SettingsImage;

namespace Defaults {

// A default by the control that holds the setting; its slots come from the slot map.
// Two-slot settings give both texts.
struct Setting
{
    const char* control;
    const char* text;
    const char* second = nullptr;
};

// The default configuration besides the slot map's fixed slots; every other slot
// 1..2047 is "0".
inline constexpr Setting Settings[] = {
    {"CurrencyEdit7", "10", "0"},  {"CurrencyEdit8", "18", "0"},  // light A 10:00..18:00
    {"CurrencyEdit9", "13", "0"},  {"CurrencyEdit10", "15", "0"}, // light B 13:00..15:00
    {"RxSpinEdit7", "6", "95"},    {"RxSpinEdit8", "7", "5"},     // pH day 6.95..7.05
    {"RxSpinEdit9", "7", "0"},     {"RxSpinEdit10", "7", "10"},   // pH night 7.00..7.10
    {"RxSpinEdit1", "25", "0"},    {"RxSpinEdit2", "29", "0"},    // temperature day 25.0..29.0
    {"RxSpinEdit3", "25", "0"},    {"RxSpinEdit4", "27", "0"},    // temperature night 25.0..27.0
    {"RxSpinEdit11", "20"},                                       // pH alarm 0.20
    {"RxSpinEdit5", "25"},                                        // temperature alarm 2.5
    {"RxSpinEdit14", "1"},                                        // HQI delay
    {"CurrencyEdit1", "7", "0"},   {"CurrencyEdit2", "19", "0"},  // day 07:00, night 19:00
    {"RadioButton1", "1"},                                        // fan mode SYNCHRO
    {"CurrencyEdit12", "21", "0"}, {"CurrencyEdit11", "9", "0"},  // LED dusk 21:00, dawn 09:00
    {"RxSpinEdit15", "15"},                                       // alarm sleep
};

constexpr bool settingsMatchSlotMap()
{
    for (const Setting& s : Settings) {
        const int i = SlotMap::entryOf(s.control);
        if (i < 0 || (SlotMap::slotCount(SlotMap::Entries[i].kind) == 2) != (s.second != nullptr))
            return false;
    }
    return true;
}
static_assert(settingsMatchSlotMap(), "every default names one slot map entry and fills all its slots");

} // namespace Defaults

// Slots 1..2047 become "0" in ascending order, then the defaults are put in.
// Slot 0 keeps its text. Decoding the result into the editor is the caller's step.
void fillDefaultImage(SettingsImage& image);
