#include "settings/settingscodec.h"

#include "core/errors.h"
#include "settings/programmes.h"
#include "settings/settingseditor.h"
#include "settings/settingsimage.h"
#include "settings/slotmap.h"

#include <QString>
#include <array>
#include <limits>

using SlotMap::Entries;
using SlotMap::EntryCount;
using SlotMap::Kind;

namespace {

// QStrings of the control names, made once: the codec runs them thousands of times.
struct Names
{
    std::array<QString, EntryCount> control;
    std::array<QString, EntryCount> group;
    std::array<QString, EntryCount> fanMode;
    std::array<QString, Programmes::Count> onTime;
    std::array<QString, Programmes::Count> offTime;
    std::array<std::array<QString, Programmes::DaysPerWeek>, Programmes::Count> day;

    Names()
    {
        for (std::size_t i = 0; i < EntryCount; ++i) {
            control[i] = QString::fromLatin1(Entries[i].control);
            group[i] = QString::fromLatin1(Entries[i].group);
            fanMode[i] = QString::fromLatin1(Entries[i].fanMode);
        }
        for (int j = 0; j < Programmes::Count; ++j) {
            onTime[j] = Programmes::onTimeEdit(j);
            offTime[j] = Programmes::offTimeEdit(j);
            for (int d = 0; d < Programmes::DaysPerWeek; ++d)
                day[j][d] = Programmes::dayBox(j, d);
        }
    }
};

const Names& names()
{
    static const Names n;
    return n;
}

// Slot texts that do not fit an int still reach the edit, which clamps them.
int saturate(qint64 v)
{
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

int readInt(const SettingsImage& image, int slot)
{
    return toInteger(image.slot(slot));
}

// Two slots a, b holding V div base and V mod base.
void storePair(SettingsImage& image, int slot, int v, int base)
{
    image.setSlot(slot, QString::number(v / base));
    image.setSlot(slot + 1, QString::number(v % base));
}

int readPair(const SettingsImage& image, int slot, int base)
{
    const qint64 a = readInt(image, slot);
    const qint64 b = readInt(image, slot + 1);
    return saturate(a * base + b);
}

int pairBase(Kind kind)
{
    switch (kind) {
    case Kind::Hhmm:
    case Kind::UnitsHundredths:
        return 100;
    case Kind::UnitsTenths:
        return 10;
    default:
        return 1;
    }
}

void encodeEntry(SettingsImage& image, const SettingsEditor& editor, std::size_t i)
{
    const SlotMap::Entry& e = Entries[i];
    const Names& n = names();
    switch (e.kind) {
    case Kind::Hhmm:
    case Kind::UnitsTenths:
    case Kind::UnitsHundredths:
        storePair(image, e.slot, editor.value(n.control[i]), pairBase(e.kind));
        break;
    case Kind::Whole:
        image.setSlot(e.slot, QString::number(editor.value(n.control[i])));
        break;
    case Kind::Tenths:
    case Kind::Hundredths:
        image.setSlot(e.slot, QString::number(editor.value(n.control[i])));
        break;
    case Kind::Flag:
        image.setSlot(e.slot, editor.isChecked(n.control[i]) ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case Kind::InvertedFlag:
        image.setSlot(e.slot, editor.isChecked(n.control[i]) ? QStringLiteral("0") : QStringLiteral("1"));
        break;
    case Kind::Choice: {
        const int item = editor.itemIndex(n.group[i]);
        const bool chosen = editor.isChecked(n.control[i]) && item >= 0;
        image.setSlot(e.slot, QString::number(chosen ? item + 1 : 0));
        break;
    }
    case Kind::Fixed:
        image.setSlot(e.slot, QString::fromLatin1(e.text));
        break;
    case Kind::TempCorrection: {
        const int v = editor.value(n.control[i]);
        image.setSlot(e.slot, QString::number(v >= 0 ? v : 5 - v));
        break;
    }
    case Kind::FanMode:
        // The checked button writes all three flags; a later checked one overrides.
        if (editor.isChecked(n.control[i])) {
            for (const SlotMap::Entry& f : Entries) {
                if (f.kind == Kind::FanMode)
                    image.setSlot(f.slot, f.slot == e.slot ? QStringLiteral("1") : QStringLiteral("0"));
            }
        }
        break;
    }
}

void decodeEntry(const SettingsImage& image, SettingsEditor& editor, std::size_t i);

// One of the fan mode's three independent tests.
void decodeFanMode(const SettingsImage& image, SettingsEditor& editor, std::size_t i)
{
    if (image.slot(Entries[i].slot) != u"1")
        return;
    const Names& n = names();
    editor.setChecked(n.control[i], true);
    for (std::size_t k = 0; k < EntryCount; ++k) {
        if (Entries[k].kind == Kind::FanMode && k != i)
            editor.setChecked(n.control[k], false);
    }
    for (std::size_t k = 0; k < EntryCount; ++k) {
        if (Entries[k].fanMode && n.fanMode[k] == n.control[i])
            decodeEntry(image, editor, k);
    }
}

void decodeEntry(const SettingsImage& image, SettingsEditor& editor, std::size_t i)
{
    const SlotMap::Entry& e = Entries[i];
    const Names& n = names();
    switch (e.kind) {
    case Kind::Hhmm:
    case Kind::UnitsTenths:
    case Kind::UnitsHundredths:
        editor.setValue(n.control[i], readPair(image, e.slot, pairBase(e.kind)));
        break;
    case Kind::Whole:
    case Kind::Tenths:
    case Kind::Hundredths:
        editor.setValue(n.control[i], readInt(image, e.slot));
        break;
    case Kind::Flag:
        editor.setChecked(n.control[i], image.slot(e.slot) == u"1");
        break;
    case Kind::InvertedFlag:
        editor.setChecked(n.control[i], image.slot(e.slot) == u"0");
        break;
    case Kind::Choice: {
        const QString& t = image.slot(e.slot);
        const bool chosen = t == u"1" || t == u"2" || t == u"3";
        editor.setChecked(n.control[i], chosen);
        editor.setItemIndex(n.group[i], chosen ? t.toInt() - 1 : -1);
        break;
    }
    case Kind::Fixed:
        break;
    case Kind::TempCorrection: {
        const qint64 v = readInt(image, e.slot);
        editor.setValue(n.control[i], saturate(v <= 5 ? v : 5 - v));
        break;
    }
    case Kind::FanMode:
        decodeFanMode(image, editor, i);
        break;
    }
}

void encodeProgramme(SettingsImage& image, const SettingsEditor& editor, int j)
{
    const Names& n = names();
    const int b = Programmes::firstSlot(j);
    const int times[2] = {editor.value(n.onTime[j]), editor.value(n.offTime[j])};
    for (int t = 0; t < 2; ++t) {
        const int v = times[t];
        image.setSlot(b + 3 * t, QString::number(v / 10000));
        image.setSlot(b + 3 * t + 1, QString::number(v / 100 % 100));
        image.setSlot(b + 3 * t + 2, QString::number(v % 100));
    }
    int mask = 0;
    for (int d = 0; d < Programmes::DaysPerWeek; ++d) {
        if (editor.isChecked(n.day[j][d]))
            mask += Programmes::dayWeight(d);
    }
    image.setSlot(b + 6, QString::number(mask));
}

void decodeProgramme(const SettingsImage& image, SettingsEditor& editor, int j)
{
    const Names& n = names();
    const int b = Programmes::firstSlot(j);
    auto time = [&](int s) {
        const qint64 h = readInt(image, s);
        const qint64 m = readInt(image, s + 1);
        const qint64 sec = readInt(image, s + 2);
        return saturate(h * 10000 + m * 100 + sec);
    };
    editor.setValue(n.onTime[j], time(b));
    editor.setValue(n.offTime[j], time(b + 3));

    // Sunday to Friday by subtraction; Saturday only on an exact remainder of 1,
    // so a mask of 128 or more leaves Saturday unchecked and a negative one checks nothing.
    int mask = readInt(image, b + 6);
    for (int d = 0; d < Programmes::DaysPerWeek - 1; ++d) {
        const int w = Programmes::dayWeight(d);
        const bool on = mask >= w;
        if (on)
            mask -= w;
        editor.setChecked(n.day[j][d], on);
    }
    editor.setChecked(n.day[j][Programmes::DaysPerWeek - 1], mask == 1);
}

} // namespace

void EncodeSettings(SettingsImage& image, const SettingsEditor& editor, int firstReset)
{
    image.reset(firstReset);
    const Names& n = names();
    for (std::size_t i = 0; i < EntryCount; ++i) {
        if (!Entries[i].fanMode || editor.isChecked(n.fanMode[i]))
            encodeEntry(image, editor, i);
    }
    for (int j = 0; j < Programmes::Count; ++j)
        encodeProgramme(image, editor, j);
}

void DecodeSettings(const SettingsImage& image, SettingsEditor& editor)
{
    for (const SlotMap::DecodeStep& s : SlotMap::DecodeOrder) {
        if (s.step == SlotMap::ProgrammesStep) {
            for (int j = 0; j < Programmes::Count; ++j)
                decodeProgramme(image, editor, j);
        } else {
            decodeEntry(image, editor, std::size_t(SlotMap::entryAt(s.slot)));
        }
    }
}
