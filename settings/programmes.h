#pragma once

// Numbering rule of the timer programmes: 144 programmes j = 0..143, 48 per timer.
// The window's grid and the settings image both follow it.
namespace Programmes {

constexpr int Count = 144;
constexpr int PerTimer = 48;
constexpr int FirstSlot = 1032;
constexpr int SlotsPerProgramme = 7;
constexpr int DaysPerWeek = 7;
// Inside a programme's slots: on time and off time as hours, minutes, seconds; then the weekday mask.
constexpr int OnTimeOffset = 0;
constexpr int OffTimeOffset = 3;
constexpr int DaysOffset = 6;

// A programme switches its output on at one time and off at the other.
enum class Edge
{
    On,
    Off,
};

constexpr int firstSlot(int j)
{
    return FirstSlot + SlotsPerProgramme * j;
}
constexpr int timerOf(int j)
{
    return j / PerTimer;
} // 0, 1, 2
constexpr int rowOf(int j)
{
    return j % PerTimer;
} // 0..47
// d = 0..6, Sunday to Saturday; the day's weight in the weekday mask is 2^(6 - d).
constexpr int dayWeight(int d)
{
    return 1 << (6 - d);
}

} // namespace Programmes
