/*
 * Fills a SettingsValues with fan, night, correction and pH settings and gives every programme
 * times and days. It then reports the median microseconds per EncodeSettings call into one image
 * and per DecodeSettings call from that image, each over 2001 runs.
 */
#include "bench/benchutil.h"
#include "settings/settingscodec.h"
#include "settings/settingsimage.h"
#include "settings/settingsvalues.h"

#include <QTextStream>

int main()
{
    // A full editor: every setting and every programme set, fan mode CYKL so all slots are written.
    SettingsValues values;
    values.setChecked(Setting::FanCycle, true);
    values.setValue(Setting::FanSpeed, 128);
    values.setValue(Setting::FanWork, 1259);
    values.setValue(Setting::FanPause, 30);
    values.setChecked(Setting::NightThunder, true);
    values.setItemIndex(Setting::NightThunder, 1);
    values.setValue(Setting::TempCorrection, -3);
    values.setValue(Setting::PhDayMin, 695);
    // Every programme gets the same on and off times, and every other weekday is checked; with
    // DaysPerWeek of 7 those are days 0, 2, 4 and 6.
    for (int j = 0; j < Programmes::Count; ++j) {
        values.setProgrammeTime(j, Programmes::Edge::On, 123400);
        values.setProgrammeTime(j, Programmes::Edge::Off, 123515);
        for (int d = 0; d < Programmes::DaysPerWeek; d += 2)
            values.setDayChecked(j, d, true);
    }

    SettingsImage image;
    const int runs = 2001;
    // The untimed first call keeps first-use costs out of the timed runs, and the image it leaves
    // is the one decode reads.
    EncodeSettings(image, values, 0); // warm-up
    const double encode = Bench::medianMicros(runs, [&] { EncodeSettings(image, values, 0); });

    SettingsValues target;
    // Also untimed, so the decode runs all write into a target that already holds the same values.
    DecodeSettings(image, target);
    const double decode = Bench::medianMicros(runs, [&] { DecodeSettings(image, target); });

    QTextStream out(stdout);
    out << "EncodeSettings, full image: " << encode << " us per call (median of " << runs << ")\n";
    out << "DecodeSettings, full image: " << decode << " us per call (median of " << runs << ")\n";
    return 0;
}
