/*
 * Loads settings as the configurator's window does, by holding each value the way its editor would
 * and applying the rules that link settings. DecodeSettings() drives a RuledEditor in the decode
 * order. Each setter holds the value through heldValue() or heldProgrammeTime() and records why in
 * the optional LoadNotes. A changed KH then resets the pH limits through setPhLimits(), which
 * stores each limit back through the same editor. The editor writes straight into the caller's
 * SettingsValues, so the state before the load decides what counts as a change.
 */
#include "settings/settingsrules.h"

#include "settings/settingscodec.h"
#include "settings/settingseditor.h"
#include "settings/settingsvalues.h"

#include <cmath>

using SettingsTable::Kind;
using SettingsTable::Row;

namespace SettingsRules {

namespace {

// Each two-digit field after the leftmost held to 59, as a time editor holds what it is given.
qint64 withinClock(qint64 value, int fields)
{
    // Zero and negative values come back unchanged; only positive values have their fields held.
    if (value <= 0)
        return value;
    qint64 out = 0;
    qint64 scale = 1;
    // For example, withinClock(1275, 2) holds 75 to 59 and returns 1259; withinClock(127590, 3)
    // returns 125959.
    for (int field = 1; field < fields; ++field) {
        out += std::min(value % 100, qint64(59)) * scale;
        value /= 100;
        scale *= 100;
    }
    return out + value * scale;
}

bool isTime(Kind kind)
{
    return kind == Kind::Clock || kind == Kind::Duration;
}

// The reason is written only when the value is out of range, so an earlier reason such as Minutes
// stays otherwise.
int held(qint64 value, qint64 low, qint64 high, Reason why, Reason* reason)
{
    if (value < low || value > high)
        *reason = why;
    return int(std::clamp(value, low, high));
}

// Holds the values set through it as the window's editors hold them and applies the rules
// between settings as the window's handlers do, each on a change only.
class RuledEditor final : public SettingsEditor
{
public:
    RuledEditor(SettingsValues& values, LoadNotes* notes) : m_values(values), m_notes(notes) {}

    int value(Setting setting) const override { return m_values.value(setting); }
    void setValue(Setting setting, int value) override
    {
        const Row& row = SettingsTable::rowOf(setting);
        Reason why = Reason::None;
        // The partner is read from the current values, so it must be decoded before this setting:
        // DecodeOrder sets DayStart before NightStart.
        const int partner = row.partner ? m_values.value(*row.partner) : 0;
        const int h = heldValue(row, value, partner, &why);
        note(setting, why);
        store(setting, h);
    }

    bool isChecked(Setting setting) const override { return m_values.isChecked(setting); }
    void setChecked(Setting setting, bool checked) override
    {
        // A box already in the wanted state does nothing. The other option is unchecked directly
        // rather than through this setter, so the first option is not unchecked in turn.
        if (m_values.isChecked(setting) == checked)
            return;
        m_values.setChecked(setting, checked);
        const std::optional<Setting> other = excludedBy(setting);
        if (!other || !m_values.isChecked(*other))
            return;
        m_values.setChecked(*other, false);
        note(*other, Reason::Exclusion);
    }

    int itemIndex(Setting setting) const override { return m_values.itemIndex(setting); }
    void setItemIndex(Setting setting, int index) override { m_values.setItemIndex(setting, index); }

    int programmeTime(int j, Programmes::Edge edge) const override { return m_values.programmeTime(j, edge); }
    void setProgrammeTime(int j, Programmes::Edge edge, int value) override
    {
        Reason why = Reason::None;
        m_values.setProgrammeTime(j, edge, heldProgrammeTime(value, &why));
        // Keyed by 2 * j + edge; a later reason for the same time replaces the earlier one.
        if (m_notes && why != Reason::None)
            m_notes->programmeTimes.insert(2 * j + int(edge), why);
    }

    bool isDayChecked(int j, int d) const override { return m_values.isDayChecked(j, d); }
    void setDayChecked(int j, int d, bool checked) override { m_values.setDayChecked(j, d, checked); }

private:
    void note(Setting setting, Reason why)
    {
        if (m_notes && why != Reason::None)
            m_notes->settings.at(std::size_t(setting)) = why;
    }

    // What a change of the KH sets follows only a change, as the window's handler does.
    void store(Setting setting, int value)
    {
        // An equal value stops here, so a KH equal to the one held before the load leaves the pH
        // limits alone.
        if (m_values.value(setting) == value)
            return;
        m_values.setValue(setting, value);
        if (setting != KhSetting)
            return;
        if (m_notes)
            m_notes->kh = value;
        // Each limit is held to its own range; these rows are not time kinds, so the partner value
        // 0 plays no part. The lambda returns the held value so that the night limits build on it.
        setPhLimits(value, [this](Setting limit, int v) {
            const int h = heldValue(SettingsTable::rowOf(limit), v, 0);
            note(limit, Reason::Kh);
            store(limit, h);
            return h;
        });
    }

    SettingsValues& m_values;
    LoadNotes* m_notes;
};

} // namespace

std::optional<Setting> excludedBy(Setting changed)
{
    for (const Exclusion& e : Exclusions) {
        if (e.first == changed)
            return e.second;
        if (e.second == changed)
            return e.first;
    }
    return std::nullopt;
}

int khDayLimit(const KhLimit& limit, int kh)
{
    // With numerator 15 and KH 5, log10(1) is 0, giving 700. With numerator 30 and KH 5, log10(2)
    // is about 0.301, giving 670.
    return int(std::lround((7.0 - std::log10(limit.numerator / (3.0 * kh))) * 100.0));
}

void setPhLimits(int kh, const std::function<int(Setting, int)>& set)
{
    if (kh < 0)
        return;
    // Holds each limit's value after set(), so a night limit reads its day limit as held. For
    // example, at KH 5 PhNightMin becomes 670 + 5 = 675.
    std::array<int, SettingCount> held{};
    for (const KhLimit& limit : KhLimits) {
        int value = SettingsTable::rowOf(limit.setting).start;
        if (kh != 0)
            value = limit.above ? held.at(std::size_t(*limit.above)) + limit.margin : khDayLimit(limit, kh);
        held.at(std::size_t(limit.setting)) = set(limit.setting, value);
    }
}

int heldValue(const Row& row, int value, int partnerValue, Reason* reason)
{
    Reason ignored = Reason::None;
    Reason& why = reason ? *reason : ignored;
    qint64 v = value;
    // Boxes, choices and fan modes pass through unchanged and get no reason.
    switch (row.kind) {
    case Kind::Flag:
    case Kind::InvertedFlag:
    case Kind::Choice:
    case Kind::FanMode:
        return value;
    default:
        break;
    }
    if (!isTime(row.kind))
        return held(v, row.minValue, row.maxValue, Reason::Range, &why);
    const qint64 clock = withinClock(v, 2);
    if (clock != v)
        why = Reason::Minutes;
    v = clock;
    // A lower bound that is not below the top falls away, as in the window's time editors.
    if (row.partner) {
        const qint64 bound = qint64(partnerValue) + row.margin;
        // NightStart with DayStart 700 has a bound of 1300, so 1200 becomes 1300. With DayStart
        // 2000 the bound of 2600 is not below 2359, and no lower bound applies.
        if (bound < row.maxValue && v < bound) {
            why = Reason::Partner;
            return int(bound);
        }
    }
    return held(v, row.minValue, row.maxValue, Reason::Range, &why);
}

int heldProgrammeTime(int value, Reason* reason)
{
    Reason ignored = Reason::None;
    Reason& why = reason ? *reason : ignored;
    const qint64 clock = withinClock(value, 3);
    // If the minutes field changed, the reason is Minutes: 127075 becomes 125959. If only the
    // seconds changed, it is Seconds: 120075 becomes 120059. A value out of range then gets Range
    // instead.
    if (clock / 100 % 100 != qint64(value) / 100 % 100)
        why = Reason::Minutes;
    else if (clock != value)
        why = Reason::Seconds;
    return held(clock, 0, SettingsTable::ProgrammeTimeMax, Reason::Range, &why);
}

std::unique_ptr<SettingsEditor> ruledEditor(SettingsValues& values, LoadNotes* notes)
{
    return std::make_unique<RuledEditor>(values, notes);
}

void loadSettings(const SettingsImage& image, SettingsValues& values, LoadNotes* notes)
{
    RuledEditor editor(values, notes);
    // A ConversionError from the decode propagates, leaving `values` holding what was set before
    // the failing slot.
    DecodeSettings(image, editor);
}

SettingsValues loadedSettings(const SettingsImage& image, LoadNotes* notes)
{
    // The load starts from the defaults because store() skips values that do not change, and the
    // KH rule compares against the value held before the load.
    SettingsValues values = SettingsValues::defaults();
    loadSettings(image, values, notes);
    return values;
}

} // namespace SettingsRules
