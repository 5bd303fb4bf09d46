#pragma once

// Editors whose lower bound follows a partner: the second of each pair stays at
// least `margin` above the first, in the editors' own units (HHMM for times, so
// 100 is one hour; tenths or hundredths for spins).
namespace EditorPairs {

struct Pair
{
    const char* first;
    const char* second;
    int margin;
};

// The bound moves whenever the second time changes.
inline constexpr Pair TimePairs[] = {
    {"CurrencyEdit1", "CurrencyEdit2", 600},   // night starts at least six hours after the day
    {"CurrencyEdit7", "CurrencyEdit8", 100},   // light A
    {"CurrencyEdit9", "CurrencyEdit10", 100},  // light B
    {"CurrencyEdit11", "CurrencyEdit12", 100}, // LED dawn and dusk
};

// The maximum's bound moves after each down step of the maximum only.
inline constexpr Pair SpinPairs[] = {
    {"RxSpinEdit1", "RxSpinEdit2", 5},  // temperature by day, 0.5
    {"RxSpinEdit3", "RxSpinEdit4", 5},  // temperature by night
    {"RxSpinEdit7", "RxSpinEdit8", 5},  // pH by day, 0.05
    {"RxSpinEdit9", "RxSpinEdit10", 5}, // pH by night
};

} // namespace EditorPairs
