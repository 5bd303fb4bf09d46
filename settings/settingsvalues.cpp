/*
 * Keeps every setting as a plain array entry indexed by the setting's number, plus per-programme
 * on/off times and day boxes. defaults() fills a fresh object from the settings table.
 */
#include "settings/settingsvalues.h"

using SettingsTable::Kind;

SettingsValues::SettingsValues()
{
    // -1 marks no item chosen, so a radio group starts empty rather than on its first item.
    m_items.fill(-1);
}

SettingsValues SettingsValues::defaults()
{
    SettingsValues v;
    for (const SettingsTable::Row& row : SettingsTable::Rows) {
        switch (row.kind) {
        case Kind::Flag:
        case Kind::InvertedFlag:
        case Kind::FanMode:
            v.setChecked(row.setting, row.start != 0);
            break;
        case Kind::Choice:
            // Start 0 means unchecked with item -1; start 3 means checked with item 2.
            v.setChecked(row.setting, row.start > 0);
            v.setItemIndex(row.setting, row.start - 1);
            break;
        default:
            v.setValue(row.setting, row.start);
            break;
        }
    }
    return v;
}

int SettingsValues::programmeTime(int j, Programmes::Edge edge) const
{
    // Index 0 holds the on time and 1 the off time; at() throws on an out-of-range programme.
    return m_times.at(std::size_t(j))[edge == Programmes::Edge::On ? 0 : 1];
}

void SettingsValues::setProgrammeTime(int j, Programmes::Edge edge, int value)
{
    m_times.at(std::size_t(j))[edge == Programmes::Edge::On ? 0 : 1] = value;
}

bool SettingsValues::isDayChecked(int j, int d) const
{
    return m_days.at(std::size_t(j)).at(std::size_t(d));
}

void SettingsValues::setDayChecked(int j, int d, bool checked)
{
    m_days.at(std::size_t(j)).at(std::size_t(d)) = checked;
}
