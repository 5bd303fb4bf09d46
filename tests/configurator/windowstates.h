#pragma once

// Seeded random window states that the window itself accepts: every value inside its
// control's range, times with minutes and seconds below 60, second times of a pair at
// or above the bound their partner gives, a choice box ticked only with an item chosen.
// The pH band is left to the KH, as the window computes it.

#include "configurator/editoradapter.h"
#include "settings/editorpairs.h"
#include "controls/spinedit.h"
#include "controls/timeedit.h"
#include "settings/programmes.h"
#include "settings/slotmap.h"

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
    using SlotMap::Kind;
    auto name = [](const char* n) { return QLatin1String(n); };
    // Partners come before their second in the map's time pairs; set firsts first.
    for (const SlotMap::DecodeStep& step : SlotMap::DecodeOrder) {
        if (step.step == SlotMap::ProgrammesStep)
            continue;
        const SlotMap::Entry& e = SlotMap::Entries[SlotMap::entryAt(step.slot)];
        const QString control = name(e.control);
        switch (e.kind) {
        case Kind::Hhmm: {
            auto* edit = controls.control<TimeEdit>(control);
            // The bound its partner gives, or none once it reaches the top.
            int min = 0;
            for (const EditorPairs::Pair& p : EditorPairs::TimePairs) {
                if (control == QLatin1String(p.second))
                    min = controls.control<TimeEdit>(name(p.first))->value() + p.margin;
            }
            if (min >= edit->maxValue())
                min = 0;
            editor.setValue(control, randomTime(rng, *edit, min));
            break;
        }
        case Kind::Whole:
        case Kind::UnitsTenths:
        case Kind::UnitsHundredths:
        case Kind::Tenths:
        case Kind::Hundredths:
        case Kind::TempCorrection: {
            if (auto* slider = qobject_cast<QAbstractSlider*>(controls.widget(control))) {
                editor.setValue(control, int(rng.bounded(slider->maximum() + 1)));
                break;
            }
            if (e.kind == Kind::UnitsHundredths)
                break; // the pH band follows the KH
            auto* spin = controls.control<SpinEdit>(control);
            editor.setValue(control,
                            spin->minValue() + int(rng.bounded(spin->maxValue() - spin->minValue() + 1)));
            break;
        }
        case Kind::Flag:
        case Kind::InvertedFlag:
            editor.setChecked(control, rng.bounded(2) == 1);
            break;
        case Kind::Choice: {
            const bool on = rng.bounded(2) == 1;
            editor.setChecked(control, on);
            editor.setItemIndex(name(e.group), on ? int(rng.bounded(3)) : -1);
            break;
        }
        case Kind::FanMode:
            if (e.slot == 77) {
                static const char* const modes[] = {"RadioButton1", "RadioButton2", "RadioButton3"};
                editor.setChecked(name(modes[rng.bounded(3)]), true);
            }
            break;
        case Kind::Fixed:
            break;
        }
    }
    for (const SlotMap::Entry& e : SlotMap::Entries) {
        if (e.fanMode) // the slider and cycle times, which the decode order reaches through the mode
            editor.setValue(name(e.control),
                            e.kind == Kind::Hhmm
                                ? randomTime(rng, *controls.control<TimeEdit>(name(e.control)), 0)
                                : int(rng.bounded(256)));
    }
    for (int j = 0; j < Programmes::Count; ++j) {
        editor.setValue(Programmes::onTimeEdit(j),
                        randomTime(rng, *controls.control<TimeEdit>(Programmes::onTimeEdit(j)), 0));
        editor.setValue(Programmes::offTimeEdit(j),
                        randomTime(rng, *controls.control<TimeEdit>(Programmes::offTimeEdit(j)), 0));
        for (int d = 0; d < Programmes::DaysPerWeek; ++d)
            editor.setChecked(Programmes::dayBox(j, d), rng.bounded(2) == 1);
    }
}

} // namespace WindowStates
