#include "settings/settingsreport.h"

#include "core/errors.h"
#include "settings/editorpairs.h"
#include "settings/programmes.h"
#include "settings/settingscodec.h"
#include "settings/settingseditor.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"
#include "settings/settingslabels.h"
#include "settings/slotmap.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QSet>

using SettingsLabels::Format;
using SettingsLabels::Labels;

namespace {

constexpr bool everyEntryLabelled()
{
    for (const SlotMap::Entry& e : SlotMap::Entries) {
        if (e.kind != SlotMap::Kind::Fixed && SettingsLabels::labelOf(e.control) < 0)
            return false;
    }
    for (const SettingsLabels::Label& l : Labels) {
        bool mapped = false;
        for (const SlotMap::Entry& e : SlotMap::Entries)
            mapped = mapped || (e.control && std::string_view(e.control) == l.control);
        if (!mapped)
            return false;
    }
    return true;
}
static_assert(everyEntryLabelled(), "every readable slot map entry needs exactly its label, and only those");

// What decode sets, without the editors' bounds or change handlers.
class RecordingEditor : public SettingsEditor
{
public:
    int value(const QString& control) const override { return m_values.value(control, 0); }
    void setValue(const QString& control, int value) override { m_values.insert(control, value); }
    bool isChecked(const QString& control) const override { return m_checked.value(control, false); }
    void setChecked(const QString& control, bool checked) override { m_checked.insert(control, checked); }
    int itemIndex(const QString& group) const override { return m_items.value(group, -1); }
    void setItemIndex(const QString& group, int index) override { m_items.insert(group, index); }

    bool isSet(const QString& control) const
    {
        return m_values.contains(control) || m_checked.contains(control);
    }

private:
    QHash<QString, int> m_values;
    QHash<QString, bool> m_checked;
    QHash<QString, int> m_items;
};

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// HHMM or MMSS as the window's "00:00"; HHMMSS as "00:00:00".
QString clockText(int v)
{
    return (v < 0 ? QStringLiteral("-") : QString()) + twoDigits(std::abs(v) / 100) + u':' +
           twoDigits(std::abs(v) % 100);
}

QString longClockText(int v)
{
    const int a = std::abs(v);
    return (v < 0 ? QStringLiteral("-") : QString()) + twoDigits(a / 10000) + u':' +
           twoDigits(a / 100 % 100) + u':' + twoDigits(a % 100);
}

QString numberText(int v, int decimals)
{
    if (decimals == 0)
        return QString::number(v);
    int scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    return QString::number(double(v) / scale, 'f', decimals);
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("tak") : QStringLiteral("nie");
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The group a choice's check box enables.
QString groupOf(const char* control)
{
    return text(SlotMap::Entries[std::size_t(SlotMap::entryOf(control))].group);
}

QString valueText(const SettingsLabels::Label& l, const RecordingEditor& editor)
{
    const QString control = text(l.control);
    switch (l.format) {
    case Format::Clock:
    case Format::Duration:
        return clockText(editor.value(control));
    case Format::Number:
        return numberText(editor.value(control), l.decimals);
    case Format::Flag:
        return yesNo(editor.isChecked(control));
    case Format::Choice: {
        const int item = editor.itemIndex(groupOf(l.control));
        const QStringList items = text(l.choices).split(u'|');
        if (!editor.isChecked(control) || item < 0 || item >= items.size())
            return yesNo(false);
        return items.at(item);
    }
    case Format::FanMode:
        break;
    }
    return {};
}

struct Decoded
{
    RecordingEditor editor;
    SettingsView view;
};

Decoded decode(const SettingsImage& image)
{
    Decoded d;
    DecodeSettings(image, d.editor);
    bool fanShown = false;
    for (const SettingsLabels::Label& l : Labels) {
        const QString control = text(l.control);
        if (l.format == Format::FanMode) {
            if (fanShown)
                continue;
            fanShown = true;
            QString chosen = QStringLiteral("-");
            for (const SettingsLabels::Label& f : Labels) {
                if (f.format == Format::FanMode && d.editor.isChecked(text(f.control)))
                    chosen = text(f.choices);
            }
            d.view.settings.append({QStringLiteral("fanMode"), text(l.section), text(l.label), chosen, {}});
            continue;
        }
        // Settings of a fan mode not chosen are not in the image.
        if (l.format != Format::Choice && !d.editor.isSet(control))
            continue;
        d.view.settings.append(
            {control, text(l.section), text(l.label), valueText(l, d.editor), text(l.unit)});
    }
    for (int j = 0; j < Programmes::Count; ++j) {
        ProgrammeLine p;
        p.timer = Programmes::timerOf(j) + 1;
        p.row = Programmes::rowOf(j) + 1;
        const int on = d.editor.value(Programmes::onTimeEdit(j));
        const int off = d.editor.value(Programmes::offTimeEdit(j));
        p.on = longClockText(on);
        p.off = longClockText(off);
        for (int day = 0; day < Programmes::DaysPerWeek; ++day) {
            if (d.editor.isChecked(Programmes::dayBox(j, day)))
                p.days.append(text(SettingsLabels::DayNames[day]));
        }
        p.used = on != 0 || off != 0 || !p.days.isEmpty();
        d.view.programmes.append(p);
    }
    return d;
}

QString timerSection(int timer)
{
    return text(SettingsLabels::TimerSections[timer - 1]);
}

QString rangeText(const SettingsLabels::Label& l)
{
    if (l.format == Format::Number)
        return numberText(l.minValue, l.decimals) + QStringLiteral("..") + numberText(l.maxValue, l.decimals);
    return clockText(l.minValue) + QStringLiteral("..") + clockText(l.maxValue);
}

QString labelled(const SettingsLabels::Label& l)
{
    return text(l.section) + QStringLiteral(" / ") + text(l.label);
}

} // namespace

QString SettingsView::text(const SettingLine& s)
{
    QString t = s.section + QStringLiteral(" / ") + s.label + QStringLiteral(": ") + s.value;
    if (!s.unit.isEmpty())
        t += u' ' + s.unit;
    return t;
}

QString SettingsView::text(const ProgrammeLine& p)
{
    QString t = timerSection(p.timer) + QStringLiteral(" / ") + QString::number(p.row) +
                QStringLiteral(": ") + p.on + QStringLiteral(" - ") + p.off;
    if (!p.days.isEmpty())
        t += u' ' + p.days.join(u' ');
    return t;
}

QStringList SettingsView::lines(bool all) const
{
    QStringList out;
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
    for (const SettingLine& s : settings) {
        list.append(QJsonObject{{QStringLiteral("section"), s.section},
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
    return decode(image).view;
}

QStringList diffSettings(const SettingsImage& a, const SettingsImage& b)
{
    const SettingsView va = describeSettings(a);
    const SettingsView vb = describeSettings(b);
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
        if (!other || other->value != s.value) {
            out.append(s.section + QStringLiteral(" / ") + s.label + QStringLiteral(": ") + valueOf(&s) +
                       QStringLiteral(" -> ") + valueOf(other));
        }
    }
    for (const SettingLine& s : vb.settings) {
        if (!seen.contains(s.key))
            out.append(s.section + QStringLiteral(" / ") + s.label + QStringLiteral(": - -> ") + valueOf(&s));
    }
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

QStringList checkSettings(const SettingsImage& image)
{
    const Decoded d = decode(image);
    QStringList out;
    for (const SettingsLabels::Label& l : Labels) {
        const QString control = text(l.control);
        if (!d.editor.isSet(control))
            continue;
        const int v = d.editor.value(control);
        switch (l.format) {
        case Format::Clock:
        case Format::Duration:
            if (v >= 0 && v % 100 >= 60) {
                out.append(labelled(l) + QStringLiteral(": ") + clockText(v) +
                           (l.format == Format::Clock ? QStringLiteral(" has minutes of 60 or more")
                                                      : QStringLiteral(" has seconds of 60 or more")));
            } else if (v < l.minValue || v > l.maxValue) {
                out.append(labelled(l) + QStringLiteral(": ") + clockText(v) +
                           QStringLiteral(" is outside ") + rangeText(l));
            }
            break;
        case Format::Number:
            if (v < l.minValue || v > l.maxValue) {
                out.append(labelled(l) + QStringLiteral(": ") + numberText(v, l.decimals) +
                           QStringLiteral(" is outside ") + rangeText(l) +
                           (*l.unit ? u' ' + text(l.unit) : QString()));
            }
            break;
        default:
            break;
        }
    }
    auto checkPair = [&](const EditorPairs::Pair& p) {
        const QString first = text(p.first);
        const QString second = text(p.second);
        if (!d.editor.isSet(first) || !d.editor.isSet(second))
            return;
        const int a = d.editor.value(first);
        const int b = d.editor.value(second);
        if (b >= a + p.margin)
            return;
        const SettingsLabels::Label& la = Labels[SettingsLabels::labelOf(p.first)];
        const SettingsLabels::Label& lb = Labels[SettingsLabels::labelOf(p.second)];
        const bool time = la.format == Format::Clock;
        auto show = [&](int v) -> QString { return time ? clockText(v) : numberText(v, la.decimals); };
        out.append(labelled(lb) + QStringLiteral(": ") + show(b) + QStringLiteral(" must be at least ") +
                   show(p.margin) + QStringLiteral(" above ") + text(la.label) + u' ' + show(a));
    };
    for (const EditorPairs::Pair& p : EditorPairs::TimePairs)
        checkPair(p);
    for (const EditorPairs::Pair& p : EditorPairs::SpinPairs)
        checkPair(p);
    for (int j = 0; j < Programmes::Count; ++j) {
        for (const QString& edit : {Programmes::onTimeEdit(j), Programmes::offTimeEdit(j)}) {
            const int v = d.editor.value(edit);
            const QString where =
                timerSection(Programmes::timerOf(j) + 1) + QStringLiteral(" / ") +
                QString::number(Programmes::rowOf(j) + 1) +
                (edit == Programmes::onTimeEdit(j) ? QStringLiteral(" od: ") : QStringLiteral(" do: ")) +
                longClockText(v);
            if (v < 0 || v > SettingsLabels::ProgrammeTimeMax)
                out.append(where + QStringLiteral(" is outside 00:00:00..23:59:59"));
            else if (v / 100 % 100 >= 60)
                out.append(where + QStringLiteral(" has minutes of 60 or more"));
            else if (v % 100 >= 60)
                out.append(where + QStringLiteral(" has seconds of 60 or more"));
        }
    }
    return out;
}

void readWholeSettingsFile(const QString& path, SettingsImage& image)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw KelvorError(QStringLiteral("%1: is a folder, not a settings file").arg(path));
    QStringList lines;
    try {
        lines = readSettingsLines(path, {});
    } catch (const FileError& e) {
        throw KelvorError(QStringLiteral("%1: %2").arg(path, e.text()));
    }
    for (int i = 0; i < lines.size(); ++i) {
        for (const QChar c : lines.at(i)) {
            if (c.unicode() < 0x20 && c != u'\t')
                throw KelvorError(
                    QStringLiteral("%1: line %2 holds binary data, not a setting").arg(path).arg(i + 1));
        }
    }
    if (lines.size() < SettingsFile::LineCount) {
        throw KelvorError(QStringLiteral("%1: %2 lines, a settings file has %3")
                              .arg(path)
                              .arg(lines.size())
                              .arg(SettingsFile::LineCount));
    }
    for (int i = 0; i < lines.size(); ++i)
        image.setSlot(i + 1, lines.at(i));
    try {
        describeSettings(image);
    } catch (const ConversionError& e) {
        throw KelvorError(QStringLiteral("%1: a setting is not a number: %2").arg(path, e.text()));
    }
}
