/*
 * Lets settings code read and write the configurator window by setting and by programme number,
 * without knowing which widget class holds each value. The constructor indexes each named child
 * once, resolves each settings row to its widget and, for choices, its RadioGroup. It also caches
 * the programme time edits and weekday boxes in flat arrays and records the bounds that follow a
 * partner. The getters and setters then dispatch on each widget's actual class. They throw
 * std::logic_error when a control is missing or of an unexpected kind, so a mismatch between
 * layout and table shows up on first use.
 */
#include "configurator/editoradapter.h"

#include "configurator/controlnames.h"
#include "configurator/layout.h"
#include "settings/settingstable.h"

#include "controls/radiogroup.h"
#include "controls/spinedit.h"
#include "controls/timeedit.h"

#include <QAbstractSlider>
#include <QButtonGroup>
#include <QRadioButton>
#include <stdexcept>

namespace {

// Where programme j's time edit and weekday box lie in the window's arrays.
std::size_t programmeIndex(int j, Programmes::Edge edge)
{
    // Two slots per programme, side by side: programme j uses slots 2j + size_t(edge).
    return 2 * std::size_t(j) + std::size_t(edge);
}

std::size_t dayIndex(int j, int d)
{
    // Seven slots per programme when DaysPerWeek is 7: j = 2, d = 3 lands at 14 + 3 = 17.
    return std::size_t(Programmes::DaysPerWeek) * std::size_t(j) + std::size_t(d);
}

} // namespace

using SettingsTable::Kind;

WindowEditor::WindowEditor(QWidget* content)
{
    // findChildren searches recursively, so controls nested inside group boxes are indexed too.
    const auto children = content->findChildren<QWidget*>();
    m_controls.reserve(children.size());
    for (QWidget* w : children) {
        const QString name = w->objectName();
        // Qt's own inner widgets carry "qt_" names; the first of a designer name wins.
        if (!name.isEmpty() && !name.startsWith(u"qt_") && !m_controls.contains(name))
            m_controls.insert(name, w);
    }
    // Each row's slot stays null when its widget name is absent; the error surfaces only later,
    // when widget(setting) is called.
    for (const SettingsTable::Row& row : SettingsTable::Rows) {
        const std::size_t i = std::size_t(row.setting);
        m_settings[i] = m_controls.value(Layout::controlName(row.setting));
        if (row.kind == Kind::Choice)
            m_groups[i] = qobject_cast<RadioGroup*>(m_controls.value(Layout::groupName(row.setting)));
        // Only these one-slot kinds get Excess::Drop on a SpinEdit; other kinds keep the edit's
        // own setting.
        const bool oneSlot =
            row.kind == Kind::Tenths || row.kind == Kind::Hundredths || row.kind == Kind::TempCorrection;
        if (auto* spin = oneSlot ? qobject_cast<SpinEdit*>(m_settings[i]) : nullptr)
            spin->setExcess(SpinEdit::Excess::Drop);
    }
    // A qobject_cast to the wrong class leaves the slot null, and programmeEdit or dayBox then
    // throws for it.
    for (int j = 0; j < Programmes::Count; ++j) {
        for (const Programmes::Edge edge : {Programmes::Edge::On, Programmes::Edge::Off})
            m_programmeTimes[programmeIndex(j, edge)] =
                qobject_cast<TimeEdit*>(m_controls.value(ProgrammeControls::timeEdit(j, edge)));
        for (int d = 0; d < Programmes::DaysPerWeek; ++d)
            m_days[dayIndex(j, d)] =
                qobject_cast<QAbstractButton*>(m_controls.value(ProgrammeControls::dayBox(j, d)));
    }
    // This runs as a second pass because a row's partner may come later in Rows, and its widget
    // must already be resolved. For a SpinEdit, the minimum it has now is recorded as its form
    // minimum; for other kinds, the partner widget and margin are recorded.
    for (const SettingsTable::Row& row : SettingsTable::Rows) {
        QWidget* second = m_settings[std::size_t(row.setting)];
        if (!row.partner || !second)
            continue;
        if (auto* maximum = qobject_cast<SpinEdit*>(second))
            m_followers.insert(maximum, {nullptr, row.margin, maximum->minValue()});
        else
            m_followers.insert(second, {m_settings[std::size_t(*row.partner)], row.margin, 0});
    }
}

// Throws instead of returning null, so callers never have to check the result.
QWidget* WindowEditor::widget(const QString& name) const
{
    QWidget* w = m_controls.value(name);
    if (!w)
        throw std::logic_error("The window has no control " + name.toStdString());
    return w;
}

QWidget* WindowEditor::widget(Setting setting) const
{
    QWidget* w = m_settings[std::size_t(setting)];
    if (!w)
        throw std::logic_error(std::string("The window has no control for the setting ") +
                               SettingsTable::rowOf(setting).key);
    return w;
}

// Always throws; value and setValue rely on this in place of a return after their last branch.
void WindowEditor::wrongKind(const QString& name)
{
    throw std::logic_error("Control " + name.toStdString() + " is not of the kind the editor expects");
}

RadioGroup* WindowEditor::group(Setting setting) const
{
    RadioGroup* g = m_groups[std::size_t(setting)];
    if (!g)
        throw std::logic_error(std::string("The window has no radio group for the setting ") +
                               SettingsTable::rowOf(setting).key);
    return g;
}

TimeEdit* WindowEditor::programmeEdit(int j, Programmes::Edge edge) const
{
    TimeEdit* e = m_programmeTimes.at(programmeIndex(j, edge));
    if (!e)
        throw std::logic_error("The window has no editor for programme " + std::to_string(j));
    return e;
}

QAbstractButton* WindowEditor::dayBox(int j, int d) const
{
    QAbstractButton* b = m_days.at(dayIndex(j, d));
    if (!b)
        throw std::logic_error("The window has no weekday box for programme " + std::to_string(j));
    return b;
}

// TimeEdit is tried before SpinEdit, so a widget that casts to both is read as a time.
int WindowEditor::value(Setting setting) const
{
    QWidget* w = widget(setting);
    if (auto* e = qobject_cast<TimeEdit*>(w))
        return e->value();
    if (auto* s = qobject_cast<SpinEdit*>(w))
        return s->value();
    if (auto* s = qobject_cast<QAbstractSlider*>(w))
        return s->value();
    wrongKind(w->objectName());
}

void WindowEditor::setValue(Setting setting, int value)
{
    QWidget* w = widget(setting);
    const auto follower = m_followers.constFind(w);
    if (auto* e = qobject_cast<TimeEdit*>(w)) {
        // The partner is set first in every decode; its change handler moves this bound
        // only when this edit changes, which would be after the stale bound clamped it.
        if (follower != m_followers.cend())
            if (auto* partner = qobject_cast<TimeEdit*>(follower->partner))
                e->setMinValue(partner->value() + follower->margin);
        return e->setValue(value);
    }
    // If a raised bound of 500 and a form minimum of 0 were in place, qMin sets the minimum back
    // to 0 first, so a decoded value below 500 is not clamped.
    if (auto* s = qobject_cast<SpinEdit*>(w)) {
        if (follower != m_followers.cend())
            s->setMinValue(qMin(s->minValue(), follower->formMinimum));
        return s->setValue(value);
    }
    if (auto* s = qobject_cast<QAbstractSlider*>(w))
        return s->setValue(value);
    wrongKind(w->objectName());
}

bool WindowEditor::isChecked(Setting setting) const
{
    return control<QAbstractButton>(setting)->isChecked();
}

void WindowEditor::setChecked(Setting setting, bool checked)
{
    auto* button = control<QAbstractButton>(setting);
    // When the state already matches, this returns early, so the exclusion juggling below runs
    // only for a real uncheck.
    if (button->isChecked() == checked)
        return;
    // Qt refuses to uncheck the chosen button of an exclusive set; the image may
    // still ask for it, so lift the exclusion for that one step.
    auto* radio = qobject_cast<QRadioButton*>(button);
    if (!checked && radio) {
        QButtonGroup* group = radio->group();
        const bool groupExclusive = group && group->exclusive();
        const bool autoExclusive = radio->autoExclusive();
        // Both flags are put back as they were once the button is unchecked; only the exclusions
        // that were on are turned off.
        if (groupExclusive)
            group->setExclusive(false);
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(autoExclusive);
        if (groupExclusive)
            group->setExclusive(true);
        return;
    }
    button->setChecked(checked);
}

int WindowEditor::itemIndex(Setting setting) const
{
    // Throws, through group, for any setting whose row is not a Choice or whose group was not
    // found.
    return group(setting)->itemIndex();
}

void WindowEditor::setItemIndex(Setting setting, int index)
{
    group(setting)->setItemIndex(index);
}

int WindowEditor::programmeTime(int j, Programmes::Edge edge) const
{
    return programmeEdit(j, edge)->value();
}

void WindowEditor::setProgrammeTime(int j, Programmes::Edge edge, int value)
{
    // Unlike setValue, this passes the value straight to the edit and does not adjust any partner
    // bound.
    programmeEdit(j, edge)->setValue(value);
}

bool WindowEditor::isDayChecked(int j, int d) const
{
    return dayBox(j, d)->isChecked();
}

void WindowEditor::setDayChecked(int j, int d, bool checked)
{
    dayBox(j, d)->setChecked(checked);
}
