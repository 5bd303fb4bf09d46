#pragma once

class SettingsImage;

// Slots 1..2047 become "0" in ascending order, then the fixed slots and the defaults of the
// table of settings are put in. Slot 0 keeps its text. Decoding the result into the editor
// is the caller's step.
void fillDefaultImage(SettingsImage& image);
