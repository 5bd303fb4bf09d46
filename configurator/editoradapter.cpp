#include "configurator/editoradapter.h"

#include "settings/editorpairs.h"
#include "settings/slotmap.h"

#include "controls/radiogroup.h"
#include "controls/spinedit.h"
#include "controls/timeedit.h"

#include <QAbstractSlider>
#include <QButtonGroup>
#include <QRadioButton>
#include <stdexcept>

WindowEditor::WindowEditor(QWidget* content)
{
    const auto children = content->findChildren<QWidget*>();
    m_controls.reserve(children.size());
    for (QWidget* w : children) {
        const QString name = w->objectName();
        // Qt's own inner widgets carry "qt_" names; the first of a designer name wins.
        if (!name.isEmpty() && !name.startsWith(u"qt_") && !m_controls.contains(name))
            m_controls.insert(name, w);
    }
    for (const SlotMap::Entry& e : SlotMap::Entries) {
        const bool oneSlot = e.kind == SlotMap::Kind::Tenths || e.kind == SlotMap::Kind::Hundredths ||
                             e.kind == SlotMap::Kind::TempCorrection;
        if (auto* spin =
                oneSlot ? qobject_cast<SpinEdit*>(m_controls.value(QLatin1String(e.control))) : nullptr)
            spin->setExcess(SpinEdit::Excess::Drop);
    }
    for (const EditorPairs::Pair& p : EditorPairs::TimePairs) {
        QWidget* second = m_controls.value(QLatin1String(p.second));
        if (second)
            m_followers.insert(second, {m_controls.value(QLatin1String(p.first)), p.margin, 0});
    }
    for (const EditorPairs::Pair& p : EditorPairs::SpinPairs) {
        if (auto* maximum = qobject_cast<SpinEdit*>(m_controls.value(QLatin1String(p.second))))
            m_followers.insert(maximum, {nullptr, p.margin, maximum->minValue()});
    }
}

QWidget* WindowEditor::widget(const QString& name) const
{
    QWidget* w = m_controls.value(name);
    if (!w)
        throw std::logic_error("The window has no control " + name.toStdString());
    return w;
}

void WindowEditor::wrongKind(const QString& name)
{
    throw std::logic_error("Control " + name.toStdString() + " is not of the kind the editor expects");
}

int WindowEditor::value(const QString& name) const
{
    QWidget* w = widget(name);
    if (auto* e = qobject_cast<TimeEdit*>(w))
        return e->value();
    if (auto* s = qobject_cast<SpinEdit*>(w))
        return s->value();
    if (auto* s = qobject_cast<QAbstractSlider*>(w))
        return s->value();
    wrongKind(name);
}

void WindowEditor::setValue(const QString& name, int value)
{
    QWidget* w = widget(name);
    const auto follower = m_followers.constFind(w);
    if (auto* e = qobject_cast<TimeEdit*>(w)) {
        // The partner is set first in every decode; its change handler moves this bound
        // only when this edit changes, which would be after the stale bound clamped it.
        if (follower != m_followers.cend())
            if (auto* partner = qobject_cast<TimeEdit*>(follower->partner))
                e->setMinValue(partner->value() + follower->margin);
        return e->setValue(value);
    }
    if (auto* s = qobject_cast<SpinEdit*>(w)) {
        if (follower != m_followers.cend())
            s->setMinValue(qMin(s->minValue(), follower->formMinimum));
        return s->setValue(value);
    }
    if (auto* s = qobject_cast<QAbstractSlider*>(w))
        return s->setValue(value);
    wrongKind(name);
}

bool WindowEditor::isChecked(const QString& name) const
{
    return control<QAbstractButton>(name)->isChecked();
}

void WindowEditor::setChecked(const QString& name, bool checked)
{
    auto* button = control<QAbstractButton>(name);
    if (button->isChecked() == checked)
        return;
    // Qt refuses to uncheck the chosen button of an exclusive set; the image may
    // still ask for it, so lift the exclusion for that one step.
    auto* radio = qobject_cast<QRadioButton*>(button);
    if (!checked && radio) {
        QButtonGroup* group = radio->group();
        const bool groupExclusive = group && group->exclusive();
        const bool autoExclusive = radio->autoExclusive();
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

int WindowEditor::itemIndex(const QString& name) const
{
    return control<RadioGroup>(name)->itemIndex();
}

void WindowEditor::setItemIndex(const QString& name, int index)
{
    control<RadioGroup>(name)->setItemIndex(index);
}
