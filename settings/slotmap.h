#pragma once

#include "settings/programmes.h"

#include <cstddef>
#include <string_view>

// Where each general setting lives in the settings image and how it is written.
// Encode and decode both walk this table; nothing else knows slot numbers.
namespace SlotMap {

enum class Kind
{
    Hhmm,            // two slots: V div 100, V mod 100
    Whole,           // one slot: V
    UnitsTenths,     // two slots from a value held in tenths: units, tenths digit
    UnitsHundredths, // two slots from a value held in hundredths: units, hundredths
    Tenths,          // one slot: the value in tenths
    Hundredths,      // one slot: the value in hundredths
    Flag,            // "1" checked
    InvertedFlag,    // "0" checked
    Choice,          // check box enabling a radio group: item + 1, else "0"
    Fixed,           // a constant the controller expects
    TempCorrection,  // tenths, negatives as 5 + |V|
    FanMode,         // one slot per radio button, "1" for the checked one
};

struct Entry
{
    int slot = 0; // first slot; two-slot kinds also use slot + 1
    Kind kind = Kind::Fixed;
    const char* control = nullptr; // designer name of the editor control
    const char* group = nullptr;   // radio group of a choice
    const char* fanMode = nullptr; // stored and read only while this fan mode button is checked
    const char* text = nullptr;    // constant of a fixed slot
};

inline constexpr Entry Entries[] = {
    {.slot = 1, .kind = Kind::Whole, .control = "RxSlider1", .fanMode = "RadioButton2"},
    {.slot = 3, .kind = Kind::Fixed, .text = "75"},
    {.slot = 14, .kind = Kind::Hhmm, .control = "CurrencyEdit7"},
    {.slot = 16, .kind = Kind::Hhmm, .control = "CurrencyEdit8"},
    {.slot = 18, .kind = Kind::Hhmm, .control = "CurrencyEdit9"},
    {.slot = 20, .kind = Kind::Hhmm, .control = "CurrencyEdit10"},
    {.slot = 22, .kind = Kind::UnitsHundredths, .control = "RxSpinEdit7"},
    {.slot = 24, .kind = Kind::UnitsHundredths, .control = "RxSpinEdit8"},
    {.slot = 26, .kind = Kind::UnitsHundredths, .control = "RxSpinEdit9"},
    {.slot = 28, .kind = Kind::UnitsHundredths, .control = "RxSpinEdit10"},
    {.slot = 30, .kind = Kind::UnitsTenths, .control = "RxSpinEdit1"},
    {.slot = 32, .kind = Kind::UnitsTenths, .control = "RxSpinEdit2"},
    {.slot = 34, .kind = Kind::UnitsTenths, .control = "RxSpinEdit3"},
    {.slot = 36, .kind = Kind::UnitsTenths, .control = "RxSpinEdit4"},
    {.slot = 38, .kind = Kind::Hundredths, .control = "RxSpinEdit11"},
    {.slot = 39, .kind = Kind::Tenths, .control = "RxSpinEdit5"},
    {.slot = 41, .kind = Kind::Hhmm, .control = "CurrencyEdit5", .fanMode = "RadioButton3"},
    {.slot = 43, .kind = Kind::Hhmm, .control = "CurrencyEdit6", .fanMode = "RadioButton3"},
    {.slot = 45, .kind = Kind::Fixed, .text = "18"},
    {.slot = 46, .kind = Kind::Fixed, .text = "7"},
    {.slot = 47, .kind = Kind::Fixed, .text = "0"},
    {.slot = 48, .kind = Kind::Fixed, .text = "45"},
    {.slot = 49, .kind = Kind::Fixed, .text = "0"},
    {.slot = 55, .kind = Kind::Flag, .control = "CheckBox1"},
    {.slot = 56, .kind = Kind::Whole, .control = "RxSpinEdit14"},
    {.slot = 57, .kind = Kind::Fixed, .text = "0"},
    {.slot = 64, .kind = Kind::TempCorrection, .control = "RxSpinEdit6"},
    {.slot = 65, .kind = Kind::Hhmm, .control = "CurrencyEdit1"},
    {.slot = 67, .kind = Kind::Hhmm, .control = "CurrencyEdit2"},
    {.slot = 69, .kind = Kind::Hhmm, .control = "CurrencyEdit3"},
    {.slot = 71, .kind = Kind::Hhmm, .control = "CurrencyEdit4"},
    {.slot = 73, .kind = Kind::Hhmm, .control = "CurrencyEdit13"},
    {.slot = 75, .kind = Kind::Hhmm, .control = "CurrencyEdit14"},
    {.slot = 77, .kind = Kind::FanMode, .control = "RadioButton1"},
    {.slot = 78, .kind = Kind::FanMode, .control = "RadioButton2"},
    {.slot = 79, .kind = Kind::FanMode, .control = "RadioButton3"},
    {.slot = 81, .kind = Kind::Fixed, .text = "50"},
    {.slot = 82, .kind = Kind::Whole, .control = "RxSpinEdit12"},
    {.slot = 83, .kind = Kind::Hhmm, .control = "CurrencyEdit12"},
    {.slot = 85, .kind = Kind::Hhmm, .control = "CurrencyEdit11"},
    {.slot = 87, .kind = Kind::Whole, .control = "RxSlider1", .fanMode = "RadioButton3"},
    {.slot = 89, .kind = Kind::Choice, .control = "CheckBox5", .group = "RadioGroup4"},
    {.slot = 90, .kind = Kind::Choice, .control = "CheckBox2", .group = "RadioGroup2"},
    {.slot = 91, .kind = Kind::InvertedFlag, .control = "CheckBox6"},
    {.slot = 92, .kind = Kind::InvertedFlag, .control = "CheckBox7"},
    {.slot = 93, .kind = Kind::InvertedFlag, .control = "CheckBox8"},
    {.slot = 94, .kind = Kind::InvertedFlag, .control = "CheckBox9"},
    {.slot = 95, .kind = Kind::Choice, .control = "CheckBox4", .group = "RadioGroup3"},
    {.slot = 96, .kind = Kind::Whole, .control = "RxSpinEdit15"},
    {.slot = 97, .kind = Kind::Choice, .control = "CheckBox3", .group = "RadioGroup1"},
    {.slot = 98, .kind = Kind::Flag, .control = "CheckBox1018"},
    {.slot = 99, .kind = Kind::Flag, .control = "CheckBox1019"},
    {.slot = 100, .kind = Kind::Flag, .control = "CheckBox1020"},
};

inline constexpr std::size_t EntryCount = std::size(Entries);

constexpr int slotCount(Kind kind)
{
    switch (kind) {
    case Kind::Hhmm:
    case Kind::UnitsTenths:
    case Kind::UnitsHundredths:
        return 2;
    default:
        return 1;
    }
}

// Index into Entries of the entry that starts at `slot`, -1 if none does.
constexpr int entryAt(int slot)
{
    for (std::size_t i = 0; i < EntryCount; ++i) {
        if (Entries[i].slot == slot)
            return int(i);
    }
    return -1;
}

// Index into Entries of the one entry whose control is `control`; -1 if there is none or
// more than one (the fan speed slider has an entry per fan mode).
constexpr int entryOf(std::string_view control)
{
    int found = -1;
    for (std::size_t i = 0; i < EntryCount; ++i) {
        if (Entries[i].control && control == Entries[i].control) {
            if (found >= 0)
                return -1;
            found = int(i);
        }
    }
    return found;
}

// First slot of the setting held by `control`. Evaluated while compiling, so a name
// without exactly one entry is a build error.
consteval int slotOf(std::string_view control)
{
    const int i = entryOf(control);
    if (i < 0)
        throw "no single slot map entry for this control";
    return Entries[i].slot;
}

// The order in which decode sets the editor. It matters: the editor's change
// handlers move bounds and recompute values as each control is set. Each step
// names the entry by its first slot; the fan mode entries are three independent
// tests that also read the entries depending on their button; the last step
// stands for the programme blocks.
struct DecodeStep
{
    int step;
    int slot;
};

inline constexpr int ProgrammesStep = 14;

// One line per step.
// clang-format off
inline constexpr DecodeStep DecodeOrder[] = {
    {1, 65}, {1, 67}, {1, 14}, {1, 16}, {1, 18}, {1, 20},
    {2, 55}, {2, 56},
    {3, 85}, {3, 83},
    {4, 90},
    {5, 30}, {5, 32}, {5, 34}, {5, 36}, {5, 39}, {5, 64},
    {6, 77}, {6, 78}, {6, 79},
    {7, 22}, {7, 24}, {7, 26}, {7, 28}, {7, 38},
    {8, 69}, {8, 71}, {8, 73}, {8, 75},
    {9, 82},
    {10, 97}, {10, 95}, {10, 89},
    {11, 91}, {11, 92}, {11, 93}, {11, 94},
    {12, 96},
    {13, 98}, {13, 99}, {13, 100},
    {ProgrammesStep, Programmes::FirstSlot},
};
// clang-format on

constexpr bool decodeOrderIsMapped()
{
    for (const DecodeStep& s : DecodeOrder) {
        if (s.step == ProgrammesStep)
            continue;
        const int i = entryAt(s.slot);
        if (i < 0 || Entries[i].kind == Kind::Fixed || Entries[i].fanMode)
            return false;
    }
    return true;
}
static_assert(decodeOrderIsMapped(), "every decode step must name a readable entry of the slot map");

// Every readable entry is decoded exactly once: directly, or through its fan mode button.
constexpr bool everyEntryDecoded()
{
    for (const Entry& e : Entries) {
        if (e.kind == Kind::Fixed)
            continue;
        int count = 0;
        if (e.fanMode) {
            for (const Entry& f : Entries) {
                if (f.kind == Kind::FanMode && std::string_view(f.control) == e.fanMode)
                    ++count;
            }
        } else {
            for (const DecodeStep& s : DecodeOrder) {
                if (s.step != ProgrammesStep && s.slot == e.slot)
                    ++count;
            }
        }
        if (count != 1)
            return false;
    }
    return true;
}
static_assert(everyEntryDecoded(), "every entry of the slot map must be decoded exactly once");

} // namespace SlotMap
