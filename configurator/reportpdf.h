#pragma once

#include <QDateTime>
#include <QFont>
#include <QString>

struct SettingsView;

// The settings as a printable report: a heading per section, each setting with its value
// and unit, and the timer rows in use as a table per timer. The file is replaced only
// once the whole report is written. Throws FileError naming the file and why it could
// not be written.
void writeReportPdf(const SettingsView& view, const QString& path, const QFont& font, const QDateTime& when);
