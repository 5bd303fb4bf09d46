/*
 * Fills a settings image with the table's defaults through the settings encoder.
 */
#include "settings/defaults.h"

#include "settings/settingscodec.h"
#include "settings/settingsimage.h"
#include "settings/settingsvalues.h"

void fillDefaultImage(SettingsImage& image)
{
    EncodeSettings(image, SettingsValues::defaults(), 1);
}
