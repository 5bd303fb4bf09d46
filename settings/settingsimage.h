#pragma once

#include <QString>
#include <array>

// The controller's whole configuration as 2048 slots of decimal text.
// One instance lives for the whole run; operations that do not write a slot
// leave what the previous one put there.
class SettingsImage
{
public:
    static constexpr int SlotCount = 2048;

    const QString& slot(int index) const { return m_slots.at(std::size_t(index)); }
    void setSlot(int index, const QString& text) { m_slots.at(std::size_t(index)) = text; }

    // Every slot from `first` to the last becomes "0".
    void reset(int first);

private:
    std::array<QString, SlotCount> m_slots;
};
