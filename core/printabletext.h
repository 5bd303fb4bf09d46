#pragma once

#include <QString>

// Text from outside (a process name, a path, a device's answer) as it may be printed on
// one line: control characters, line and paragraph separators and direction marks are
// written as escapes (\n, \x1b, \u202e), so that such text can never start a line of its
// own or turn what follows around.
QString printableText(const QString& text);
