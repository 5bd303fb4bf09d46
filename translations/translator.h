#pragma once

#include "core/language.h"

// Installs the translation of `language` on the running application: nothing for Polish, the
// texts' source. False when the translation cannot be loaded; the texts then stay Polish.
bool installTranslation(Language language);

// Where the translation of `language` is kept (built in); empty for Polish.
QString translationFile(Language language);
