/*
 * Converts between the editor's values and the slot image. EncodeSettings resets the image, writes
 * the fixed slots, then every row's places through encodePlace, writing a place tied to a fan mode
 * only while that mode is checked, and writes the programmes last. DecodeSettings walks the decode
 * order and reads each row's first place through decodePlace. A fan mode row whose slot holds "1"
 * checks that mode, unchecks the others and decodes every place that mode stores, in slot order.
 * Pair, choice and temperature-correction kinds use mappings that the two directions undo exactly.
 */
#include "settings/settingscodec.h"

#include "core/errors.h"
#include "settings/programmes.h"
#include "settings/settingseditor.h"
#include "settings/settingsimage.h"
#include "settings/settingstable.h"

#include <QString>
#include <array>
#include <limits>

using Programmes::Edge;
using SettingsTable::Kind;
using SettingsTable::Place;
using SettingsTable::Row;
using SettingsTable::Rows;

namespace {

// A place that a fan mode reads, with its setting.
struct FanPlace
{
    // Points into the static Rows table; place is that row's at or alsoAt entry.
    const Row* row;
    Place place;
};

// Each row adds one for each of its two places that names a fan mode, so the array below has
// exactly as many entries as the loop fills.
constexpr std::size_t FanPlaceCount = [] {
    std::size_t n = 0;
    for (const Row& row : Rows)
        n += (row.at.fanMode.has_value()) + (row.alsoAt.fanMode.has_value());
    return n;
}();

// Every place that depends on a fan mode, in slot order: the order in which a fan mode's
// step decodes them.
constexpr std::array<FanPlace, FanPlaceCount> FanPlaces = [] {
    std::array<FanPlace, FanPlaceCount> places{};
    std::size_t n = 0;
    for (const Row& row : Rows) {
        for (const Place& p : {row.at, row.alsoAt}) {
            if (p.fanMode)
                places[n++] = {&row, p};
        }
    }
    // Insertion sort by slot; the strict < keeps places with equal slots in table order.
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t k = i; k > 0 && places[k].place.slot < places[k - 1].place.slot; --k) {
            const FanPlace t = places[k];
            places[k] = places[k - 1];
            places[k - 1] = t;
        }
    }
    return places;
}();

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
    // Truncating division keeps negatives reversible: -5 with base 100 stores "0" and "-5", which
    // readPair turns back into 0 * 100 - 5 = -5, while 1230 stores "12" and "30".
    image.setSlot(slot, QString::number(v / base));
    image.setSlot(slot + 1, QString::number(v % base));
}

int readPair(const SettingsImage& image, int slot, int base)
{
    const qint64 a = readInt(image, slot);
    const qint64 b = readInt(image, slot + 1);
    return saturate(a * base + b);
}

// HHMM and MMSS times split at 100 into two slots, and tenths split at 10, so 235 is stored as 23
// and 5. Only the four pair kinds reach this from the codec, so 1 is not used here.
int pairBase(Kind kind)
{
    switch (kind) {
    case Kind::Clock:
    case Kind::Duration:
    case Kind::UnitsHundredths:
        return 100;
    case Kind::UnitsTenths:
        return 10;
    default:
        return 1;
    }
}

void encodePlace(SettingsImage& image, const SettingsEditor& editor, const Row& row, int slot)
{
    const Setting s = row.setting;
    switch (row.kind) {
    case Kind::Clock:
    case Kind::Duration:
    case Kind::UnitsTenths:
    case Kind::UnitsHundredths:
        storePair(image, slot, editor.value(s), pairBase(row.kind));
        break;
    case Kind::Whole:
    case Kind::Tenths:
    case Kind::Hundredths:
        image.setSlot(slot, QString::number(editor.value(s)));
        break;
    case Kind::Flag:
        image.setSlot(slot, editor.isChecked(s) ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case Kind::InvertedFlag:
        image.setSlot(slot, editor.isChecked(s) ? QStringLiteral("0") : QStringLiteral("1"));
        break;
    case Kind::Choice: {
        // An unchecked choice, or a checked one with no item, stores 0; otherwise the item plus
        // one, so item 2 stores "3".
        const int item = editor.itemIndex(s);
        const bool chosen = editor.isChecked(s) && item >= 0;
        image.setSlot(slot, QString::number(chosen ? item + 1 : 0));
        break;
    }
    // Non-negative corrections are stored as they are; a negative v is stored as 5 - v, so -3
    // becomes 8 and -5 becomes 10, which decodePlace maps back.
    case Kind::TempCorrection: {
        const int v = editor.value(s);
        image.setSlot(slot, QString::number(v >= 0 ? v : 5 - v));
        break;
    }
    case Kind::FanMode:
        // The checked button writes all three flags; a later checked one overrides.
        if (editor.isChecked(s)) {
            // A button that is not checked writes nothing, and the slot passed in is not used:
            // each fan mode row's own first slot receives its flag.
            for (const Row& f : Rows) {
                if (f.kind == Kind::FanMode)
                    image.setSlot(f.at.slot, f.setting == s ? QStringLiteral("1") : QStringLiteral("0"));
            }
        }
        break;
    }
}

void decodePlace(const SettingsImage& image, SettingsEditor& editor, const Row& row, int slot);

// One of the fan mode's three independent tests.
void decodeFanMode(const SettingsImage& image, SettingsEditor& editor, const Row& row)
{
    // Only the exact text "1" chooses the mode; "01" or "2" leave every control as it was.
    if (image.slot(row.at.slot) != u"1")
        return;
    editor.setChecked(row.setting, true);
    for (const Row& other : Rows) {
        if (other.kind == Kind::FanMode && other.setting != row.setting)
            editor.setChecked(other.setting, false);
    }
    // FanPlaces is already in slot order; only the places tagged with this mode are decoded,
    // whether they are a row's first or second place.
    for (const FanPlace& f : FanPlaces) {
        if (f.place.fanMode == row.setting)
            decodePlace(image, editor, *f.row, f.place.slot);
    }
}

void decodePlace(const SettingsImage& image, SettingsEditor& editor, const Row& row, int slot)
{
    const Setting s = row.setting;
    switch (row.kind) {
    case Kind::Clock:
    case Kind::Duration:
    case Kind::UnitsTenths:
    case Kind::UnitsHundredths:
        editor.setValue(s, readPair(image, slot, pairBase(row.kind)));
        break;
    case Kind::Whole:
    case Kind::Tenths:
    case Kind::Hundredths:
        editor.setValue(s, readInt(image, slot));
        break;
    case Kind::Flag:
        // Only the exact text "1" checks a flag, so a zero-filled "001" reads as unchecked; an
        // inverted flag is checked only by "0".
        editor.setChecked(s, image.slot(slot) == u"1");
        break;
    case Kind::InvertedFlag:
        editor.setChecked(s, image.slot(slot) == u"0");
        break;
    case Kind::Choice: {
        const QString& t = image.slot(slot);
        // Any text other than "1", "2" or "3" unchecks the choice and clears its item to -1; "2"
        // checks it with item 1.
        const bool chosen = t == u"1" || t == u"2" || t == u"3";
        editor.setChecked(s, chosen);
        editor.setItemIndex(s, chosen ? t.toInt() - 1 : -1);
        break;
    }
    case Kind::TempCorrection: {
        const qint64 v = readInt(image, slot);
        // Undoes the encode mapping: 0..5 and negatives read as they are, and 8 gives -3.
        editor.setValue(s, saturate(v <= 5 ? v : 5 - v));
        break;
    }
    case Kind::FanMode:
        decodeFanMode(image, editor, row);
        break;
    }
}

void encodeProgramme(SettingsImage& image, const SettingsEditor& editor, int j)
{
    const int b = Programmes::firstSlot(j);
    // An HHMMSS value splits into hour, minute and second slots: 123456 stores 12, 34 and 56, the
    // on time from b and the off time three slots later.
    const int times[2] = {editor.programmeTime(j, Edge::On), editor.programmeTime(j, Edge::Off)};
    for (int t = 0; t < 2; ++t) {
        const int v = times[t];
        image.setSlot(b + 3 * t, QString::number(v / 10000));
        image.setSlot(b + 3 * t + 1, QString::number(v / 100 % 100));
        image.setSlot(b + 3 * t + 2, QString::number(v % 100));
    }
    int mask = 0;
    for (int d = 0; d < Programmes::DaysPerWeek; ++d) {
        if (editor.isDayChecked(j, d))
            mask += Programmes::dayWeight(d);
    }
    image.setSlot(b + Programmes::DaysOffset, QString::number(mask));
}

void decodeProgramme(const SettingsImage& image, SettingsEditor& editor, int j)
{
    const int b = Programmes::firstSlot(j);
    // Each part is read into 64 bits, so a large hour slot is clamped by saturate instead of
    // overflowing.
    auto time = [&](int s) {
        const qint64 h = readInt(image, s);
        const qint64 m = readInt(image, s + 1);
        const qint64 sec = readInt(image, s + 2);
        return saturate(h * 10000 + m * 100 + sec);
    };
    editor.setProgrammeTime(j, Edge::On, time(b + Programmes::OnTimeOffset));
    editor.setProgrammeTime(j, Edge::Off, time(b + Programmes::OffTimeOffset));

    // Sunday to Friday by subtraction; Saturday only on an exact remainder of 1,
    // so a mask of 128 or more leaves Saturday unchecked and a negative one checks nothing.
    int mask = readInt(image, b + Programmes::DaysOffset);
    for (int d = 0; d < Programmes::DaysPerWeek - 1; ++d) {
        const int w = Programmes::dayWeight(d);
        const bool on = mask >= w;
        if (on)
            mask -= w;
        editor.setDayChecked(j, d, on);
    }
    editor.setDayChecked(j, Programmes::DaysPerWeek - 1, mask == 1);
}

} // namespace

void EncodeSettings(SettingsImage& image, const SettingsEditor& editor, int firstReset)
{
    // Slots below firstReset keep whatever text an earlier operation left there.
    image.reset(firstReset);
    for (const SettingsTable::FixedSlot& f : SettingsTable::FixedSlots)
        image.setSlot(f.slot, QString::fromLatin1(f.text));
    for (const Row& row : Rows) {
        for (const Place& p : {row.at, row.alsoAt}) {
            // A slot of 0 marks an absent place. A place tied to an unchecked fan mode is skipped,
            // so its slot keeps the "0" from the reset.
            if (p.slot != 0 && (!p.fanMode || editor.isChecked(*p.fanMode)))
                encodePlace(image, editor, row, p.slot);
        }
    }
    // Programmes go last, so their slots end with the programme values whatever was written there
    // before.
    for (int j = 0; j < Programmes::Count; ++j)
        encodeProgramme(image, editor, j);
}

void DecodeSettings(const SettingsImage& image, SettingsEditor& editor)
{
    // Only each row's first place is read here; second places are read only through decodeFanMode.
    // The order decides the fan mode: the last mode whose slot holds "1" stays checked.
    for (Setting s : SettingsTable::DecodeOrder) {
        const Row& row = SettingsTable::rowOf(s);
        decodePlace(image, editor, row, row.at.slot);
    }
    for (int j = 0; j < Programmes::Count; ++j)
        decodeProgramme(image, editor, j);
}
