/*
 * Turns slot images into readable settings and programme lines. describeSettings decodes an image
 * into a SettingsValues, and describeValues builds one line for each setting present in the image
 * plus one for each programme; lines() and json() format those views. diffSettings compares two
 * images' views by setting key and their programmes by index. loadingChanges compares a plain
 * decode with what SettingsRules loads and gives each changed value its reason.
 * readWholeSettingsFile and readWholeSettingsText check a whole file by a trial decode on a copy
 * and replace the image only if it passes.
 */
#include "settings/settingsreport.h"

#include "core/errors.h"
#include "settings/programmes.h"
#include "settings/settingscodec.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"
#include "settings/settingsrules.h"
#include "settings/settingstable.h"
#include "settings/settingsvalues.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QSet>

using Programmes::Edge;
using SettingsTable::isNumber;
using SettingsTable::Kind;
using SettingsTable::Row;
using SettingsTable::Rows;

namespace {

QString twoDigits(int v)
{
    // Pads to at least two digits: 7 gives "07", while 123 keeps all three.
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// HHMM or MMSS as the window's "00:00"; HHMMSS as "00:00:00".
QString clockText(int v)
{
    // The sign goes before the absolute value, so -130 gives "-01:30" and 1259 gives "12:59".
    return (v < 0 ? QStringLiteral("-") : QString()) + twoDigits(std::abs(v) / 100) + u':' +
           twoDigits(std::abs(v) % 100);
}

QString longClockText(int v)
{
    const int a = std::abs(v);
    // 123456 gives "12:34:56"; the hours part is not limited to two digits.
    return (v < 0 ? QStringLiteral("-") : QString()) + twoDigits(a / 10000) + u':' +
           twoDigits(a / 100 % 100) + u':' + twoDigits(a % 100);
}

QString numberText(int v, int decimals)
{
    // Scales by ten per decimal and rounds to that many places: 235 with one decimal gives "23.5",
    // 894 with two gives "8.94", and -5 with one gives "-0.5".
    if (decimals == 0)
        return QString::number(v);
    int scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    return QString::number(double(v) / scale, 'f', decimals);
}

QString text(const char* utf8)
{
    // Untranslated; keys, names, units and the labels in loading-change reports go through here.
    return QString::fromUtf8(utf8);
}

// A text of the table of settings as the windows show it: translated where the program
// installed a translation (the windows may; the command-line tool does not).
QString shown(const char* utf8)
{
    // With no translation installed, translate() returns the source text unchanged.
    return QCoreApplication::translate("SettingsTable", utf8);
}

QString yesNo(bool on)
{
    // QT_TRANSLATE_NOOP only marks the words for the translation tools; shown() does the lookup.
    return on ? shown(QT_TRANSLATE_NOOP("SettingsTable", "tak"))
              : shown(QT_TRANSLATE_NOOP("SettingsTable", "nie"));
}

// Whether fan mode `mode` stores `row`.
constexpr bool stores(Setting mode, const Row& row)
{
    // An empty optional place never equals a mode, so a row with no fan places is stored by none.
    return row.at.fanMode == mode || row.alsoAt.fanMode == mode;
}

// Decode checks each fan mode whose slot chooses it, in the decode order, and sets what that
// mode stores; the last one stays checked. What it stores must include what every earlier
// mode stores, so that the settings decode set are those of the mode checked afterwards.
constexpr bool laterFanModesStoreMore()
{
    // Checks every pair of fan modes in DecodeOrder, earlier against later. If an earlier mode
    // stored rows A and B and a later one only A, decoding both would leave B set by the earlier
    // mode while the later one is checked, and this returns false.
    for (std::size_t i = 0; i < std::size(SettingsTable::DecodeOrder); ++i) {
        for (std::size_t k = i + 1; k < std::size(SettingsTable::DecodeOrder); ++k) {
            const Setting earlier = SettingsTable::DecodeOrder[i];
            const Setting later = SettingsTable::DecodeOrder[k];
            if (SettingsTable::rowOf(earlier).kind != Kind::FanMode ||
                SettingsTable::rowOf(later).kind != Kind::FanMode)
                continue;
            for (const Row& row : Rows) {
                if (stores(earlier, row) && !stores(later, row))
                    return false;
            }
        }
    }
    return true;
}
// Evaluated at compile time, so a table or decode order that breaks the rule stops the build.
static_assert(laterFanModesStoreMore(), "a later fan mode must store what an earlier one stores");

// A setting stored only in some fan modes was decoded when one of them is checked.
bool isInImage(const Row& row, const SettingsValues& values)
{
    // A row tied to no fan mode is always present; otherwise one checked mode among its two places
    // suffices.
    if (!SettingsTable::dependsOnFanMode(row))
        return true;
    for (const SettingsTable::Place& p : {row.at, row.alsoAt}) {
        if (p.fanMode && values.isChecked(*p.fanMode))
            return true;
    }
    return false;
}

QString valueText(const Row& row, const SettingsValues& values)
{
    const Setting s = row.setting;
    switch (row.kind) {
    case Kind::Clock:
    case Kind::Duration:
        return clockText(values.value(s));
    case Kind::Flag:
    case Kind::InvertedFlag:
        return yesNo(values.isChecked(s));
    case Kind::Choice: {
        const int item = values.itemIndex(s);
        // Captions are split after translation, so the item index selects from the shown texts:
        // with "a|b|c", item 1 gives "b". An unchecked choice, or an index outside the captions,
        // shows as no.
        const QStringList items = shown(row.choices).split(u'|');
        if (!values.isChecked(s) || item < 0 || item >= items.size())
            return yesNo(false);
        return items.at(item);
    }
    case Kind::FanMode:
        // Fan mode buttons get their single line from describeValues instead.
        return {};
    default:
        return numberText(values.value(s), row.decimals);
    }
}

SettingsView describeValues(const SettingsValues& values)
{
    SettingsView view;
    // All fan mode rows collapse into one line keyed "fanMode". It is placed where the first of
    // them stands in the table and uses that row's section and label.
    bool fanShown = false;
    for (const Row& row : Rows) {
        if (row.kind == Kind::FanMode) {
            if (fanShown)
                continue;
            fanShown = true;
            // Shows "-" when no mode is checked; if several are, the last checked one in table
            // order wins.
            QString chosen = QStringLiteral("-");
            for (const Row& f : Rows) {
                if (f.kind == Kind::FanMode && values.isChecked(f.setting))
                    chosen = shown(f.choices);
            }
            view.settings.append({QStringLiteral("fanMode"),
                                  text(SettingsTable::FanModeName),
                                  shown(row.section),
                                  shown(row.label),
                                  chosen,
                                  {}});
            continue;
        }
        // Settings of a fan mode not chosen are not in the image.
        if (!isInImage(row, values))
            continue;
        view.settings.append({text(row.key), text(row.name), shown(row.section), shown(row.label),
                              valueText(row, values), text(row.unit)});
    }
    for (int j = 0; j < Programmes::Count; ++j) {
        ProgrammeLine p;
        // Timer and row are shown counting from 1.
        p.timer = Programmes::timerOf(j) + 1;
        p.row = Programmes::rowOf(j) + 1;
        const int on = values.programmeTime(j, Edge::On);
        const int off = values.programmeTime(j, Edge::Off);
        p.on = longClockText(on);
        p.off = longClockText(off);
        for (int day = 0; day < Programmes::DaysPerWeek; ++day) {
            if (values.isDayChecked(j, day))
                p.days.append(shown(SettingsTable::DayNames[day]));
        }
        // A programme with both times at zero and no day counts as unused, and lines() and json()
        // leave it out unless asked for all.
        p.used = on != 0 || off != 0 || !p.days.isEmpty();
        view.programmes.append(p);
    }
    return view;
}

QString timerSection(int timer)
{
    // timer counts from 1, so timer 1 reads TimerSections[0]; the caption is not translated.
    return text(SettingsTable::TimerSections[timer - 1]);
}

QString rangeText(const Row& row)
{
    // Number kinds show their bounds with the row's decimals and the others as clock text, so
    // 0..1259 gives "00:00..12:59".
    if (isNumber(row.kind))
        return numberText(row.minValue, row.decimals) + QStringLiteral("..") +
               numberText(row.maxValue, row.decimals);
    return clockText(row.minValue) + QStringLiteral("..") + clockText(row.maxValue);
}

QString labelled(const Row& row)
{
    // Section and label stay untranslated, for the loading-change messages.
    return text(row.section) + QStringLiteral(" / ") + text(row.label);
}

} // namespace

QString SettingsView::text(const SettingLine& s)
{
    // Gives "section / label: value", then the unit after a space when there is one.
    QString t = s.section + QStringLiteral(" / ") + s.label + QStringLiteral(": ") + s.value;
    if (!s.unit.isEmpty())
        t += u' ' + s.unit;
    return t;
}

QString SettingsView::text(const ProgrammeLine& p)
{
    // Timer caption, row, on and off times, then the checked days' names separated by spaces.
    QString t = timerSection(p.timer) + QStringLiteral(" / ") + QString::number(p.row) +
                QStringLiteral(": ") + p.on + QStringLiteral(" - ") + p.off;
    if (!p.days.isEmpty())
        t += u' ' + p.days.join(u' ');
    return t;
}

QStringList SettingsView::lines(bool all) const
{
    QStringList out;
    // Every setting line is kept; only programmes are filtered.
    for (const SettingLine& s : settings)
        out.append(text(s));
    for (const ProgrammeLine& p : programmes) {
        if (all || p.used)
            out.append(text(p));
    }
    return out;
}

QJsonObject SettingsView::json(bool all) const
{
    QJsonArray list;
    // The array follows the settings' order; programme rows pass the same used filter as in
    // lines().
    for (const SettingLine& s : settings) {
        list.append(QJsonObject{{QStringLiteral("key"), s.name},
                                {QStringLiteral("section"), s.section},
                                {QStringLiteral("label"), s.label},
                                {QStringLiteral("value"), s.value},
                                {QStringLiteral("unit"), s.unit}});
    }
    QJsonArray rows;
    for (const ProgrammeLine& p : programmes) {
        if (!all && !p.used)
            continue;
        rows.append(QJsonObject{{QStringLiteral("timer"), p.timer},
                                {QStringLiteral("section"), timerSection(p.timer)},
                                {QStringLiteral("row"), p.row},
                                {QStringLiteral("on"), p.on},
                                {QStringLiteral("off"), p.off},
                                {QStringLiteral("days"), QJsonArray::fromStringList(p.days)}});
    }
    return QJsonObject{{QStringLiteral("settings"), list}, {QStringLiteral("programmes"), rows}};
}

SettingsView describeSettings(const SettingsImage& image)
{
    SettingsValues values;
    // Any ConversionError from DecodeSettings passes to the caller before a view is built;
    // takeWholeSettings relies on that to test a file.
    DecodeSettings(image, values);
    return describeValues(values);
}

QStringList diffSettings(const SettingsImage& a, const SettingsImage& b)
{
    const SettingsView va = describeSettings(a);
    const SettingsView vb = describeSettings(b);
    // Settings are matched by key, as two images may show different fan-mode settings. The
    // pointers stay valid because vb is neither changed nor destroyed before the function ends.
    QHash<QString, const SettingLine*> inB;
    for (const SettingLine& s : vb.settings)
        inB.insert(s.key, &s);
    const QString none = QStringLiteral("-");
    auto valueOf = [&](const SettingLine* s) -> QString {
        return s ? (s->unit.isEmpty() ? s->value : s->value + u' ' + s->unit) : none;
    };
    QStringList out;
    QSet<QString> seen;
    for (const SettingLine& s : va.settings) {
        seen.insert(s.key);
        const SettingLine* other = inB.value(s.key);
        // Only the shown value is compared; a key missing from b prints "-" on the right.
        if (!other || other->value != s.value) {
            out.append(s.section + QStringLiteral(" / ") + s.label + QStringLiteral(": ") + valueOf(&s) +
                       QStringLiteral(" -> ") + valueOf(other));
        }
    }
    // Keys found only in b are listed after the others, with "-" as their old value.
    for (const SettingLine& s : vb.settings) {
        if (!seen.contains(s.key))
            out.append(s.section + QStringLiteral(" / ") + s.label + QStringLiteral(": - -> ") + valueOf(&s));
    }
    // Both views always hold one line per programme, so the indexes match; only times and days are
    // compared, not the used flag.
    for (int j = 0; j < va.programmes.size(); ++j) {
        const ProgrammeLine& pa = va.programmes.at(j);
        const ProgrammeLine& pb = vb.programmes.at(j);
        if (pa.on == pb.on && pa.off == pb.off && pa.days == pb.days)
            continue;
        auto row = [](const ProgrammeLine& p) -> QString {
            return p.on + QStringLiteral(" - ") + p.off +
                   (p.days.isEmpty() ? QString() : u' ' + p.days.join(u' '));
        };
        out.append(timerSection(pa.timer) + QStringLiteral(" / ") + QString::number(pa.row) +
                   QStringLiteral(": ") + row(pa) + QStringLiteral(" -> ") + row(pb));
    }
    return out;
}

namespace {

// Builds the parenthesised reason for a changed setting; Reason::None, and an exclusion with no
// excluding setting, give no text.
QString reasonText(const Row& row, SettingsRules::Reason reason, const SettingsValues& loaded,
                   const SettingsRules::LoadNotes& notes)
{
    using SettingsRules::Reason;
    switch (reason) {
    case Reason::None:
        break;
    case Reason::Minutes:
        // A Duration is MMSS, so its too-large second pair is seconds while a Clock's is minutes:
        // 1275 as a Duration is reported as seconds.
        return row.kind == Kind::Duration ? QStringLiteral("seconds of 60 or more")
                                          : QStringLiteral("minutes of 60 or more");
    case Reason::Seconds:
        return QStringLiteral("seconds of 60 or more");
    case Reason::Range:
        return QStringLiteral("outside ") + rangeText(row);
    case Reason::Partner: {
        // A row reported with Partner must name a partner. Its label and loaded value are quoted,
        // with the margin as clock text, so a margin of 5 shows as "00:05".
        const Row& first = SettingsTable::rowOf(*row.partner);
        return QStringLiteral("at least %1 after %2 %3")
            .arg(clockText(row.margin), text(first.label), clockText(loaded.value(first.setting)));
    }
    case Reason::Kh:
        return QStringLiteral("set from %1 %2")
            .arg(text(SettingsTable::rowOf(SettingsRules::KhSetting).label))
            .arg(notes.kh);
    case Reason::Exclusion:
        if (const std::optional<Setting> other = SettingsRules::excludedBy(row.setting))
            return QStringLiteral("unchecked by %1").arg(labelled(SettingsTable::rowOf(*other)));
        break;
    }
    return {};
}

QString programmeReasonText(SettingsRules::Reason reason)
{
    // Programme times are HHMMSS, so the fixed range text covers a whole day.
    switch (reason) {
    case SettingsRules::Reason::Minutes:
        return QStringLiteral("minutes of 60 or more");
    case SettingsRules::Reason::Seconds:
        return QStringLiteral("seconds of 60 or more");
    case SettingsRules::Reason::Range:
        return QStringLiteral("outside 00:00:00..23:59:59");
    default:
        return {};
    }
}

QString changeLine(const QString& where, const QString& from, const QString& to, const QString& unit,
                   const QString& reason)
{
    // Builds "where: from -> to", then the unit after a space if given, then the reason in
    // parentheses if there is one.
    QString t = where + QStringLiteral(": ") + from + QStringLiteral(" -> ") + to;
    if (!unit.isEmpty())
        t += u' ' + unit;
    if (!reason.isEmpty())
        t += QStringLiteral(" (") + reason + u')';
    return t;
}

} // namespace

QStringList loadingChanges(const SettingsImage& image)
{
    // stored is the image decoded as it stands; loaded is what the rules make of it, and notes
    // receives the reasons read below.
    SettingsValues stored;
    DecodeSettings(image, stored);
    SettingsRules::LoadNotes notes;
    const SettingsValues loaded = SettingsRules::loadedSettings(image, &notes);
    const SettingsView before = describeValues(stored);
    const SettingsView after = describeValues(loaded);
    const QString none = QStringLiteral("-");
    // Linear search by key, as a view's settings may lack the rows of fan modes that are not
    // chosen.
    auto find = [](const SettingsView& view, const QString& key) -> const SettingLine* {
        for (const SettingLine& s : view.settings) {
            if (s.key == key)
                return &s;
        }
        return nullptr;
    };
    QStringList out;
    for (const Row& row : Rows) {
        const QString key = row.kind == Kind::FanMode ? QStringLiteral("fanMode") : text(row.key);
        // All fan mode rows share the key "fanMode", so only the FanSynchro row reports it, and
        // only once.
        if (row.kind == Kind::FanMode && row.setting != Setting::FanSynchro)
            continue;
        const SettingLine* a = find(before, key);
        const SettingLine* b = find(after, key);
        const QString from = a ? a->value : none;
        const QString to = b ? b->value : none;
        // Compared as shown texts, so a setting absent from both views (both "-") is skipped.
        if (from == to)
            continue;
        // notes.settings is indexed by the setting's enum value, while a fan-mode change always
        // gets the fixed reason.
        QString reason;
        if (row.kind == Kind::FanMode)
            reason = QStringLiteral("the file chooses no mode; a new window's stays");
        else
            reason = reasonText(row, notes.settings.at(std::size_t(row.setting)), loaded, notes);
        out.append(changeLine(labelled(row), from, to, text(row.unit), reason));
    }
    for (int j = 0; j < Programmes::Count; ++j) {
        for (const Edge edge : {Edge::On, Edge::Off}) {
            const int from = stored.programmeTime(j, edge);
            const int to = loaded.programmeTime(j, edge);
            if (from == to)
                continue;
            const QString where = timerSection(Programmes::timerOf(j) + 1) + QStringLiteral(" / ") +
                                  QString::number(Programmes::rowOf(j) + 1) +
                                  (edge == Edge::On ? QStringLiteral(" od") : QStringLiteral(" do"));
            // value() gives a default Reason where programmeTimes holds no entry, rather than
            // failing.
            out.append(changeLine(where, longClockText(from), longClockText(to), {},
                                  programmeReasonText(notes.programmeTimes.value(2 * j + int(edge)))));
        }
    }
    return out;
}

namespace {

// What a whole settings file must be beyond its lines: no binary data, all 2047 lines,
// every setting a number. `name` is how messages call the file.
void takeWholeSettings(const QString& name, const QStringList& lines, SettingsImage& image)
{
    // The checks run in order: binary data first, then the line count, then a trial decode, so
    // each message names the first problem found.
    for (int i = 0; i < lines.size(); ++i) {
        for (const QChar c : lines.at(i)) {
            // Line breaks were already removed by the split, so any other control character except
            // a tab, such as a NUL byte, means binary content.
            if (c.unicode() < 0x20 && c != u'\t')
                throw KelvorError(
                    QStringLiteral("%1: line %2 holds binary data, not a setting").arg(name).arg(i + 1));
        }
    }
    // readSettingsLines keeps at most 2047 lines, so only too few can occur here.
    if (lines.size() < SettingsFile::LineCount) {
        throw KelvorError(QStringLiteral("%1: %2 lines, a settings file has %3")
                              .arg(name)
                              .arg(lines.size())
                              .arg(SettingsFile::LineCount));
    }
    // Works on a copy, so image keeps every slot if the decode throws; slot 0 comes from image.
    SettingsImage taken = image;
    for (int i = 0; i < lines.size(); ++i)
        taken.setSlot(i + 1, lines.at(i));
    try {
        // The view is discarded; only whether decoding throws matters.
        describeSettings(taken);
    } catch (const ConversionError& e) {
        throw KelvorError(QStringLiteral("%1: a setting is not a number: %2").arg(name, e.text()));
    }
    image = taken;
}

} // namespace

void readWholeSettingsFile(const QString& path, SettingsImage& image)
{
    const QFileInfo info(path);
    // A folder gets its own message before any read is tried.
    if (info.isDir())
        throw KelvorError(QStringLiteral("%1: is a folder, not a settings file").arg(path));
    QStringList lines;
    try {
        lines = readSettingsLines(path, {});
    } catch (const FileError& e) {
        throw KelvorError(QStringLiteral("%1: %2").arg(path, e.text()));
    }
    takeWholeSettings(path, lines, image);
}

void readWholeSettingsText(const QByteArray& text, SettingsImage& image)
{
    // Text held in memory has no path, so messages call it "settings".
    const QString name = QStringLiteral("settings");
    QStringList lines;
    try {
        lines = settingsLinesOfText(text);
    } catch (const FileError& e) {
        throw KelvorError(QStringLiteral("%1: %2").arg(name, e.text()));
    }
    takeWholeSettings(name, lines, image);
}
