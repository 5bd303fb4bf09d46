#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class SettingsImage;

// A settings image as a reader sees it: each setting with the window's section caption,
// label and unit, and the timer programmes as rows. Built by decoding the image in the
// configurator's decode order as it is stored, without the editors' bounds and rules, so
// bad values stay visible (loadingChanges() says what loading makes of them).
struct SettingLine
{
    QString key;  // the setting's key, or "fanMode"
    QString name; // its stable English name (SettingsTable::Row::name), or "fan_mode"
    QString section;
    QString label;
    QString value;
    QString unit;
};

struct ProgrammeLine
{
    int timer = 0; // 1..3
    int row = 0;   // 1..48
    QString on;
    QString off;
    QStringList days;
    bool used = false; // some time or weekday set
};

struct SettingsView
{
    QList<SettingLine> settings;
    QList<ProgrammeLine> programmes;

    // "3. Pory doby / Poczatek dnia: 07:00 GG:MM"
    static QString text(const SettingLine& s);
    // "8. Timer 1 / 1: 07:00:00 - 08:00:00 Pn Wt"
    static QString text(const ProgrammeLine& p);

    QStringList lines(bool all) const;
    QJsonObject json(bool all) const;
};

// Throws ConversionError when a decoded slot is not a number.
SettingsView describeSettings(const SettingsImage& image);

// The settings and timer rows that differ, one line each: "label: a -> b".
// Throws ConversionError.
QStringList diffSettings(const SettingsImage& a, const SettingsImage& b);

// What loading the image into a freshly started configurator changes, one line for each
// setting or programme time whose value the window then shows otherwise, with the reason:
// "4. Oswietlenie / Opóźnienie: 0 -> 1 min (outside 1..30)". The configurator sends what
// it shows. Throws ConversionError.
QStringList loadingChanges(const SettingsImage& image);

// Reads a whole settings file as the configurator's load does. Throws KelvorError with
// one English line naming the problem: a missing or unreadable file, a folder, binary
// data, fewer lines than a settings file has, a setting that is not a number.
void readWholeSettingsFile(const QString& path, SettingsImage& image);
// The same for a settings file's text in memory; on error the image is untouched.
void readWholeSettingsText(const QByteArray& text, SettingsImage& image);
