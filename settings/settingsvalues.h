#pragma once

#include "settings/settingseditor.h"

#include <array>

// The settings without a window: what encode and decode read and write for the settings
// tool, the reports, the defaults and a controller session that has no window. Plain values
// without bounds or change handlers, so a decoded image shows exactly what it holds.
class SettingsValues : public SettingsEditor
{
public:
    // Every number and time 0, every box unchecked, no item chosen.
    SettingsValues();
    // What the window starts with and the defaults button loads: the table's defaults.
    static SettingsValues defaults();

    int value(Setting setting) const override { return m_values[at(setting)]; }
    void setValue(Setting setting, int value) override { m_values[at(setting)] = value; }

    bool isChecked(Setting setting) const override { return m_checked[at(setting)]; }
    void setChecked(Setting setting, bool checked) override { m_checked[at(setting)] = checked; }

    int itemIndex(Setting setting) const override { return m_items[at(setting)]; }
    void setItemIndex(Setting setting, int index) override { m_items[at(setting)] = index; }

    int programmeTime(int j, Programmes::Edge edge) const override;
    void setProgrammeTime(int j, Programmes::Edge edge, int value) override;

    bool isDayChecked(int j, int d) const override;
    void setDayChecked(int j, int d, bool checked) override;

private:
    // A setting's place in the arrays below.
    static std::size_t at(Setting setting) { return std::size_t(setting); }

    std::array<int, SettingCount> m_values{};
    std::array<bool, SettingCount> m_checked{};
    std::array<int, SettingCount> m_items{};
    std::array<std::array<int, 2>, Programmes::Count> m_times{};
    std::array<std::array<bool, Programmes::DaysPerWeek>, Programmes::Count> m_days{};
};
