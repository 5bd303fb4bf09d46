#include "settings/defaults.h"

#include "settings/settingsimage.h"

void fillDefaultImage(SettingsImage& image)
{
    image.reset(1);
    for (const SlotMap::Entry& e : SlotMap::Entries) {
        if (e.kind == SlotMap::Kind::Fixed)
            image.setSlot(e.slot, QString::fromLatin1(e.text));
    }
    for (const Defaults::Setting& s : Defaults::Settings) {
        const int slot = SlotMap::Entries[SlotMap::entryOf(s.control)].slot;
        image.setSlot(slot, QString::fromLatin1(s.text));
        if (s.second)
            image.setSlot(slot + 1, QString::fromLatin1(s.second));
    }
}
