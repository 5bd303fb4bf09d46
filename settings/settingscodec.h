#pragma once

class SettingsImage;
class SettingsEditor;

// Resets slots firstReset..2047 to "0" (firstReset is 0 or 1), then stores the
// editor's values: the general settings, then the 144 timer programmes.
// Reads the editor only.
void EncodeSettings(SettingsImage& image, const SettingsEditor& editor, int firstReset);

// Sets the editor from the image in the decode order, through the editor's setters.
// Throws ConversionError at the first numeric slot that is no integer; the controls
// set before it keep their new values.
void DecodeSettings(const SettingsImage& image, SettingsEditor& editor);
