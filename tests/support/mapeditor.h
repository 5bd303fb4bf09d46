#pragma once

#include "settings/settingseditor.h"

#include <QHash>
#include <QStringList>

// A settings editor without a window: plain maps, no bounds, no change handlers.
// Every setter call is logged as "Control=value" so tests can see what decode did
// and in which order. Controls never set read as 0, unchecked and no item.
class MapEditor : public SettingsEditor
{
public:
    int value(const QString& control) const override { return m_values.value(control, 0); }
    void setValue(const QString& control, int value) override
    {
        m_values.insert(control, value);
        log(control, value);
    }

    bool isChecked(const QString& control) const override { return m_checked.value(control, false); }
    void setChecked(const QString& control, bool checked) override
    {
        m_checked.insert(control, checked);
        log(control, checked ? 1 : 0);
    }

    int itemIndex(const QString& group) const override { return m_items.value(group, -1); }
    void setItemIndex(const QString& group, int index) override
    {
        m_items.insert(group, index);
        log(group, index);
    }

    // "Name=value" by the control's kind: check boxes and radio buttons take 0/1,
    // radio groups an item index, everything else a value. Not logged.
    void apply(const QStringList& assignments)
    {
        for (const QString& a : assignments) {
            const qsizetype eq = a.indexOf(u'=');
            const QString name = a.left(eq);
            const int v = a.mid(eq + 1).toInt();
            if (isBox(name))
                m_checked.insert(name, v != 0);
            else if (name.startsWith(u"RadioGroup"))
                m_items.insert(name, v);
            else
                m_values.insert(name, v);
        }
        m_calls.clear();
    }

    // The control's state in the same form apply() takes.
    QString state(const QString& name) const
    {
        if (isBox(name))
            return name + u'=' + QString::number(isChecked(name) ? 1 : 0);
        if (name.startsWith(u"RadioGroup"))
            return name + u'=' + QString::number(itemIndex(name));
        return name + u'=' + QString::number(value(name));
    }

    // The benchmark times the codec, not the log.
    void setLogging(bool on) { m_logging = on; }

    const QStringList& calls() const { return m_calls; }
    QStringList calledControls() const
    {
        QStringList names;
        for (const QString& c : m_calls)
            names.append(c.left(c.indexOf(u'=')));
        return names;
    }
    void clearCalls() { m_calls.clear(); }

private:
    static bool isBox(const QString& name)
    {
        return name.startsWith(u"CheckBox") || name.startsWith(u"RadioButton");
    }
    void log(const QString& control, int v)
    {
        if (m_logging)
            m_calls.append(control + u'=' + QString::number(v));
    }

    QHash<QString, int> m_values;
    QHash<QString, bool> m_checked;
    QHash<QString, int> m_items;
    QStringList m_calls;
    bool m_logging = true;
};
