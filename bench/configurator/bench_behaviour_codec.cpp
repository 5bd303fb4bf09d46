// EncodeSettings from and DecodeSettings into the real configurator window, in
// microseconds (median). Decoding alternates between two full images that differ in
// every setting, so each run changes every control and runs its change handlers.

#include "bench/benchutil.h"
#include "configurator/editorbehaviour.h"
#include "configurator/mainform.h"
#include "settings/programmes.h"
#include "settings/settingscodec.h"
#include "settings/settingseditor.h"
#include "settings/settingsimage.h"

#include <QApplication>
#include <QTextStream>

namespace {

// A varied editor: fan mode CYKL, choices made, dedicated timers on, every programme
// with its own times and days. `shift` gives a second state that differs everywhere.
void vary(SettingsEditor& e, int shift)
{
    // Shift 1 checks FanMinimum and shift 0 checks FanCycle, so the two states begin with
    // different fan modes.
    e.setChecked(shift ? Setting::FanMinimum : Setting::FanCycle, true);
    const struct
    {
        Setting setting;
        int value;
    } values[] = {
        {Setting::DayStart, 630},     {Setting::NightStart, 2015},
        {Setting::LightAOn, 745},     {Setting::LightAOff, 2130},
        {Setting::LightBOn, 1215},    {Setting::LightBOff, 1645},
        {Setting::LedDawn, 830},      {Setting::LedDusk, 2045},
        {Setting::PumpDayWork, 15},   {Setting::PumpDayPause, 1159},
        {Setting::PumpNightWork, 45}, {Setting::PumpNightPause, 130},
        {Setting::TempDayMin, 238},   {Setting::TempDayMax, 287},
        {Setting::TempNightMin, 241}, {Setting::TempNightMax, 266},
        {Setting::TempAlarm, 37},     {Setting::TempCorrection, -4},
        {Setting::PhAlarm, 53},       {Setting::HqiDelay, 17},
        {Setting::AlarmSleep, 42},    {Setting::Kh, 10},
        {Setting::FanSpeed, 128},     {Setting::FanWork, 115},
        {Setting::FanPause, 1130},
    };
    // Every value is offset by `shift`, so the two states differ by one in each number; for
    // example, DayStart is 630 in one state and 631 in the other.
    for (const auto& v : values)
        e.setValue(v.setting, v.value + shift);
    for (const Setting box : {Setting::HqiLamps, Setting::NightThunder, Setting::ExtraModule,
                              Setting::LcdMode, Setting::Timer1Output, Setting::Timer3Output})
        e.setChecked(box, !shift);
    for (const Setting choice : {Setting::ExtraModule, Setting::NightThunder, Setting::LcdMode})
        e.setItemIndex(choice, shift ? 2 : 0);
    for (int j = 0; j < Programmes::Count; ++j) {
        // For j = 3 the On time is 3*10000 + 21*100 + 39 = 32139, or 32140 with shift 1.
        e.setProgrammeTime(j, Programmes::Edge::On,
                           (j % 24) * 10000 + (j * 7 % 60) * 100 + j * 13 % 60 + shift);
        e.setProgrammeTime(j, Programmes::Edge::Off, ((j + 5) % 24) * 10000 + (j * 11 % 60) * 100 + shift);
        // The XOR with 127 flips each of the low seven bits; for j = 0 the masks are 5 and 122.
        const int mask = ((j * 37 + 5) % 128) ^ (shift ? 127 : 0);
        for (int d = 0; d < Programmes::DaysPerWeek; ++d)
            e.setDayChecked(j, d, mask & Programmes::dayWeight(d));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SettingsImage image;
    MainForm form(image);
    SettingsEditor& editor = form.behaviour().editor();

    SettingsImage first;
    SettingsImage second;
    // The second image is encoded first so that the editor is left in state 0, the same as
    // `first`. The alternating decode's first run then moves to `second` and changes everything.
    vary(editor, 1);
    EncodeSettings(second, editor, 0);
    vary(editor, 0);
    EncodeSettings(first, editor, 0);

    // An odd count means the median is the single middle timing, index 100.
    const int runs = 201;
    const double encode = Bench::medianMicros(runs, [&] { EncodeSettings(image, editor, 1); });
    int turn = 0;
    // `turn` goes 1, 2, 3 and so on, picking second, first, second, and so on, so each decode
    // differs from what the editor holds.
    const double decode =
        Bench::medianMicros(runs, [&] { DecodeSettings(++turn % 2 ? second : first, editor); });
    // After 201 alternating runs the editor holds `second`, so only this loop's first run changes
    // anything. That one outlier does not move the median.
    const double decodeSame = Bench::medianMicros(runs, [&] { DecodeSettings(first, editor); });

    QTextStream out(stdout);
    out << "EncodeSettings from the window:            " << encode << " us (median of " << runs << ")\n";
    out << "DecodeSettings into the window, all change: " << decode << " us\n";
    out << "DecodeSettings into the window, no change:  " << decodeSame << " us\n";
    return 0;
}
