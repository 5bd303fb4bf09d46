/*
 * Resetting fills slots first..2047 with "0"; lower slots keep their text.
 */
#include "settings/settingsimage.h"

void SettingsImage::reset(int first)
{
    const QString zero = QStringLiteral("0");
    for (int i = first; i < SlotCount; ++i)
        m_slots[std::size_t(i)] = zero;
}
