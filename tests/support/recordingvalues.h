/*
 * Stands in for the settings' window state in tests: each setter stores through SettingsValues,
 * then appends "name=value" to a call log while logging is on. apply() and state() use the same
 * text names, so a test can load a state and read it back. Both turn a name into a Name with
 * parse() and dispatch on its kind: set() goes through the logging setters and get() through the
 * getters. apply() silences the log while it loads and leaves the log empty afterwards.
 */
#pragma once

#include "settings/settingsvalues.h"

#include <QStringList>
#include <optional>
#include <stdexcept>

// The settings without a window, with every setter call logged as "name=value" so tests can
// see what decode did and in which order. A setting goes by its key ("dayStart"), the radio
// group of a choice by "key.item", a programme's times by "on.J" and "off.J" and its weekdays
// by "day.J.D". Boxes take 0 or 1. What was never set reads as 0, unchecked and no item.
class RecordingValues : public SettingsValues
{
public:
    void setValue(Setting setting, int value) override
    {
        SettingsValues::setValue(setting, value);
        log(key(setting), value);
    }
    void setChecked(Setting setting, bool checked) override
    {
        SettingsValues::setChecked(setting, checked);
        log(key(setting), checked ? 1 : 0);
    }
    void setItemIndex(Setting setting, int index) override
    {
        SettingsValues::setItemIndex(setting, index);
        // The ".item" suffix keeps a choice's radio group apart from its box in the log, and it
        // matches the form parse() reads back.
        log(key(setting) + QStringLiteral(".item"), index);
    }
    void setProgrammeTime(int j, Programmes::Edge edge, int value) override
    {
        SettingsValues::setProgrammeTime(j, edge, value);
        log(timeName(j, edge), value);
    }
    void setDayChecked(int j, int d, bool checked) override
    {
        SettingsValues::setDayChecked(j, d, checked);
        log(dayName(j, d), checked ? 1 : 0);
    }

    static QString key(Setting setting) { return QString::fromLatin1(SettingsTable::rowOf(setting).key); }
    static QString timeName(int j, Programmes::Edge edge)
    {
        return (edge == Programmes::Edge::On ? QStringLiteral("on.") : QStringLiteral("off.")) +
               QString::number(j);
    }
    static QString dayName(int j, int d) { return QStringLiteral("day.%1.%2").arg(j).arg(d); }

    // "name=value" assignments, not logged; the log starts afresh.
    void apply(const QStringList& assignments)
    {
        // set() calls the logging overrides, so logging goes off for the load; restoring the saved
        // flag rather than true keeps a benchmark's setLogging(false) in force.
        const bool logging = m_logging;
        m_logging = false;
        for (const QString& a : assignments) {
            const qsizetype eq = a.indexOf(u'=');
            set(a.left(eq), a.mid(eq + 1).toInt());
        }
        m_logging = logging;
        m_calls.clear();
    }

    // The named value in the form apply() takes.
    QString state(const QString& name) const { return name + u'=' + QString::number(get(name)); }

    // The benchmark times the codec, not the log.
    void setLogging(bool on) { m_logging = on; }

    const QStringList& calls() const { return m_calls; }
    // Just the names, in order: "on.1=600" gives "on.1".
    QStringList calledNames() const
    {
        QStringList names;
        for (const QString& c : m_calls)
            names.append(c.left(c.indexOf(u'=')));
        return names;
    }
    void clearCalls() { m_calls.clear(); }

private:
    // Only the fields for its kind are filled: j, d and edge for Time and Day, setting for Plain
    // and Item; setting keeps its DayStart default otherwise.
    struct Name
    {
        enum
        {
            Plain,
            Item,
            Time,
            Day
        } kind;
        Setting setting = Setting::DayStart;
        int j = 0;
        int d = 0;
        Programmes::Edge edge = Programmes::Edge::On;
    };

    // Splits on dots: "on.2" is a time, "day.2.5" a weekday (j 2, d 5), "key" a plain setting and
    // "key.item" its radio group. An unknown key, another suffix or more parts throw
    // std::invalid_argument, so a mistyped name fails the test instead of being ignored.
    static Name parse(const QString& name)
    {
        const QStringList parts = name.split(u'.');
        if (parts.size() == 2 && (parts[0] == u"on" || parts[0] == u"off"))
            return {Name::Time,
                    {},
                    parts[1].toInt(),
                    0,
                    parts[0] == u"on" ? Programmes::Edge::On : Programmes::Edge::Off};
        if (parts.size() == 3 && parts[0] == u"day")
            return {Name::Day, {}, parts[1].toInt(), parts[2].toInt()};
        const std::optional<Setting> s = SettingsTable::settingNamed(parts[0].toStdString());
        if (!s || (parts.size() == 2 && parts[1] != u"item") || parts.size() > 2)
            throw std::invalid_argument("no setting named " + name.toStdString());
        return {parts.size() == 2 ? Name::Item : Name::Plain, *s};
    }

    // Plain names of these kinds are boxes: set() checks them when the value is non-zero, and
    // get() reads them back as 1 or 0; every other kind takes the number as it is.
    static bool isBox(Setting s)
    {
        switch (SettingsTable::rowOf(s).kind) {
        case SettingsTable::Kind::Flag:
        case SettingsTable::Kind::InvertedFlag:
        case SettingsTable::Kind::Choice:
        case SettingsTable::Kind::FanMode:
            return true;
        default:
            return false;
        }
    }

    void set(const QString& name, int v)
    {
        const Name n = parse(name);
        switch (n.kind) {
        case Name::Time:
            return setProgrammeTime(n.j, n.edge, v);
        case Name::Day:
            return setDayChecked(n.j, n.d, v != 0);
        case Name::Item:
            return setItemIndex(n.setting, v);
        case Name::Plain:
            if (isBox(n.setting))
                return setChecked(n.setting, v != 0);
            return setValue(n.setting, v);
        }
    }

    // Mirrors set(), with booleans coming back as 0 or 1, so after apply("day.1.2=5")
    // state("day.1.2") gives "day.1.2=1".
    int get(const QString& name) const
    {
        const Name n = parse(name);
        switch (n.kind) {
        case Name::Time:
            return programmeTime(n.j, n.edge);
        case Name::Day:
            return isDayChecked(n.j, n.d) ? 1 : 0;
        case Name::Item:
            return itemIndex(n.setting);
        case Name::Plain:
            break;
        }
        if (isBox(n.setting))
            return isChecked(n.setting) ? 1 : 0;
        return value(n.setting);
    }

    void log(const QString& name, int v)
    {
        if (m_logging)
            m_calls.append(name + u'=' + QString::number(v));
    }

    QStringList m_calls;
    bool m_logging = true;
};
