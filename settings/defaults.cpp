#include "defaults.h"

#include "settingsimage.h"

void fillDefaultImage(SettingsImage& image)
{
    image.reset(1);
    for (const Defaults::Slot& s : Defaults::Slots)
        image.setSlot(s.slot, QString::fromLatin1(s.text));
}
