#pragma once

#include "core/language.h"

// Installs the translation of `language` on the running application: nothing for Polish, the
// texts' source. False when the translation cannot be loaded; the texts then stay Polish.
bool installTranslation(Language language);

// Where the translation of `language` is kept (built in); empty for Polish.
QString translationFile(Language language);

// `source` of `context` in `language`, without installing anything on the application: for
// texts whose language is chosen apart from the program's (the service's names in Home
// Assistant). The source when the translation has nothing for it.
QString translatedIn(Language language, const char* context, const char* source);
