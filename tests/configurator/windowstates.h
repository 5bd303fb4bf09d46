#pragma once

// Seeded random window states that the window itself accepts: every value inside its
// control's range, times with minutes and seconds below 60, second times of a pair at
// or above the bound their partner gives, a choice box ticked only with an item chosen.
// The pH band is left to the KH, as the window computes it.

#include "configurator/editoradapter.h"
#include "controls/spinedit.h"
#include "controls/timeedit.h"
#include "settings/programmes.h"
#include "settings/settingstable.h"

#include <QAbstractSlider>
#include <QRandomGenerator>

namespace WindowStates {

// A time of the edit's format (HHMM or HHMMSS) inside min..max.
inline int randomTime(QRandomGenerator& rng, const TimeEdit& edit, int min)
{
    const int max = edit.maxValue();
    const bool seconds = edit.displayFormat().count(u':') == 2;
    for (;;) {
        const int top = seconds ? max / 10000 : max / 100;
        int v = rng.bounded(top + 1) * 100 + rng.bounded(60);
        if (seconds)
            v = v * 100 + rng.bounded(60);
        if (v >= min && v <= max)
            return v;
    }
}

inline void fill(QRandomGenerator& rng, SettingsEditor& editor, const WindowEditor& controls)
{
    using SettingsTable::Kind;
    // Partners come before their second in the decode order; set firsts first.
    for (const Setting s : SettingsTable::DecodeOrder) {
        const SettingsTable::Row& row = SettingsTable::rowOf(s);
        switch (row.kind) {
        case Kind::Clock:
        case Kind::Duration: {
            auto* edit = controls.control<TimeEdit>(s);
            // The bound its partner gives, or none once it reaches the top.
            int min = row.partner ? controls.control<TimeEdit>(*row.partner)->value() + row.margin : 0;
            if (min >= edit->maxValue())
                min = 0;
            editor.setValue(s, randomTime(rng, *edit, min));
            break;
        }
        case Kind::Whole:
        case Kind::UnitsTenths:
        case Kind::UnitsHundredths:
        case Kind::Tenths:
        case Kind::Hundredths:
        case Kind::TempCorrection: {
            if (auto* slider = qobject_cast<QAbstractSlider*>(controls.widget(s))) {
                editor.setValue(s, int(rng.bounded(slider->maximum() + 1)));
                break;
            }
            if (row.kind == Kind::UnitsHundredths)
                break; // the pH band follows the KH
            auto* spin = controls.control<SpinEdit>(s);
            editor.setValue(s, spin->minValue() + int(rng.bounded(spin->maxValue() - spin->minValue() + 1)));
            break;
        }
        case Kind::Flag:
        case Kind::InvertedFlag:
            editor.setChecked(s, rng.bounded(2) == 1);
            break;
        case Kind::Choice: {
            const bool on = rng.bounded(2) == 1;
            editor.setChecked(s, on);
            editor.setItemIndex(s, on ? int(rng.bounded(3)) : -1);
            break;
        }
        case Kind::FanMode:
            if (s == Setting::FanSynchro) {
                static const Setting modes[] = {Setting::FanSynchro, Setting::FanMinimum, Setting::FanCycle};
                editor.setChecked(modes[rng.bounded(3)], true);
            }
            break;
        }
    }
    // The slider and cycle times, which the decode order reaches through the fan mode, once per
    // slot that holds them, in slot order.
    for (int slot = 1; slot < Programmes::FirstSlot; ++slot) {
        for (const SettingsTable::Row& row : SettingsTable::Rows) {
            for (const SettingsTable::Place& p : {row.at, row.alsoAt}) {
                if (p.slot == slot && p.fanMode)
                    editor.setValue(row.setting,
                                    row.kind == Kind::Duration
                                        ? randomTime(rng, *controls.control<TimeEdit>(row.setting), 0)
                                        : int(rng.bounded(256)));
            }
        }
    }
    for (int j = 0; j < Programmes::Count; ++j) {
        for (const Programmes::Edge edge : {Programmes::Edge::On, Programmes::Edge::Off})
            editor.setProgrammeTime(
                j, edge,
                randomTime(rng, *controls.control<TimeEdit>(ProgrammeControls::timeEdit(j, edge)), 0));
        for (int d = 0; d < Programmes::DaysPerWeek; ++d)
            editor.setDayChecked(j, d, rng.bounded(2) == 1);
    }
}

} // namespace WindowStates
