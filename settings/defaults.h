#pragma once

class SettingsImage;

namespace Defaults {

struct Slot
{
    int slot;
    const char* text;
};

// The default configuration; every slot 1..2047 not listed here is "0".
inline constexpr Slot Slots[] = {
    {3, "75"},                                      // fixed
    {14, "10"}, {15, "0"},  {16, "18"}, {17, "0"},  // light A 10:00..18:00
    {18, "13"}, {19, "0"},  {20, "15"}, {21, "0"},  // light B 13:00..15:00
    {22, "6"},  {23, "95"}, {24, "7"},  {25, "5"},  // pH day 6.95..7.05
    {26, "7"},  {27, "0"},  {28, "7"},  {29, "10"}, // pH night 7.00..7.10
    {30, "25"}, {31, "0"},  {32, "29"}, {33, "0"},  // temperature day 25.0..29.0
    {34, "25"}, {35, "0"},  {36, "27"}, {37, "0"},  // temperature night 25.0..27.0
    {38, "20"},                                     // pH alarm 0.20
    {39, "25"},                                     // temperature alarm 2.5
    {45, "18"}, {46, "7"},  {48, "45"},             // fixed
    {56, "1"},                                      // HQI delay
    {65, "7"},  {66, "0"},  {67, "19"}, {68, "0"},  // day 07:00, night 19:00
    {77, "1"},                                      // fan mode SYNCHRO
    {81, "50"},                                     // fixed
    {83, "21"}, {84, "0"},  {85, "9"},  {86, "0"},  // LED dusk 21:00, dawn 09:00
    {96, "15"},                                     // alarm sleep
};

} // namespace Defaults

// Slots 1..2047 become "0" in ascending order, then the defaults are put in.
// Slot 0 keeps its text. Decoding the result into the editor is the caller's step.
void fillDefaultImage(SettingsImage& image);
