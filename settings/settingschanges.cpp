/*
 * Converts between a JSON object of named setting changes and the editor's integer values, and
 * applies such changes through the rules' editor. read() turns each key and value into a Change
 * with readValue(): HHMM or MMSS, a number scaled by its decimals, a choice's item + 1, or 1 and
 * 0. apply() sorts the changes into decode order and sets them through a ruled editor on a copy of
 * the values. It then checks the copy three ways: what each asked setting holds, pair rules on
 * every number and time, and any other stored setting that changed. Only with no reasons is the
 * copy written back. valueOf() and stateOf() go the other way, rendering held values as JSON.
 */
#include "settings/settingschanges.h"

#include "core/errors.h"
#include "core/printabletext.h"
#include "settings/settingscodec.h"
#include "settings/settingseditor.h"
#include "settings/settingsrules.h"
#include "settings/settingsvalues.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

using SettingsRules::Reason;
using SettingsTable::isNumber;
using SettingsTable::Kind;
using SettingsTable::Row;
using SettingsTable::Rows;

namespace SettingChanges {

namespace {

const QString Off = QStringLiteral("off");

// Both kinds are held as one integer of two two-digit fields and shown as "NN:NN".
bool isTime(Kind kind)
{
    return kind == Kind::Clock || kind == Kind::Duration;
}

// Ten to the power of the row's decimals: with 1 decimal, 25.5 is held as 255.
int scaleOf(const Row& row)
{
    int scale = 1;
    for (int i = 0; i < row.decimals; ++i)
        scale *= 10;
    return scale;
}

QString nameOf(const Row& row)
{
    // All fan mode buttons answer to one shared name, so changes and reasons name the group rather
    // than a button.
    return QString::fromLatin1(row.kind == Kind::FanMode ? SettingsTable::FanModeName : row.name);
}

QStringList optionsOf(const Row& row)
{
    return QString::fromLatin1(row.options).split(u'|');
}

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// A value as the editor holds it, in the words of a change.
QString shownValue(const Row& row, int value)
{
    // For example, 1430 becomes "14:30" and 905 becomes "09:05".
    if (isTime(row.kind))
        return twoDigits(value / 100) + u':' + twoDigits(value % 100);
    if (isNumber(row.kind)) {
        // With 1 decimal, 255 becomes "25.5"; the unit is appended only when the row has one.
        QString text = row.decimals == 0 ? QString::number(value)
                                         : QString::number(double(value) / scaleOf(row), 'f', row.decimals);
        if (*row.unit)
            text += u' ' + QString::fromUtf8(row.unit);
        return text;
    }
    switch (row.kind) {
    case Kind::Choice:
        // Values of 0 or less show as "off"; an index past the options gives an empty string
        // through QStringList::value.
        return value > 0 ? optionsOf(row).value(value - 1) : Off;
    case Kind::FanMode:
        // A fan mode button shows its mode's name whatever the value.
        return QString::fromLatin1(row.options);
    default:
        return value ? QStringLiteral("true") : QStringLiteral("false");
    }
}

QString rangeOf(const Row& row)
{
    // The unit is cut from the minimum, so it appears once, after the maximum.
    return shownValue(row, row.minValue).section(u' ', 0, 0) + QStringLiteral("..") +
           shownValue(row, row.maxValue);
}

// What the editor holds for `row`, in a change's terms.
int heldNow(const SettingsValues& values, const Row& row)
{
    if (isTime(row.kind) || isNumber(row.kind))
        return values.value(row.setting);
    // An unchecked choice, or a negative item index, counts as 0, the same encoding read() gives
    // "off".
    if (row.kind == Kind::Choice)
        return values.isChecked(row.setting) && values.itemIndex(row.setting) >= 0
                   ? values.itemIndex(row.setting) + 1
                   : 0;
    return values.isChecked(row.setting) ? 1 : 0;
}

// Whether an image of `values` holds the setting: a fan mode's own settings only while chosen.
bool isStored(const SettingsValues& values, const Row& row)
{
    if (!SettingsTable::dependsOnFanMode(row))
        return true;
    // A fan-mode-dependent setting may sit at two places; it is stored if either place's mode is
    // checked.
    for (const SettingsTable::Place& place : {row.at, row.alsoAt}) {
        if (place.fanMode && values.isChecked(*place.fanMode))
            return true;
    }
    return false;
}

QString fanModesOf(const Row& row)
{
    QStringList modes;
    for (const SettingsTable::Place& place : {row.at, row.alsoAt}) {
        if (place.fanMode)
            modes << QString::fromLatin1(SettingsTable::rowOf(*place.fanMode).options);
    }
    return modes.join(QStringLiteral(" or "));
}

// Where a change goes in the decode order: a fan mode's own settings right after their mode.
int orderOf(Setting setting)
{
    const Row& row = SettingsTable::rowOf(setting);
    const Setting step = row.at.fanMode.value_or(setting);
    // A setting missing from DecodeOrder gets the end position, so it sorts after every listed
    // one.
    const auto* at =
        std::find(std::begin(SettingsTable::DecodeOrder), std::end(SettingsTable::DecodeOrder), step);
    // Doubling leaves room for the mode's own settings: a mode at index 5 orders as 10, its
    // settings as 11.
    return 2 * int(at - std::begin(SettingsTable::DecodeOrder)) + (row.at.fanMode ? 1 : 0);
}

void set(SettingsEditor& editor, const Row& row, int value)
{
    if (isTime(row.kind) || isNumber(row.kind)) {
        editor.setValue(row.setting, value);
        return;
    }
    switch (row.kind) {
    case Kind::Choice:
        // For "off" (0) the box is unchecked and the item index set to -1.
        editor.setChecked(row.setting, value > 0);
        editor.setItemIndex(row.setting, value - 1);
        return;
    case Kind::FanMode:
        // The fan mode's buttons are one radio group.
        editor.setChecked(row.setting, true);
        // Unchecking every other fan mode button keeps exactly one checked.
        for (const Row& other : Rows) {
            if (other.kind == Kind::FanMode && other.setting != row.setting)
                editor.setChecked(other.setting, false);
        }
        return;
    default:
        editor.setChecked(row.setting, value != 0);
        return;
    }
}

QString whyHeld(const Row& row, int asked, int held, Reason why, int kh)
{
    const QString name = nameOf(row);
    const QString value = shownValue(row, asked);
    switch (why) {
    case Reason::Range:
        return QStringLiteral("%1 %2 is outside %3").arg(name, value, rangeOf(row));
    case Reason::Partner: {
        const Row& partner = SettingsTable::rowOf(*row.partner);
        // The partner's shown value is derived as held minus the margin.
        return QStringLiteral("%1 %2 must be at least %3 %4 %5 (%6)")
            .arg(name, value, shownValue(row, row.margin),
                 isTime(row.kind) ? QStringLiteral("after") : QStringLiteral("above"), nameOf(partner),
                 shownValue(partner, held - row.margin));
    }
    case Reason::Minutes:
    case Reason::Seconds:
        return QStringLiteral("%1 %2: minutes and seconds go up to 59").arg(name, value);
    case Reason::Kh:
        return QStringLiteral("%1 is set from kh %2 when kh changes").arg(name).arg(kh);
    case Reason::Exclusion:
        return QStringLiteral("%1 is unchecked by the option it excludes").arg(name);
    case Reason::None:
        break;
    }
    // Reason::None: the rules held another value without naming why.
    return QStringLiteral("%1 would be %2, not %3").arg(name, shownValue(row, held), value);
}

bool readValue(const Row& row, const QJsonValue& value, int* out, QString* reason)
{
    const QString name = nameOf(row);
    if (isTime(row.kind)) {
        // Exactly two digits on each side, so "9:05" is refused; whether minutes stay under 60 is
        // not checked here.
        static const QRegularExpression pattern(
            QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{2}):([0-9]{2})")));
        const QRegularExpressionMatch m = pattern.match(value.toString());
        if (!value.isString() || !m.hasMatch()) {
            *reason =
                QStringLiteral("%1 must be a time %2")
                    .arg(name, row.kind == Kind::Clock ? QStringLiteral("HH:MM") : QStringLiteral("MM:SS"));
            return false;
        }
        *out = m.captured(1).toInt() * 100 + m.captured(2).toInt();
        return true;
    }
    if (isNumber(row.kind)) {
        const double d = value.toDouble();
        const double scaled = d * scaleOf(row);
        // Far outside any range, yet within an int once scaled.
        if (!value.isDouble() || !std::isfinite(d) || std::abs(d) > 1e6) {
            *reason = QStringLiteral("%1 must be a number").arg(name);
            return false;
        }
        const double whole = std::round(scaled);
        // The tolerance absorbs binary rounding: 25.5 with 1 decimal scales to 255 and passes,
        // while 25.55 scales to 255.5 and is refused.
        if (std::abs(scaled - whole) > 1e-6) {
            *reason = QStringLiteral("%1 takes at most %2 decimals").arg(name).arg(row.decimals);
            return false;
        }
        *out = int(whole);
        return true;
    }
    switch (row.kind) {
    case Kind::Choice: {
        const QStringList options = optionsOf(row);
        // "off" is not among the options, so indexOf gives -1 and the stored value becomes 0.
        const qsizetype item = options.indexOf(value.toString());
        if (value.isString() && (item >= 0 || value.toString() == Off)) {
            *out = int(item + 1);
            return true;
        }
        *reason =
            QStringLiteral("%1 must be one of %2, %3").arg(name, Off, options.join(QStringLiteral(", ")));
        return false;
    }
    case Kind::FanMode:
        // Only true is accepted: a button is left by choosing another mode, not by unchecking it.
        if (value == QJsonValue(true)) {
            *out = 1;
            return true;
        }
        *reason = QStringLiteral("%1 can only be chosen (true); choose another fan mode with %2")
                      .arg(QString::fromLatin1(row.name), QString::fromLatin1(SettingsTable::FanModeName));
        return false;
    default:
        if (value.isBool()) {
            *out = value.toBool() ? 1 : 0;
            return true;
        }
        *reason = QStringLiteral("%1 must be true or false").arg(name);
        return false;
    }
}

} // namespace

bool read(const QJsonObject& changes, QList<Change>* out, QStringList* reasons)
{
    // Both outputs are cleared first, so a call never leaves entries from an earlier one.
    out->clear();
    reasons->clear();
    if (changes.isEmpty()) {
        *reasons << QStringLiteral("no changes given");
        return false;
    }
    if (changes.size() > MaxChanges) {
        *reasons << QStringLiteral("more than %1 changes").arg(MaxChanges);
        return false;
    }
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QByteArray name = it.key().toUtf8();
        // The fan mode key takes a mode's name and becomes a Change on that mode's button with
        // value 1.
        if (name == SettingsTable::FanModeName) {
            const Row* chosen = nullptr;
            QStringList modes;
            for (const Row& row : Rows) {
                if (row.kind != Kind::FanMode)
                    continue;
                modes << QString::fromLatin1(row.options);
                if (it.value() == QJsonValue(QString::fromLatin1(row.options)))
                    chosen = &row;
            }
            if (chosen)
                *out << Change{chosen->setting, 1};
            else
                *reasons << QStringLiteral("%1 must be one of %2")
                                .arg(QString::fromLatin1(SettingsTable::FanModeName),
                                     modes.join(QStringLiteral(", ")));
            continue;
        }
        const std::optional<Setting> setting = SettingsTable::settingWithName(std::string_view(name));
        if (!setting) {
            *reasons << QStringLiteral("no setting is named \"%1\"").arg(printableText(it.key().left(64)));
            continue;
        }
        Change change{*setting, 0};
        QString reason;
        if (readValue(SettingsTable::rowOf(*setting), it.value(), &change.value, &reason))
            *out << change;
        else
            *reasons << reason;
    }
    // Every entry is read even after a failure, so all bad entries are reported; `out` may still
    // hold the good ones when this returns false.
    return reasons->isEmpty();
}

QJsonValue valueOf(const SettingsValues& values, const Row& row)
{
    const int v = heldNow(values, row);
    if (isTime(row.kind))
        return shownValue(row, v);
    // With decimals, the held integer is scaled back: 255 with 1 decimal gives 25.5.
    if (isNumber(row.kind))
        return row.decimals == 0 ? QJsonValue(v) : QJsonValue(double(v) / scaleOf(row));
    if (row.kind == Kind::Choice)
        return shownValue(row, v);
    // Boxes and fan mode buttons become booleans.
    return v != 0;
}

QJsonObject stateOf(const SettingsValues& values)
{
    QJsonObject state;
    // Stays null when no button is checked; if several are checked, the last in Rows wins.
    QJsonValue fanMode(QJsonValue::Null);
    for (const Row& row : Rows) {
        if (row.kind == Kind::FanMode) {
            if (values.isChecked(row.setting))
                fanMode = QString::fromLatin1(row.options);
            continue;
        }
        if (isStored(values, row))
            state.insert(QString::fromLatin1(row.name), valueOf(values, row));
    }
    state.insert(QString::fromLatin1(SettingsTable::FanModeName), fanMode);
    return state;
}

QJsonObject stateOf(const SettingsImage& image)
{
    SettingsValues values;
    try {
        DecodeSettings(image, values);
    } catch (const KelvorError&) {
        return {};
    }
    return stateOf(values);
}

QStringList apply(SettingsValues& values, const QList<Change>& changes)
{
    QList<Change> ordered = changes;
    // The sort is stable, so changes with the same order keep the order they were given in.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Change& a, const Change& b) {
        return orderOf(a.setting) < orderOf(b.setting);
    });
    // Edits go to a copy, so `values` changes only when no reason is found.
    SettingsValues after = values;
    SettingsRules::LoadNotes notes;
    {
        // The block ends the editor's life before `after` and `notes` are read.
        const std::unique_ptr<SettingsEditor> editor = SettingsRules::ruledEditor(after, &notes);
        for (const Change& change : ordered)
            set(*editor, SettingsTable::rowOf(change.setting), change.value);
    }
    QStringList reasons;
    QSet<QString> asked;
    // An asked setting that holds another value is explained from the rules' note for it. One that
    // holds its value but is not stored under the chosen fan mode is reported too.
    for (const Change& change : ordered) {
        const Row& row = SettingsTable::rowOf(change.setting);
        asked.insert(nameOf(row));
        const int held = heldNow(after, row);
        if (held != change.value)
            reasons << whyHeld(row, change.value, held, notes.settings.at(std::size_t(row.setting)),
                               notes.kh);
        else if (!isStored(after, row))
            reasons << QStringLiteral("%1 is kept only while %2 is %3")
                           .arg(nameOf(row), QString::fromLatin1(SettingsTable::FanModeName),
                                fanModesOf(row));
    }
    for (const Row& row : Rows) {
        if (!isTime(row.kind) && !isNumber(row.kind))
            continue;
        // A pair's first value moved past the second: the window would move the second too.
        const int value = after.value(row.setting);
        const int partner = row.partner ? after.value(*row.partner) : 0;
        Reason why = Reason::None;
        const int held = SettingsRules::heldValue(row, value, partner, &why);
        if (held != value && asked.contains(nameOf(row)))
            continue; // said above
        if (held != value && isStored(after, row))
            reasons << whyHeld(row, value, held, why, notes.kh) + QStringLiteral(" (change it too)");
    }
    // Any stored setting that was not asked for and now shows a different value is a side effect
    // the request must name.
    for (const Row& row : Rows) {
        const QString name = nameOf(row);
        if (asked.contains(name) || !isStored(values, row) || valueOf(values, row) == valueOf(after, row))
            continue;
        const Reason why = notes.settings.at(std::size_t(row.setting));
        QString because;
        if (why == Reason::Kh)
            because = QStringLiteral(", set from kh %1").arg(notes.kh);
        else if (why == Reason::Exclusion)
            because = QStringLiteral(", unchecked by the option it excludes");
        reasons << QStringLiteral("%1 would change from %2 to %3 with it%4 (change it too)")
                       .arg(name, shownValue(row, heldNow(values, row)), shownValue(row, heldNow(after, row)),
                            because);
    }
    // Fan mode buttons share one name, so several of them can produce the same line.
    reasons.removeDuplicates();
    // An empty list means every change held exactly and nothing else moved.
    if (reasons.isEmpty())
        values = after;
    return reasons;
}

} // namespace SettingChanges
